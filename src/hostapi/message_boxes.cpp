// MSGINFO, MSGYESNO, MSGGET, CVALTOCHAR and IFNIL: the modal boxes through
// which the workbench and its scripts talk to the user, and display texts.
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "hostapi/helper_object.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"

namespace xb::app {

// Chooses by type letter. An object's text comes from its own CLASSNAME answer, and types not
// listed come back unchanged.
Value displayText(const Value& v) {
  switch (valTypeLetter(v)) {
    case 'A': return text("{ ... } Len: " + std::to_string(arr(v)->items.size()));
    case 'B': return text("{ || ... }");
    case 'N': return text(allTrim(numberToString(v)));
    case 'L': return text(v.asBool() ? ".T." : ".F.");
    case 'D': return text(dateToString(v.u.dt.julian));
    case 'O': {
      Value name = send(v, "CLASSNAME");
      return text(name.str() + " object");
    }
    case 'U': return text("nil");
    default: return v;
  }
}

// Sets a text property the script way: a string goes straight to Qt, anything
// else is handed to the binding, which refuses it with its argument error.
template <class T, class Setter>
static bool setTextLike(HelperObject<T>& o, const char* msg, const Value& v, Setter set) {
  if (v.isString()) {
    set(qt::toQString(v.str()));
    return true;
  }
  send(o.script(), msg, {v});
  // Fails when an error is pending or when the send deleted the Qt object, which the QPointer
  // shows as null.
  return !pending() && o;
}

int messageBox(BoxKind kind, const Value& message, const Value& title) {
  // HelperObject deletes the box on every return path, including the -1 exits.
  HelperObject<QMessageBox> box(new QMessageBox());
  // A nil title gets the default for the kind; any other non-text is refused inside setTextLike.
  Value t = title.isNil() ? text(kind == BoxKind::Info ? "Information" : "Question") : title;
  Value shown = displayText(message);
  if (pending()) return -1;
  if (!setTextLike(box, "setText", shown, [&](const QString& s) { box->setText(s); })) return -1;
  if (!setTextLike(box, "setWindowTitle", t, [&](const QString& s) { box->setWindowTitle(s); }))
    return -1;
  if (kind == BoxKind::Info) {
    box->setStandardButtons(QMessageBox::Ok);
    box->setIcon(QMessageBox::Information);
  } else {
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setIcon(QMessageBox::Question);
  }
  // Script threads are released only while the box is open, for as long as this object is in
  // scope.
  qt::ModalRelease released;   // script threads go on while the box is open
  return box->exec();
}

bool msgYesNo(std::string_view message, std::string_view title) {
  return messageBox(BoxKind::YesNo, text(message), text(title)) == QMessageBox::Yes;
}

Value msgGet(const Value& title, const Value& initial) {
  HelperObject<QDialog> dlg(new QDialog());
  auto* column = new QVBoxLayout();
  auto* field = new QLineEdit(dlg.get());
  auto* row = new QWidget(dlg.get());
  auto* rowLayout = new QHBoxLayout();
  auto* ok = new QPushButton(row);
  auto* cancel = new QPushButton(row);

  // With no initial value the field starts as 200 blanks, so Ok with nothing typed returns ""
  // after trimming.
  Value value = initial.isNil() ? text(std::string(200, ' ')) : initial;
  ok->setText("Ok");
  // Both lambdas write value by reference. Ok stores the trimmed field text and Cancel stores nil;
  // closing the window any other way returns the initial value unchanged.
  QObject::connect(ok, &QPushButton::clicked, dlg.get(), [&] {
    value = text(allTrim(qt::fromQString(field->text())));
    dlg->done(1);
  });
  cancel->setText("Cancel");
  QObject::connect(cancel, &QPushButton::clicked, dlg.get(), [&] {
    value = Value();
    dlg->done(2);
  });
  row->setLayout(rowLayout);
  rowLayout->addWidget(ok);
  rowLayout->addWidget(cancel);
  if (!setTextLike(dlg, "setWindowTitle", title, [&](const QString& s) { dlg->setWindowTitle(s); }))
    return Value();
  dlg->setLayout(column);
  // The field shows the display text, so an initial number 5 appears as "5" and Ok returns the
  // text "5".
  Value shown = displayText(value);
  if (pending()) return Value();
  if (shown.isString()) {
    field->setText(qt::toQString(shown.str()));
  } else {
    // A value that displayText leaves unchanged goes to the engine's setText, so it raises the
    // script's own error.
    send(wrapObject(field), "setText", {shown});
    if (pending()) return Value();
  }
  column->addWidget(field);
  column->addWidget(row);
  {
    qt::ModalRelease released;
    dlg->exec();
  }
  return value;
}

void MSGINFO(Ctx& c) {
  messageBox(BoxKind::Info, c.arg(1), c.arg(2));
  c.ret(Value());
}

void MSGYESNO(Ctx& c) {
  // A box that never opened (-1) also counts as No.
  int r = messageBox(BoxKind::YesNo, c.arg(1), c.arg(2));
  c.ret(Value::logical(r == QMessageBox::Yes));
}

void MSGGET(Ctx& c) { c.ret(msgGet(c.arg(1), c.arg(2))); }

void CVALTOCHAR(Ctx& c) { c.ret(displayText(c.arg(1))); }

// Returns the first argument unless it is nil, in which case the second is returned.
void IFNIL(Ctx& c) { c.ret(c.arg(1).isNil() ? c.arg(2) : c.arg(1)); }

}  // namespace xb::app
