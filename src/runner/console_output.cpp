// CONSOLEOUT, OUTSTDFUNC and OUTERRFUNC: values written to the console pane,
// one line each, with the events processed after every line, and the two
// hooks shaped for compiler output.
#include <QApplication>
#include <QTextEdit>

#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "runner/runner.h"
#include "shell/module_state.h"

namespace xb::app {

// One value: read the pane, append the display text and a line end, write
// the whole text back with setText (Qt decides plain or rich), process events.
static void appendLine(const Value& v) {
  const Value& pane = state().oConsole;
  auto* edit = qt::cast<QTextEdit>(pane);
  Value current = edit ? text(qt::fromQString(edit->toPlainText())) : send(pane, "toPlainText");
  if (pending()) return;
  Value shown = displayText(v);
  if (pending()) return;
  Value joined = arithmetic(current, shown, '+');
  if (pending()) return;
  joined = arithmetic(joined, text(eol()), '+');
  if (pending()) return;
  if (edit && joined.isString()) edit->setText(qt::toQString(joined.str()));
  else send(pane, "setText", {joined});
  if (pending()) return;
  QApplication::processEvents();
}

void CONSOLEOUT(Ctx& c) {
  Value each = newNativeBlock([](Ctx& b) { appendLine(b.arg(1)); }, "CONSOLEOUT");
  call("AEVAL", {c.arg(1), each});
  c.ret(Value());
}

void OUTSTDFUNC(Ctx& c) { c.ret(Value()); }

// The line number of a compiler message: between the first "(" and the first
// ")", or from the start up to the first ")" when there is no "(".
static double messageLine(const std::string& msg) {
  size_t close = msg.find(')');
  if (close == std::string::npos) return 0;
  size_t open = msg.find('(');
  if (open == std::string::npos) return leadingNumber(msg.substr(0, close));
  if (close < open) return 0;
  return leadingNumber(msg.substr(open + 1, close - open - 1));
}

void OUTERRFUNC(Ctx& c) {
  c.ret(Value());
  Value msg = c.arg(1);
  if (msg.isString() && msg.str().find("{SOURCE}") != std::string::npos) {
    Value name = send(state().oEditor, "cFileName");
    if (pending()) return;
    Value bare = call("CFILENOEXT", {name});
    if (pending()) return;
    msg = text(replaceAll(msg.str(), "{SOURCE}", bare.str()));
    double line = messageLine(msg.str());
    Value lineValue = line == (double)(int64_t)line ? number((int64_t)line) : Value::number(line);
    send(state().oEditor, "GotoLine", {lineValue});
    if (pending()) return;
  }
  Value one = newArray(1);
  arr(one)->items[0] = msg;
  call("CONSOLEOUT", {one});
}

}  // namespace xb::app
