// Gettext .pot/.po files and the arrays that hold them: __I18N_POTARRAYLOAD,
// __I18N_POTARRAYSAVE, __I18N_POTARRAYCLEAN, __I18N_POTARRAYJOIN,
// __I18N_POTARRAYSORT, __I18N_POTARRAYTOHASH, __I18N_POTARRAYTRANS,
// __I18N_HASHJOIN, HB_I18N_LOADPOT and HB_I18N_SAVEPOT, plus HB_STRCDECODE,
// which decodes the C-style quoted texts these files are written in.
//
// One entry of a pot array is { cContext, aMsgId, aMsgStr, cSource,
// cComment }: aMsgId holds the ID and, for plural entries, its plural;
// aMsgStr the translation or its plural forms; cSource the "#:" references
// separated by blanks; cComment the other "#" lines as written. The header
// entry (empty ID) is not part of the array.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "rtl/i18n_catalogue.h"
#include "rtl/native_helpers.h"
#include "rtl/plain_error.h"
#include "rtl/value_ops.h"
#include "vm/hash.h"

namespace xb::rtl {
namespace {

// Indices into one pot-array entry; kFieldCount, 5, is the length of an entry.
enum Field { kCtx = 0, kId, kStr, kSrc, kCmt, kFieldCount };

Value str(const std::string& s) { return Value::string(s); }

Value stringArray(const std::vector<std::string>& v) {
  Value a = newArray(v.size());
  for (size_t i = 0; i < v.size(); ++i) arr(a)->items[i] = str(v[i]);
  return a;
}

// Decodes one quoted text starting at s[p] == '"'; p ends past the closing
// quote. False for a bad escape or a missing quote (p then at the end).
bool decodeQuoted(const std::string& s, size_t& p, std::string& out, bool inside = false) {
  // With inside true the caller is already within a quote, so no opening quote is expected.
  if (!inside) {
    if (p >= s.size() || s[p] != '"') return false;
    ++p;
  }
  while (p < s.size()) {
    char ch = s[p++];
    if (ch == '"') return true;
    if (ch != '\\') {
      out += ch;
      continue;
    }
    if (p >= s.size()) return false;
    char e = s[p++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case '\\': case '"': case '\'': case '?': out += e; break;
      case 'x': {
        int v = 0, n = 0;
        // \x takes at most two hex digits: "\x4g" yields the byte 4 followed by 'g'; "\x" with no
        // digit fails.
        while (p < s.size() && n < 2 && std::isxdigit((unsigned char)s[p])) {
          v = v * 16 + (std::isdigit((unsigned char)s[p]) ? s[p] - '0' : (std::tolower(s[p]) - 'a' + 10));
          ++p, ++n;
        }
        if (!n) return false;
        out += (char)v;
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int v = e - '0', n = 1;
          while (p < s.size() && n < 3 && s[p] >= '0' && s[p] <= '7') v = v * 8 + (s[p++] - '0'), ++n;
          out += (char)v;
        } else {
          return false;
        }
    }
  }
  // Reached when the text ends before a closing quote.
  return false;
}

std::string encodeQuoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char ch : s) {
    switch (ch) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        // Other control bytes below 32 become three-digit octal escapes, for example byte 1
        // becomes \001; bytes from 127 up are copied unchanged; decodeQuoted reads every form
        // back.
        if (ch < 32) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", ch);
          out += buf;
        } else {
          out += (char)ch;
        }
    }
  }
  return out + "\"";
}

// A sequence of blank-separated quoted texts, concatenated.
bool decodeSequence(const std::string& s, size_t p, std::string& out, bool inside, bool* open) {
  bool first = true;
  for (;;) {
    if (!(first && inside)) {
      while (p < s.size() && isWhite((unsigned char)s[p])) ++p;
      // Returns true at the end after at least one piece; a blank line not started inside a quote
      // is also true with an empty result. Example: "ab" "cd" gives abcd.
      if (p >= s.size()) return !first || !inside;
    }
    size_t before = p;
    bool ok = decodeQuoted(s, p, out, first && inside);
    first = false;
    if (!ok) {
      // With open given, a piece that runs to the end of the text without closing still succeeds
      // and reports the open quote.
      if (open && p >= s.size() && before < s.size()) {
        *open = true;   // the text goes on past the end
        return true;
      }
      return false;
    }
  }
}

// ---- reading ---------------------------------------------------------------

struct Entry {
  // One entry while it is being read; ids holds the msgid and any msgid_plural, strs the msgstr
  // forms in order.
  std::string ctx, source, comment;
  std::vector<std::string> ids, strs;
};

Value entryValue(const Entry& e) {
  Value a = newArray(kFieldCount);
  auto& it = arr(a)->items;
  it[kCtx] = str(e.ctx);
  it[kId] = stringArray(e.ids);
  it[kStr] = stringArray(e.strs);
  it[kSrc] = str(e.source);
  it[kCmt] = str(e.comment);
  return a;
}

bool loadPot(const std::string& file, Value& out, std::string& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err = "cannot open file: " + file;
    return false;
  }
  out = newArray(0);
  Entry cur;
  // Points into cur, so a flush resets it along with cur.
  std::string* target = nullptr;   // the text that a continuation line extends
  bool any = false;
  auto flush = [&] {
    // Entries with no keyword line are dropped, and so is the header entry: a single empty ID
    // without context.
    if (any && !(cur.ids.size() == 1 && cur.ids[0].empty() && cur.ctx.empty()))
      arr(out)->items.push_back(entryValue(cur));
    cur = Entry();
    target = nullptr;
    any = false;
  };
  std::string line;
  for (int no = 1; std::getline(in, line); ++no) {
    // Lines of CRLF files lose their trailing CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t p = 0;
    while (p < line.size() && isWhite((unsigned char)line[p])) ++p;
    if (p == line.size()) continue;
    auto fail = [&] {
      err = file + ": syntax error in line " + std::to_string(no);
      return false;
    };
    if (line[p] == '#') {
      // A comment after a translation belongs to the next entry, so the finished one is flushed
      // first.
      if (!cur.strs.empty()) flush();
      if (line.compare(p, 2, "#:") == 0) {
        std::string refs = line.substr(p + 2);
        size_t b = refs.find_first_not_of(" \t");
        refs = b == std::string::npos ? "" : refs.substr(b);
        // References are joined with one blank: "#: a.prg:3" then "#: b.prg:9" give "a.prg:3
        // b.prg:9".
        cur.source += (cur.source.empty() || refs.empty() ? "" : " ") + refs;
      } else {
        // Other comment lines are kept whole, including the '#', joined by newlines; savePot
        // writes them back unchanged.
        cur.comment += (cur.comment.empty() ? "" : "\n") + line.substr(p);
      }
      continue;
    }
    if (line[p] == '"') {
      // A continuation line with no keyword line before it in the entry is a syntax error.
      if (!target) return fail();
      std::string more;
      if (!decodeSequence(line, p, more, false, nullptr)) return fail();
      *target += more;
      continue;
    }
    size_t kw = p;
    while (p < line.size() && !isWhite((unsigned char)line[p])) ++p;
    std::string word = line.substr(kw, p - kw);
    std::string text;
    if (!decodeSequence(line, p, text, false, nullptr)) return fail();
    if (word == "msgctxt") {
      // A msgctxt after an ID starts a new entry; a msgctxt before any ID stays with the msgid
      // that follows.
      if (!cur.ids.empty()) flush();
      cur.ctx = text;
      target = &cur.ctx;
    } else if (word == "msgid") {
      if (!cur.ids.empty()) flush();
      cur.ids = {text};
      target = &cur.ids.back();
    } else if (word == "msgid_plural") {
      // msgid_plural must follow exactly one msgid.
      if (cur.ids.size() != 1) return fail();
      cur.ids.push_back(text);
      target = &cur.ids.back();
    } else if (word == "msgstr" || word.rfind("msgstr[", 0) == 0) {
      if (cur.ids.empty()) return fail();
      size_t index = 0;
      if (word != "msgstr") {
        if (word.back() != ']') return fail();
        index = (size_t)std::atoi(word.c_str() + 7);
        // Plural forms must come in order from 0 and only for entries with a plural: msgstr[0]
        // then msgstr[1] is accepted, msgstr[1] first fails.
        if (index != cur.strs.size() || cur.ids.size() < 2) return fail();
      } else if (!cur.strs.empty()) {
        return fail();
      }
      cur.strs.push_back(text);
      target = &cur.strs.back();
    } else {
      return fail();
    }
    // Set only after a keyword line, so comment lines alone never produce an entry.
    any = true;
  }
  // The last entry has no following line to flush it.
  flush();
  return true;
}

// ---- writing ---------------------------------------------------------------

const std::string& fieldStr(const Value& item, int f) {
  ArrObj* a = arr(item);
  // A missing field reads as the empty text.
  return a && (int)a->items.size() > f ? a->items[f].str() : emptyStdString();
}
// Gives the field as a list of texts, whether it holds one text or an array.
std::vector<std::string> fieldList(const Value& item, int f) {
  std::vector<std::string> v;
  ArrObj* a = arr(item);
  if (!a || (int)a->items.size() <= f) return v;
  const Value& x = a->items[f];
  if (x.isString()) v.push_back(x.str());
  if (ArrObj* xs = arr(x))
    for (const Value& s : xs->items) v.push_back(s.str());
  return v;
}

bool savePot(const std::string& file, const Value& items, std::string& err, bool version, bool sources) {
  std::ostringstream o;
  // The header entry is always written; version adds a Project-Id-Version line.
  o << "#\n# Translation template\n#\n\nmsgid \"\"\nmsgstr \"\"\n";
  if (version) o << "\"Project-Id-Version: \\n\"\n";
  o << "\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
       "\"Content-Transfer-Encoding: 8bit\\n\"\n";
  for (const Value& item : arr(items)->items) {
    std::vector<std::string> ids = fieldList(item, kId), strs = fieldList(item, kStr);
    // Items without an ID are skipped.
    if (ids.empty()) continue;
    o << "\n";
    if (!fieldStr(item, kCmt).empty()) o << fieldStr(item, kCmt) << "\n";
    if (sources && !fieldStr(item, kSrc).empty()) o << "#: " << fieldStr(item, kSrc) << "\n";
    if (!fieldStr(item, kCtx).empty()) o << "msgctxt " << encodeQuoted(fieldStr(item, kCtx)) << "\n";
    o << "msgid " << encodeQuoted(ids[0]) << "\n";
    if (ids.size() > 1) {
      o << "msgid_plural " << encodeQuoted(ids[1]) << "\n";
      // A plural entry always gets at least two msgstr lines, empty where a form is missing.
      if (strs.size() < 2) strs.resize(2);
      for (size_t i = 0; i < strs.size(); ++i) o << "msgstr[" << i << "] " << encodeQuoted(strs[i]) << "\n";
    } else {
      o << "msgstr " << encodeQuoted(strs.empty() ? "" : strs[0]) << "\n";
    }
  }
  // The whole text is built before the file is opened, so the existing file is truncated only once
  // the text is ready.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    err = "cannot create file: " + file;
    return false;
  }
  std::string text = o.str();
  out.write(text.data(), (std::streamsize)text.size());
  if (!out.flush()) {
    err = "cannot write file: " + file;
    return false;
  }
  return true;
}

// ---- arrays and hashes ---------------------------------------------------------

std::string keyOf(const Value& item) {
  std::vector<std::string> ids = fieldList(item, kId);
  // The zero byte keeps context and ID apart, so ("a", "bc") and ("ab", "c") differ; since it
  // sorts lowest, keys order by context, then by ID.
  return fieldStr(item, kCtx) + '\0' + (ids.empty() ? "" : ids[0]);
}

// The translation an entry contributes to a table: plural forms as an array.
Value translationOf(const Value& item, bool keepEmpty, bool& has) {
  std::vector<std::string> ids = fieldList(item, kId), strs = fieldList(item, kStr);
  has = false;
  // has becomes true when any form is not empty; without keepEmpty an entry whose forms are all
  // empty gives nil.
  for (auto& s : strs) has = has || !s.empty();
  if (!has && !keepEmpty) return Value();
  has = true;
  // A plural entry yields all its forms as an array, a single one its first form.
  if (ids.size() > 1) return stringArray(strs);
  return str(strs.empty() ? "" : strs[0]);
}

void addToContexts(const Value& contexts, const Value& items, bool keepEmpty) {
  for (const Value& item : arr(items)->items) {
    std::vector<std::string> ids = fieldList(item, kId);
    bool has;
    Value t = translationOf(item, keepEmpty, has);
    // Entries without an ID, or skipped by translationOf, leave the hash unchanged; otherwise
    // their translation replaces any earlier one for the same context and ID.
    if (ids.empty() || !has) continue;
    Value& ctx = hashes::set(hash(contexts), str(fieldStr(item, kCtx)));
    if (!ctx.isHash()) ctx = hashes::newHash();
    hashes::set(hash(ctx), str(ids[0])) = t;
  }
}

// A hash argument that is a whole table is used through its "CONTEXT" level.
Value contextsOf(const Value& h) {
  if (!h.isHash()) return Value();
  Value* ctx = hashes::get(hash(h), str("CONTEXT"));
  return ctx && ctx->isHash() ? *ctx : h;
}

bool itemsArg(Ctx& c, int i) {
  if (c.arg(i).isArray()) return true;
  plainArgError(c, 3012);
  return false;
}

void fnPotLoad(Ctx& c) {
  std::string err;
  Value items;
  // On failure the message is stored in argument 2 and no value is returned.
  if (!c.arg(1).isString()) err = "file name missing";
  else if (loadPot(c.arg(1).str(), items, err)) return c.ret(items);
  c.store(2, str(err));
}

void fnPotSave(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isArray()) return plainArgError(c, 3012);
  std::string err;
  // Both the version line and the source references default to true when their arguments are not
  // given.
  bool ok = savePot(c.arg(1).str(), c.arg(2), err, logArg(c, 4, true), logArg(c, 5, true));
  if (!ok) c.store(3, str(err));
  c.ret(Value::logical(ok));
}

void fnPotClean(Ctx& c) {
  if (!itemsArg(c, 1)) return;
  bool keepSource = logArg(c, 2, false), keepComments = logArg(c, 3, false);
  const Value& block = c.arg(4);
  for (Value& item : arr(c.arg(1))->items) {
    ArrObj* a = arr(item);
    // Items that are not arrays of at least five fields are skipped; the others are changed in
    // place.
    if (!a || a->items.size() < kFieldCount) continue;
    if (!keepSource) a->items[kSrc] = str("");
    if (!keepComments) a->items[kCmt] = str("");
    if (block.isBlock())
      if (ArrObj* s = arr(a->items[kStr]))
        for (Value& t : s->items) {
          Value r = evalBlock(block, {t});
          // Stops without a result as soon as the block leaves a request pending.
          if (requestPending()) return;
          // Only a text result replaces the form.
          if (r.isString()) t = r;
        }
  }
  c.ret(c.arg(1));
}

void fnPotJoin(Ctx& c) {
  if (!itemsArg(c, 1) || !itemsArg(c, 2)) return;
  auto& into = arr(c.arg(1))->items;
  std::map<std::string, size_t> index;
  // emplace keeps the first index when the target array already holds a key twice.
  for (size_t i = 0; i < into.size(); ++i) index.emplace(keyOf(into[i]), i);
  for (const Value& item : arr(c.arg(2))->items) {
    auto it = index.find(keyOf(item));
    if (it == index.end()) {
      // The new entry is indexed too, so a later duplicate in the second array merges into it.
      index.emplace(keyOf(item), into.size());
      into.push_back(cloneDeep(item));
      continue;
    }
    // A known entry gains the other file's references.
    ArrObj* a = arr(into[it->second]);
    const std::string& more = fieldStr(item, kSrc);
    if (a && a->items.size() > kSrc && !more.empty()) {
      std::string src = a->items[kSrc].str();
      a->items[kSrc] = str(src.empty() ? more : src + " " + more);
    }
  }
  c.ret(c.arg(1));
}

void fnPotSort(Ctx& c) {
  if (!itemsArg(c, 1)) return;
  auto& items = arr(c.arg(1))->items;
  // The stable sort keeps entries with equal keys in their original order.
  std::stable_sort(items.begin(), items.end(), [](const Value& a, const Value& b) { return keyOf(a) < keyOf(b); });
  c.ret(c.arg(1));
}

void fnPotToHash(Ctx& c) {
  if (!itemsArg(c, 1)) return;
  // Given a hash as argument 3, entries go into its contexts (or its "CONTEXT" level) and argument
  // 3 itself is returned.
  Value contexts = c.arg(3).isHash() ? contextsOf(c.arg(3)) : hashes::newHash();
  addToContexts(contexts, c.arg(1), logArg(c, 2, false));
  c.ret(c.arg(3).isHash() ? c.arg(3) : contexts);
}

void fnPotTrans(Ctx& c) {
  if (!itemsArg(c, 1)) return;
  Value contexts = contextsOf(c.arg(2));
  if (!contexts.isHash()) return plainArgError(c, 3012);
  for (Value& item : arr(c.arg(1))->items) {
    std::vector<std::string> ids = fieldList(item, kId);
    Value* ctx = hashes::get(hash(contexts), str(fieldStr(item, kCtx)));
    Value* t = ids.empty() || !ctx || !ctx->isHash() ? nullptr : hashes::get(hash(*ctx), str(ids[0]));
    ArrObj* a = arr(item);
    if (!t || !a || a->items.size() <= kStr) continue;
    // A text translation becomes a one-element array; an array is deep-copied so the item does not
    // share it with the table.
    a->items[kStr] = t->isString() ? stringArray({t->str()}) : t->isArray() ? cloneDeep(*t) : a->items[kStr];
  }
  c.ret(c.arg(1));
}

void fnHashJoin(Ctx& c) {
  Value into = contextsOf(c.arg(1)), from = contextsOf(c.arg(2));
  if (!into.isHash() || !from.isHash()) return plainArgError(c, 3012);
  for (auto& kv : hash(from)->pairs) {
    if (!kv.second.isHash()) continue;
    Value& ctx = hashes::set(hash(into), kv.first);
    if (!ctx.isHash()) ctx = hashes::newHash();
    for (auto& t : hash(kv.second)->pairs)
      if (!hashes::get(hash(ctx), t.first)) hashes::set(hash(ctx), t.first) = t.second;
  }
  c.ret(c.arg(1));
}

// HB_I18N_LOADPOT( cFile, [pI18N], [@cErrorMsg] ): translations into a
// catalogue (a new one unless given).
void fnLoadPot(Ctx& c) {
  std::string err;
  Value items;
  if (!c.arg(1).isString()) return plainArgError(c, 3012);
  // On failure the message goes to argument 3 and no catalogue is returned.
  if (!loadPot(c.arg(1).str(), items, err)) return c.store(3, str(err));
  Value cat = catalogueOf(c.arg(2)) ? c.arg(2) : newCatalogue(Value());
  Catalogue* k = catalogueOf(cat);
  // Entries whose translations are all empty are not added.
  addToContexts(k->contexts, items, false);
  c.ret(cat);
}

// HB_I18N_SAVEPOT( cFile, pI18N, [@cErrorMsg] ).
void fnSavePot(Ctx& c) {
  Catalogue* cat = catalogueOf(c.arg(2));
  if (!c.arg(1).isString() || !cat) return plainArgError(c, 3012);
  Value items = newArray(0);
  for (auto& ctx : hash(cat->contexts)->pairs) {
    if (!ctx.second.isHash()) continue;
    for (auto& t : hash(ctx.second)->pairs) {
      Entry e;
      e.ctx = ctx.first.str();
      e.ids = {t.first.str()};
      if (t.second.isArray()) {
        // A catalogue keeps only the ID for plural translations, so the ID is also written as
        // msgid_plural.
        e.ids.push_back(t.first.str());
        for (const Value& s : arr(t.second)->items) e.strs.push_back(s.str());
      } else {
        e.strs = {t.second.str()};
      }
      arr(items)->items.push_back(entryValue(e));
    }
  }
  std::string err;
  bool ok = savePot(c.arg(1).str(), items, err, true, true);
  if (!ok) c.store(3, str(err));
  c.ret(Value::logical(ok));
}

// HB_STRCDECODE( cQuoted, [@lCont] ): the text of C-style quoted pieces; nil
// when malformed. With lCont the text may start inside (lCont .T.) or end
// inside a quote, and lCont tells whether it did.
void fnStrCDecode(Ctx& c) {
  if (!c.arg(1).isString()) return;
  // The text starts inside a quote only when argument 2 is passed by reference and is true.
  bool inside = c.isByRef(2) && logArg(c, 2, false), open = false;
  std::string out;
  // Malformed input returns without a result.
  if (!decodeSequence(c.arg(1).str(), 0, out, inside, c.isByRef(2) ? &open : nullptr)) return;
  c.store(2, Value::logical(open));
  c.ret(str(out));
}

const FuncDef kPotFunctions[] = {
    {"__I18N_POTARRAYLOAD", fnPotLoad},   {"__I18N_POTARRAYSAVE", fnPotSave},
    {"__I18N_POTARRAYCLEAN", fnPotClean}, {"__I18N_POTARRAYJOIN", fnPotJoin},
    {"__I18N_POTARRAYSORT", fnPotSort},   {"__I18N_POTARRAYTOHASH", fnPotToHash},
    {"__I18N_POTARRAYTRANS", fnPotTrans}, {"__I18N_HASHJOIN", fnHashJoin},
    {"HB_I18N_LOADPOT", fnLoadPot},       {"HB_I18N_SAVEPOT", fnSavePot},
    {"HB_STRCDECODE", fnStrCDecode},
};

}  // namespace

// Registers the pot and hash functions listed above.
XB_REGISTER("", kPotFunctions);

}  // namespace xb::rtl
