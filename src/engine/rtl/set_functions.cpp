// SET( nSetting [, xNewValue ] ): the old value of a setting, changing it
// when a new value is given; plus SETCANCEL and __SETFUNCTION. The copies of
// console output (the SET ALTERNATE, SET EXTRA and SET PRINTER files) and the
// printer head live here too.
//
// Logical settings take .T./.F. or the texts "ON"/"OFF"; a value of another
// kind leaves them unchanged. A negative number for a numeric setting is an
// argument error (subcode 2020).
#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <map>
#include <string>

#include "rtl/file_support.h"
#include "rtl/set_state.h"
#include "rtl/plain_error.h"
#include "vm/api.h"

namespace xb {
namespace rtl {
namespace {

// Kind decides how setPut checks and converts a new value: Logical takes .T./.F. or "ON"/"OFF",
// Number takes a non-negative number stored as an integer, and String takes only a string.
enum class Kind { Logical, Number, String };

// One stored setting: kind fixes which values setPut accepts, and value is what setGet hands back.
struct Slot {
  Kind kind;
  Value value;
};

// The table of settings not mirrored into settings(), built once by the lambda on first call. An
// id missing from it makes setGet return nil and setPut return false. A slot's kind never changes
// after this; only its value is replaced.
std::map<int, Slot>& slots() {
  static std::map<int, Slot> s = [] {
    std::map<int, Slot> m;
    // L, N and S each fill one slot with its kind and starting value; a repeated id would simply
    // overwrite the earlier entry.
    auto L = [&](int id, bool v) { m[id] = {Kind::Logical, Value::logical(v)}; };
    auto N = [&](int id, int64_t v) { m[id] = {Kind::Number, Value::integer(v)}; };
    auto S = [&](int id, const char* v) { m[id] = {Kind::String, Value::string(v)}; };
    L(kSetUnique, false); L(kSetCancel, true); L(kSetDebug, false); N(kSetTypeahead, 50);
    S(kSetColor, "W/N,N/W,N/N,N/N,N/W"); N(kSetCursor, 1); S(kSetDevice, "SCREEN");
    L(kSetExtra, false); S(kSetExtraFile, ""); L(kSetPrinter, false); S(kSetPrintFile, "PRN");
    L(kSetBell, false); L(kSetEscape, true); L(kSetInsert, false); L(kSetExit, false);
    L(kSetIntensity, true); L(kSetScoreboard, true); L(kSetDelimiters, false);
    S(kSetDelimChars, "::"); L(kSetWrap, false); N(kSetMessage, 0); L(kSetMCenter, false);
    L(kSetScrollBreak, true); N(kSetEventMask, 128); N(kSetVideoMode, 0); N(kSetMBlockSize, 64);
    S(kSetMFileExt, ""); L(kSetStrictRead, false); L(kSetOptimize, true); L(kSetAutOpen, true);
    N(kSetAutOrder, 0); N(kSetAutoShare, 0);
    S(kSetLanguage, "EN"); L(kSetIdleRepeat, true); N(kSetFileCase, 0); N(kSetDirCase, 0);
    S(kSetDirSeparator, "/"); L(kSetEof, false); L(kSetHardCommit, true); L(kSetForceOpt, false);
    N(kSetDbfLockScheme, 0); L(kSetDefExtensions, true); L(kSetTrimFileName, false);
    S(kSetHbOutLog, "hb_out.log"); S(kSetHbOutLogInfo, ""); S(kSetCodePage, "EN");
    S(kSetOsCodePage, ""); S(kSetTimeFormat, "hh:mm:ss.fff"); S(kSetDbCodePage, "");
    return m;
  }();
  return s;
}

// Every script thread has its own SET values, starting as a copy of its parent's.
[[maybe_unused]] const bool kSlotsPerThread = registerThreadState(slots(), [] { return slots(); });

// Drops leading and trailing spaces (only the space character) and upper-cases the rest, so "  on
// " becomes "ON"; keyword texts are compared through this.
std::string upperTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  std::string u = s.substr(a, b - a);
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  for (char& ch : u) ch = (char)std::toupper((unsigned char)ch);
  return u;
}

// Logical from .T./.F. or "ON"/"OFF"; false when v is neither.
bool toLogical(const Value& v, bool& out) {
  if (v.isLogical()) {
    out = v.asBool();
    return true;
  }
  // A string counts only if, trimmed and upper-cased, it is exactly ON or OFF; "YES" or "" returns
  // false and out is left untouched.
  if (v.isString()) {
    std::string u = upperTrim(v.str());
    if (u == "ON") { out = true; return true; }
    if (u == "OFF") { out = false; return true; }
  }
  return false;
}

// Ids whose value lives in the engine's settings() structure instead of slots(). setGet and setPut
// route these through mirroredGet, mirroredKind and mirroredPut, so an id added here must be
// handled in all three switches.
bool isMirrored(int id) {
  switch (id) {
    case kSetExact: case kSetFixed: case kSetDecimals: case kSetDateFormat: case kSetEpoch:
    case kSetPath: case kSetDefault: case kSetExclusive: case kSetSoftSeek: case kSetDeleted:
    case kSetConsole: case kSetAlternate: case kSetAltFile: case kSetMargin: case kSetConfirm:
    case kSetEol:
      return true;
    default:
      return false;
  }
}

// Builds a fresh Value from the current field on each call; an id outside the switch gives nil.
Value mirroredGet(int id) {
  Settings& s = settings();
  switch (id) {
    case kSetExact: return Value::logical(s.exact);
    case kSetFixed: return Value::logical(s.fixed);
    case kSetDecimals: return Value::integer(s.decimals);
    case kSetDateFormat: return Value::string(s.dateFormat);
    case kSetEpoch: return Value::integer(s.epoch);
    case kSetPath: return Value::string(s.path);
    case kSetDefault: return Value::string(s.defaultPath);
    case kSetExclusive: return Value::logical(s.exclusive);
    case kSetSoftSeek: return Value::logical(s.softSeek);
    case kSetDeleted: return Value::logical(s.deleted);
    case kSetConsole: return Value::logical(s.console);
    case kSetAlternate: return Value::logical(s.alternate);
    case kSetAltFile: return Value::string(s.alternateFile);
    case kSetMargin: return Value::integer(s.margin);
    case kSetConfirm: return Value::logical(s.confirm);
    case kSetEol: return Value::string(s.eol);
    default: return Value();
  }
}

// The kind setPut validates against for a mirrored id; every id not listed as Number or String
// falls through to Logical.
Kind mirroredKind(int id) {
  switch (id) {
    case kSetDecimals: case kSetEpoch: case kSetMargin: return Kind::Number;
    case kSetDateFormat: case kSetPath: case kSetDefault: case kSetAltFile: case kSetEol:
      return Kind::String;
    default:
      return Kind::Logical;
  }
}

// Stores an already validated value. Numbers are clamped only at the top because setPut has
// rejected negatives: SET(_SET_DECIMALS, 300) stores 255, and an epoch of 12000 stores 9999.
void mirroredPut(int id, const Value& v) {
  Settings& s = settings();
  switch (id) {
    case kSetExact: s.exact = v.asBool(); break;
    case kSetFixed: s.fixed = v.asBool(); break;
    case kSetDecimals: s.decimals = (int)std::min<int64_t>(v.asInt(), 255); break;
    // The century flag is recomputed from the new format: "dd/mm/yyyy" upper-cases to contain YYYY
    // and turns it on, while "dd/mm/yy" turns it off.
    case kSetDateFormat: {
      s.dateFormat = v.str();
      std::string u = upperTrim(v.str());
      s.century = u.find("YYYY") != std::string::npos;
      break;
    }
    case kSetEpoch: s.epoch = (int)std::min<int64_t>(v.asInt(), 9999); break;
    case kSetPath: s.path = v.str(); break;
    case kSetDefault: s.defaultPath = v.str(); break;
    case kSetExclusive: s.exclusive = v.asBool(); break;
    case kSetSoftSeek: s.softSeek = v.asBool(); break;
    case kSetDeleted: s.deleted = v.asBool(); break;
    case kSetConsole: s.console = v.asBool(); break;
    case kSetAlternate: s.alternate = v.asBool(); break;
    case kSetAltFile: s.alternateFile = v.str(); break;
    case kSetMargin: s.margin = (int)std::min<int64_t>(v.asInt(), 65535); break;
    case kSetConfirm: s.confirm = v.asBool(); break;
    case kSetEol: s.eol = v.str(); break;
    default: break;
  }
}

// Settings whose text is kept in upper case.
bool upperText(int id) { return id == kSetDevice; }

// FILECASE/DIRCASE also take "LOWER", "UPPER" and "MIXED".
bool caseNumber(const Value& v, int64_t& n) {
  // The numeric form must be 0, 1 or 2; 3 or -1 is rejected.
  if (v.isNumber()) { n = v.asInt(); return n >= 0 && n <= 2; }
  if (!v.isString()) return false;
  // Names are matched after trimming and upper-casing, so " lower" gives 1.
  std::string u = upperTrim(v.str());
  if (u == "MIXED") n = 0;
  else if (u == "LOWER") n = 1;
  else if (u == "UPPER") n = 2;
  else return false;
  return true;
}

// The open SET ALTERNATE / SET EXTRA / SET PRINTER files.
struct CopyFile {
  // Null means no file is open; write then does nothing.
  FILE* f = nullptr;
  int subCode;        // of the create error
  const char* ext;    // added to a name without one
  // subCode and ext are fixed per instance by the three accessors below.
  CopyFile(int sub, const char* e) : subCode(sub), ext(e) {}
  // The instances are function statics, so an open file is closed at program exit.
  ~CopyFile() { close(); }
  void close() {
    if (f) fclose(f);
    f = nullptr;
  }
  // Opens name (SET DEFAULT's folder before a name without one); "" just
  // closes. A file that cannot be made raises the create error, which the
  // error block may retry.
  void open(const std::string& name, bool additive) {
    // Any open file is closed first, even when the new name then fails to open, so a failed SET
    // ... TO leaves no file open.
    close();
    if (name.empty()) return;
    std::string n = name;
    size_t slash = n.find_last_of('/');
    // The extension is added only when the part after the last slash has no dot: "log" becomes
    // "log.txt", "dir.x/log" becomes "dir.x/log.txt", and "a.b" stays as it is.
    if (n.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) n += ext;
    const std::string& def = settings().defaultPath;
    // The SET DEFAULT folder is put in front only of names without any slash; with default "data"
    // and name "out" the path becomes "data/out.txt", and no second slash is added when the
    // default already ends in one.
    if (slash == std::string::npos && !def.empty()) n = def + (def.back() == '/' ? "" : "/") + n;
    // Each failed fopen raises EG_CREATE with the current try count. Trying stops when a request
    // is pending, when the error block returns anything but .T., or after 1000 tries, and f then
    // stays null.
    for (int tries = 1;; ++tries) {
      // Additive mode appends; otherwise an existing file is truncated.
      f = fopen(n.c_str(), additive ? "ab" : "wb");
      if (f) return;
      // errno is saved at once, before setFileErrorFromErrno and raiseError can change it.
      int err = errno;
      setFileErrorFromErrno(err);
      ErrorSpec e;
      e.genCode = EG_CREATE;
      e.subCode = subCode;
      e.subSystem = "TERM";
      e.fileName = n;
      e.osCode = dosError(err);
      e.canDefault = true;
      e.canRetry = true;
      e.tries = tries;
      Value r = raiseError(e);
      if (requestPending() || !(r.isLogical() && r.asBool()) || tries >= 1000) return;
    }
  }
  void write(std::string_view text) {
    if (!f) return;
    fwrite(text.data(), 1, text.size(), f);
    // Flushed after each write, so the file holds all text written so far.
    fflush(f);
  }
};
CopyFile& alternateFile() {
  // Created on first use; the subcodes and extensions differ per file.
  static CopyFile f(2013, ".txt");
  return f;
}
CopyFile& printerFile() {
  static CopyFile f(2014, ".prn");
  return f;
}
CopyFile& extraFile() {
  static CopyFile f(2015, ".txt");
  return f;
}

}  // namespace

// Ids other than the three file settings are ignored.
void openCopyFile(int id, const std::string& name, bool additive) {
  if (id == kSetAltFile) alternateFile().open(name, additive);
  else if (id == kSetExtraFile) extraFile().open(name, additive);
  else if (id == kSetPrintFile) printerFile().open(name, additive);
}

namespace {

// The printer head: PROW/PCOL, moved by what reaches the printer file.
struct PrinterHead {
  // Both start at 0; col counts margin blanks as well as text.
  int row = 0, col = 0;
};
PrinterHead& head() {
  static PrinterHead h;
  return h;
}

// Printer copies need both an open printer file and SET PRINTER ON.
bool printing() { return printerFile().f && setGet(kSetPrinter).asBool(); }

void printerWrite(std::string_view text) {
  printerFile().write(text);
  // Only the column moves; line ends inside text do not change row, so consoleOut and
  // printerMoveTo update row themselves.
  head().col += (int)text.size();
}

}  // namespace

void consoleCopy(std::string_view text) {
  // SET ALTERNATE is read from settings() and SET EXTRA from its slot; each active target gets the
  // same text.
  if (settings().alternate) alternateFile().write(text);
  if (setGet(kSetExtra).asBool()) extraFile().write(text);
  if (printing()) printerWrite(text);
}

void consoleOut(std::string_view text) {
  // Screen output depends only on SET CONSOLE; the copies below go out either way.
  if (settings().console) terminal().out(text);
  // QOUT's text starts with the line end: on the printer the new line then
  // begins at SET MARGIN.
  const std::string& eol = settings().eol;
  // With eol "\n" and text "\nHello" on an active printer, "\n" is copied everywhere, the head
  // moves to the next row at column 0, margin blanks go to the printer only, then "Hello" is
  // copied. Any other case copies the text unchanged.
  if (eol.empty() || text.substr(0, eol.size()) != eol || !printing()) {
    consoleCopy(text);
    return;
  }
  consoleCopy(eol);
  PrinterHead& h = head();
  ++h.row;
  // Reset after copying the line end, because printerWrite had added its length to col.
  h.col = 0;
  if (settings().margin > 0) printerWrite(std::string((size_t)settings().margin, ' '));
  consoleCopy(text.substr(eol.size()));
}

// An exact "PRINTER" match suffices because setPut stores SET DEVICE trimmed and upper-cased.
bool devicePrinter() { return printerFile().f && setGet(kSetDevice).str() == "PRINTER"; }

// Writes the line ends, form feed, carriage return and blanks that bring the head to row, col +
// margin. From row 2 to row 5 it writes three line ends; from row 2 to row 1 it writes form feed
// and CR, sets row 0, then one line end.
void printerMoveTo(int row, int col) {
  PrinterHead& h = head();
  col += settings().margin;
  if (row == h.row && col == h.col) return;
  std::string out;
  if (row != h.row) {
    // Going back up starts a new page.
    if (++h.row > row) {
      out += "\x0C\r";
      h.row = 0;
    } else {
      out += settings().eol;
    }
    for (; h.row < row; ++h.row) out += settings().eol;
    h.col = 0;
  } else if (h.col > col) {
    out += '\r';
    h.col = 0;
  }
  int from = h.col;
  if (col > from) out.append((size_t)(col - from), ' ');
  printerFile().write(out);
  h.col = std::max(col, from);
}

// Writes at the current head without any positioning.
void printerOut(std::string_view text) { printerWrite(text); }

int printerRow() { return head().row; }
int printerCol() { return head().col; }

// Moves the head without writing anything to the printer file.
void setPrinterPos(int row, int col) {
  head().row = row;
  head().col = col;
}

// Without an open printer file nothing is written and the head keeps its place.
void printerEject() {
  if (!printerFile().f) return;
  printerFile().write("\x0C\r");
  head() = PrinterHead();
}

// Mirrored ids read from settings(), the rest from their slot; an unknown id gives nil.
Value setGet(int id) {
  if (isMirrored(id)) return mirroredGet(id);
  auto it = slots().find(id);
  return it == slots().end() ? Value() : it->second.value;
}

// Nothing is stored unless the value passes the check for its kind.
bool setPut(int id, const Value& v) {
  Kind kind;
  Value* slot = nullptr;
  if (isMirrored(id)) {
    kind = mirroredKind(id);
  } else {
    auto it = slots().find(id);
    if (it == slots().end()) return false;
    kind = it->second.kind;
    slot = &it->second.value;
  }
  Value nv;
  // FILECASE and DIRCASE are checked before their Number kind, so their names "LOWER", "UPPER" and
  // "MIXED" are accepted as well.
  if (id == kSetFileCase || id == kSetDirCase) {
    int64_t n;
    if (!caseNumber(v, n)) return false;
    nv = Value::integer(n);
  } else {
    switch (kind) {
      case Kind::Logical: {
        bool b;
        if (!toLogical(v, b)) return false;
        nv = Value::logical(b);
        break;
      }
      case Kind::Number:
        // The sign is tested on the double, so -0.5 is rejected too.
        if (!v.isNumber() || v.asDouble() < 0) return false;
        nv = Value::integer(v.asInt());
        break;
      case Kind::String:
        if (!v.isString()) return false;
        // Only SET DEVICE is normalised; other texts are stored as given.
        nv = upperText(id) ? Value::string(upperTrim(v.str())) : v;
        break;
    }
  }
  // Only slot-stored ids have a slot pointer; mirrored ids go through mirroredPut.
  if (slot) *slot = nv;
  else mirroredPut(id, nv);
  return true;
}

}  // namespace rtl

namespace {

// True for settings whose current value is numeric, except FILECASE and DIRCASE, which also accept
// names.
bool isNumericSet(int id) {
  Value cur = rtl::setGet(id);
  return cur.isNumber() && id != rtl::kSetFileCase && id != rtl::kSetDirCase;
}

// Returns nothing when argument 1 is not a number. An absent or nil argument 2 only reads.
// Otherwise the value before any change is returned.
void fnSet(Ctx& c) {
  if (!c.arg(1).isNumber()) return;
  int id = (int)c.arg(1).asInt();
  Value old = rtl::setGet(id);
  if (c.argc() >= 2 && !c.arg(2).isNil()) {
    bool ok = rtl::setPut(id, c.arg(2));
    // The file is opened only after a valid name was stored; .T. as argument 3 appends instead of
    // truncating.
    if (ok && (id == rtl::kSetAltFile || id == rtl::kSetExtraFile || id == rtl::kSetPrintFile))
      rtl::openCopyFile(id, c.arg(2).str(), c.arg(3).asBool());
    // A rejected value raises the error only when a number was given to a numeric setting, which
    // means it was negative; other rejected values are silently ignored. After the error no value
    // is returned.
    if (!ok && isNumericSet(id) && c.arg(2).isNumber()) {
      rtl::plainArgError(c, 2020, "SET");
      return;
    }
  }
  c.ret(std::move(old));
}

void fnSetCancel(Ctx& c) {
  Value old = rtl::setGet(rtl::kSetCancel);
  // Only a logical changes it; unlike SET, "ON" and "OFF" are not accepted here.
  if (c.arg(1).isLogical()) rtl::setPut(rtl::kSetCancel, c.arg(1));
  c.ret(std::move(old));
}

// __SETFUNCTION( nKey, cText ): the text that a function key types.
void fnSetFunction(Ctx& c) {
  // Key texts keyed by key number, kept for the life of the program.
  static std::map<int64_t, std::string> keys;
  if (!c.arg(1).isNumber()) return;
  // Any second argument that is not a string removes the key's text.
  if (c.arg(2).isString()) keys[c.arg(1).asInt()] = c.arg(2).str();
  else keys.erase(c.arg(1).asInt());
}

const FuncDef kSetFunctions[] = {
    {"SET", fnSet},
    {"SETCANCEL", fnSetCancel},
    {"__SETFUNCTION", fnSetFunction},
};

}  // namespace
XB_REGISTER("rtl_set", kSetFunctions);
}  // namespace xb
