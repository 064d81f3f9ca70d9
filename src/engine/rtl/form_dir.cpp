// DIR (__DIR): without a mask, the tables (.dbf) of the SET DEFAULT folder
// with their record counts, last update dates (both from the table header)
// and sizes, and a totals line; with a mask, the matching file names in
// columns. __FLEDIT picks entries of a DBSTRUCT array by field name.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "rtl/file_support.h"
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

void line(const std::string& text) { callFunction("QOUT", {Value::string(text)}); }

std::string padRight(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

bool endsWithDbf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& ch : ext) ch = lowerAscii(ch);
  return ext == ".dbf";
}

// Record count and last update date from a table header; zero and the empty
// date when the file is no table.
void tableHeader(const std::string& path, int64_t& records, int32_t& updated) {
  records = 0;
  updated = 0;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  unsigned char h[8];
  if (std::fread(h, 1, sizeof h, f) == sizeof h) {
    records = (int64_t)h[4] | ((int64_t)h[5] << 8) | ((int64_t)h[6] << 16) | ((int64_t)h[7] << 24);
    updated = julianFromYmd(1900 + h[1], h[2], h[3]);
  }
  std::fclose(f);
}

void listTables() {
  std::string dir = settings().defaultPath;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  std::vector<DirEntry> tables;
  for (DirEntry& e : searchDirectory(dir + "*", ""))
    if (endsWithDbf(e.name)) tables.push_back(std::move(e));
  std::sort(tables.begin(), tables.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });

  line("Database Files    # Records    Last Update     Size");
  int64_t bytes = 0;
  for (const DirEntry& e : tables) {
    int64_t records;
    int32_t updated;
    tableHeader(dir + e.name, records, updated);
    bytes += e.size;
    line(padRight(e.name, 15) + numberToString(Value::integer(records), 12) + "    " + dateToString(updated) +
         numberToString(Value::integer(e.size), 12));
  }
  line("");
  line(numberToString(Value::integer(bytes), 12) + " bytes in " + numberToString(Value::integer((int64_t)tables.size()), 5) +
       " files.");
}

// The names in as many columns as fit in 80 characters.
void listNames(const std::string& mask) {
  std::vector<std::string> names;
  for (DirEntry& e : searchDirectory(mask, "")) names.push_back(std::move(e.name));
  std::sort(names.begin(), names.end());
  size_t width = 16;
  for (const std::string& n : names) width = std::max(width, n.size() + 1);
  size_t perLine = std::max<size_t>(1, 80 / width);
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += padRight(names[i], width);
    if ((i + 1) % perLine == 0 || i + 1 == names.size()) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      line(text);
      text.clear();
    }
  }
}

// __DIR( [cMask] )
void fnDir(Ctx& c) {
  std::string mask = c.arg(1).isString() ? c.arg(1).str() : std::string();
  while (!mask.empty() && mask.back() == ' ') mask.pop_back();
  while (!mask.empty() && mask.front() == ' ') mask.erase(0, 1);
  if (mask.empty()) {
    listTables();
  } else {
    if (mask.back() == '/') mask += '*';
    listNames(mask);
  }
  c.ret(Value());
}

// A field name as DBSTRUCT holds it: trimmed, upper case, without "alias->".
std::string fieldKey(const std::string& s) {
  size_t a = s.rfind("->");
  a = a == std::string::npos ? 0 : a + 2;
  size_t b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  std::string k = s.substr(a, b - a);
  for (char& ch : k) ch = upperAscii(ch);
  return k;
}

// __FLEDIT( aStruct, aFieldNames ): the entries of aStruct named in the
// list, in the list's order (names in any letter case, "alias->" allowed;
// unknown names are skipped). Without a list, or with an empty one, aStruct itself.
void fnFlEdit(Ctx& c) {
  const Value& stru = c.arg(1);
  ArrObj* names = arr(c.arg(2));
  if (!stru.isArray() || !names || names->items.empty()) {
    c.ret(stru);
    return;
  }
  Value out = newArray(0);
  for (const Value& n : names->items) {
    if (!n.isString()) continue;
    std::string key = fieldKey(n.str());
    for (const Value& entry : arr(stru)->items) {
      ArrObj* e = arr(entry);
      if (e && !e->items.empty() && e->items[0].isString() && fieldKey(e->items[0].str()) == key) {
        arr(out)->items.push_back(entry);
        break;
      }
    }
  }
  c.ret(std::move(out));
}

const FuncDef kFormDirFunctions[] = {
    {"__DIR", fnDir},
    {"__FLEDIT", fnFlEdit},
};

}  // namespace
XB_REGISTER("rtl_form_dir", kFormDirFunctions);
}  // namespace xb::rtl
