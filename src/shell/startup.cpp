// MAIN and HB_GTSYS: the start-up of the workbench, from the class extensions
// to the chosen layout, and the GUI terminal that the engine writes to.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "shell/module_state.h"
#include "shell/shell.h"

namespace xb::app {

namespace {

// Terminal output of a script is not displayed; ALERT is a message box with
// an empty title and one button per option.
class GuiTerminal : public Terminal {
 public:
  void out(std::string_view) override {}
  void outStd(std::string_view) override {}
  void outErr(std::string_view) override {}
  int alert(const std::string& message, const std::vector<std::string>& options) override {
    QMessageBox box;
    box.setWindowTitle("");
    box.setText(qt::toQString(message));
    std::vector<QAbstractButton*> buttons;
    for (const auto& o : options) buttons.push_back(box.addButton(qt::toQString(o), QMessageBox::AcceptRole));
    if (buttons.empty()) buttons.push_back(box.addButton(QMessageBox::Ok));
    {
      qt::ModalRelease released;
      box.exec();
    }
    for (size_t i = 0; i < buttons.size(); ++i)
      if (box.clickedButton() == buttons[i]) return (int)i + 1;
    return 0;
  }
};

// An error outside a run meets the engine's default handling, which then ends
// the program: the user sees it first, as the default error handler's alert.
std::string defaultErrorText(const Value& e) {
  auto field = [&](const char* name) { return send(e, name); };
  std::string out = "Error " + field("SUBSYSTEM").str() + "/" + std::to_string(field("SUBCODE").asInt()) + "  " +
                    field("DESCRIPTION").str();
  std::string op = field("OPERATION").str();
  if (!op.empty()) out += ": " + op;
  return out;
}

}  // namespace

void installGuiTerminal() {
  static GuiTerminal terminal;
  setTerminal(&terminal);
  qt::addGuiOnlyFunction("ALERT");   // a message box here
  setUnhandledErrorHook([](const Value& e) { terminal.alert(defaultErrorText(e), {"Quit"}); });
  setInternalErrorHook([](const std::string& message) { terminal.alert(message, {"Quit"}); });
}

void runMain() {
  ModuleState& s = state();
  call("EXTENDCLASSES");
  if (pending()) return;
  call("BUILDFILES");
  if (pending()) return;
  qApp->setStyleSheet(qt::toQString(darkOrangeStyle()));
  auto* main = new QDialog();
  s.oWndMain = wrapObject(main);
  main->showMaximized();
  send(s.oWndMain, "SetColor", {number(packedColour(170, 0, 0))});
  if (pending()) return;
  QApplication::processEvents();
  s.lPhoneMode = Value::logical(msgYesNo("Use in phone mode ?", "Please select"));
  if (pending()) return;
  call(s.lPhoneMode.asBool() ? "PHONEMODE" : "TABLETMODE");
}

void MAIN(Ctx& c) {
  runMain();
  c.ret(Value());
}

void HB_GTSYS(Ctx& c) { c.ret(Value()); }

}  // namespace xb::app
