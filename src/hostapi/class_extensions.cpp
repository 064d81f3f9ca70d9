// EXTENDCLASSES: the data and inline methods added to the script-visible
// classes QsciScintilla, QDialog, QTextEdit and QCheckBox. They go into the
// engine's class records, so every object of those classes answers them,
// whoever made it. The method bodies are native blocks whose first parameter
// is the receiver, as the engine passes it to an inline method.
#include <Qsci/qsciscintilla.h>
#include <QDialog>
#include <QTextEdit>
#include <cmath>
#include <functional>

#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "vm/classes.h"

namespace xb::app {

// Counts LF characters plus one, so an empty text has one line and "a\nb\n" has three, the last of
// them empty.
int64_t plainTextLineCount(std::string_view text) {
  int64_t n = 1;
  for (char ch : text)
    if (ch == '\n') ++n;
  return n;
}

std::string plainTextLine(std::string_view text, int64_t n) {
  // Lines are numbered from 1, so zero or a negative number gives an empty result, with no
  // padding.
  if (n < 1) return "";
  size_t begin = 0;
  // Skips past n - 1 LFs; if the text has fewer of them, the line does not exist and the result is
  // empty.
  for (int64_t i = 1; i < n; ++i) {
    size_t lf = text.find('\n', begin);
    if (lf == std::string_view::npos) return "";
    begin = lf + 1;
  }
  if (n > 1 && begin >= text.size()) return "";   // nothing after the (n-1)-th LF
  size_t end = text.find('\n', begin);
  std::string_view raw = text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
  std::string line;
  for (char ch : raw) {
    // A tab fills to the next multiple of 4 columns: "ab\tc" becomes "ab  c", and a tab at column
    // 4 adds four blanks.
    if (ch == '\t')
      line.append(4 - line.size() % 4, ' ');
    else
      line.push_back(ch);
  }
  // Shorter lines are padded to exactly 79 columns; longer lines are left as they are.
  if (line.size() < 79) line.append(79 - line.size(), ' ');
  return line;
}

std::pair<int, int> centredPosition(int screenW, int screenH, int w, int h) {
  // Truncation is toward zero. A 1365-wide screen and a 400-wide window give 682.5 - 200 = 482.5,
  // so 482. A window wider than the screen gets a negative position.
  return {(int)std::trunc(screenW / 2.0 - w / 2.0), (int)std::trunc(screenH / 2.0 - h / 2.0)};
}

namespace {

using Body = std::function<void(Ctx&)>;

uint16_t handleOf(const char* qtName, const char* constructor) {
  // The binding's own handle comes first. Otherwise a script constructor makes an object just to
  // ask its CLASSH. A result of 0, including the 0 returned when that call left an error pending,
  // tells the caller to skip the class.
  if (uint16_t h = qt::classHandle(qtName)) return h;
  // The class as a script reaches it: a throw-away object's CLASSH.
  Value probe = call(constructor);
  if (pending()) return 0;
  return (uint16_t)send(probe, "CLASSH").asInt();
}

void addData(uint16_t h, const char* name) {
  int own = classIncData(h);
  // The name is registered on the class record h itself, at the slot classSlotIndex gives for
  // classIncData's result, so objects made elsewhere answer it too.
  classAddData(h, name, classSlotIndex(h, own));
}

void addInline(uint16_t h, const char* name, Body body) {
  classAddInline(h, name, newNativeBlock(std::move(body), "EXTENDCLASSES"));
}

Value nothing(Ctx& c) { return Value(); }

std::string plainTextOf(const Value& self) {
  // A real QTextEdit is read directly. Any other receiver gets the toPlainText message, so it
  // fails with the script's own error, and callers then check pending().
  if (auto* e = qt::cast<QTextEdit>(self)) return qt::fromQString(e->toPlainText());
  return send(self, "toPlainText").str();
}

// n - 1 in the engine's arithmetic.
Value previous(const Value& n) { return arithmetic(n, number(1), '-'); }

void extendScintilla(uint16_t h) {
  addData(h, "CFILENAME");
  addInline(h, "GETLINECOUNT", [](Ctx& c) {
    // A real QScintilla editor answers directly; any other receiver gets the engine's lines
    // message.
    if (auto* e = qt::cast<QsciScintilla>(c.arg(1))) c.ret(number(e->lines()));
    else c.ret(send(c.arg(1), "lines"));
  });
  addInline(h, "GETLINE", [](Ctx& c) {
    // Script lines start at 1 and the editor's at 0. The subtraction goes through engine
    // arithmetic, so a non-number raises the '-' argument error, and an error handler's break
    // returns at once.
    Value line = previous(c.arg(2));
    if (pending()) return;
    auto* e = qt::cast<QsciScintilla>(c.arg(1));
    // If the '-' error substituted a non-number, the direct call is skipped and the value is sent
    // through the engine instead.
    if (e && line.isNumber()) c.ret(text(qt::fromQString(e->text((int)line.asInt()))));
    else c.ret(send(c.arg(1), "text", {line}));
  });
  addInline(h, "SEND", [](Ctx& c) {
    const Value &m = c.arg(2), &w = c.arg(3), &l = c.arg(4);
    auto* e = qt::cast<QsciScintilla>(c.arg(1));
    // The third argument picks the overload: a number uses the numeric form and a string the text
    // form. Any other mix, or a receiver that is not a QScintilla editor, goes through the
    // engine's SendScintilla.
    if (e && m.isNumber() && w.isNumber() && l.isNumber()) {
      e->SendScintilla((unsigned)m.asInt(), (unsigned long)w.asInt(), (long)l.asInt());
    } else if (e && m.isNumber() && w.isNumber() && l.isString()) {
      e->SendScintilla((unsigned)m.asInt(), (unsigned long)w.asInt(), l.str().c_str());
    } else {
      send(c.arg(1), "SendScintilla", {m, w, l});
    }
    c.ret(Value());
  });
  addInline(h, "GOTOLINE", [](Ctx& c) {
    Value line = previous(c.arg(2));
    if (pending()) return;
    // Goes through the receiver's own Send inline message with the 0-based line, so it works for
    // any object that answers Send.
    send(c.arg(1), "Send", {number(2024), line, number(0)});
    c.ret(Value());
  });
}

void extendDialog(uint16_t h) {
  addInline(h, "CENTER", [](Ctx& c) {
    // The nil result is set first, so every early return still answers nil.
    c.ret(Value());
    auto* w = qt::cast<QWidget>(c.arg(1));
    if (!w) {
      // A receiver that is not a widget gets a width message only so that the engine raises its
      // usual error; the reply is dropped.
      send(c.arg(1), "width");   // the engine's answer for a dead or foreign receiver
      return;
    }
    auto [x, y] = centredPosition(screenWidth(), screenHeight(), w->width(), w->height());
    w->move(x, y);
  });
  addInline(h, "SETCOLOR", [](Ctx& c) {
    call("WNDSETCOLOR", {c.arg(1), c.arg(2)});
    c.ret(Value());
  });
  addInline(h, "END", [](Ctx& c) {
    c.ret(Value());
    const Value& n = c.arg(2);
    auto* d = qt::cast<QDialog>(c.arg(1));
    // A nil argument closes the dialog with result 1 and a number is passed through. Anything
    // else, or a receiver that is not a QDialog, goes through the engine's done message with the
    // same default.
    if (d && (n.isNil() || n.isNumber())) d->done(n.isNil() ? 1 : (int)n.asInt());
    else send(c.arg(1), "done", {n.isNil() ? number(1) : n});
  });
}

void extendTextEdit(uint16_t h) {
  addData(h, "CFILENAME");
  // Scintilla-only messages are accepted as no-ops here, so scripts can drive a plain text editor
  // as if it were a Scintilla one.
  for (const char* noop : {"SENDSCINTILLA", "SETMARGINSFONT", "SETMARGINLINENUMBERS",
                           "SETMARGINSBACKGROUNDCOLOR", "SETMARGINWIDTH"})
    addInline(h, noop, [](Ctx& c) { c.ret(nothing(c)); });
  addInline(h, "GETLINECOUNT", [](Ctx& c) {
    std::string t = plainTextOf(c.arg(1));
    if (!pending()) c.ret(number(plainTextLineCount(t)));
  });
  addInline(h, "GETLINE", [](Ctx& c) {
    std::string t = plainTextOf(c.arg(1));
    // A non-number line becomes 0, which gives an empty text.
    if (!pending()) c.ret(text(plainTextLine(t, c.arg(2).isNumber() ? c.arg(2).asInt() : 0)));
  });
  addInline(h, "TEXT", [](Ctx& c) {
    std::string t = plainTextOf(c.arg(1));
    if (!pending()) c.ret(text(t));
  });
}

}  // namespace

void extendClasses() {
  // The order of the registrations: QsciScintilla, QDialog, QTextEdit, QCheckBox.
  if (uint16_t h = handleOf("QsciScintilla", "QSCISCINTILLA")) extendScintilla(h);
  // After each class the function stops if a break or quit is pending. A class whose handle is 0
  // is skipped, but the classes after it are still extended.
  if (pending()) return;
  if (uint16_t h = handleOf("QDialog", "QDIALOG")) extendDialog(h);
  if (pending()) return;
  if (uint16_t h = handleOf("QTextEdit", "QTEXTEDIT")) extendTextEdit(h);
  if (pending()) return;
  // QCheckBox gets only the BCHANGE data slot and no methods.
  if (uint16_t h = handleOf("QCheckBox", "QCHECKBOX")) addData(h, "BCHANGE");
}

void EXTENDCLASSES(Ctx& c) {
  extendClasses();
  c.ret(Value());
}

}  // namespace xb::app
