// HiPer-SEEK and CFTS functions over the .hsx indexes of hiper_index.h.
// Handles are small numbers from 0; a negative result is an error code.
// A text to index is given as a string, as a block to evaluate, or left out
// so that the index's own expression is evaluated on the current record of
// the selected work area. HS_FILTER turns a search into a filter of the work
// area: candidates whose text really holds the searched text.
#include <memory>
#include <set>
#include <vector>

#include "rtl/hiper_index.h"
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

using hsx::Index;

struct Slot {
  std::unique_ptr<Index> index;
  Value block;   // the expression as given at creation, when it was a block
};

std::vector<Slot>& slots() {
  static std::vector<Slot> s;
  return s;
}

int addHandle(Index* ix, Value block = Value()) {
  auto& s = slots();
  for (size_t i = 0; i < s.size(); ++i)
    if (!s[i].index) {
      s[i].index.reset(ix);
      s[i].block = block;
      return (int)i;
    }
  s.push_back({std::unique_ptr<Index>(ix), block});
  return (int)s.size() - 1;
}

Slot* slotArg(Ctx& c, int i) {
  if (!c.arg(i).isNumber()) return nullptr;
  int64_t h = c.arg(i).asInt();
  auto& s = slots();
  return h >= 0 && h < (int64_t)s.size() && s[(size_t)h].index ? &s[(size_t)h] : nullptr;
}

int keyBytesOf(const Value& v) {
  int64_t n = v.isNumber() ? v.asInt() : 2;
  switch (n) {
    case 1: case 16: return 16;
    case 2: case 32: return 32;
    case 3: case 64: return 64;
    default: return 0;
  }
}
int charSetOf(const Value& v) { return v.isNumber() ? (int)v.asInt() : hsx::kAlnum; }

// The text of the current record by an expression text or block; false
// when it does not give a string.
bool recordText(const Value& expr, std::string& out) {
  Value block = expr.isBlock() ? expr : Value();
  if (!block.isBlock()) {
    if (!expr.isString() || expr.str().empty()) return false;
    block = callFunction("HB_MACROBLOCK", {expr});
    if (!block.isBlock() || requestPending()) return false;
  }
  Value r = evalBlock(block);
  if (requestPending() || !r.isString()) return false;
  out = r.str();
  return true;
}

// The text an add or replace stores: a string as it is, a block's value, or
// the index expression on the current record.
bool textToIndex(const Slot& s, const Value& given, std::string& out) {
  if (given.isString()) {
    out = given.str();
    return true;
  }
  if (given.isBlock()) return recordText(given, out);
  if (s.block.isBlock()) return recordText(s.block, out);
  return recordText(Value::string(s.index->expression()), out);
}

void ret(Ctx& c, int64_t n) { c.ret(intValue(n)); }

Index* createFrom(Ctx& c, const Value& file, const Value& keySize, const Value& lCase, const Value& filt,
                  const Value& expr, int& result) {
  if (!file.isString() || file.str().empty() || !keyBytesOf(keySize)) {
    result = hsx::kBadParams;
    return nullptr;
  }
  bool ignoreCase = lCase.isLogical() ? lCase.asBool() : true;
  return Index::create(file.str(), keyBytesOf(keySize), ignoreCase, charSetOf(filt),
                       expr.isString() ? expr.str() : "", result);
}

// HS_CREATE( cFile, [nBufSize], [nKeySize], [lCase], [nFiltSet], [xExpr] ).
void fnCreate(Ctx& c) {
  int r;
  Index* ix = createFrom(c, c.arg(1), c.arg(3), c.arg(4), c.arg(5), c.arg(6), r);
  ret(c, ix ? addHandle(ix, c.arg(6).isBlock() ? c.arg(6) : Value()) : r);
}

// HS_OPEN( cFile, [nBufSize], [nOpenMode] ): odd modes open read-only.
void fnOpen(Ctx& c) {
  if (!c.arg(1).isString()) return ret(c, hsx::kBadParams);
  int r;
  Index* ix = Index::open(c.arg(1).str(), intArg(c, 3, 0) & 1, r);
  ret(c, ix ? addHandle(ix) : r);
}

void fnClose(Ctx& c) {
  Slot* s = slotArg(c, 1);
  if (!s) return ret(c, hsx::kBadHandle);
  s->index.reset();
  s->block = Value();
  ret(c, hsx::kSuccess);
}

void fnAdd(Ctx& c) {
  Slot* s = slotArg(c, 1);
  if (!s) return ret(c, hsx::kBadHandle);
  std::string text;
  if (!textToIndex(*s, c.arg(2), text)) return ret(c, hsx::kBadParams);
  ret(c, s->index->add(text));
}

// HS_REPLACE( h, [xText], nRecord ).
void fnReplace(Ctx& c) {
  Slot* s = slotArg(c, 1);
  if (!s) return ret(c, hsx::kBadHandle);
  std::string text;
  if (!c.arg(3).isNumber() || !textToIndex(*s, c.arg(2), text)) return ret(c, hsx::kBadParams);
  ret(c, s->index->replace(c.arg(3).asInt(), text));
}

template <int Op>
void flagOp(Ctx& c) {
  Slot* s = slotArg(c, 1);
  if (!s) return ret(c, hsx::kBadHandle);
  if (!c.arg(2).isNumber()) return ret(c, hsx::kBadParams);
  int64_t rec = c.arg(2).asInt();
  ret(c, Op == 0 ? s->index->setDeleted(rec, true) : Op == 1 ? s->index->setDeleted(rec, false)
                                                            : s->index->isDeleted(rec));
}

void fnKeyCount(Ctx& c) {
  Slot* s = slotArg(c, 1);
  ret(c, s ? s->index->count() : (int64_t)hsx::kBadHandle);
}

void fnSet(Ctx& c) {
  Slot* s = slotArg(c, 1);
  if (!s) return ret(c, hsx::kBadHandle);
  if (!c.arg(2).isString()) return ret(c, hsx::kBadParams);
  ret(c, s->index->setSearch(c.arg(2).str()));
}

void fnNext(Ctx& c) {
  Slot* s = slotArg(c, 1);
  ret(c, s ? s->index->next() : (int64_t)hsx::kBadHandle);
}

// HS_VERIFY( h, [xExpr] ) checks the current record against the handle's
// search text; HS_VERIFY( xText, cValue ) checks a text, ignoring case.
void fnVerify(Ctx& c) {
  std::string text;
  if (c.arg(1).isNumber()) {
    Slot* s = slotArg(c, 1);
    if (!s) return c.ret(Value::logical(false));
    if (!textToIndex(*s, c.arg(2), text)) return c.ret(Value::logical(false));
    return c.ret(Value::logical(s->index->verify(text, s->index->searchText())));
  }
  if (c.arg(1).isString()) text = c.arg(1).str();
  else if (!recordText(c.arg(1), text)) return c.ret(Value::logical(false));
  if (!c.arg(2).isString()) return c.ret(Value::logical(false));
  std::string a = text, b = c.arg(2).str();
  for (char& ch : a) ch = upperAscii(ch);
  for (char& ch : b) ch = upperAscii(ch);
  c.ret(Value::logical(a.find(b) != std::string::npos));
}

// Runs fn with the work area's record pointer put back afterwards.
template <class F>
void keepingRecord(F fn) {
  Value rec = callFunction("RECNO");
  fn();
  callFunction("DBGOTO", {rec});
}

// HS_INDEX( cFile, cExpr, [nKeySize], [nOpenMode], [nBufSize], [lCase],
// [nFiltSet] ): an index of every record of the current work area.
void fnIndex(Ctx& c) {
  if (!c.arg(2).isString() || c.arg(2).str().empty()) return ret(c, hsx::kBadParams);
  Value block = callFunction("HB_MACROBLOCK", {c.arg(2)});
  if (requestPending()) return;
  if (!block.isBlock()) return ret(c, hsx::kBadParams);
  int r;
  Index* ix = createFrom(c, c.arg(1), c.arg(3), c.arg(6), c.arg(7), c.arg(2), r);
  if (!ix) return ret(c, r);
  std::unique_ptr<Index> owner(ix);
  int64_t last = callFunction("LASTREC").asInt();
  keepingRecord([&] {
    for (int64_t rec = 1; rec <= last && r > 0; ++rec) {
      callFunction("DBGOTO", {Value::integer(rec)});
      std::string text;
      if (requestPending() || !recordText(block, text)) {
        r = hsx::kBadParams;
        break;
      }
      r = ix->add(text);
    }
  });
  if (requestPending()) return;
  ret(c, r > 0 || last == 0 ? addHandle(owner.release()) : r);
}

// HS_FILTER( cIndex | nHandle, cValue, [cExpr], [nBufSize], [nOpenMode] ):
// filters the current work area to the records holding cValue; their count.
void fnFilter(Ctx& c) {
  if (!c.arg(2).isString()) return ret(c, hsx::kBadParams);
  std::unique_ptr<Index> opened;
  Slot* slot = nullptr;
  Index* ix = nullptr;
  if (c.arg(1).isNumber()) {
    slot = slotArg(c, 1);
    if (!slot) return ret(c, hsx::kBadHandle);
    ix = slot->index.get();
  } else if (c.arg(1).isString()) {
    int r;
    opened.reset(Index::open(c.arg(1).str(), true, r));
    if (!opened) return ret(c, r);
    ix = opened.get();
  } else {
    return ret(c, hsx::kBadParams);
  }
  Value expr = c.arg(3).isString() && !c.arg(3).str().empty() ? c.arg(3)
               : slot && slot->block.isBlock()                 ? slot->block
                                                                : Value::string(ix->expression());
  const std::string value = c.arg(2).str();
  int r = ix->setSearch(value);
  if (r < 0) return ret(c, r);
  auto found = std::make_shared<std::set<int64_t>>();
  bool canVerify = expr.isBlock() || !expr.str().empty();
  keepingRecord([&] {
    for (int64_t rec; (rec = ix->next()) > 0;) {
      std::string text;
      if (canVerify) {
        callFunction("DBGOTO", {Value::integer(rec)});
        if (requestPending()) return;
        if (!recordText(expr, text) || !ix->verify(text, value)) continue;
      }
      found->insert(rec);
    }
  });
  if (requestPending()) return;
  Value block = newNativeBlock(
      [found](Ctx& k) { k.ret(Value::logical(found->count(callFunction("RECNO").asInt()) != 0)); }, "HS_FILTER");
  callFunction("DBSETFILTER", {block, Value::string("HS_FILTER( \"" + value + "\" )")});
  ret(c, (int64_t)found->size());
}

void fnVersion(Ctx& c) { c.ret(Value::string("HiPer-SEEK 1.0 compatible full-text index")); }

// CFTSCREA( cFile, [nBufSize], [nKeySize], [lCase], [nFiltSet] ).
void fnCftsCreate(Ctx& c) {
  int r;
  Index* ix = createFrom(c, c.arg(1), c.arg(3), c.arg(4), c.arg(5), Value(), r);
  ret(c, ix ? addHandle(ix) : r);
}

const FuncDef kHiperFunctions[] = {
    {"HS_CREATE", fnCreate},       {"HS_OPEN", fnOpen},          {"HS_CLOSE", fnClose},
    {"HS_ADD", fnAdd},             {"HS_REPLACE", fnReplace},    {"HS_DELETE", flagOp<0>},
    {"HS_UNDELETE", flagOp<1>},    {"HS_IFDEL", flagOp<2>},      {"HS_KEYCOUNT", fnKeyCount},
    {"HS_SET", fnSet},             {"HS_NEXT", fnNext},          {"HS_VERIFY", fnVerify},
    {"HS_INDEX", fnIndex},         {"HS_FILTER", fnFilter},      {"HS_VERSION", fnVersion},
    {"CFTSCREA", fnCftsCreate},    {"CFTSOPEN", fnOpen},         {"CFTSCLOSE", fnClose},
    {"CFTSADD", fnAdd},            {"CFTSREPLAC", fnReplace},    {"CFTSDELETE", flagOp<0>},
    {"CFTSUNDEL", flagOp<1>},      {"CFTSIFDEL", flagOp<2>},     {"CFTSRECN", fnKeyCount},
    {"CFTSSET", fnSet},            {"CFTSNEXT", fnNext},         {"CFTSVERI", fnVerify},
    {"CFTSVERS", fnVersion},
};

}  // namespace

XB_REGISTER("", kHiperFunctions);

}  // namespace xb::rtl
