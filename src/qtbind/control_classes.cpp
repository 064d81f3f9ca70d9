// Controls: labels, line edits, buttons and button groups, combo boxes,
// sliders, tool bars, actions and tab widgets. Their slots and properties come
// through the meta-object system; the tables add Qt's plain methods and the
// calls that are hot enough to skip the meta-object lookup (setText).
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

// QAbstractButton cannot be made, so its constructor function returns nil.
void newNothing(Ctx& c) { c.ret(Value()); }

// T(), T( oParent ), T( cText ), T( cText, oParent ).
template <class T>
void newTextWidget(Ctx& c) {
  // Forms are tried from the most specific down. matchExact wants the exact argument count and no
  // nil, so QLABEL("Hi", NIL) matches no form and makes a label with no text.
  ensureApp();
  T* w;
  if (matchExact(c, "S,QWidget")) w = new T(S(c, 1), O<QWidget>(c, 2));
  else if (matchExact(c, "S")) w = new T(S(c, 1));
  else if (matchExact(c, "QWidget")) w = new T(O<QWidget>(c, 1));
  else w = new T();
  // adopt gives ownership to the script, unlike retO, which only wraps.
  c.ret(adopt(w));
}

// ---- QLabel, QLineEdit ----------------------------------------------------------

const MethodDef kLabelMethods[] = {
    {"SETTEXT", [](Ctx& c) { SELF(QLabel) NEED("S") self->setText(S(c, 1)); }},
    {"TEXT", [](Ctx& c) { SELF(QLabel) retS(c, self->text()); }},
    {"SETNUM", [](Ctx& c) {
       // Integer values use setNum(int), so they show no decimal part; other numbers go to the
       // double overload.
       SELF(QLabel) NEED("N")
       if (c.arg(1).isInteger()) self->setNum((int)c.arg(1).asInt());
       else self->setNum(D(c, 1));
     }},
    {"SETPIXMAP", [](Ctx& c) { SELF(QLabel) NEED("QPixmap") self->setPixmap(V<QPixmap>(c, 1)); }},
    {"PIXMAP", [](Ctx& c) {
       // The by-value overload comes back as a boxed QPixmap value object.
       SELF(QLabel)
       retV(c, self->pixmap(Qt::ReturnByValue));
     }},
    {"SETBUDDY", [](Ctx& c) { SELF(QLabel) NEED("?QWidget") self->setBuddy(O<QWidget>(c, 1)); }},
    {"SETFRAMESTYLE", [](Ctx& c) { SELF(QLabel) NEED("N") self->setFrameStyle(I(c, 1)); }},
};

const MethodDef kLineEditMethods[] = {
    {"SETTEXT", [](Ctx& c) { SELF(QLineEdit) NEED("S") self->setText(S(c, 1)); }},
    {"TEXT", [](Ctx& c) { SELF(QLineEdit) retS(c, self->text()); }},
    {"SETSELECTION", [](Ctx& c) { SELF(QLineEdit) NEED("N,N") self->setSelection(I(c, 1), I(c, 2)); }},
};

// ---- buttons ------------------------------------------------------------------------

void newPushButton(Ctx& c) {
  // The icon forms are tried first. V<QIcon> dereferences the box without a check, which holds
  // only because matchExact has already seen a QIcon in that slot.
  ensureApp();
  QPushButton* b;
  if (matchExact(c, "QIcon,S,QWidget")) b = new QPushButton(V<QIcon>(c, 1), S(c, 2), O<QWidget>(c, 3));
  else if (matchExact(c, "QIcon,S")) b = new QPushButton(V<QIcon>(c, 1), S(c, 2));
  else if (matchExact(c, "S,QWidget")) b = new QPushButton(S(c, 1), O<QWidget>(c, 2));
  else if (matchExact(c, "S")) b = new QPushButton(S(c, 1));
  else if (matchExact(c, "QWidget")) b = new QPushButton(O<QWidget>(c, 1));
  else b = new QPushButton();
  c.ret(adopt(b));
}

// QPushButton, QToolButton and QCheckBox have these methods through their superclass entries.
const MethodDef kAbstractButtonMethods[] = {
    {"SETTEXT", [](Ctx& c) { SELF(QAbstractButton) NEED("S") self->setText(S(c, 1)); }},
    {"TEXT", [](Ctx& c) { SELF(QAbstractButton) retS(c, self->text()); }},
    {"SETICONSIZE", [](Ctx& c) {
       // Takes either a QSize value or a width and a height; any other arguments give the argument
       // error.
       SELF(QAbstractButton)
       if (match(c, "QSize")) self->setIconSize(V<QSize>(c, 1));
       else if (match(c, "N,N")) self->setIconSize(QSize(I(c, 1), I(c, 2)));
       else fail(c);
     }},
};

// The number is cast straight to Qt::CheckState with no range check.
const MethodDef kCheckBoxMethods[] = {
    {"SETCHECKSTATE", [](Ctx& c) { SELF(QCheckBox) NEED("N") self->setCheckState(Qt::CheckState(I(c, 1))); }},
    {"CHECKSTATE", [](Ctx& c) { SELF(QCheckBox) retI(c, (int)self->checkState()); }},
};

const MethodDef kButtonGroupMethods[] = {
    {"ADDBUTTON", [](Ctx& c) {
       // An omitted or nil id passes -1, which makes Qt assign an id itself.
       SELF(QButtonGroup) NEED("QAbstractButton,?N")
       self->addButton(O<QAbstractButton>(c, 1), has(c, 2) ? I(c, 2) : -1);
     }},
    {"REMOVEBUTTON", [](Ctx& c) { SELF(QButtonGroup) NEED("QAbstractButton") self->removeButton(O<QAbstractButton>(c, 1)); }},
    {"BUTTON", [](Ctx& c) { SELF(QButtonGroup) NEED("N") retO(c, self->button(I(c, 1))); }},
    {"BUTTONS", [](Ctx& c) {
       // Builds a fresh script array in the group's button order.
       SELF(QButtonGroup)
       Value a = newArray();
       // wrap gives the single script object of each Qt button, so repeated calls return the same
       // objects.
       for (QAbstractButton* b : self->buttons()) arr(a)->items.push_back(wrap(b));
       c.ret(a);
     }},
    {"CHECKEDBUTTON", [](Ctx& c) { SELF(QButtonGroup) retO(c, self->checkedButton()); }},
    {"CHECKEDID", [](Ctx& c) { SELF(QButtonGroup) retI(c, self->checkedId()); }},
    {"ID", [](Ctx& c) { SELF(QButtonGroup) NEED("QAbstractButton") retI(c, self->id(O<QAbstractButton>(c, 1))); }},
    {"SETID", [](Ctx& c) { SELF(QButtonGroup) NEED("QAbstractButton,N") self->setId(O<QAbstractButton>(c, 1), I(c, 2)); }},
};

// ---- QComboBox -------------------------------------------------------------------------

const MethodDef kComboMethods[] = {
    {"ADDITEM", [](Ctx& c) {
       // The text-first form is tried before the icon form. Both pass the data argument through
       // toVariant.
       SELF(QComboBox)
       if (match(c, "S,X")) self->addItem(S(c, 1), toVariant(c.arg(2)));
       else if (match(c, "QIcon,S,?X")) self->addItem(V<QIcon>(c, 1), S(c, 2), toVariant(c.arg(3)));
       else fail(c);
     }},
    {"ADDITEMS", [](Ctx& c) {
       // Accepts an array of texts or a QStringList object; SL converts either.
       SELF(QComboBox)
       if (match(c, "A") || match(c, "QStringList")) self->addItems(SL(c, 1));
       else fail(c);
     }},
    {"INSERTITEM", [](Ctx& c) {
       // Same forms as ADDITEM, with the position in front.
       SELF(QComboBox)
       if (match(c, "N,S,X")) self->insertItem(I(c, 1), S(c, 2), toVariant(c.arg(3)));
       else if (match(c, "N,QIcon,S,?X")) self->insertItem(I(c, 1), V<QIcon>(c, 2), S(c, 3), toVariant(c.arg(4)));
       else fail(c);
     }},
    {"INSERTITEMS", [](Ctx& c) {
       // Same as ADDITEMS, with the position first.
       SELF(QComboBox)
       if (match(c, "N,A") || match(c, "N,QStringList")) self->insertItems(I(c, 1), SL(c, 2));
       else fail(c);
     }},
    {"REMOVEITEM", [](Ctx& c) { SELF(QComboBox) NEED("N") self->removeItem(I(c, 1)); }},
    {"ITEMTEXT", [](Ctx& c) { SELF(QComboBox) NEED("N") retS(c, self->itemText(I(c, 1))); }},
    {"SETITEMTEXT", [](Ctx& c) { SELF(QComboBox) NEED("N,S") self->setItemText(I(c, 1), S(c, 2)); }},
    {"ITEMDATA", [](Ctx& c) {
       // With no role given, Qt::UserRole is used, the same role that ADDITEM's data goes to.
       SELF(QComboBox) NEED("N,?N")
       c.ret(fromVariant(self->itemData(I(c, 1), has(c, 2) ? I(c, 2) : Qt::UserRole)));
     }},
    {"SETITEMDATA", [](Ctx& c) {
       // SETITEMDATA also defaults to Qt::UserRole, so it pairs with ITEMDATA.
       SELF(QComboBox) NEED("N,X,?N")
       self->setItemData(I(c, 1), toVariant(c.arg(2)), has(c, 3) ? I(c, 3) : Qt::UserRole);
     }},
    {"SETITEMICON", [](Ctx& c) { SELF(QComboBox) NEED("N,QIcon") self->setItemIcon(I(c, 1), V<QIcon>(c, 2)); }},
    {"FINDTEXT", [](Ctx& c) {
       // With no flags, the search is exact and case-sensitive.
       SELF(QComboBox) NEED("S,?N")
       retI(c, self->findText(S(c, 1), has(c, 2) ? Qt::MatchFlags(I(c, 2)) : Qt::MatchExactly | Qt::MatchCaseSensitive));
     }},
    {"FINDDATA", [](Ctx& c) { SELF(QComboBox) NEED("X") retI(c, self->findData(toVariant(c.arg(1)))); }},
    {"SETMODEL", [](Ctx& c) { SELF(QComboBox) NEED("QAbstractItemModel") self->setModel(O<QAbstractItemModel>(c, 1)); }},
    {"MODEL", [](Ctx& c) { SELF(QComboBox) retO(c, self->model()); }},
    {"LINEEDIT", [](Ctx& c) { SELF(QComboBox) retO(c, self->lineEdit()); }},
};

// ---- QSlider ----------------------------------------------------------------------------

void newSlider(Ctx& c) {
  ensureApp();
  QSlider* s;
  // The first number is cast to Qt::Orientation, so QSLIDER(1) is horizontal and QSLIDER(2)
  // vertical.
  if (matchExact(c, "N,QWidget")) s = new QSlider(Qt::Orientation(I(c, 1)), O<QWidget>(c, 2));
  else if (matchExact(c, "N")) s = new QSlider(Qt::Orientation(I(c, 1)));
  else if (matchExact(c, "QWidget")) s = new QSlider(O<QWidget>(c, 1));
  else s = new QSlider();
  c.ret(adopt(s));
}

// Only the range, the value and reading the value are listed here; other slider calls go by name
// through the meta-object system.
const MethodDef kSliderMethods[] = {
    {"SETRANGE", [](Ctx& c) { SELF(QSlider) NEED("N,N") self->setRange(I(c, 1), I(c, 2)); }},
    {"SETVALUE", [](Ctx& c) { SELF(QSlider) NEED("N") self->setValue(I(c, 1)); }},
    {"VALUE", [](Ctx& c) { SELF(QSlider) retI(c, self->value()); }},
};

// ---- QToolBar, QAction ---------------------------------------------------------------------

const MethodDef kToolBarMethods[] = {
    {"ADDACTION", [](Ctx& c) {
       // An existing QAction is added and nothing is returned. The text forms return Qt's new
       // action through retO, so the script does not own it.
       SELF(QToolBar)
       if (match(c, "QAction")) self->addAction(O<QAction>(c, 1));
       else if (match(c, "S")) retO(c, self->addAction(S(c, 1)));
       else if (match(c, "QIcon,S")) retO(c, self->addAction(V<QIcon>(c, 1), S(c, 2)));
       else fail(c);
     }},
    {"ADDSEPARATOR", [](Ctx& c) { SELF(QToolBar) retO(c, self->addSeparator()); }},
    {"INSERTSEPARATOR", [](Ctx& c) { SELF(QToolBar) NEED("QAction") retO(c, self->insertSeparator(O<QAction>(c, 1))); }},
    {"ADDWIDGET", [](Ctx& c) { SELF(QToolBar) NEED("QWidget") retO(c, self->addWidget(O<QWidget>(c, 1))); }},
    {"INSERTWIDGET", [](Ctx& c) { SELF(QToolBar) NEED("QAction,QWidget") retO(c, self->insertWidget(O<QAction>(c, 1), O<QWidget>(c, 2))); }},
    {"WIDGETFORACTION", [](Ctx& c) { SELF(QToolBar) NEED("QAction") retO(c, self->widgetForAction(O<QAction>(c, 1))); }},
    {"CLEAR", [](Ctx& c) { SELF(QToolBar) self->clear(); }},
    {"SETICONSIZE", [](Ctx& c) {
       // Same argument forms as the button's SETICONSIZE.
       SELF(QToolBar)
       if (match(c, "QSize")) self->setIconSize(V<QSize>(c, 1));
       else if (match(c, "N,N")) self->setIconSize(QSize(I(c, 1), I(c, 2)));
       else fail(c);
     }},
};

void newAction(Ctx& c) {
  ensureApp();
  QAction* a;
  // Any QObject may be the parent, not only widgets.
  if (matchExact(c, "QIcon,S,QObject")) a = new QAction(V<QIcon>(c, 1), S(c, 2), objectOf(c.arg(3)));
  else if (matchExact(c, "QIcon,S")) a = new QAction(V<QIcon>(c, 1), S(c, 2));
  else if (matchExact(c, "S,QObject")) a = new QAction(S(c, 1), objectOf(c.arg(2)));
  else if (matchExact(c, "S")) a = new QAction(S(c, 1));
  else if (matchExact(c, "QObject")) a = new QAction(objectOf(c.arg(1)));
  else a = new QAction();
  c.ret(adopt(a));
}

// SETDATA takes any value with no argument check; DATA converts it back through fromVariant.
const MethodDef kActionMethods[] = {
    {"SETSEPARATOR", [](Ctx& c) { SELF(QAction) NEED("L") self->setSeparator(L(c, 1)); }},
    {"ISSEPARATOR", [](Ctx& c) { SELF(QAction) retL(c, self->isSeparator()); }},
    {"SETDATA", [](Ctx& c) { SELF(QAction) self->setData(toVariant(c.arg(1))); }},
    {"DATA", [](Ctx& c) { SELF(QAction) c.ret(fromVariant(self->data())); }},
    {"PARENTWIDGET", [](Ctx& c) { SELF(QAction) retO(c, self->parentWidget()); }},
};

// ---- QTabWidget --------------------------------------------------------------------------------

const MethodDef kTabWidgetMethods[] = {
    {"ADDTAB", [](Ctx& c) {
       // Returns the new tab's index; a widget and text pair is tried before the form with an
       // icon.
       SELF(QTabWidget)
       if (match(c, "QWidget,S")) retI(c, self->addTab(O<QWidget>(c, 1), S(c, 2)));
       else if (match(c, "QWidget,QIcon,S")) retI(c, self->addTab(O<QWidget>(c, 1), V<QIcon>(c, 2), S(c, 3)));
       else fail(c);
     }},
    {"INSERTTAB", [](Ctx& c) {
       // Same forms as ADDTAB with the position first; the index Qt actually used is returned.
       SELF(QTabWidget)
       if (match(c, "N,QWidget,S")) retI(c, self->insertTab(I(c, 1), O<QWidget>(c, 2), S(c, 3)));
       else if (match(c, "N,QWidget,QIcon,S")) retI(c, self->insertTab(I(c, 1), O<QWidget>(c, 2), V<QIcon>(c, 3), S(c, 4)));
       else fail(c);
     }},
    {"REMOVETAB", [](Ctx& c) { SELF(QTabWidget) NEED("N") self->removeTab(I(c, 1)); }},
    {"WIDGET", [](Ctx& c) { SELF(QTabWidget) NEED("N") retO(c, self->widget(I(c, 1))); }},
    {"CURRENTWIDGET", [](Ctx& c) { SELF(QTabWidget) retO(c, self->currentWidget()); }},
    {"INDEXOF", [](Ctx& c) { SELF(QTabWidget) NEED("QWidget") retI(c, self->indexOf(O<QWidget>(c, 1))); }},
    {"SETTABTEXT", [](Ctx& c) { SELF(QTabWidget) NEED("N,S") self->setTabText(I(c, 1), S(c, 2)); }},
    {"TABTEXT", [](Ctx& c) { SELF(QTabWidget) NEED("N") retS(c, self->tabText(I(c, 1))); }},
    {"SETTABICON", [](Ctx& c) { SELF(QTabWidget) NEED("N,QIcon") self->setTabIcon(I(c, 1), V<QIcon>(c, 2)); }},
    {"SETTABTOOLTIP", [](Ctx& c) { SELF(QTabWidget) NEED("N,S") self->setTabToolTip(I(c, 1), S(c, 2)); }},
    {"SETTABENABLED", [](Ctx& c) { SELF(QTabWidget) NEED("N,L") self->setTabEnabled(I(c, 1), L(c, 2)); }},
    {"ISTABENABLED", [](Ctx& c) { SELF(QTabWidget) NEED("N") retL(c, self->isTabEnabled(I(c, 1))); }},
    {"COUNT", [](Ctx& c) { SELF(QTabWidget) retI(c, self->count()); }},
    {"CURRENTINDEX", [](Ctx& c) { SELF(QTabWidget) retI(c, self->currentIndex()); }},
    {"CLEAR", [](Ctx& c) { SELF(QTabWidget) self->clear(); }},
    {"TABBAR", [](Ctx& c) { SELF(QTabWidget) retO(c, self->tabBar()); }},
};

// Entries without their own methods pass nullptr and 0, and they inherit from their superclass
// entry. QWidget and QObject are named as superclasses but have no entry in this table.
const ClassDef kControlClasses[] = {
    {"QLabel", "QWidget", Kind::Object, &QLabel::staticMetaObject, newTextWidget<QLabel>, XB_METHODS(kLabelMethods)},
    {"QLineEdit", "QWidget", Kind::Object, &QLineEdit::staticMetaObject, newTextWidget<QLineEdit>, XB_METHODS(kLineEditMethods)},
    {"QAbstractButton", "QWidget", Kind::Object, &QAbstractButton::staticMetaObject, newNothing, XB_METHODS(kAbstractButtonMethods)},
    {"QPushButton", "QAbstractButton", Kind::Object, &QPushButton::staticMetaObject, newPushButton, nullptr, 0},
    {"QToolButton", "QAbstractButton", Kind::Object, &QToolButton::staticMetaObject, newWidget<QToolButton>, nullptr, 0},
    {"QCheckBox", "QAbstractButton", Kind::Object, &QCheckBox::staticMetaObject, newTextWidget<QCheckBox>, XB_METHODS(kCheckBoxMethods)},
    {"QButtonGroup", "QObject", Kind::Object, &QButtonGroup::staticMetaObject, newChildObject<QButtonGroup>, XB_METHODS(kButtonGroupMethods)},
    {"QComboBox", "QWidget", Kind::Object, &QComboBox::staticMetaObject, newWidget<QComboBox>, XB_METHODS(kComboMethods)},
    {"QFontComboBox", "QComboBox", Kind::Object, &QFontComboBox::staticMetaObject, newWidget<QFontComboBox>, nullptr, 0},
    {"QSlider", "QWidget", Kind::Object, &QSlider::staticMetaObject, newSlider, XB_METHODS(kSliderMethods)},
    {"QToolBar", "QWidget", Kind::Object, &QToolBar::staticMetaObject, newTextWidget<QToolBar>, XB_METHODS(kToolBarMethods)},
    {"QAction", "QObject", Kind::Object, &QAction::staticMetaObject, newAction, XB_METHODS(kActionMethods)},
    {"QTabWidget", "QWidget", Kind::Object, &QTabWidget::staticMetaObject, newWidget<QTabWidget>, XB_METHODS(kTabWidgetMethods)},
};
// Hands the table over at static initialisation; install() builds the classes later.
XB_QT_CLASSES(kControlClasses);

}  // namespace

}  // namespace xb::qt
