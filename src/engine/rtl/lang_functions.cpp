// Language selection and the national message functions: HB_LANGSELECT,
// __HB_LANGSELECT, HB_LANGNAME, HB_LANGNEW, HB_LANGMESSAGE, HB_LANGERRMSG,
// HB_USERLANG, NATIONMSG, __NATMSG, the version texts, and the yes/no tests
// ISAFFIRM / ISNEGATIVE. The selected module also answers the VM's error
// descriptions (setGenCodeTextSource).
#include <cstdlib>
#include <memory>
#include <vector>

#include "rtl/lang_module.h"
#include "rtl/lang_tables.h"
#include "rtl/native_helpers.h"
#include "rtl/plain_error.h"

namespace xb::rtl {
namespace {

// One language: every message text by item index, plus whether it came from shippedLanguage.
// Shipped modules cannot be replaced by a translated copy.
struct Module {
  std::string items[kLangItemCount];
  bool shipped = false;
};

std::string lower(std::string s) {
  for (char& ch : s) ch = lowerAscii(ch);
  return s;
}

const char* builtinOrEmpty(int g) {
  const char* t = builtinGenCodeText(g);
  return t ? t : "";
}

struct Registry {
  std::vector<std::unique_ptr<Module>> modules;
  size_t current = 0;

  // Built from the shipped tables in order until shippedLanguage returns null. A missing entry
  // falls back to table 0's entry; if that is missing too, it uses builtinGenCodeText for the
  // entry's offset from kLangErrDesc, or "" when that gives null. current starts at 0, so table 0
  // is also the first selection.
  Registry() {
    const char* const* en = shippedLanguage(0);
    for (size_t i = 0; const char* const* t = shippedLanguage(i); ++i) {
      auto m = std::make_unique<Module>();
      m->shipped = true;
      for (int k = 0; k < kLangItemCount; ++k) {
        const char* s = t[k] ? t[k] : en[k];
        if (!s) s = builtinOrEmpty(k - kLangErrDesc);
        m->items[k] = s;
      }
      modules.push_back(std::move(m));
    }
  }

  // IDs compare with ASCII case ignored, so "de" finds "DE".
  Module* find(const std::string& id) {
    std::string l = lower(id);
    for (auto& m : modules)
      if (lower(m->items[kLangId]) == l) return m.get();
    return nullptr;
  }
  // Returns 0 for an unknown module, which is the first one.
  size_t indexOf(const Module* m) const {
    for (size_t i = 0; i < modules.size(); ++i)
      if (modules[i].get() == m) return i;
    return 0;
  }
  Module& selected() { return *modules[current]; }
};

// Built on first use, so the tables are loaded when a language function or the VM first asks for
// them.
Registry& registry() {
  static Registry r;
  return r;
}

// The VM asks for descriptions through this; English keeps the VM's own.
const char* selectedErrorText(int g) {
  Registry& r = registry();
  // Returning null lets the VM use its own text. That happens when module 0 is selected, for a
  // code outside the error range, or for an empty entry.
  if (r.current == 0 || g < 0 || g > kLangErrIntr - kLangErrDesc - 1) return nullptr;
  const std::string& s = r.selected().items[kLangErrDesc + g];
  return s.empty() ? nullptr : s.c_str();
}

struct InstallSource {
  // Runs during static initialization, so every later error description goes through
  // selectedErrorText.
  InstallSource() { setGenCodeTextSource(selectedErrorText); }
} g_installSource;

// The module named by argument i, or the selected one when it is not a string.
Module* moduleArg(Ctx& c, int i) {
  if (!c.arg(i).isString()) return &registry().selected();
  return registry().find(c.arg(i).str());
}

// Old-style IDs ("ES", "ESWIN", "DE850", "pt_BR") name the module of their
// first two letters.
Module* findCompat(const std::string& id) {
  // "DE850" is tried whole and then as "DE". An ID of two letters or fewer is only tried whole.
  if (Module* m = registry().find(id)) return m;
  if (id.size() > 2) return registry().find(id.substr(0, 2));
  return nullptr;
}

std::string translated(const std::string& s, const std::string& from, const std::string& to) {
  // When the code pages are the same, s is returned untouched. A non-string result from
  // HB_TRANSLATE keeps the original text.
  if (from == to) return s;
  Value r = callFunction("HB_TRANSLATE", {Value::string(s), Value::string(from), Value::string(to)});
  return r.isString() ? r.str() : s;
}

// A copy of `base` with every text translated between code pages, under a new ID.
Module* addTranslated(const Module& base, const std::string& newId, const std::string& fromCp,
                      const std::string& toCp) {
  Registry& r = registry();
  auto m = std::make_unique<Module>();
  // The ID and code-page items are overwritten after translating, so they hold the new names
  // rather than translated forms of the old ones.
  for (int k = 0; k < kLangItemCount; ++k) m->items[k] = translated(base.items[k], fromCp, toCp);
  m->items[kLangId] = newId;
  m->items[kLangCodepage] = toCp;
  // An existing non-shipped module with the same ID is replaced at its own index, so a selection
  // held by index moves to the new copy. A shipped module blocks the copy, and null is returned.
  if (Module* old = r.find(newId)) {
    if (old->shipped) return nullptr;
    size_t i = r.indexOf(old);
    r.modules[i] = std::move(m);
    return r.modules[i].get();
  }
  r.modules.push_back(std::move(m));
  return r.modules.back().get();
}

bool knownCodepage(const std::string& cp) {
  return callFunction("HB_CDPEXISTS", {Value::string(cp)}).asBool();
}

void unknownLanguage() {
  ErrorSpec e;
  e.genCode = EG_ARG;
  e.subCode = 1303;
  e.operation = "HB_LANGSELECT";
  raiseError(e);
}

// Selects `m`, translated to code page `cp` when one is given.
void selectModule(Module* m, const Value& cp) {
  Registry& r = registry();
  // An empty or unknown code page selects m unchanged, and a source code page of "437" is passed
  // to the translation as "EN". The copy is cached under "<id>.<cp>" (for example "DE.utf8" for
  // "DE" and "UTF8"), so a later selection reuses it. If the copy is refused, m stays
  // untranslated.
  if (cp.isString() && !cp.str().empty() && knownCodepage(cp.str())) {
    std::string from = m->items[kLangCodepage] == "437" ? "EN" : m->items[kLangCodepage];
    std::string id = m->items[kLangId] + "." + lower(cp.str());
    Module* t = r.find(id);
    if (!t) t = addTranslated(*m, id, from, cp.str());
    if (t) m = t;
  }
  r.current = r.indexOf(m);
}

void langSelect(Ctx& c, bool compat) {
  // The previous ID is read before any change and is returned either way. A non-string first
  // argument only reports it.
  std::string previous = langCurrentId();
  if (c.arg(1).isString()) {
    const std::string& id = c.arg(1).str();
    Module* m = compat ? findCompat(id) : registry().find(id);
    if (!m) {
      unknownLanguage();
    } else {
      selectModule(m, c.arg(2));
    }
  }
  c.ret(Value::string(previous));
}

void fnHbLangselect(Ctx& c) { langSelect(c, true); }
void fnHbLangselectRaw(Ctx& c) { langSelect(c, false); }

void fnHbLangname(Ctx& c) {
  Module* m = moduleArg(c, 1);
  // A string that names no module gives the "not installed" text.
  if (!m) return c.ret(Value::string("Harbour Language: (not installed)"));
  c.ret(Value::string("Harbour Language: " + m->items[kLangId] + " " + m->items[kLangName] + " (" +
                      m->items[kLangNameNative] + ")"));
}

// HB_LANGMESSAGE( nItem, [cLang] ) / HB_LANGERRMSG( nGenCode, [cLang] ).
void itemOf(Ctx& c, int base, int count) {
  Module* m = moduleArg(c, 2);
  int64_t n = intArg(c, 1, -1);
  // n is checked against count relative to base, so HB_LANGERRMSG( 0 ) reads the first error
  // description. An out-of-range or non-numeric n, or an unknown language, gives "".
  if (!m || !c.arg(1).isNumber() || n < 0 || n >= count) return c.ret(Value::string(""));
  c.ret(Value::string(m->items[base + n]));
}
void fnHbLangmessage(Ctx& c) { itemOf(c, 0, kLangItemCount); }
void fnHbLangerrmsg(Ctx& c) { itemOf(c, kLangErrDesc, kLangErrIntr - kLangErrDesc); }

// HB_LANGNEW( cNewId, cNewCP, cBaseId, cBaseCP ): a translated copy.
void fnHbLangnew(Ctx& c) {
  for (int i = 1; i <= 4; ++i)
    if (!c.arg(i).isString()) return c.ret(Value::logical(false));
  Module* base = registry().find(c.arg(3).str());
  if (!base || !knownCodepage(c.arg(2).str()) || !knownCodepage(c.arg(4).str()))
    return c.ret(Value::logical(false));
  // The copy translates from the base code page (argument 4) to the new one (argument 2), and both
  // code pages must be known.
  c.ret(Value::logical(addTranslated(*base, c.arg(1).str(), c.arg(4).str(), c.arg(2).str()) != nullptr));
}

// HB_USERLANG(): the user's language from the locale variables, as an IETF tag.
void fnHbUserlang(Ctx& c) {
  // The variables are checked in order of precedence, skipping empty values, "C" and "POSIX".
  // "de_DE.UTF-8" gives "de-DE": everything from '.' or '@' on is dropped and '_' becomes '-'. If
  // none is set, the result is "en-EN".
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v || std::string(v) == "C" || std::string(v) == "POSIX") continue;
    std::string tag;
    for (const char* p = v; *p && *p != '.' && *p != '@'; ++p) tag += *p == '_' ? '-' : *p;
    return c.ret(Value::string(tag));
  }
  c.ret(Value::string("en-EN"));
}

// Messages are numbered 1 to 13 from kLangNatMsg; any other number gives "".
std::string natMsg(int64_t n) { return n >= 1 && n <= 13 ? langItem(kLangNatMsg + (int)n - 1) : ""; }

void fnNationmsg(Ctx& c) { c.ret(Value::string(natMsg(intArg(c, 1, 0)))); }
void fnNatmsg(Ctx& c) {
  // With no argument at all, __NATMSG returns a fixed text instead of "".
  if (c.argc() == 0) return c.ret(Value::string("Invalid argument"));
  c.ret(Value::string(c.arg(1).isNumber() ? natMsg(intArg(c, 1, 0)) : ""));
}
void fnNatmsgver(Ctx& c) { c.ret(Value::string("NATMSGS (Harbour)")); }
void fnNatsortver(Ctx& c) { c.ret(Value::string("NATSORT (Harbour)")); }

// True when the text starts (ignoring case) with the yes (or no) part of "Y/N".
bool matchesAnswer(const Value& v, bool yes) {
  if (!v.isString()) return false;
  // Message 12 holds the answer pair. For "Y/N" the yes part is "Y" and the no part is "N", so
  // "yes" counts as affirmative. Without a slash the whole text is the yes part and nothing counts
  // as negative.
  const std::string& yn = langItem(kLangNatMsg + 11);
  size_t slash = yn.find('/');
  std::string part = yes ? yn.substr(0, slash) : slash == std::string::npos ? "" : yn.substr(slash + 1);
  const std::string& s = v.str();
  if (part.empty() || s.size() < part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i)
    if (upperAscii(s[i]) != upperAscii(part[i])) return false;
  return true;
}
void fnIsaffirm(Ctx& c) { c.ret(Value::logical(matchesAnswer(c.arg(1), true))); }
void fnIsnegative(Ctx& c) { c.ret(Value::logical(matchesAnswer(c.arg(1), false))); }

const FuncDef kLangFunctions[] = {
    {"HB_LANGSELECT", fnHbLangselect},   {"__HB_LANGSELECT", fnHbLangselectRaw},
    {"HB_LANGNAME", fnHbLangname},       {"HB_LANGMESSAGE", fnHbLangmessage},
    {"HB_LANGERRMSG", fnHbLangerrmsg},   {"HB_LANGNEW", fnHbLangnew},
    {"HB_USERLANG", fnHbUserlang},       {"NATIONMSG", fnNationmsg},
    {"__NATMSG", fnNatmsg},              {"__NATMSGVER", fnNatmsgver},
    {"_NATMSGVER", fnNatmsgver},         {"__NATSORTVER", fnNatsortver},
    {"_NATSORTVER", fnNatsortver},       {"__NATISAFFIRM", fnIsaffirm},
    {"__NATISNEGATIVE", fnIsnegative},   {"ISAFFIRM", fnIsaffirm},
    {"ISNEGATIVE", fnIsnegative},
};

}  // namespace

const std::string& langItem(int index) {
  // An out-of-range index returns a shared empty string instead of reading past the table.
  if (index < 0 || index >= kLangItemCount) return emptyStdString();
  return registry().selected().items[index];
}

// Months 1–12 and days 1–7 map onto consecutive items; any other number gives "".
std::string langMonthName(int month) { return month >= 1 && month <= 12 ? langItem(kLangMonth + month - 1) : ""; }
std::string langDayName(int day) { return day >= 1 && day <= 7 ? langItem(kLangDay + day - 1) : ""; }
std::string langCurrentId() { return langItem(kLangId); }

XB_REGISTER("", kLangFunctions);

}  // namespace xb::rtl
