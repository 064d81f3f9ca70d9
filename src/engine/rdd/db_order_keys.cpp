// Runtime functions that move by key or ask about keys: DBSEEK, the key
// count and position, scopes, custom keys, wildcard seeks and DBORDERINFO.
#include <cmath>

#include "order_support.h"
#include "rdd.h"

namespace xb::rdd {

namespace {

Value str(const std::string& s) { return Value::string(s); }

// The controlling order, or after "Workarea not indexed" nullptr.
IndexOrder* requireOrder(WorkArea& a) {
  if (IndexOrder* o = a.orders.current()) return o;
  raiseDriver(a, EG_NOORDER, EDBF_NOTINDEXED, "", "Workarea not indexed", 0, true);
  return nullptr;
}

// DBSEEK( xKey [, lSoft [, lLast ]] )
void fnDbSeek(Ctx& c) {
  // DBSEEK( xKey, lSoft, lLast ): a missing or nil key raises argument error 1001 before the
  // controlling order is checked.
  c.ret(Value::logical(false));
  WorkArea* a = requireArea(c.name().c_str());
  if (!a) return;
  if (c.argc() < 1 || c.arg(1).isNil()) {
    raiseDbCmd(EG_ARG, 1001, c.name());
    return;
  }
  IndexOrder* o = requireOrder(*a);
  if (!o) return;
  // Without a logical second argument, soft seeking follows SET SOFTSEEK.
  bool soft = c.arg(2).isLogical() ? c.arg(2).asBool() : settings().softSeek;
  // The seek result is stored on the area as well as returned, so later queries of the area's
  // found flag see it.
  a->found = a->seek(c.arg(1), soft, c.arg(3).asBool());
  c.ret(Value::logical(a->found));
}

void fnOrdKeyCount(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? orderOf(*a, c.arg(1), c.arg(2)) : nullptr;
  // With no order and no argument, the key count is the record count. An argument that names no
  // order gives 0.
  if (a && !o && c.arg(1).isNil()) {
    c.ret(Value::integer(a->table.recCount()));
    return;
  }
  c.ret(Value::integer(o ? keyCount(*a, *o) : 0));
}

void fnOrdKeyNo(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? orderOf(*a, c.arg(1), c.arg(2)) : nullptr;
  if (a && !o && c.arg(1).isNil()) {
    // At the phantom record past the end, the key number is 0.
    c.ret(Value::integer(a->table.atPhantom() ? 0 : a->table.recNo()));
    return;
  }
  c.ret(Value::integer(o ? keyNumber(*a, *o) : 0));
}

void fnOrdKeyGoto(Ctx& c) {
  WorkArea* a = areaAt();
  if (!a || !c.arg(1).isNumber()) {
    c.ret(Value::logical(false));
    return;
  }
  IndexOrder* o = a->orders.current();
  if (!o) {
    // Without a controlling order, the number is a record number; success means the move did not
    // land at end of file.
    a->goTo(c.arg(1).asInt());
    c.ret(Value::logical(!a->eof));
    return;
  }
  c.ret(Value::logical(keyGoto(*a, *o, c.arg(1).asInt())));
}

void fnOrdKeyVal(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? a->orders.current() : nullptr;
  if (!o || a->table.atPhantom()) return;
  // The table is flushed before the position lookup. No value is returned when the record has no
  // exact entry in the order, for example when it fails the order's FOR condition.
  a->table.flush();
  bool exact;
  int64_t at = a->orderPosition(*o, exact);
  if (exact) c.ret(decodeKey(o->at(at).key, o->shape, o->format));
}

// ORDKEYADD/ORDKEYDEL( xOrder, cBag, xKey ): keys of a custom order.
void customKey(Ctx& c, bool add) {
  // Only custom orders accept changes. The key is argument 3 or, when that is nil, the order's
  // evaluated key; a value that cannot be encoded gives .F.
  c.ret(Value::logical(false));
  WorkArea* a = areaAt();
  IndexOrder* o = a ? orderOf(*a, c.arg(1), c.arg(2)) : nullptr;
  if (!o || !o->custom || a->table.atPhantom()) return;
  Value v = c.arg(3).isNil() ? a->orders.evalKey(*o) : c.arg(3);
  std::string k;
  if (!encodeKey(v, o->shape, o->format, k)) return;
  bool done;
  if (add) {
    int64_t before = o->size();
    // insert reports nothing, so success is measured by growth. Adding a key and record pair that
    // is already present returns .F.
    o->insert(k, a->table.recNo());
    done = o->size() != before;
  } else {
    done = o->erase(k, a->table.recNo());
  }
  if (done) {
    a->orders.markDirty(*o);
    // Shared tables write the change at once; otherwise the order stays marked dirty until a later
    // write.
    if (a->table.shared()) writeOrders(*a);
  }
  c.ret(Value::logical(done));
}

void fnOrdKeyAdd(Ctx& c) { customKey(c, true); }
void fnOrdKeyDel(Ctx& c) { customKey(c, false); }

// ORDKEYRELPOS( [nNewPos] ): the position as a fraction 0..1.
void fnOrdKeyRelPos(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? a->orders.current() : nullptr;
  if (!a) {
    c.ret(Value::number(0.0));
    return;
  }
  int64_t count = o ? keyCount(*a, *o) : a->table.recCount();
  int64_t no = o ? keyNumber(*a, *o) : (a->table.atPhantom() ? 0 : a->table.recNo());
  // At end of file the position is 1; with one key or none it is 0; otherwise it is (no - 1) /
  // (count - 1), so key 3 of 5 gives 0.5.
  double pos = a->eof ? 1.0 : count <= 1 ? 0.0 : (double)(no - 1) / (double)(count - 1);
  if (no == 0 && !a->eof) pos = 0.0;
  c.ret(Value::number(pos));
  if (c.arg(1).isNumber() && count > 0) {
    double want = std::clamp(c.arg(1).asDouble(), 0.0, 1.0);
    // The inverse of the above: wanting 0.5 with count 5 gives 1 + llround(2.0) = 3.
    int64_t n = 1 + (int64_t)std::llround(want * (double)(count - 1));
    if (o) keyGoto(*a, *o, n);
    else a->goTo(n);
  }
}

// ORDSCOPE( nScope [, xValue ] ): 0 the top scope, 1 the bottom one; the
// old value back, nil clears.
void fnOrdScope(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? a->orders.current() : nullptr;
  if (!o || !c.arg(1).isNumber()) return;
  // 0 selects the top scope and any other number the bottom one. Because the check counts
  // arguments, an explicit nil second argument clears the scope.
  Value& slot = c.arg(1).asInt() == 0 ? o->scopeTop : o->scopeBottom;
  c.ret(slot);
  if (c.argc() >= 2) slot = c.arg(2);
}

// ORDSKIPUNIQUE( [nDirection] ): to the next record with another key.
void fnOrdSkipUnique(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? a->orders.current() : nullptr;
  if (!a) {
    c.ret(Value::logical(false));
    return;
  }
  // Any negative number moves backwards; everything else moves forwards.
  int dir = c.arg(1).isNumber() && c.arg(1).asInt() < 0 ? -1 : 1;
  if (!o) {
    a->skip(dir);
    c.ret(Value::logical(true));
    return;
  }
  a->table.flush();
  bool exact;
  std::string start;
  if (!a->table.atPhantom()) {
    int64_t at = a->orderPosition(*o, exact);
    // At the phantom record, or when the record has no exact entry, the start key stays empty.
    if (exact) start = o->at(at).key;
  }
  for (;;) {
    a->skip(dir);
    if (a->eof || a->bof || requestPending()) break;
    int64_t at = a->orderPosition(*o, exact);
    // The loop stops at the first record whose key differs, and also at any record without an
    // exact entry in the order.
    if (!exact || o->at(at).key != start) break;
  }
  c.ret(Value::logical(true));
}

void fnOrdSkipRaw(Ctx& c) {
  WorkArea* a = requireArea("ORDSKIPRAW");
  if (a) a->skipRaw(c.arg(1).isNumber() ? c.arg(1).asInt() : 1);
}

// ORDFINDREC( nRecord [, lFromCurrent ] ): the record's key in the order.
void fnOrdFindRec(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? a->orders.current() : nullptr;
  c.ret(Value::logical(false));
  if (!a || !c.arg(1).isNumber()) return;
  // Without an order, the record number is used directly as a goto. With an order, the scan is
  // linear through the scoped key range.
  uint32_t rec = (uint32_t)c.arg(1).asInt();
  a->table.flush();
  int64_t lo, hi;
  if (!o) {
    a->goTo(rec);
    a->found = !a->eof;
    c.ret(Value::logical(a->found));
    return;
  }
  o->scopeRange(lo, hi);
  int64_t from = lo;
  if (c.arg(2).asBool() && !a->table.atPhantom()) {
    bool exact;
    from = a->orderPosition(*o, exact);
  }
  // Starting from the current position never goes below the top of the scope.
  for (int64_t l = std::max(from, lo); l <= hi; ++l)
    if (o->at(l).rec == rec) {
      a->goToKey(*o, l);
      a->bof = a->eof = false;
      a->found = true;
      a->syncRelations();
      c.ret(Value::logical(true));
      return;
    }
  // When the record is not found in range, the area is moved with goTo(0) and the found flag is
  // cleared.
  a->goTo(0);
  a->found = false;
}

// The pattern ends at its NUL and the subject at `end`. '?' matches one byte and '*' any run,
// including an empty one; runs of stars collapse. "A*C" against "ABC" tries "C" at "BC", fails,
// then matches at "C".
bool wildMatch(const char* p, const char* s, const char* end) {
  for (; *p; ++p) {
    if (*p == '*') {
      while (p[1] == '*') ++p;
      if (!p[1]) return true;
      for (const char* t = s; t <= end; ++t)
        if (wildMatch(p + 1, t, end)) return true;
      return false;
    }
    if (s >= end || (*p != '?' && *p != *s)) return false;
    ++s;
  }
  // Without a final star the subject must be fully used, so "AB" does not match "ABC".
  return s == end;
}

// ORDWILDSEEK( cPattern [, lContinue [, lBackward ]] ) on a text order.
void fnOrdWildSeek(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? a->orders.current() : nullptr;
  c.ret(Value::logical(false));
  // Only text orders are searched.
  if (!o || !c.arg(1).isString() || o->shape.type != 'C') return;
  std::string pat = c.arg(1).str();
  bool cont = c.arg(2).asBool(), back = c.arg(3).asBool();
  auto matches = [&] {
    if (a->table.atPhantom()) return false;
    bool exact;
    int64_t at = a->orderPosition(*o, exact);
    if (!exact) return false;
    std::string k = o->at(at).key;
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return wildMatch(pat.c_str(), k.data(), k.data() + k.size());
  };
  // Continuing steps off the current record first, so a match at the current record is not found
  // again.
  if (cont) a->skip(back ? -1 : 1);
  else if (back) a->goBottom();
  else a->goTop();
  while (!a->eof && !(back && a->bof) && !requestPending()) {
    if (matches()) {
      a->found = true;
      c.ret(Value::logical(true));
      return;
    }
    a->skip(back ? -1 : 1);
    if (back && a->bof) break;
  }
  // A forward search that fails always ends with goTo(0); a backward one does so only when end of
  // file is set.
  if (!back || !a->eof) a->goTo(0);
  a->found = false;
}

// DBORDERINFO( nInfo [, cBag [, xOrder [, xNewValue ]]] ), the DBOI_ numbers.
void fnDbOrderInfo(Ctx& c) {
  WorkArea* a = requireArea("DBORDERINFO");
  if (!a || !c.arg(1).isNumber()) return;
  int info = (int)c.arg(1).asInt();
  const Value& bag = c.arg(2);
  // The order comes from argument 3 within bag argument 2. When it is unresolved, o and b are null
  // and each case falls back to empty, zero or .F.
  int n = orderArg(*a, c.arg(3), bag);
  IndexOrder* o = a->orders.order(n);
  OrderBag* b = a->orders.bagOfOrder(n);
  const Value& nv = c.arg(4);
  switch (info) {
    case 1: c.ret(str(o ? o->forText : "")); break;                            // DBOI_CONDITION
    case 2: c.ret(str(o ? o->keyText : "")); break;                            // DBOI_EXPRESSION
    // Without an order, the position is the record number.
    case 3: c.ret(Value::integer(o ? keyNumber(*a, *o) : a->table.recNo())); break;  // DBOI_POSITION
    case 4: c.ret(Value::integer(a->table.recNo())); break;                    // DBOI_RECNO
    case 5: c.ret(str(o ? o->tag : "")); break;                                // DBOI_NAME
    case 6: c.ret(Value::integer(n)); break;                                   // DBOI_NUMBER
    case 7: {                                                                  // DBOI_BAGNAME
      std::string p = b ? b->path : "";
      size_t s = p.find_last_of("/\\");
      // Only the part after the last slash or backslash is kept.
      c.ret(str(s == std::string::npos ? p : p.substr(s + 1)));
      break;
    }
    case 8: c.ret(str(indexExtOf(a->rddName))); break;                         // DBOI_BAGEXT
    case 9: {                                                                  // DBOI_ORDERCOUNT
      OrderBag* only = bag.isString() ? a->orders.findBag(bag.str()) : nullptr;
      // With a known bag name only that bag's orders are counted; otherwise, including for an
      // unknown bag, all orders are.
      c.ret(Value::integer(only ? (int64_t)only->orders.size() : a->orders.count()));
      break;
    }
    case 11: c.ret(Value::logical(o && !o->forText.empty())); break;           // DBOI_ISCOND
    case 12:                                                                   // DBOI_ISDESC
      c.ret(Value::logical(o && o->descend));
      if (o && nv.isLogical()) o->descend = nv.asBool();
      break;
    case 13: c.ret(Value::logical(o && o->unique)); break;                     // DBOI_UNIQUE
    case 20: c.ret(str(b ? b->path : "")); break;                              // DBOI_FULLPATH
    case 24: c.ret(str(o ? std::string(1, o->shape.type) : "")); break;        // DBOI_KEYTYPE
    case 25: c.ret(Value::integer(o ? o->shape.len : 0)); break;               // DBOI_KEYSIZE
    case 26: c.ret(Value::integer(o ? keyCount(*a, *o) : 0)); break;           // DBOI_KEYCOUNT
    case 27: c.ret(o ? o->keyBlock : Value()); break;                          // DBOI_SETCODEBLOCK
    case 28: c.ret(Value::integer(o ? o->shape.dec : 0)); break;               // DBOI_KEYDEC
    case 38:                                                                   // DBOI_KEYVAL
      if (o && !a->table.atPhantom()) {
        bool exact;
        int64_t at = a->orderPosition(*o, exact);
        if (exact) c.ret(decodeKey(o->at(at).key, o->shape, o->format));
      }
      break;
    case 39: case 40:                                                          // DBOI_SCOPETOP/BOTTOM
      if (o) {
        Value& slot = info == 39 ? o->scopeTop : o->scopeBottom;
        c.ret(slot);
        // The new value is stored only when a fourth argument is passed, so an explicit nil clears
        // the scope.
        if (c.argc() >= 4) slot = nv;
      }
      break;
    case 41: case 42:                                                          // ...CLEAR
      if (o) {
        Value& slot = info == 41 ? o->scopeTop : o->scopeBottom;
        c.ret(slot);
        // The clear cases return the old scope and then set it to nil.
        slot = Value();
      }
      break;
    case 45:                                                                   // DBOI_CUSTOM
      c.ret(Value::logical(o && o->custom));
      if (o && nv.isLogical()) o->custom = nv.asBool();
      break;
    // The raw count is the order's size, taken directly instead of through keyCount.
    case 53: c.ret(Value::integer(o ? o->size() : 0)); break;                  // DBOI_KEYCOUNTRAW
    case 111: c.ret(Value::integer((int64_t)a->orders.bags.size())); break;    // DBOI_BAGCOUNT
    case 114: c.ret(Value::logical(b && b->format == IndexFormat::Cdx)); break;  // DBOI_ISMULTITAG
    case 121: c.ret(Value::logical(a->table.shared())); break;                 // DBOI_SHARED
    case 122: c.ret(Value::logical(a->table.readOnly())); break;               // DBOI_ISREADONLY
    default: break;
  }
}

const FuncDef kOrderKeyFunctions[] = {
    {"DBSEEK", fnDbSeek},             {"__DBSEEK", fnDbSeek},             {"ORDKEYCOUNT", fnOrdKeyCount},
    {"ORDKEYNO", fnOrdKeyNo},         {"ORDKEYGOTO", fnOrdKeyGoto},       {"ORDKEYVAL", fnOrdKeyVal},
    {"ORDKEYADD", fnOrdKeyAdd},       {"ORDKEYDEL", fnOrdKeyDel},         {"ORDKEYRELPOS", fnOrdKeyRelPos},
    {"ORDSCOPE", fnOrdScope},         {"ORDSKIPUNIQUE", fnOrdSkipUnique}, {"ORDSKIPRAW", fnOrdSkipRaw},
    {"ORDFINDREC", fnOrdFindRec},     {"ORDWILDSEEK", fnOrdWildSeek},     {"DBORDERINFO", fnDbOrderInfo},
    {"DBORDERINF", fnDbOrderInfo},
};

}  // namespace

XB_REGISTER("rdd", kOrderKeyFunctions);

}  // namespace xb::rdd
