// Catalogues and their script functions: HB_I18N_CREATE, HB_I18N_SET,
// HB_I18N_GETTEXT, HB_I18N_NGETTEXT (and the _STRICT forms that refuse
// anything but texts), HB_I18N_ADDTEXT, HB_I18N_DESCRIPTION,
// HB_I18N_CODEPAGE, HB_I18N_PLURALFORM, the binary tables HB_I18N_SAVETABLE /
// HB_I18N_RESTORETABLE / HB_I18N_CHECK / HB_I18N_HEADERSIZE, and
// __I18N_HASHTABLE.
//
// A saved table is a 64-byte header (signature, body size, CRC-32 of the
// body, description) followed by the serialized table hash.
#include "rtl/i18n_catalogue.h"

#include <cstring>

#include "rtl/native_helpers.h"
#include "rtl/plain_error.h"
#include "vm/hash.h"

namespace xb::rtl {
namespace {

constexpr size_t kHeaderSize = 64;
// Compared as four raw bytes with memcmp; it is not terminated with a zero.
constexpr char kSignature[4] = {'\xC1', 'I', '1', '8'};
// Saved header: bytes 0-3 signature, 4-7 body size, 8-11 CRC-32 of the body, 12-15 zero, 16-63 the
// description padded with zeroes.
constexpr size_t kDescriptionAt = 16;

// A function-local static shared by every call; it stays nil until HB_I18N_SET stores a catalogue,
// and holding the Value keeps that catalogue referenced.
Value& defaultCatalogue() {
  static Value v;
  return v;
}

Value str(const std::string& s) { return Value::string(s); }

// Gives nullptr when h is not a hash or has no such key.
Value* hashGet(const Value& h, const char* key) { return hash(h) ? hashes::get(hash(h), str(key)) : nullptr; }

// 1-based plural form of n in a language, by the usual rules of its family.
int pluralOfLanguage(std::string lang, int64_t n) {
  for (char& ch : lang) ch = lowerAscii(ch);
  // Only the lowercased part before the first '-', '_' or '.' is compared; for example
  // "ru_RU.UTF-8" becomes "ru".
  lang = lang.substr(0, lang.find_first_of("-_."));
  int64_t m10 = n % 10, m100 = n % 100;
  // A last digit of 2 to 4, except when the last two digits are 12 to 14: 22 is few, 12 is not.
  bool few = m10 >= 2 && m10 <= 4 && (m100 < 10 || m100 >= 20);
  if (lang == "fr" || lang == "pt_br" || lang == "tr") return n > 1 ? 2 : 1;
  if (lang == "ja" || lang == "ko" || lang == "zh" || lang == "id" || lang == "vi" || lang == "th") return 1;
  // Example: 1 gives 1, 3 and 22 give 2, 5 and 12 give 3.
  if (lang == "pl") return n == 1 ? 1 : few ? 2 : 3;
  if (lang == "ru" || lang == "uk" || lang == "be" || lang == "sr" || lang == "hr" || lang == "bs")
    return m10 == 1 && m100 != 11 ? 1 : few ? 2 : 3;
  if (lang == "cs" || lang == "sk") return n == 1 ? 1 : n >= 2 && n <= 4 ? 2 : 3;
  if (lang == "lt") return m10 == 1 && m100 != 11 ? 1 : m10 >= 2 && (m100 < 10 || m100 >= 20) ? 2 : 3;
  if (lang == "lv") return m10 == 1 && m100 != 11 ? 1 : n != 0 ? 2 : 3;
  // Example: 0, 5 and 105 give 2 because their last two digits are 1 to 19; 20 gives 3.
  if (lang == "ro") return n == 1 ? 1 : (n == 0 || (m100 > 0 && m100 < 20)) ? 2 : 3;
  // Chosen by the last two digits: 101 gives 1, 102 gives 2, 103 gives 3, 5 gives 4.
  if (lang == "sl") return m100 == 1 ? 1 : m100 == 2 ? 2 : (m100 == 3 || m100 == 4) ? 3 : 4;
  if (lang == "ga") return n == 1 ? 1 : n == 2 ? 2 : 3;
  // Any other language uses two forms: 1 gives 1, anything else gives 2.
  return n == 1 ? 1 : 2;
}

int pluralIndex(const Value& form, int64_t n) {
  // A block receives n and its numeric result is the form; if it returns anything that is not a
  // number, form 1 is used.
  if (form.isBlock()) {
    Value r = evalBlock(form, {Value::integer(n)});
    return r.isNumber() ? (int)r.asInt() : 1;
  }
  // Otherwise the form value's text is taken as the language ID.
  return pluralOfLanguage(form.str(), n);
}

// Form i (1-based) of an array of texts, clamped to its length.
Value pickForm(const Value& forms, int i) {
  ArrObj* a = arr(forms);
  // A value that is not an array, or an empty array, is returned as it is, so one text serves
  // every form; for a 2-element array, i = 5 gives the second element.
  if (!a || a->items.empty()) return forms;
  if (i < 1) i = 1;
  if (i > (int)a->items.size()) i = (int)a->items.size();
  return a->items[i - 1];
}

std::string translate(const std::string& s, const std::string& from, const std::string& to) {
  // Nothing is converted when either code page is empty or both are the same; the HB_TRANSLATE
  // result is used only when it is a text.
  if (from.empty() || to.empty() || from == to) return s;
  Value r = callFunction("HB_TRANSLATE", {str(s), str(from), str(to)});
  return r.isString() ? r.str() : s;
}

Value translateValue(const Value& v, const std::string& from, const std::string& to) {
  if (v.isString()) return str(translate(v.str(), from, to));
  if (ArrObj* a = arr(v)) {
    // Arrays are rebuilt as new arrays, converting each element recursively, so the source array
    // is not changed; values that are neither text nor array pass through unchanged.
    Value out = newArray(a->items.size());
    for (size_t i = 0; i < a->items.size(); ++i) arr(out)->items[i] = translateValue(a->items[i], from, to);
    return out;
  }
  return v;
}

// The catalogue of argument i, or the default one when the argument is
// missing; nullptr (after an argument error) when it is something else.
Catalogue* catalogueArg(Ctx& c, int i, bool raise = true) {
  // With raise false the caller gets nullptr without an argument error.
  if (Catalogue* cat = catalogueOf(c.arg(i))) return cat;
  if (c.arg(i).isNil())
    if (Catalogue* cat = catalogueOf(defaultCatalogue())) return cat;
  if (raise) plainArgError(c, 3012);
  return nullptr;
}

const std::string& contextArg(const Ctx& c, int i) { return c.arg(i).str(); }

void fnCreate(Ctx& c) {
  // A nil argument gives an empty catalogue, a hash one built from that table; anything else is an
  // argument error.
  if (!c.arg(1).isNil() && !c.arg(1).isHash()) return plainArgError(c, 3012);
  c.ret(newCatalogue(c.arg(1)));
}

void fnSet(Ctx& c) {
  // With no arguments the default is only queried; the result tells whether a default catalogue is
  // set after any change.
  if (c.argc() > 0) {
    if (c.arg(1).isNil()) {
      defaultCatalogue() = Value();
    } else if (catalogueOf(c.arg(1))) {
      defaultCatalogue() = c.arg(1);
    } else {
      return plainArgError(c, 3012);
    }
  }
  c.ret(Value::logical(catalogueOf(defaultCatalogue()) != nullptr));
}

void gettext(Ctx& c, bool strict) {
  const Value& text = c.arg(1);
  // The non-strict form returns a non-text ID unchanged; the strict form raises an error for it,
  // and also for a context that is neither text nor nil.
  if (!text.isString() || (strict && c.argc() > 1 && !c.arg(2).isString() && !c.arg(2).isNil()))
    return strict ? plainArgError(c, 3012) : c.ret(text);
  Catalogue* cat = catalogueOf(defaultCatalogue());
  const Value* t = cat ? catalogueFind(*cat, contextArg(c, 2), text.str()) : nullptr;
  if (!t) return c.ret(text);
  // Only the default catalogue is searched; a plural array yields its first form.
  c.ret(pickForm(*t, 1));
}
void fnGettext(Ctx& c) { gettext(c, false); }
void fnGettextStrict(Ctx& c) { gettext(c, true); }

// HB_I18N_NGETTEXT( nCount, cText | aForms, [cContext] ).
void ngettext(Ctx& c, bool strict) {
  const Value& texts = c.arg(2);
  // Accepted arguments: a numeric count, and an ID that is either a text or a non-empty array
  // whose first element is a text.
  bool ok = c.arg(1).isNumber() && (texts.isString() || (texts.isArray() && !arr(texts)->items.empty() &&
                                                           arr(texts)->items[0].isString()));
  if (!ok) return strict ? plainArgError(c, 3012) : c.ret(texts);
  int64_t n = c.arg(1).asInt();
  const std::string& id = texts.isString() ? texts.str() : arr(texts)->items[0].str();
  Catalogue* cat = catalogueOf(defaultCatalogue());
  if (const Value* t = cat ? catalogueFind(*cat, contextArg(c, 3), id) : nullptr)
    return c.ret(t->isArray() ? pickForm(*t, pluralIndex(cat->pluralForm, n)) : *t);
  if (texts.isString()) return c.ret(texts);
  // With no translation, the caller's own forms are chosen by the base-language rule; for example,
  // base "en" and a count of 3 pick form 2 of { "file", "files" }.
  c.ret(pickForm(texts, pluralIndex(cat ? cat->basePluralForm : Value(), n)));
}
void fnNgettext(Ctx& c) { ngettext(c, false); }
void fnNgettextStrict(Ctx& c) { ngettext(c, true); }

void fnAddtext(Ctx& c) {
  Catalogue* cat = catalogueOf(c.arg(1));
  const Value& t = c.arg(3);
  // Arguments are the catalogue, the ID, the translation (text or array) and an optional context;
  // an existing translation of the ID is replaced.
  if (!cat || !c.arg(2).isString() || !(t.isString() || t.isArray())) return plainArgError(c, 3012);
  catalogueAdd(*cat, contextArg(c, 4), c.arg(2).str(), t);
}

void fnDescription(Ctx& c) {
  Catalogue* cat = catalogueArg(c, 1);
  if (!cat) return;
  // The previous description is returned before any new one is stored.
  c.ret(str(cat->description));
  if (c.arg(2).isString()) cat->description = c.arg(2).str();
}

// HB_I18N_CODEPAGE( [p], [cNewCP], [lBase], [lTranslate] ): the previous code page.
void fnCodepage(Ctx& c) {
  Catalogue* cat = catalogueArg(c, 1);
  if (!cat) return;
  bool base = logArg(c, 3, false);
  // A reference, so the assignment below changes the catalogue field that lBase selects.
  std::string& cp = base ? cat->baseCodepage : cat->codepage;
  c.ret(str(cp));
  if (!c.arg(2).isString()) return;
  std::string old = cp;
  cp = c.arg(2).str();
  // Stored texts are converted only when lTranslate is true and a previous code page was set;
  // lBase converts the keys (the IDs), otherwise the translations.
  if (!logArg(c, 4, false) || old.empty()) return;
  for (auto& ctx : hash(cat->contexts)->pairs) {
    HashObj* h = hash(ctx.second);
    if (!h) continue;
    for (auto& kv : h->pairs) {
      if (base) kv.first = translateValue(kv.first, old, cp);
      else kv.second = translateValue(kv.second, old, cp);
    }
    // The keys were replaced in place, so the hash index is rebuilt to let lookups find the new
    // keys.
    if (base) hashes::rebuildIndex(h);
  }
}

// HB_I18N_PLURALFORM( [p], [cLang | bForm], [lBase] ): the previous form.
void fnPluralform(Ctx& c) {
  Catalogue* cat = catalogueArg(c, 1);
  if (!cat) return;
  // lBase selects the base-language rule instead of the target-language one.
  Value& form = logArg(c, 3, false) ? cat->basePluralForm : cat->pluralForm;
  c.ret(form);
  // An argument that is neither a text nor a block leaves the form unchanged.
  if (c.arg(2).isString() || c.arg(2).isBlock()) form = c.arg(2);
}

// Encodes v as four bytes, lowest byte first; get32 reads them back.
std::string put32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = (char)(v >> (8 * i));
  return s;
}
uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= (uint32_t)(unsigned char)s[at + i] << (8 * i);
  return v;
}
uint32_t crc32Of(const std::string& s) { return (uint32_t)callFunction("HB_CRC32", {str(s)}).asInt(); }

bool validTable(const std::string& s) {
  if (s.size() < kHeaderSize || std::memcmp(s.data(), kSignature, 4) != 0) return false;
  uint32_t size = get32(s, 4);
  // For example, a 100-byte string is valid only if its size field is 36 and the CRC of those 36
  // body bytes equals the stored CRC.
  return s.size() - kHeaderSize == size && crc32Of(s.substr(kHeaderSize)) == get32(s, 8);
}

void fnSavetable(Ctx& c) {
  Catalogue* cat = catalogueArg(c, 1);
  if (!cat) return;
  // If serializing does not give a text, the function returns without a result.
  Value body = callFunction("HB_SERIALIZE", {catalogueTable(*cat)});
  if (!body.isString()) return;
  std::string out(kSignature, 4);
  // Header bytes 4 to 15: body length, body CRC, then four zero bytes.
  out += put32((uint32_t)body.strLen()) + put32(crc32Of(body.str())) + std::string(4, '\0');
  // The description is cut to 47 bytes so at least one zero byte follows it within the header; a
  // 10-byte description is padded with 38 zeroes to fill the 48 bytes from offset 16.
  std::string desc = cat->description.substr(0, kHeaderSize - kDescriptionAt - 1);
  out += desc + std::string(kHeaderSize - kDescriptionAt - desc.size(), '\0');
  c.ret(str(out + body.str()));
}

void fnRestoretable(Ctx& c) {
  // Text that fails the signature, size or CRC check returns without a result.
  if (!c.arg(1).isString() || !validTable(c.arg(1).str())) return;
  Value table = callFunction("HB_DESERIALIZE", {str(c.arg(1).str().substr(kHeaderSize))});
  if (table.isHash()) c.ret(newCatalogue(table));
}

void fnCheck(Ctx& c) { c.ret(Value::logical(c.arg(1).isString() && validTable(c.arg(1).str()))); }
void fnHeadersize(Ctx& c) { c.ret(intValue(kHeaderSize)); }

// __I18N_HASHTABLE( p ) -> table hash; ( hTable ) -> a catalogue.
void fnHashtable(Ctx& c) {
  // A catalogue gives its table, a hash gives a new catalogue, and anything else gives the default
  // catalogue's table when one is set.
  if (Catalogue* cat = catalogueOf(c.arg(1))) return c.ret(catalogueTable(*cat));
  if (c.arg(1).isHash()) return c.ret(newCatalogue(c.arg(1)));
  if (Catalogue* cat = catalogueOf(defaultCatalogue())) return c.ret(catalogueTable(*cat));
}

const FuncDef kI18nFunctions[] = {
    {"HB_I18N_CREATE", fnCreate},
    {"HB_I18N_SET", fnSet},
    {"HB_I18N_GETTEXT", fnGettext},
    {"HB_I18N_GETTEXT_STRICT", fnGettextStrict},
    {"HB_I18N_NGETTEXT", fnNgettext},
    {"HB_I18N_NGETTEXT_STRICT", fnNgettextStrict},
    {"HB_I18N_ADDTEXT", fnAddtext},
    {"HB_I18N_DESCRIPTION", fnDescription},
    {"HB_I18N_CODEPAGE", fnCodepage},
    {"HB_I18N_PLURALFORM", fnPluralform},
    {"HB_I18N_SAVETABLE", fnSavetable},
    {"HB_I18N_RESTORETABLE", fnRestoretable},
    {"HB_I18N_CHECK", fnCheck},
    {"HB_I18N_HEADERSIZE", fnHeadersize},
    {"__I18N_HASHTABLE", fnHashtable},
};

}  // namespace

Catalogue* catalogueOf(const Value& v) { return nativeOf<Catalogue>(v); }

Value newCatalogue(const Value& table) {
  auto* cat = new Catalogue();
  cat->contexts = hashes::newHash();
  if (table.isHash()) {
    Value* ctx = hashGet(table, "CONTEXT");
    // The table may be the full hash with a "CONTEXT" level or just the contexts hash itself.
    const Value& contexts = ctx && ctx->isHash() ? *ctx : table;
    for (auto& kv : hash(contexts)->pairs)
      if (kv.first.isString() && kv.second.isHash())
        hashes::set(hash(cat->contexts), kv.first) = hashes::clone(hash(kv.second));
    // Description, code pages and languages are read only when the table has the "CONTEXT" level;
    // LANG and BASE_LANG must be texts.
    if (ctx) {
      if (Value* v = hashGet(table, "DESCRIPTION")) cat->description = v->str();
      if (Value* v = hashGet(table, "CODEPAGE")) cat->codepage = v->str();
      if (Value* v = hashGet(table, "BASE_CODEPAGE")) cat->baseCodepage = v->str();
      if (Value* v = hashGet(table, "LANG"); v && v->isString()) cat->pluralForm = *v;
      if (Value* v = hashGet(table, "BASE_LANG"); v && v->isString()) cat->basePluralForm = *v;
    }
  }
  return pointerValue(cat);
}

Value catalogueTable(const Catalogue& cat) {
  Value t = hashes::newHash();
  HashObj* h = hash(t);
  hashes::set(h, str("CONTEXT")) = cat.contexts;
  hashes::set(h, str("DESCRIPTION")) = str(cat.description);
  hashes::set(h, str("CODEPAGE")) = str(cat.codepage);
  hashes::set(h, str("BASE_CODEPAGE")) = str(cat.baseCodepage);
  // A block cannot be stored; only rules named by language survive.
  hashes::set(h, str("LANG")) = cat.pluralForm.isString() ? cat.pluralForm : str("");
  hashes::set(h, str("BASE_LANG")) = cat.basePluralForm.isString() ? cat.basePluralForm : str("");
  return t;
}

void catalogueAdd(Catalogue& cat, const std::string& context, const std::string& msgid, const Value& trans) {
  // An empty context text is stored as an ordinary key.
  Value& ctx = hashes::set(hash(cat.contexts), str(context));
  if (!ctx.isHash()) ctx = hashes::newHash();
  hashes::set(hash(ctx), str(msgid)) = trans;
}

const Value* catalogueFind(const Catalogue& cat, const std::string& context, const std::string& msgid) {
  Value* ctx = hashes::get(hash(cat.contexts), str(context));
  if (!ctx || !ctx->isHash()) return nullptr;
  const Value* t = hashes::get(hash(*ctx), str(msgid));
  if (!t || !(t->isString() || t->isArray())) return nullptr;
  // An empty text is treated as no translation, so callers fall back to the ID.
  if (t->isString() && t->strLen() == 0) return nullptr;
  return t;
}

// Registers the HB_I18N_* script functions listed above.
XB_REGISTER("", kI18nFunctions);

}  // namespace xb::rtl
