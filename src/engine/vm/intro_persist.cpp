// HBPERSISTENT: objects that write their published properties as text and
// read them back. The text is
//   OBJECT <name> AS <CLASS>
//      ::<property> = <value as an expression>
//   ENDOBJECT
// (the published properties; all exported data of a class that publishes
// none), and reading evaluates each value and assigns it through the property's
// assign message, so a subclass can check what it gets.
#include "intro.h"
#include "vm_internal.h"

namespace xb {

namespace {

// Class handle of HBPERSISTENT. It stays zero until the first HBPERSISTENT call builds the class,
// and mSaveToText tests property values against it to decide which ones to nest.
uint16_t g_persist = 0;

// Renders a value as expression text through HB_VALTOEXP; a local copy is made because
// callFunction takes a non-const pointer.
std::string expOf(const Value& v) {
  Value x = v;
  return callFunction("HB_VALTOEXP", &x, 1).str();
}

// SAVETOTEXT( [cObjectName], [nIndent] )
void mSaveToText(Ctx& c) {
  Value self = c.self();
  std::string name = c.arg(1).isString() ? c.arg(1).str() : std::string("Self");
  // Indent in spaces, capped at 64; a missing, non-numeric or non-positive argument gives none.
  // For example, nIndent 3 gives 3 spaces, and nested objects then get 6.
  std::string ind(c.arg(2).isNumber() && c.arg(2).asInt() > 0 ? (size_t)std::min<int64_t>(c.arg(2).asInt(), 64) : 0, ' ');
  const std::string& eol = settings().eol;
  std::string t = ind + "OBJECT " + name + " AS " + className(classOf(self)) + eol;
  Value args[2] = {self, Value::logical(false)};
  Value props = callFunction("__OBJGETPROPERTIES", args, 2);
  if (requestPending()) return;
  // An empty list is asked for again with the second argument .T., which widens it to all exported
  // data.
  if (props.isArray() && arr(props)->items.empty()) {
    // a class that publishes nothing saves all its exported data
    args[1] = Value::logical(true);
    props = callFunction("__OBJGETPROPERTIES", args, 2);
    if (requestPending()) return;
  }
  for (size_t i = 0; props.isArray() && i < arr(props)->items.size(); ++i) {
    Value p = arr(props)->items[i];
    // Each entry is expected to be an array of at least { name, value }; anything shorter is
    // skipped.
    if (!arr(p) || arr(p)->items.size() < 2) continue;
    const Value& v = arr(p)->items[1];
    // A persistent value is written as its own OBJECT ::<property> block, indented three more
    // spaces, which LOADFROMTEXT follows by sending the property message.
    if (v.isObject() && classIsA(classOf(v), g_persist)) {
      Value inner = sendMessage(v, "SAVETOTEXT",
                                std::initializer_list<Value>{Value::string("::" + arr(p)->items[0].str()),
                                                             Value::integer((int64_t)ind.size() + 3)});
      if (requestPending()) return;
      t += inner.str();
      continue;
    }
    t += ind + "   ::" + arr(p)->items[0].str() + " = " + expOf(v) + eol;
  }
  t += ind + "ENDOBJECT" + eol;
  c.ret(Value::string(t));
}

// Strips spaces, tabs and carriage returns, so text with CRLF line ends reads the same; an
// all-blank line gives an empty string.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// LOADFROMTEXT( cText, [lIgnoreErrors] ): .T. when the text was read.
void mLoadFromText(Ctx& c) {
  Value self = c.self();
  std::string text = c.arg(1).str();
  bool ignore = c.arg(2).asBool();
  // The top of the stack receives assignments. ENDOBJECT pops one level but never the root.
  std::vector<Value> stack{self};
  size_t at = 0;
  while (at <= text.size() && !stack.empty()) {
    size_t nl = text.find('\n', at);
    std::string ln = trim(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    // Without a final newline, the position moves past the end so the loop stops after the last
    // line.
    at = nl == std::string::npos ? text.size() + 1 : nl + 1;
    if (ln.empty()) continue;
    std::string up = upperName(ln);
    // The uppercase copy is used only to match keywords; names and expressions come from the
    // original line.
    if (up.compare(0, 7, "OBJECT ") == 0) {
      size_t sp = ln.find(' ', 7);
      std::string target = trim(ln.substr(7, sp == std::string::npos ? std::string::npos : sp - 7));
      if (target.compare(0, 2, "::") == 0 && stack.size() >= 1) {
        Value inner = sendMessage(stack.back(), target.substr(2), nullptr, 0);
        if (requestPending()) return;
        // A non-object result repeats the current target, so the matching ENDOBJECT still pops
        // exactly one level.
        if (inner.isObject()) stack.push_back(inner);
        else stack.push_back(stack.back());
      }
      continue;
    }
    if (up == "ENDOBJECT") {
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    if (ln.compare(0, 2, "::") != 0) continue;
    size_t eq = ln.find('=');
    if (eq == std::string::npos) continue;
    std::string prop = trim(ln.substr(2, eq - 2));
    std::string expr = trim(ln.substr(eq + 1));
    Value oldBlock = errorBlock();
    // While errors are ignored, any error during evaluation becomes a break, which is cleared
    // below so that only this line is skipped.
    if (ignore) setErrorBlock(newNativeBlock([](Ctx& e) { requestBreak(Value()); }, "LOADFROMTEXT"));
    Value src = Value::string(expr);
    // A result that is not a block means the expression did not compile.
    Value v = callFunction("HB_MACROBLOCK", &src, 1);
    if (!v.isBlock()) {
      setErrorBlock(oldBlock);
      if (ignore) continue;
      rtError(EG_SYNTAX, 1449, "&", errorArgs({src}), false);
      return;
    }
    Value val = evalBlock(v);
    if (ignore) {
      setErrorBlock(oldBlock);
      VmState& s = vm();
      if (s.request == kReqBreak) {
        s.request = kReqNone;
        s.breakValue = Value();
        continue;
      }
    }
    if (requestPending()) return;
    // Assigns through the setter message, e.g. "::nTop = 10" sends _NTOP with 10.
    sendMessage(stack.back(), "_" + prop, &val, 1);
    if (requestPending()) return;
  }
  c.ret(Value::logical(true));
}

void mCreateNew(Ctx& c) { c.ret(c.self()); }

void fPersistent(Ctx& c) {
  // The class is built only once, on the first call.
  if (!g_persist) {
    g_persist = classNew("HBPERSISTENT", {classRoot()}, 0);
    classAddNative(g_persist, "CREATENEW", mCreateNew);
    classAddNative(g_persist, "SAVETOTEXT", mSaveToText);
    classAddNative(g_persist, "LOADFROMTEXT", mLoadFromText);
    // Inline blocks receive self as argument 1, so SAVETOFILE( cFile ) reaches the file name as
    // argument 2.
    classAddInline(g_persist, "SAVETOFILE", newNativeBlock([](Ctx& b) {
      Value text = sendMessage(b.arg(1), "SAVETOTEXT", nullptr, 0);
      Value args[2] = {b.arg(2), text};
      b.ret(callFunction("HB_MEMOWRIT", args, 2));
    }, "HBPERSISTENT"));
    // LOADFROMFILE( cFile, [lIgnoreErrors] ) passes the flag on to LOADFROMTEXT.
    classAddInline(g_persist, "LOADFROMFILE", newNativeBlock([](Ctx& b) {
      Value f = b.arg(2);
      Value text = callFunction("MEMOREAD", &f, 1);
      Value args[2] = {text, b.arg(3)};
      b.ret(sendMessage(b.arg(1), "LOADFROMTEXT", args, 2));
    }, "HBPERSISTENT"));
  }
  c.ret(objectNew(g_persist));
}

const FuncDef kFns[] = {{"HBPERSISTENT", fPersistent}};

}  // namespace

XB_REGISTER("", kFns);

}  // namespace xb
