// The core classes: QObject (connect, properties, reflection), QWidget,
// QDialog, QMessageBox, QFileDialog, QApplication, QDesktopWidget, QClipboard
// and the box layouts. Slots and properties are reached through the
// meta-object system; the tables hold what Qt declares as plain methods.
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDesktopWidget>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

// Abstract classes have a constructor function that makes nothing.
void newNothing(Ctx& c) { c.ret(Value()); }

// ---- QObject --------------------------------------------------------------------

void newObject(Ctx& c) {
  ensureApp();
  // A non-nil QObject argument becomes the parent. Any other argument list, including a nil
  // parent, makes a parentless object.
  QObject* o = matchExact(c, "QObject") ? new QObject(objectOf(c.arg(1))) : new QObject();
  c.ret(adopt(o));
}

// Builds an array of the wrapped children in Qt's order, leaving out children whose objectName is
// "__lk_relay".
Value childrenArray(QObject* o) {
  Value a = newArray();
  for (QObject* ch : o->children()) {
    if (ch->objectName() == QLatin1String("__lk_relay")) continue;
    arr(a)->items.push_back(wrap(ch));
  }
  return a;
}

const MethodDef kObjectMethods[] = {
    {"CONNECT", connectMethod},
    {"DISCONNECT", disconnectMethod},
    {"PROPERTY", [](Ctx& c) {
       SELF(QObject) NEED("S")
       retV(c, self->property(c.arg(1).str().c_str()));
     }},
    {"SETPROPERTY", [](Ctx& c) {
       // The name is passed as raw bytes rather than through toQString. The returned flag is
       // setProperty's own result, which is false when the name is not a declared property and a
       // dynamic property is set instead.
       SELF(QObject) NEED("S,X")
       retL(c, self->setProperty(c.arg(1).str().c_str(), toVariant(c.arg(2))));
     }},
    {"METAOBJECT", [](Ctx& c) { SELF(QObject) retV<const QMetaObject*>(c, self->metaObject()); }},
    {"PARENT", [](Ctx& c) { SELF(QObject) retO(c, self->parent()); }},
    {"SETPARENT", [](Ctx& c) {
       // Widgets are reparented through QWidget::setParent so the optional window flags can be
       // passed. A nil or missing first argument matches "?QWidget" and detaches the widget.
       // Anything else a widget is given is refused before the QObject path is reached.
       SELF(QObject)
       if (auto* w = qobject_cast<QWidget*>(self)) {
         if (match(c, "?QWidget")) w->setParent(O<QWidget>(c, 1));
         else if (match(c, "QWidget,N")) w->setParent(O<QWidget>(c, 1), Qt::WindowFlags(I(c, 2)));
         else fail(c);
         return;
       }
       NEED("?QObject")
       self->setParent(objectOf(c.arg(1)));
     }},
    {"CHILDREN", [](Ctx& c) { SELF(QObject) c.ret(childrenArray(self)); }},
    {"FINDCHILD", [](Ctx& c) { SELF(QObject) NEED("S") retO(c, self->findChild<QObject*>(S(c, 1))); }},
    {"INHERITS", [](Ctx& c) { SELF(QObject) NEED("S") retL(c, self->inherits(c.arg(1).str().c_str())); }},
    {"BLOCKSIGNALS", [](Ctx& c) { SELF(QObject) NEED("L") retL(c, self->blockSignals(L(c, 1))); }},
    {"SIGNALSBLOCKED", [](Ctx& c) { SELF(QObject) retL(c, self->signalsBlocked()); }},
    {"DELETELATER", [](Ctx& c) { SELF(QObject) self->deleteLater(); }},
    {"ISWIDGETTYPE", [](Ctx& c) { SELF(QObject) retL(c, self->isWidgetType()); }},
};

// ---- QWidget --------------------------------------------------------------------

// The constructor forms of a widget class: ( [oParent [, nFlags]] ).
template <class W>
void newWithParentAndFlags(Ctx& c) {
  // Exactly one widget gives (parent), a widget and a number give (parent, flags), and any other
  // argument list, including nil, builds a parentless widget instead of failing.
  ensureApp();
  W* w;
  if (matchExact(c, "QWidget")) w = new W(O<QWidget>(c, 1));
  else if (matchExact(c, "QWidget,N")) w = new W(O<QWidget>(c, 1), Qt::WindowFlags(I(c, 2)));
  else w = new W();
  c.ret(adopt(w));
}

void newQWidget(Ctx& c) { newWithParentAndFlags<QWidget>(c); }

const MethodDef kWidgetMethods[] = {
    {"MOVE", [](Ctx& c) {
       // Each geometry setter tries the two-number or four-number form first, then the boxed
       // value, and refuses anything else.
       SELF(QWidget)
       if (match(c, "N,N")) self->move(I(c, 1), I(c, 2));
       else if (match(c, "QPoint")) self->move(V<QPoint>(c, 1));
       else fail(c);
     }},
    {"RESIZE", [](Ctx& c) {
       SELF(QWidget)
       if (match(c, "N,N")) self->resize(I(c, 1), I(c, 2));
       else if (match(c, "QSize")) self->resize(V<QSize>(c, 1));
       else fail(c);
     }},
    {"SETGEOMETRY", [](Ctx& c) {
       SELF(QWidget)
       if (match(c, "N,N,N,N")) self->setGeometry(I(c, 1), I(c, 2), I(c, 3), I(c, 4));
       else if (match(c, "QRect")) self->setGeometry(V<QRect>(c, 1));
       else fail(c);
     }},
    {"SETLAYOUT", [](Ctx& c) { SELF(QWidget) NEED("QLayout") self->setLayout(O<QLayout>(c, 1)); }},
    {"LAYOUT", [](Ctx& c) { SELF(QWidget) retO(c, self->layout()); }},
    {"SETFIXEDWIDTH", [](Ctx& c) { SELF(QWidget) NEED("N") self->setFixedWidth(I(c, 1)); }},
    {"SETFIXEDHEIGHT", [](Ctx& c) { SELF(QWidget) NEED("N") self->setFixedHeight(I(c, 1)); }},
    {"SETFIXEDSIZE", [](Ctx& c) {
       SELF(QWidget)
       if (match(c, "N,N")) self->setFixedSize(I(c, 1), I(c, 2));
       else if (match(c, "QSize")) self->setFixedSize(V<QSize>(c, 1));
       else fail(c);
     }},
    {"SETMINIMUMSIZE", [](Ctx& c) {
       SELF(QWidget)
       if (match(c, "N,N")) self->setMinimumSize(I(c, 1), I(c, 2));
       else if (match(c, "QSize")) self->setMinimumSize(V<QSize>(c, 1));
       else fail(c);
     }},
    {"SETMAXIMUMSIZE", [](Ctx& c) {
       SELF(QWidget)
       if (match(c, "N,N")) self->setMaximumSize(I(c, 1), I(c, 2));
       else if (match(c, "QSize")) self->setMaximumSize(V<QSize>(c, 1));
       else fail(c);
     }},
    {"SETCONTENTSMARGINS", [](Ctx& c) { SELF(QWidget) NEED("N,N,N,N") self->setContentsMargins(I(c, 1), I(c, 2), I(c, 3), I(c, 4)); }},
    {"SETSIZEPOLICY", [](Ctx& c) {
       SELF(QWidget) NEED("N,N")
       self->setSizePolicy(QSizePolicy::Policy(I(c, 1)), QSizePolicy::Policy(I(c, 2)));
     }},
    {"SETFOCUS", [](Ctx& c) {
       // With no argument, Qt's default focus reason is used.
       SELF(QWidget) NEED("?N")
       if (has(c, 1)) self->setFocus(Qt::FocusReason(I(c, 1)));
       else self->setFocus();
     }},
    {"SETATTRIBUTE", [](Ctx& c) {
       // A missing on/off flag defaults to true, so SETATTRIBUTE(n) switches the attribute on.
       SELF(QWidget) NEED("N,?L")
       self->setAttribute(Qt::WidgetAttribute(I(c, 1)), has(c, 2) ? L(c, 2) : true);
     }},
    {"TESTATTRIBUTE", [](Ctx& c) { SELF(QWidget) NEED("N") retL(c, self->testAttribute(Qt::WidgetAttribute(I(c, 1)))); }},
    {"PARENTWIDGET", [](Ctx& c) { SELF(QWidget) retO(c, self->parentWidget()); }},
    {"WINDOW", [](Ctx& c) { SELF(QWidget) retO(c, self->window()); }},
    {"ISWINDOW", [](Ctx& c) { SELF(QWidget) retL(c, self->isWindow()); }},
    {"ISHIDDEN", [](Ctx& c) { SELF(QWidget) retL(c, self->isHidden()); }},
    {"ISVISIBLE", [](Ctx& c) { SELF(QWidget) retL(c, self->isVisible()); }},
    {"ACTIVATEWINDOW", [](Ctx& c) { SELF(QWidget) self->activateWindow(); }},
    {"ADDACTION", [](Ctx& c) { SELF(QWidget) NEED("QAction") self->addAction(O<QAction>(c, 1)); }},
    {"GRAB", [](Ctx& c) { SELF(QWidget) retV(c, self->grab()); }},
    {"SETCURSOR", [](Ctx& c) { SELF(QWidget) NEED("N") self->setCursor(QCursor(Qt::CursorShape(I(c, 1)))); }},
    {"FONTMETRICS", [](Ctx& c) { SELF(QWidget) retV(c, self->fontMetrics()); }},
};

// ---- QDialog, QMessageBox, QFileDialog ------------------------------------------------

void newDialog(Ctx& c) { newWithParentAndFlags<QDialog>(c); }

const MethodDef kDialogMethods[] = {
    {"RESULT", [](Ctx& c) { SELF(QDialog) retI(c, self->result()); }},
    {"SETRESULT", [](Ctx& c) { SELF(QDialog) NEED("N") self->setResult(I(c, 1)); }},
};

void newMessageBox(Ctx& c) {
  ensureApp();
  QMessageBox* m;
  // The forms are tried from shortest to longest. Since matching is exact, a call with extra or
  // mistyped arguments falls through to an empty message box.
  if (matchExact(c, "QWidget")) m = new QMessageBox(O<QWidget>(c, 1));
  else if (matchExact(c, "N,S,S")) m = new QMessageBox(QMessageBox::Icon(I(c, 1)), S(c, 2), S(c, 3));
  else if (matchExact(c, "N,S,S,N"))
    m = new QMessageBox(QMessageBox::Icon(I(c, 1)), S(c, 2), S(c, 3), QMessageBox::StandardButtons(I(c, 4)));
  else if (matchExact(c, "N,S,S,N,QWidget"))
    m = new QMessageBox(QMessageBox::Icon(I(c, 1)), S(c, 2), S(c, 3), QMessageBox::StandardButtons(I(c, 4)),
                        O<QWidget>(c, 5));
  else m = new QMessageBox();
  c.ret(adopt(m));
}

// QMessageBox::information( parent, title, text [, buttons [, default ]] ) and kin.
template <QMessageBox::StandardButton (*F)(QWidget*, const QString&, const QString&,
                                           QMessageBox::StandardButtons, QMessageBox::StandardButton)>
void staticBox(Ctx& c) {
  // Shared body of the four static message boxes. The parent may be nil, buttons default to Ok,
  // and the default button defaults to NoButton. The chosen StandardButton comes back as an
  // integer.
  NEED("?QWidget,S,S,?N,?N")
  QMessageBox::StandardButtons b = has(c, 4) ? QMessageBox::StandardButtons(I(c, 4)) : QMessageBox::Ok;
  auto def = has(c, 5) ? QMessageBox::StandardButton(I(c, 5)) : QMessageBox::NoButton;
  QWidget* parent = O<QWidget>(c, 1);
  QString title = S(c, 2), text = S(c, 3);
  QMessageBox::StandardButton r;
  {
    // All arguments are read into locals first, so the script context is not touched while free is
    // in scope. The release lasts only for the blocking call.
    ModalRelease free;
    r = F(parent, title, text, b, def);
  }
  retI(c, (int)r);
}

const MethodDef kMessageBoxMethods[] = {
    {"SETDEFAULTBUTTON", [](Ctx& c) {
       SELF(QMessageBox)
       if (match(c, "N")) self->setDefaultButton(QMessageBox::StandardButton(I(c, 1)));
       else if (match(c, "QPushButton")) self->setDefaultButton(O<QPushButton>(c, 1));
       else fail(c);
     }},
    {"SETESCAPEBUTTON", [](Ctx& c) {
       SELF(QMessageBox)
       if (match(c, "N")) self->setEscapeButton(QMessageBox::StandardButton(I(c, 1)));
       else if (match(c, "QAbstractButton")) self->setEscapeButton(O<QAbstractButton>(c, 1));
       else fail(c);
     }},
    {"ADDBUTTON", [](Ctx& c) {
       // Only the first two forms return the button. The third form adds an existing button and
       // returns nothing.
       SELF(QMessageBox)
       if (match(c, "N")) retO(c, self->addButton(QMessageBox::StandardButton(I(c, 1))));
       else if (match(c, "S,N")) retO(c, self->addButton(S(c, 1), QMessageBox::ButtonRole(I(c, 2))));
       else if (match(c, "QAbstractButton,N")) self->addButton(O<QAbstractButton>(c, 1), QMessageBox::ButtonRole(I(c, 2)));
       else fail(c);
     }},
    {"BUTTON", [](Ctx& c) { SELF(QMessageBox) NEED("N") retO(c, self->button(QMessageBox::StandardButton(I(c, 1)))); }},
    {"CLICKEDBUTTON", [](Ctx& c) { SELF(QMessageBox) retO(c, self->clickedButton()); }},
    {"INFORMATION", staticBox<QMessageBox::information>},
    {"QUESTION", staticBox<QMessageBox::question>},
    {"WARNING", staticBox<QMessageBox::warning>},
    {"CRITICAL", staticBox<QMessageBox::critical>},
    {"ABOUT", [](Ctx& c) {
       NEED("?QWidget,S,S")
       QWidget* parent = O<QWidget>(c, 1);
       QString title = S(c, 2), text = S(c, 3);
       // Here free stays in scope until the lambda ends, since nothing is returned afterwards.
       ModalRelease free;
       QMessageBox::about(parent, title, text);
     }},
};

void newFileDialog(Ctx& c) {
  ensureApp();
  QFileDialog* d;
  // Forms are parent, then caption, directory and filter in that order. Any other argument list
  // builds a parentless dialog.
  if (matchExact(c, "QWidget")) d = new QFileDialog(O<QWidget>(c, 1));
  else if (matchExact(c, "QWidget,S")) d = new QFileDialog(O<QWidget>(c, 1), S(c, 2));
  else if (matchExact(c, "QWidget,S,S")) d = new QFileDialog(O<QWidget>(c, 1), S(c, 2), S(c, 3));
  else if (matchExact(c, "QWidget,S,S,S")) d = new QFileDialog(O<QWidget>(c, 1), S(c, 2), S(c, 3), S(c, 4));
  else d = new QFileDialog();
  c.ret(adopt(d));
}

// A missing argument gives a null QString, which the file-dialog statics accept as "no caption,
// directory or filter".
QString optS(Ctx& c, int i) { return has(c, i) ? S(c, i) : QString(); }

// The arguments of the static pickers, read before the picker's loop runs.
struct FileDialogArgs {
  QWidget* parent;
  QString caption, dir, filter;
  // Built before free is in scope, so every script argument is read first. Arguments not in the
  // spec, such as a fourth one for GETEXISTINGDIRECTORY, simply read as missing.
  explicit FileDialogArgs(Ctx& c)
      : parent(O<QWidget>(c, 1)), caption(optS(c, 2)), dir(optS(c, 3)), filter(optS(c, 4)) {}
};

const MethodDef kFileDialogMethods[] = {
    {"GETOPENFILENAME", [](Ctx& c) {
       NEED("?QWidget,S,S,S")
       FileDialogArgs a(c);
       // The lambda is invoked at once so free ends before retS writes the result back into the
       // context.
       auto r = [&] {
         ModalRelease free;
         return QFileDialog::getOpenFileName(a.parent, a.caption, a.dir, a.filter);
       }();
       retS(c, r);
     }},
    {"GETOPENFILENAMES", [](Ctx& c) {
       NEED("?QWidget,S,S,S")
       FileDialogArgs a(c);
       auto r = [&] {
         ModalRelease free;
         return QFileDialog::getOpenFileNames(a.parent, a.caption, a.dir, a.filter);
       }();
       retV(c, r);
     }},
    {"GETSAVEFILENAME", [](Ctx& c) {
       NEED("?QWidget,S,S,S")
       FileDialogArgs a(c);
       auto r = [&] {
         ModalRelease free;
         return QFileDialog::getSaveFileName(a.parent, a.caption, a.dir, a.filter);
       }();
       retS(c, r);
     }},
    {"GETEXISTINGDIRECTORY", [](Ctx& c) {
       NEED("?QWidget,S,S")
       FileDialogArgs a(c);
       auto r = [&] {
         ModalRelease free;
         return QFileDialog::getExistingDirectory(a.parent, a.caption, a.dir);
       }();
       retS(c, r);
     }},
    {"SETNAMEFILTER", [](Ctx& c) { SELF(QFileDialog) NEED("S") self->setNameFilter(S(c, 1)); }},
    {"SETNAMEFILTERS", [](Ctx& c) {
       // SL accepts both a plain array of strings and a boxed QStringList.
       SELF(QFileDialog)
       if (match(c, "A") || match(c, "QStringList")) self->setNameFilters(SL(c, 1));
       else fail(c);
     }},
    {"SETDIRECTORY", [](Ctx& c) { SELF(QFileDialog) NEED("S") self->setDirectory(S(c, 1)); }},
    {"DIRECTORY", [](Ctx& c) { SELF(QFileDialog) retS(c, self->directory().absolutePath()); }},
    {"SELECTFILE", [](Ctx& c) { SELF(QFileDialog) NEED("S") self->selectFile(S(c, 1)); }},
    {"SELECTEDFILES", [](Ctx& c) { SELF(QFileDialog) retV(c, self->selectedFiles()); }},
    {"SETOPTION", [](Ctx& c) {
       // A missing flag defaults to true.
       SELF(QFileDialog) NEED("N,?L")
       self->setOption(QFileDialog::Option(I(c, 1)), has(c, 2) ? L(c, 2) : true);
     }},
};

// ---- QApplication, QDesktopWidget, QClipboard ---------------------------------------------

void newApplication(Ctx& c) {
  ensureApp();
  // The constructor hands back the single existing application object rather than creating one, so
  // every call yields the same instance.
  c.ret(wrap(QCoreApplication::instance()));
}

const MethodDef kApplicationMethods[] = {
    {"PROCESSEVENTS", [](Ctx& c) {
       // Two arguments mean flags plus a maximum time in milliseconds, one means flags only, and
       // none means defaults.
       NEED("?N,?N")
       if (has(c, 2)) QCoreApplication::processEvents(QEventLoop::ProcessEventsFlags(I(c, 1)), I(c, 2));
       else if (has(c, 1)) QCoreApplication::processEvents(QEventLoop::ProcessEventsFlags(I(c, 1)));
       else QCoreApplication::processEvents();
     }},
    {"DESKTOP", [](Ctx& c) { retO(c, QApplication::desktop()); }},
    {"CLIPBOARD", [](Ctx& c) { retO(c, QApplication::clipboard()); }},
    {"EXEC", [](Ctx& c) {
       int r;
       {
         // exec() blocks until the event loop quits. free spans only that call, and its return
         // code is handed back afterwards.
         ModalRelease free;
         r = QApplication::exec();
       }
       retI(c, r);
     }},
    {"SETSTYLE", [](Ctx& c) { NEED("S") QApplication::setStyle(S(c, 1)); }},
    {"SETFONT", [](Ctx& c) { NEED("QFont") QApplication::setFont(V<QFont>(c, 1)); }},
    {"FONT", [](Ctx& c) { retV(c, QApplication::font()); }},
    {"SETPALETTE", [](Ctx& c) { NEED("QPalette") QApplication::setPalette(V<QPalette>(c, 1)); }},
    {"PALETTE", [](Ctx& c) { retV(c, QApplication::palette()); }},
    {"ACTIVEWINDOW", [](Ctx& c) { retO(c, QApplication::activeWindow()); }},
    {"ACTIVEMODALWIDGET", [](Ctx& c) { retO(c, QApplication::activeModalWidget()); }},
    {"FOCUSWIDGET", [](Ctx& c) { retO(c, QApplication::focusWidget()); }},
    {"TOPLEVELWIDGETS", [](Ctx& c) {
       // Returns a fresh array of the wrapped top-level widgets in the order Qt lists them.
       Value a = newArray();
       for (QWidget* w : QApplication::topLevelWidgets()) arr(a)->items.push_back(wrap(w));
       c.ret(a);
     }},
    {"BEEP", [](Ctx& c) { QApplication::beep(); }},
    {"APPLICATIONDIRPATH", [](Ctx& c) { retS(c, QCoreApplication::applicationDirPath()); }},
    {"APPLICATIONFILEPATH", [](Ctx& c) { retS(c, QCoreApplication::applicationFilePath()); }},
    {"ARGUMENTS", [](Ctx& c) { retV(c, QCoreApplication::arguments()); }},
    {"SETOVERRIDECURSOR", [](Ctx& c) { NEED("N") QApplication::setOverrideCursor(QCursor(Qt::CursorShape(I(c, 1)))); }},
    {"RESTOREOVERRIDECURSOR", [](Ctx& c) { QApplication::restoreOverrideCursor(); }},
};

// Returns the receiver as a desktop widget. The desktop methods below do nothing when this yields
// null.
QDesktopWidget* desk(Ctx& c) { return selfAs<QDesktopWidget>(c); }

const MethodDef kDesktopMethods[] = {
    {"AVAILABLEGEOMETRY", [](Ctx& c) {
       auto* d = desk(c);
       if (!d) return;
       QScreen* s = QGuiApplication::primaryScreen();
       // A number picks a screen by index, and an index outside the list (for example 5 with two
       // screens) keeps the primary screen. A widget picks the screen it is on. No argument keeps
       // the primary screen, and any other argument list is refused.
       if (match(c, "N")) {
         auto l = QGuiApplication::screens();
         int i = I(c, 1);
         s = (i >= 0 && i < l.size()) ? l[i] : s;
       } else if (match(c, "QWidget")) {
         s = O<QWidget>(c, 1)->screen();
       } else if (!match(c, "")) return fail(c);
       retV(c, s ? s->availableGeometry() : QRect());
     }},
    {"SCREENGEOMETRY", [](Ctx& c) {
       auto* d = desk(c);
       if (!d) return;
       QScreen* s = QGuiApplication::primaryScreen();
       if (match(c, "N")) {
         auto l = QGuiApplication::screens();
         int i = I(c, 1);
         s = (i >= 0 && i < l.size()) ? l[i] : s;
       } else if (!match(c, "")) return fail(c);
       // Only an index or no argument is accepted here. With no screen at all an empty QRect is
       // returned.
       retV(c, s ? s->geometry() : QRect());
     }},
    {"SCREENCOUNT", [](Ctx& c) { if (desk(c)) retI(c, QGuiApplication::screens().size()); }},
    {"PRIMARYSCREEN", [](Ctx& c) { if (desk(c)) retI(c, 0); }},
};

// Each mode argument defaults to 0 when missing.
const MethodDef kClipboardMethods[] = {
    {"TEXT", [](Ctx& c) { SELF(QClipboard) NEED("?N") retS(c, self->text(QClipboard::Mode(has(c, 1) ? I(c, 1) : 0))); }},
    {"SETTEXT", [](Ctx& c) { SELF(QClipboard) NEED("S,?N") self->setText(S(c, 1), QClipboard::Mode(has(c, 2) ? I(c, 2) : 0)); }},
    {"CLEAR", [](Ctx& c) { SELF(QClipboard) NEED("?N") self->clear(QClipboard::Mode(has(c, 1) ? I(c, 1) : 0)); }},
    {"PIXMAP", [](Ctx& c) { SELF(QClipboard) retV(c, self->pixmap()); }},
    {"SETPIXMAP", [](Ctx& c) { SELF(QClipboard) NEED("QPixmap") self->setPixmap(V<QPixmap>(c, 1)); }},
};

// Like QApplication, the constructor wraps the existing clipboard object instead of creating one.
void newClipboard(Ctx& c) {
  ensureApp();
  c.ret(wrap(QApplication::clipboard()));
}
void newDesktop(Ctx& c) {
  ensureApp();
  c.ret(wrap(QApplication::desktop()));
}

// ---- layouts ---------------------------------------------------------------------------

template <class T>
void newBoxLayout(Ctx& c) {
  ensureApp();
  // A single exact widget argument becomes the layout's parent widget. Any other argument list
  // builds an unparented layout.
  T* l = matchExact(c, "QWidget") ? new T(O<QWidget>(c, 1)) : new T();
  c.ret(adopt(l));
}

void newQBoxLayout(Ctx& c) {
  ensureApp();
  QBoxLayout* l;
  // The direction comes first and the optional widget second. With no matching form the layout
  // runs top to bottom.
  if (matchExact(c, "N,QWidget")) l = new QBoxLayout(QBoxLayout::Direction(I(c, 1)), O<QWidget>(c, 2));
  else if (matchExact(c, "N")) l = new QBoxLayout(QBoxLayout::Direction(I(c, 1)));
  else l = new QBoxLayout(QBoxLayout::TopToBottom);
  c.ret(adopt(l));
}

const MethodDef kLayoutMethods[] = {
    {"ADDWIDGET", [](Ctx& c) {
       // Box layouts take an optional stretch and alignment, both defaulting to 0. Every other
       // layout takes only the widget. In both branches keepWith is called with the layout and the
       // added widget after adding.
       SELF(QLayout)
       if (auto* b = qobject_cast<QBoxLayout*>(self)) {
         NEED("QWidget,?N,?N")
         b->addWidget(O<QWidget>(c, 1), has(c, 2) ? I(c, 2) : 0, Qt::Alignment(has(c, 3) ? I(c, 3) : 0));
         keepWith(self, O<QWidget>(c, 1));
         return;
       }
       NEED("QWidget")
       self->addWidget(O<QWidget>(c, 1));
       keepWith(self, O<QWidget>(c, 1));
     }},
    {"REMOVEWIDGET", [](Ctx& c) { SELF(QLayout) NEED("QWidget") self->removeWidget(O<QWidget>(c, 1)); }},
    {"COUNT", [](Ctx& c) { SELF(QLayout) retI(c, self->count()); }},
    {"INDEXOF", [](Ctx& c) { SELF(QLayout) NEED("QWidget") retI(c, self->indexOf(O<QWidget>(c, 1))); }},
    {"SETCONTENTSMARGINS", [](Ctx& c) { SELF(QLayout) NEED("N,N,N,N") self->setContentsMargins(I(c, 1), I(c, 2), I(c, 3), I(c, 4)); }},
    {"SETALIGNMENT", [](Ctx& c) {
       // Only the widget and layout forms report through retL whether the item was found. The
       // plain alignment form returns nothing.
       SELF(QLayout)
       if (match(c, "N")) self->setAlignment(Qt::Alignment(I(c, 1)));
       else if (match(c, "QWidget,N")) retL(c, self->setAlignment(O<QWidget>(c, 1), Qt::Alignment(I(c, 2))));
       else if (match(c, "QLayout,N")) retL(c, self->setAlignment(O<QLayout>(c, 1), Qt::Alignment(I(c, 2))));
       else fail(c);
     }},
    {"WIDGETAT", [](Ctx& c) {
       // itemAt gives null for an index out of range, and a spacer or nested layout has no widget,
       // so both cases pass a null pointer to retO.
       SELF(QLayout) NEED("N")
       QLayoutItem* it = self->itemAt(I(c, 1));
       retO(c, it ? it->widget() : nullptr);
     }},
    {"ACTIVATE", [](Ctx& c) { SELF(QLayout) retL(c, self->activate()); }},
    {"UPDATE", [](Ctx& c) { SELF(QLayout) self->update(); }},
};

// Returns the receiver as a box layout. Each box method returns early when this yields null, so
// the NEED checks run only for box layouts.
QBoxLayout* box(Ctx& c) { return selfAs<QBoxLayout>(c); }

const MethodDef kBoxLayoutMethods[] = {
    {"ADDLAYOUT", [](Ctx& c) {
       auto* b = box(c);
       if (!b) return;
       NEED("QLayout,?N")
       b->addLayout(O<QLayout>(c, 1), has(c, 2) ? I(c, 2) : 0);
     }},
    {"ADDSTRETCH", [](Ctx& c) { if (auto* b = box(c)) { NEED("?N") b->addStretch(has(c, 1) ? I(c, 1) : 0); } }},
    {"ADDSPACING", [](Ctx& c) { if (auto* b = box(c)) { NEED("N") b->addSpacing(I(c, 1)); } }},
    {"ADDSTRUT", [](Ctx& c) { if (auto* b = box(c)) { NEED("N") b->addStrut(I(c, 1)); } }},
    {"INSERTWIDGET", [](Ctx& c) {
       auto* b = box(c);
       if (!b) return;
       NEED("N,QWidget,?N,?N")
       b->insertWidget(I(c, 1), O<QWidget>(c, 2), has(c, 3) ? I(c, 3) : 0, Qt::Alignment(has(c, 4) ? I(c, 4) : 0));
       // Only widget insertions call keepWith. The layout and stretch insertions do not.
       keepWith(b, O<QWidget>(c, 2));
     }},
    {"INSERTLAYOUT", [](Ctx& c) {
       auto* b = box(c);
       if (!b) return;
       NEED("N,QLayout,?N")
       b->insertLayout(I(c, 1), O<QLayout>(c, 2), has(c, 3) ? I(c, 3) : 0);
     }},
    {"INSERTSTRETCH", [](Ctx& c) { if (auto* b = box(c)) { NEED("N,?N") b->insertStretch(I(c, 1), has(c, 2) ? I(c, 2) : 0); } }},
    {"SETSTRETCH", [](Ctx& c) { if (auto* b = box(c)) { NEED("N,N") b->setStretch(I(c, 1), I(c, 2)); } }},
    {"SETDIRECTION", [](Ctx& c) { if (auto* b = box(c)) { NEED("N") b->setDirection(QBoxLayout::Direction(I(c, 1))); } }},
    {"DIRECTION", [](Ctx& c) { if (auto* b = box(c)) retI(c, (int)b->direction()); }},
};

// Each entry gives the script class name, its base name, the kind, the Qt meta-object that fits()
// checks inheritance against, the constructor and the method table. QVBoxLayout and QHBoxLayout
// carry no methods of their own. QLayout's constructor returns nil because the class is abstract.
const ClassDef kCoreClasses[] = {
    {"QObject", nullptr, Kind::Object, &QObject::staticMetaObject, newObject, XB_METHODS(kObjectMethods)},
    {"QWidget", "QObject", Kind::Object, &QWidget::staticMetaObject, newQWidget, XB_METHODS(kWidgetMethods)},
    {"QDialog", "QWidget", Kind::Object, &QDialog::staticMetaObject, newDialog, XB_METHODS(kDialogMethods)},
    {"QMessageBox", "QDialog", Kind::Object, &QMessageBox::staticMetaObject, newMessageBox, XB_METHODS(kMessageBoxMethods)},
    {"QFileDialog", "QDialog", Kind::Object, &QFileDialog::staticMetaObject, newFileDialog, XB_METHODS(kFileDialogMethods)},
    {"QApplication", "QObject", Kind::Object, &QApplication::staticMetaObject, newApplication, XB_METHODS(kApplicationMethods)},
    {"QDesktopWidget", "QWidget", Kind::Object, &QDesktopWidget::staticMetaObject, newDesktop, XB_METHODS(kDesktopMethods)},
    {"QClipboard", "QObject", Kind::Object, &QClipboard::staticMetaObject, newClipboard, XB_METHODS(kClipboardMethods)},
    {"QLayout", "QObject", Kind::Object, &QLayout::staticMetaObject, newNothing, XB_METHODS(kLayoutMethods)},
    {"QBoxLayout", "QLayout", Kind::Object, &QBoxLayout::staticMetaObject, newQBoxLayout, XB_METHODS(kBoxLayoutMethods)},
    {"QVBoxLayout", "QBoxLayout", Kind::Object, &QVBoxLayout::staticMetaObject, newBoxLayout<QVBoxLayout>, nullptr, 0},
    {"QHBoxLayout", "QBoxLayout", Kind::Object, &QHBoxLayout::staticMetaObject, newBoxLayout<QHBoxLayout>, nullptr, 0},
};
XB_QT_CLASSES(kCoreClasses);

}  // namespace

}  // namespace xb::qt
