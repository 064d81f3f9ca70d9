// COPY TO and APPEND FROM with text files: SDF (fixed-width fields side by
// side) and DELIMITED (character fields in delimiters, fields separated by a
// comma; WITH BLANK, TAB or PIPE separate by that character instead). One line per record, ending in the
// SET EOL text; the end-of-file byte 0x1A follows the last line under
// SET EOF ON and ends the data on reading. Memo fields take no part.
//
// A text file being read is first turned into a scratch table with the
// structure of the receiving table (unlinked at once, so nothing is left
// behind), so FOR and WHILE conditions see its fields as they would a table's.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "db_util.h"
#include "rdd.h"
#include "record_scope.h"
#include "rtl/set_state.h"

namespace xb::rdd {

namespace {

struct TextFormat {
  bool sdf = true;
  std::string delim = "\"";   // around character fields ("" = none)
  std::string sep = ",";      // between fields
  const char* driver() const { return sdf ? "SDF" : "DELIM"; }
};

// The defaults that RDDINFO( RDDI_DELIMITER / RDDI_SEPARATOR ) set for DELIM.
TextFormat& delimDefaults() {
  static TextFormat f{false, "\"", ","};
  return f;
}

// The WITH clause: BLANK, TAB or PIPE (that separator and no delimiter), a
// delimiter text, or { cDelimiter, cSeparator }.
TextFormat delimFormat(const Value& with) {
  TextFormat f = delimDefaults();
  if (with.isString()) {
    std::string t = trimmedText(with.str());
    std::string u = upperText(t);
    if (u == "BLANK") f.delim.clear(), f.sep = " ";
    else if (u == "TAB") f.delim.clear(), f.sep = "\t";
    else if (u == "PIPE") f.delim.clear(), f.sep = "|";
    else if (!t.empty()) f.delim = t.substr(0, 1);
  } else if (ArrObj* a = arr(with)) {
    if (a->items.size() > 0 && a->items[0].isString()) f.delim = a->items[0].str().substr(0, 1);
    if (a->items.size() > 1 && a->items[1].isString() && !a->items[1].str().empty()) f.sep = a->items[1].str();
  }
  return f;
}

// The file name with ".txt" added when it has no extension, SET DEFAULT and
// SET PATH applied as for tables.
std::string textPath(const std::string& name, bool mustExist) {
  std::string n = trimmedText(name);
  size_t slash = n.find_last_of("/\\");
  size_t dot = n.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) n += ".txt";
  return tablePath(n, mustExist);
}

// The fields a text line holds: those named (in the list's order) or all,
// memo fields left out.
std::vector<int> textFields(const DbfTable& t, const std::vector<std::string>& names) {
  std::vector<int> out;
  auto usable = [&](int i) { return i >= 0 && t.fields()[i].type != 'M'; };
  if (names.empty()) {
    for (int i = 0; i < (int)t.fields().size(); ++i)
      if (usable(i)) out.push_back(i);
  } else {
    for (const std::string& n : names) {
      int i = t.fieldIndex(n);
      if (usable(i)) out.push_back(i);
    }
  }
  return out;
}

std::string dateText(const Value& v) {
  if (!v.isDateTime() || v.u.dt.julian == 0) return std::string(8, ' ');
  int y, m, d;
  ymdFromJulian(v.u.dt.julian, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

std::string numberText(const FieldDesc& f, const Value& v) {
  std::string s = formatFixed(v.asDouble(), (int)f.dec);
  if (s.size() > f.len) return std::string(f.len, '*');
  return std::string(f.len - s.size(), ' ') + s;
}

std::string formatLine(const DbfTable& t, const std::vector<int>& fields, const TextFormat& fmt) {
  std::string line;
  bool first = true;
  for (int i : fields) {
    const FieldDesc& f = t.fields()[i];
    Value v = t.getField(i);
    std::string text;
    switch (f.type) {
      case 'C': text = std::string(t.rawField(i)); break;
      case 'N': case 'F': text = numberText(f, v); break;
      case 'D': text = dateText(v); break;
      case 'L': text = v.asBool() ? "T" : "F"; break;
      default: text = std::string(t.rawField(i)); break;
    }
    if (fmt.sdf) {
      line += text;
      continue;
    }
    if (!first) line += fmt.sep;
    first = false;
    if (f.type == 'C') {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      line += fmt.delim + text + fmt.delim;
    } else if (f.type == 'N' || f.type == 'F') {
      line += trimmedText(text);
    } else {
      line += text;
    }
  }
  return line;
}

// The texts of one line's fields, in the order of `fields`.
std::vector<std::string> splitLine(const std::string& line, const DbfTable& t, const std::vector<int>& fields,
                                   const TextFormat& fmt) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (int i : fields) {
    const FieldDesc& f = t.fields()[i];
    if (fmt.sdf) {
      out.push_back(pos < line.size() ? line.substr(pos, f.len) : std::string());
      pos += f.len;
      continue;
    }
    if (pos > line.size()) {
      out.emplace_back();
      continue;
    }
    std::string text;
    if (!fmt.delim.empty() && pos < line.size() && line[pos] == fmt.delim[0]) {
      size_t end = line.find(fmt.delim[0], pos + 1);
      if (end == std::string::npos) end = line.size();
      text = line.substr(pos + 1, end - pos - 1);
      size_t next = line.find(fmt.sep, end);
      pos = next == std::string::npos ? line.size() + 1 : next + fmt.sep.size();
    } else {
      size_t next = line.find(fmt.sep, pos);
      if (next == std::string::npos) next = line.size();
      text = line.substr(pos, next - pos);
      pos = next + fmt.sep.size();
    }
    out.push_back(std::move(text));
  }
  return out;
}

Value raiseTextOpen(const TextFormat& fmt, const std::string& path, int err, int tries) {
  ErrorSpec e;
  e.genCode = EG_OPEN;
  e.subCode = EDBF_OPEN_DBF;
  e.subSystem = fmt.driver();
  e.description = "Open error";
  e.fileName = path;
  e.osCode = osCodeOf(err);
  e.canDefault = e.canRetry = true;
  e.tries = tries;
  return raiseError(e);
}

std::string scratchName() {
  static int counter = 0;
  const char* dir = getenv("TMPDIR");
  std::string d = dir && *dir ? dir : "/tmp";
  return d + "/lk-text-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".dbf";
}

// Reads a text file into a scratch table with `fields` of `like` in a new
// area under `alias`; that area is selected. nullptr after an error.
WorkArea* openTextTable(const std::string& file, const DbfTable& like, const std::vector<int>& fields,
                        const TextFormat& fmt, const std::string& alias) {
  std::string path = textPath(file, true);
  FILE* in = nullptr;
  for (int tries = 1; !(in = std::fopen(path.c_str(), "rb")); ++tries) {
    Value r = raiseTextOpen(fmt, path, errno, tries);
    if (requestPending() || !(r.isLogical() && r.asBool())) return nullptr;
  }
  std::string data;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) data.append(buf, n);
  std::fclose(in);
  if (size_t eof = data.find('\x1A'); eof != std::string::npos) data.resize(eof);

  std::vector<FieldDesc> stru;
  for (int i : fields) stru.push_back(like.fields()[i]);
  if (stru.empty()) stru.push_back(FieldDesc{"_NONE_", 'C', 1, 0});   // a table needs a field
  std::string tmp = scratchName();
  DbfTable t;
  int os = 0;
  if (!DbfTable::create(tmp, stru, MemoKind::Dbt) || t.open(tmp, false, false, os) != DbfTable::OpenStatus::Ok) {
    raiseCreateError(fmt.driver(), tmp, errno);
    std::remove(tmp.c_str());
    return nullptr;
  }
  std::vector<int> own;
  for (size_t k = 0; k < fields.size(); ++k) own.push_back((int)k);
  size_t pos = 0;
  bool ok = true;
  while (pos < data.size() && ok) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool busy = false;
    ok = t.append(busy);
    std::vector<std::string> texts = splitLine(line, t, own, fmt);
    for (size_t k = 0; k < own.size() && ok; ++k) t.putField((int)k, valueFromText(t.fields()[k], texts[k]));
  }
  ok = t.flush() && ok;
  t.close();
  WorkArea* a = ok ? openArea(true, "DBFNTX", tmp, alias, false, true) : nullptr;
  std::remove(tmp.c_str());
  if (!ok && !requestPending()) raiseCreateError(fmt.driver(), tmp, errno);
  return a;
}

bool eofByteWanted() { return rtl::setGet(rtl::kSetEof).asBool(); }

// Writes the records of the current area's scope as text lines.
void exportText(Ctx& c, const char* op, const TextFormat& fmt, const Value& fileArg, const Value& names,
                int scopeFirst) {
  WalkGuard guard;
  WorkArea* a = requireArea(op);
  if (!a || !fileArg.isString()) return;
  std::vector<int> fields = textFields(a->table, fieldNames(names));
  std::string path = textPath(fileArg.str(), false);
  FILE* out = nullptr;
  while (!(out = std::fopen(path.c_str(), "wb"))) {
    Value r = raiseCreateError(fmt.driver(), path, errno);
    if (requestPending() || !(r.isLogical() && r.asBool())) return;
  }
  const std::string& eol = settings().eol;
  bool failed = false;
  Scope s = scopeArgs(c, scopeFirst);
  walk(*a, s, [&] {
    std::string line = formatLine(a->table, fields, fmt) + eol;
    failed = std::fwrite(line.data(), 1, line.size(), out) != line.size();
    return !failed;
  });
  if (!failed && eofByteWanted()) failed = std::fputc(0x1A, out) == EOF;
  failed = std::fclose(out) != 0 || failed;
  if (failed) {
    ErrorSpec e;
    e.genCode = EG_WRITE;
    e.subCode = EDBF_WRITE;
    e.subSystem = fmt.driver();
    e.description = "Write error";
    e.fileName = path;
    e.osCode = osCodeOf(errno);
    raiseError(e);
  }
}

// Appends the records of a text file's scope to the current area.
void importText(Ctx& c, const char* op, const TextFormat& fmt, const Value& fileArg, const Value& names,
                int scopeFirst) {
  WalkGuard guard;
  WorkArea* dst = requireArea(op);
  if (!dst || !fileArg.isString()) return;
  if (dst->table.readOnly()) {
    raiseDriver(*dst, EG_READONLY, EDBF_READONLY, "", "Write not allowed");
    return;
  }
  int home = dst->number;
  // The file's lines hold every field of the receiving table; the list picks
  // which of them are taken over.
  std::vector<int> layout = textFields(dst->table, {});
  WorkArea* src = openTextTable(fileArg.str(), dst->table, layout, fmt, "__TXT" + std::to_string(home));
  if (!src) {
    selectArea(home);
    return;
  }
  auto map = matchFields(src->table, dst->table, fieldNames(names));
  Scope s = scopeArgs(c, scopeFirst);
  walk(*src, s, [&] { return appendCopy(*src, *dst, map); });
  if (!src->closed) closeArea(src->number);
  selectArea(home);
  dst->table.flush();
}

// __DBSDF( lExport, cFile, aFields, bFor, bWhile, nNext, nRecord, lRest )
void fnDbSdf(Ctx& c) {
  TextFormat fmt;
  if (c.arg(1).asBool()) exportText(c, "__DBSDF", fmt, c.arg(2), c.arg(3), 4);
  else importText(c, "__DBSDF", fmt, c.arg(2), c.arg(3), 4);
}

// __DBDELIM( lExport, cFile, xDelimiter, aFields, bFor, bWhile, nNext, nRecord, lRest )
void fnDbDelim(Ctx& c) {
  TextFormat fmt = delimFormat(c.arg(3));
  if (c.arg(1).asBool()) exportText(c, "__DBDELIM", fmt, c.arg(2), c.arg(4), 5);
  else importText(c, "__DBDELIM", fmt, c.arg(2), c.arg(4), 5);
}

// __DBOPENSDF( cFile, aStruct, cDriver, lNew, cAlias, xDelimiter ): opens a
// text file read-only as a table of the given structure ("SDF" or "DELIM").
void fnDbOpenSdf(Ctx& c) {
  c.ret(Value::logical(false));
  std::vector<FieldDesc> stru;
  ArrObj* s = arr(c.arg(2));
  if (!c.arg(1).isString() || !s || s->items.empty()) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, "__DBOPENSDF");
    return;
  }
  for (const Value& e : s->items) {
    ArrObj* f = arr(e);
    if (!f || f->items.size() < 4 || !f->items[0].isString() || !f->items[1].isString()) continue;
    FieldDesc d{upperText(trimmedText(f->items[0].str())), f->items[1].str().empty() ? 'C' : (char)toupper(f->items[1].str()[0]),
                (uint32_t)f->items[2].asInt(), (uint32_t)f->items[3].asInt()};
    if (normaliseField(d)) stru.push_back(d);
  }
  std::string drv = c.arg(3).isString() ? upperText(trimmedText(c.arg(3).str())) : "SDF";
  TextFormat fmt = drv == "DELIM" ? delimFormat(c.arg(6)) : TextFormat();
  // A structure-only table to lay the lines out by.
  std::string tmp = scratchName();
  if (!DbfTable::create(tmp, stru, MemoKind::Dbt)) {
    raiseCreateError(fmt.driver(), tmp, errno);
    return;
  }
  DbfTable like;
  int os = 0;
  bool ok = like.open(tmp, false, true, os) == DbfTable::OpenStatus::Ok;
  std::remove(tmp.c_str());
  if (!ok) return;
  if (!c.arg(4).asBool() && areaAt()) closeArea(0);
  std::string alias = c.arg(5).isString() ? trimmedText(c.arg(5).str()) : "";
  if (alias.empty()) {
    std::string base = c.arg(1).str();
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    alias = base;
  }
  int home = currentArea();
  WorkArea* a = openTextTable(c.arg(1).str(), like, textFields(like, {}), fmt, alias);
  if (!a) {
    selectArea(home);
    return;
  }
  a->rddName = fmt.driver();
  c.ret(Value::logical(true));
}

const FuncDef kTextFunctions[] = {
    {"__DBSDF", fnDbSdf},
    {"__DBDELIM", fnDbDelim},
    {"__DBOPENSDF", fnDbOpenSdf},
    {"__DBOPENSD", fnDbOpenSdf},
};

}  // namespace

// RDDINFO of the DELIM driver reads and sets these.
std::string& delimiterDefault() { return delimDefaults().delim; }
std::string& separatorDefault() { return delimDefaults().sep; }

XB_REGISTER("rdd", kTextFunctions);

}  // namespace xb::rdd
