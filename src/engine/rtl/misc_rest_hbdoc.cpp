// Documentation entries written in source comments and their collections.
//
// An entry is a block of comment lines from "$DOC$" to "$END$"; each
// "$SECTION$" line in between opens a section whose text is the lines that
// follow, less their common indentation, joined by Chr( 10 ). An entry
// becomes a hash of section name -> text, in the order written. Comments of
// the older style, every line opened by " * ", are read as well.
//
// A documentation tree is a folder with doc/<language>/*.txt; entries loaded
// from it carry "_LANG", "_COMPONENT" and "_DOCSOURCE" as well (keys that
// start with "_" are never written back as sections). A .hbd file holds a
// list of entries: the signature "\xC0HBD", then the serialised,
// compressed array.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vm/api.h"
#include "vm/hash.h"

namespace xb {
namespace {

namespace fs = std::filesystem;

constexpr char kHbdSignature[] = "\xC0HBD";

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : text) {
    if (ch == '\r') continue;
    if (ch == '\n') {
      out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(std::move(cur));
  return out;
}

bool isSectionLine(const std::string& t) {
  if (t.size() < 3 || t.front() != '$' || t.back() != '$') return false;
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    char ch = t[i];
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'))
      return false;
  }
  return true;
}

// The line without its comment decoration: a leading "/*", or in the old
// style a leading "*" (never "*/").
std::string undecorated(const std::string& line, bool starStyle) {
  size_t a = line.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  if (line.compare(a, 2, "/*") == 0) return line.substr(a + 2);
  if (starStyle && line[a] == '*' && line.compare(a, 2, "*/") != 0) return line.substr(a + 1);
  return line;
}

void addMessage(const Value& errors, const std::string& text) {
  if (ArrObj* a = arr(errors)) a->items.push_back(Value::string(text));
}

struct Reader {
  Value entries = newArray(0);
  Value errors;            // array for messages, or nil
  Value meta;              // hash of keys every entry gets, or nil
  std::string source;      // shown in messages

  Value entry;             // the open entry, nil outside one
  std::string section;
  std::vector<std::string> lines;
  bool starStyle = false;

  void closeSection() {
    if (section.empty()) return;
    while (!lines.empty() && trimmed(lines.back()).empty()) lines.pop_back();
    size_t indent = std::string::npos;
    for (const auto& l : lines)
      if (!trimmed(l).empty()) indent = std::min(indent, l.find_first_not_of(" \t"));
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += '\n';
      const std::string& l = lines[i];
      if (indent != std::string::npos && l.size() >= indent) text += l.substr(indent);
    }
    hashes::set(hash(entry), Value::string(section)) = Value::string(text);
    section.clear();
    lines.clear();
  }

  void read(const std::string& text) {
    std::vector<std::string> all = splitLines(text);
    for (size_t n = 0; n < all.size(); ++n) {
      const std::string& raw = all[n];
      std::string where = source + "(" + std::to_string(n + 1) + ")";
      std::string plain = trimmed(raw);
      bool opensDoc = false;
      {
        std::string u = trimmed(undecorated(raw, true));
        opensDoc = u == "$DOC$";
        if (opensDoc) {
          size_t a = raw.find_first_not_of(" \t");
          starStyle = raw[a] == '*';
        }
      }
      if (opensDoc) {
        if (!entry.isNil()) addMessage(errors, where + ": $DOC$ inside an entry, the open entry is dropped");
        entry = hashes::newHash();
        if (HashObj* m = hash(meta))
          for (auto& [k, v] : m->pairs) hashes::set(hash(entry), k) = v;
        section.clear();
        lines.clear();
        continue;
      }
      if (entry.isNil()) continue;
      std::string body = undecorated(raw, starStyle);
      std::string t = trimmed(body);
      if (t == "$END$") {
        closeSection();
        arr(entries)->items.push_back(entry);
        entry = Value();
        continue;
      }
      if (isSectionLine(t)) {
        closeSection();
        std::string name = t.substr(1, t.size() - 2);
        if (hashes::find(hash(entry), Value::string(name)))
          addMessage(errors, where + ": section $" + name + "$ repeated");
        section = name;
        continue;
      }
      if (plain == "*/" || t == "*/") continue;
      if (section.empty()) {
        if (!t.empty()) addMessage(errors, where + ": text outside a section");
        continue;
      }
      lines.push_back(body);
    }
    if (!entry.isNil()) {
      addMessage(errors, source + ": $DOC$ without $END$");
      entry = Value();
    }
  }
};

// __HBDOC_FROMSOURCE( cText [, @aErrMsg] ): the entries of a source text.
void fnFromSource(Ctx& c) {
  Reader r;
  r.errors = c.arg(2);
  r.source = "(text)";
  r.read(c.arg(1).str());
  c.ret(r.entries);
}

// __HBDOC_TOSOURCE( aEntries ): the entries as comment blocks.
void fnToSource(Ctx& c) {
  const std::string& eol = settings().eol;
  std::string out;
  if (ArrObj* a = arr(c.arg(1))) {
    for (const Value& e : a->items) {
      HashObj* h = hash(e);
      if (!h) continue;
      out += "/* $DOC$" + eol;
      for (auto& [k, v] : h->pairs) {
        if (!k.isString() || k.str().empty() || k.str()[0] == '_') continue;
        out += "   $" + k.str() + "$" + eol;
        if (!v.isString() || v.str().empty()) continue;
        for (const std::string& l : splitLines(v.str())) out += (l.empty() ? "" : "      " + l) + eol;
      }
      out += "   $END$" + eol + " */" + eol;
    }
  }
  c.ret(Value::string(out));
}

// __HBDOC_FILTEROUT( cText ): the text without its documentation blocks
// (from the "$DOC$" line to the comment end after "$END$"), runs of empty
// lines kept to one.
void fnFilterOut(Ctx& c) {
  const std::string& eol = settings().eol;
  std::string out;
  bool inEntry = false, closing = false;
  int empties = 0;
  for (const std::string& l : splitLines(c.arg(1).str())) {
    std::string t = trimmed(undecorated(l, true));
    if (!inEntry && t == "$DOC$") {
      inEntry = true;
      continue;
    }
    if (inEntry) {
      if (t == "$END$") {
        inEntry = false;
        closing = true;
      }
      continue;
    }
    if (closing) {
      closing = false;
      if (trimmed(l) == "*/") continue;
    }
    empties = trimmed(l).empty() ? empties + 1 : 0;
    if (empties < 2) out += l + eol;
  }
  c.ret(Value::string(out));
}

// The documentation files of a tree: doc/<language>/*.txt, in name order.
struct DocFile {
  std::string lang, path;
  std::time_t mtime;
};
std::vector<DocFile> docFiles(const std::string& dir) {
  std::vector<DocFile> out;
  std::error_code ec;
  fs::path root = fs::path(dir) / "doc";
  if (!fs::is_directory(root, ec)) return out;
  std::vector<fs::path> langs;
  for (auto& d : fs::directory_iterator(root, ec))
    if (d.is_directory(ec)) langs.push_back(d.path());
  std::sort(langs.begin(), langs.end());
  for (auto& lang : langs) {
    std::vector<fs::path> files;
    for (auto& f : fs::directory_iterator(lang, ec))
      if (f.is_regular_file(ec) && f.path().extension() == ".txt") files.push_back(f.path());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
      struct stat st;
      std::time_t t = ::stat(f.c_str(), &st) == 0 ? st.st_mtime : 0;
      out.push_back({lang.filename().string(), f.string(), t});
    }
  }
  return out;
}

bool readFile(const std::string& name, std::string& out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// __HBDOC_LOADDIR( cDir [, cComponent] [, @aErrMsg] ): the entries of a
// documentation tree, nil when it has no documentation files.
void fnLoadDir(Ctx& c) {
  std::string dir = c.arg(1).str();
  if (dir.empty()) return;
  std::vector<DocFile> files = docFiles(dir);
  if (files.empty()) return;
  std::string component = c.arg(2).isString() ? c.arg(2).str() : fs::path(dir).lexically_normal().filename().string();
  if (component.empty()) component = fs::path(dir).lexically_normal().parent_path().filename().string();
  Reader r;
  r.errors = c.arg(3);
  for (const DocFile& f : files) {
    std::string text;
    if (!readFile(f.path, text)) {
      addMessage(r.errors, f.path + ": cannot be read");
      continue;
    }
    r.meta = hashes::newHash();
    hashes::set(hash(r.meta), Value::string("_LANG")) = Value::string(f.lang);
    hashes::set(hash(r.meta), Value::string("_COMPONENT")) = Value::string(component);
    hashes::set(hash(r.meta), Value::string("_DOCSOURCE")) = Value::string(f.path);
    r.source = f.path;
    r.read(text);
  }
  c.ret(r.entries);
}

// __HBDOC_DIRLASTMODIFIED( cDir ): the newest change time of the tree's
// documentation files, an empty timestamp when there are none.
void fnDirLastModified(Ctx& c) {
  std::time_t newest = 0;
  for (const DocFile& f : docFiles(c.arg(1).str())) newest = std::max(newest, f.mtime);
  if (!newest) return c.ret(Value::timestamp(0, 0));
  std::tm tm{};
  localtime_r(&newest, &tm);
  int32_t jul = julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  c.ret(Value::timestamp(jul, ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000));
}

// __HBDOC_SAVEHBD( cFile, aEntries ): .T. when the file was written.
void fnSaveHbd(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isArray()) return c.ret(Value::logical(false));
  Value ser = callFunction("HB_SERIALIZE", {c.arg(2)});
  if (requestPending()) return;
  Value packed = callFunction("HB_ZCOMPRESS", {ser});
  if (requestPending() || !packed.isString()) return c.ret(Value::logical(false));
  std::ofstream out(c.arg(1).str(), std::ios::binary | std::ios::trunc);
  out.write(kHbdSignature, 4);
  out.write(packed.str().data(), (std::streamsize)packed.strLen());
  out.close();
  c.ret(Value::logical((bool)out));
}

// __HBDOC_LOADHBD( cFile ): the entries of a .hbd file, nil when it is
// missing or not one.
void fnLoadHbd(Ctx& c) {
  std::string data;
  if (!c.arg(1).isString() || !readFile(c.arg(1).str(), data)) return;
  if (data.size() < 4 || data.compare(0, 4, kHbdSignature) != 0) return;
  Value raw = callFunction("HB_ZUNCOMPRESS", {Value::string(data.substr(4))});
  if (requestPending() || !raw.isString()) return;
  Value list = callFunction("HB_DESERIALIZE", {raw});
  if (requestPending()) return;
  if (list.isArray()) c.ret(list);
}

const FuncDef kHbdocFunctions[] = {
    {"__HBDOC_FROMSOURCE", fnFromSource},   {"__HBDOC_TOSOURCE", fnToSource},
    {"__HBDOC_FILTEROUT", fnFilterOut},     {"__HBDOC_LOADDIR", fnLoadDir},
    {"__HBDOC_DIRLASTMODIFIED", fnDirLastModified},
    {"__HBDOC_SAVEHBD", fnSaveHbd},         {"__HBDOC_LOADHBD", fnLoadHbd},
};

}  // namespace

XB_REGISTER("rtl_hbdoc", kHbdocFunctions);

}  // namespace xb
