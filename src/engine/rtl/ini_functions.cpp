// INI files as hashes: HB_INIREAD / HB_INIREADSTR parse "[section]" and
// "key = value" lines into { section => { key => value } }, with the keys
// that come before any section in "MAIN" (lAutoMain, the default) or at the
// top level. Lines starting with ";" or "#" are comments, a trailing "\"
// joins the next line, keys and values are trimmed. HB_INIWRITE /
// HB_INIWRITESTR write such a hash back; HB_ININEW makes an empty one.
#include <fstream>
#include <iterator>
#include <string>

#include "vm/api.h"
#include "vm/hash.h"

namespace xb {
namespace {

// Strips blanks, tabs and carriage returns from both ends, and an all-blank string gives "". The
// "\r" keeps CRLF files from leaving a carriage return at the end of each line.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// When keys are not case sensitive, every hash in the result gets the ignore-case flag, top level
// and sections alike, so "Key" and "KEY" find the same entry.
Value newSection(bool caseSensitive) {
  Value h = hashes::newHash();
  if (!caseSensitive) hash(h)->hflags |= hashes::kIgnoreCase;
  return h;
}

// With autoMain the top-level hash starts with a "MAIN" section, which collects the keys that come
// before the first header.
Value newIni(bool autoMain, bool caseSensitive) {
  Value ini = newSection(caseSensitive);
  if (autoMain) hashes::set(hash(ini), Value::string("MAIN")) = newSection(caseSensitive);
  return ini;
}

// Reads one line per "\n". The loop runs while p <= size, so the piece after the last "\n" is
// still handled even when it is empty or has no final newline.
Value parse(const std::string& text, bool caseSensitive, const std::string& splitters, bool autoMain) {
  Value ini = newIni(autoMain, caseSensitive);
  Value section = autoMain ? *hashes::get(hash(ini), Value::string("MAIN")) : ini;
  std::string pending;
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    std::string line = trim(text.substr(p, e - p));
    p = e + 1;
    // A trailing "\" joins pieces after each one is trimmed, with nothing between them: "x = 1\"
    // followed by "  2" gives "x = 12". At the end of the text the pending part is used on its
    // own.
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      pending += line;
      if (p <= text.size()) continue;
      line.clear();
    }
    line = trim(pending + line);
    pending.clear();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // "[ Sec ]" gives the name "Sec". Without a "]" the name is the rest of the line after "[".
      std::string name = trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      Value& slot = hashes::set(hash(ini), Value::string(name));
      // A repeated header reuses its existing section, so the keys of both parts merge. A plain
      // value stored under the same name is replaced by a new section.
      if (!slot.isHash()) slot = newSection(caseSensitive);
      section = slot;
      continue;
    }
    // The first character that is any splitter ends the key: with ":=" the line "a:b=c" gives key
    // "a" and value "b=c". Lines without a splitter, or with an empty key, are dropped, and a
    // repeated key keeps its last value.
    size_t eq = line.find_first_of(splitters);
    if (eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (!key.empty()) hashes::set(hash(section), Value::string(key)) = Value::string(value);
  }
  return ini;
}

// Reads three optional arguments starting at position first. The defaults are case sensitive keys,
// the splitter "=" (also used for an empty string) and autoMain true.
void readArgs(const Ctx& c, int first, bool& cs, std::string& split, bool& autoMain) {
  cs = c.arg(first).isLogical() ? c.arg(first).asBool() : true;
  split = c.arg(first + 1).isString() && !c.arg(first + 1).str().empty() ? c.arg(first + 1).str() : "=";
  autoMain = c.arg(first + 2).isLogical() ? c.arg(first + 2).asBool() : true;
}

// HB_INIREADSTR( cText [, lKeyCaseSens ] [, cSplitters ] [, lAutoMain ] )
void fnIniReadStr(Ctx& c) {
  bool cs, autoMain;
  std::string split;
  readArgs(c, 2, cs, split, autoMain);
  c.ret(parse(c.arg(1).str(), cs, split, autoMain));
}

// HB_INIREAD( cFile, ... ): nil when the file cannot be read.
void fnIniRead(Ctx& c) {
  std::ifstream f(c.arg(1).str(), std::ios::binary);
  if (!c.arg(1).isString() || !f) return;
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  bool cs, autoMain;
  std::string split;
  readArgs(c, 2, cs, split, autoMain);
  c.ret(parse(text, cs, split, autoMain));
}

// Hashes made by HB_ININEW are always case sensitive.
void fnIniNew(Ctx& c) { c.ret(newIni(c.arg(1).isLogical() ? c.arg(1).asBool() : true, true)); }

std::string valueText(const Value& v) { return v.isString() ? v.str() : displayString(v); }

// Writes the comment header, then the top-level plain keys, then the MAIN keys without a header
// when autoMain is set, then each hash-valued entry as "[name]" after a blank line. Hashes nested
// inside a section are not written. Lines end with the configured eol, or with "\n" when that is
// empty.
std::string render(const Value& ini, const Value& commentBegin, const Value& commentEnd, bool autoMain) {
  const std::string& eol = settings().eol.empty() ? std::string("\n") : settings().eol;
  std::string out;
  if (commentBegin.isString() && !commentBegin.str().empty()) out += commentBegin.str() + eol;
  HashObj* h = hash(ini);
  if (!h) return out;
  auto writeKeys = [&](HashObj* sec) {
    for (auto& p : sec->pairs)
      if (!p.second.isHash()) out += valueText(p.first) + " = " + valueText(p.second) + eol;
  };
  writeKeys(h);  // keys at the top level
  if (autoMain)
    if (Value* m = hashes::get(h, Value::string("MAIN")); m && m->isHash()) writeKeys(hash(*m));
  for (auto& p : h->pairs) {
    if (!p.second.isHash()) continue;
    // MAIN was already written without a header above, and skipping it here keeps its keys from
    // appearing twice.
    if (autoMain && p.first.isString() && p.first.str() == "MAIN") continue;
    out += eol + "[" + valueText(p.first) + "]" + eol;
    writeKeys(hash(p.second));
  }
  if (commentEnd.isString() && !commentEnd.str().empty()) out += commentEnd.str() + eol;
  return out;
}

// HB_INIWRITESTR( hIni [, cCommentBegin ] [, cCommentEnd ] [, lAutoMain ] )
void fnIniWriteStr(Ctx& c) {
  if (!c.arg(1).isHash()) return;
  c.ret(Value::string(render(c.arg(1), c.arg(2), c.arg(3), c.arg(4).isLogical() ? c.arg(4).asBool() : true)));
}

// HB_INIWRITE( cFile, hIni [, cCommentBegin ] [, cCommentEnd ] [, lAutoMain ] )
void fnIniWrite(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isHash()) { c.ret(Value::logical(false)); return; }
  std::string text = render(c.arg(2), c.arg(3), c.arg(4), c.arg(5).isLogical() ? c.arg(5).asBool() : true);
  std::ofstream f(c.arg(1).str(), std::ios::binary | std::ios::trunc);
  f << text;
  // Returns the stream state after the write, so .F. also covers a file that could not be opened
  // or written.
  c.ret(Value::logical((bool)f));
}

void fnIniSetComment(Ctx& c) {}

const FuncDef kIniFunctions[] = {
    {"HB_INIREAD", fnIniRead},         {"HB_INIREADSTR", fnIniReadStr}, {"HB_ININEW", fnIniNew},
    {"HB_INIWRITE", fnIniWrite},       {"HB_INIWRITESTR", fnIniWriteStr},
    {"HB_INISETCOMMENT", fnIniSetComment},
};

}  // namespace
XB_REGISTER("rtl_ini", kIniFunctions);
}  // namespace xb
