// Code page queries and the terminal's code pages: HB_CDPINFO (the
// description of a code page), HB_CDPISCHARIDX (whether a multi-byte code
// page counts characters instead of bytes), and HB_SETDISPCP / HB_SETTERMCP
// / HB_SETKEYCP. A display code page other than the engine's makes terminal
// output go through a translating terminal placed in front of the one in
// force (below any screen layer); setting it back to the engine's code page removes it. Key codes
// arrive already decoded here, so the keyboard code page is only kept.
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

std::string canonical(const Value& cp) {
  Value r = callFunction("HB_CDPUNIID", {cp});
  return r.isString() ? r.str() : "";
}
bool known(const Value& cp) { return cp.isString() && callFunction("HB_CDPEXISTS", {cp}).asBool(); }
bool isUtf8(const Value& cp) { return canonical(cp) == "utf8"; }

// Output through HB_TRANSLATE from the host code page to the display's.
class TranslatingTerminal : public Terminal {
 public:
  Terminal* inner = nullptr;
  std::string host, display;
  std::string conv(std::string_view s) const {
    Value r = callFunction("HB_TRANSLATE", {Value::string(s), Value::string(host), Value::string(display)});
    return r.isString() ? r.str() : std::string(s);
  }
  void out(std::string_view t) override { inner->out(conv(t)); }
  void outStd(std::string_view t) override { inner->outStd(conv(t)); }
  void outErr(std::string_view t) override { inner->outErr(conv(t)); }
  void setPos(int r, int c) override { inner->setPos(r, c); }
  int row() const override { return inner->row(); }
  int col() const override { return inner->col(); }
  int maxRow() const override { return inner->maxRow(); }
  int maxCol() const override { return inner->maxCol(); }
  int inkey(double s) override { return inner->inkey(s); }
  int alert(const std::string& t, const std::vector<std::string>& o) override { return inner->alert(conv(t), o); }
  void clear() override { inner->clear(); }
};

TranslatingTerminal& translator() {
  static TranslatingTerminal t;
  return t;
}

struct CodePages {
  std::string key, keyHost;
  bool utf8CharIdx = false;
} g_cp;

void setDisplay(const Value& display, const Value& host) {
  TranslatingTerminal& t = translator();
  bool active = &terminalDevice() == &t;
  Value hostCp = known(host) ? host : Value::string("EN");
  if (!known(display)) return;
  if (canonical(display) == canonical(hostCp)) {
    if (active) setTerminal(t.inner);
    return;
  }
  if (!active) t.inner = &terminalDevice();
  t.host = hostCp.str();
  t.display = display.str();
  if (!active) setTerminal(&t);
}

// The display / keyboard setters take ( cTermCP, [cHostCP], [lBoxChar] ).
bool cpArgsOk(Ctx& c) {
  if (c.arg(1).isString()) return true;
  if (!(c.argc() >= 1 && c.arg(1).isNil())) substError(c, EG_ARG, 1089);
  return false;
}

void fnSetDispCp(Ctx& c) {
  if (cpArgsOk(c)) setDisplay(c.arg(1), c.arg(2).isString() ? c.arg(2) : Value());
}
void fnSetKeyCp(Ctx& c) {
  if (!cpArgsOk(c)) return;
  g_cp.key = c.arg(1).str();
  g_cp.keyHost = c.arg(2).str();
}
void fnSetTermCp(Ctx& c) {
  if (!cpArgsOk(c)) return;
  Value host = c.arg(2).isString() ? c.arg(2) : Value();
  setDisplay(c.arg(1), host);
  g_cp.key = c.arg(1).str();
  g_cp.keyHost = host.str();
}

// HB_CDPINFO( [cCP] ): the description of a code page, "" for unknown ones.
void fnCdpInfo(Ctx& c) {
  Value cp = c.arg(1).isString() ? c.arg(1) : callFunction("HB_CDPSELECT");
  std::string id = canonical(cp);
  c.ret(Value::string(id == "cp437" ? "English CP-437" : id == "utf8" ? "UTF-8" : ""));
}

// HB_CDPISCHARIDX( [cCP], [lNewMode] ): single-byte code pages always index
// bytes; UTF-8 can be switched to characters.
void fnCdpIsCharIdx(Ctx& c) {
  Value cp = c.arg(1).isString() ? c.arg(1) : callFunction("HB_CDPSELECT");
  if (!isUtf8(cp)) return c.ret(Value::logical(false));
  c.ret(Value::logical(g_cp.utf8CharIdx));
  if (c.arg(2).isLogical()) g_cp.utf8CharIdx = c.arg(2).asBool();
}

const FuncDef kCdpFunctions[] = {
    {"HB_CDPINFO", fnCdpInfo},     {"HB_CDPISCHARIDX", fnCdpIsCharIdx}, {"HB_SETDISPCP", fnSetDispCp},
    {"HB_SETKEYCP", fnSetKeyCp},   {"HB_SETTERMCP", fnSetTermCp},
};

}  // namespace

XB_REGISTER("", kCdpFunctions);

}  // namespace xb::rtl
