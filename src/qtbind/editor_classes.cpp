// Text editors: QTextEdit and the QScintilla editor QsciScintilla, whose
// SendScintilla takes numbers as message and wParam and a number or a text as
// lParam, each argument that is given being required to have one of those types.
#include <QTextEdit>
#include <Qsci/qsciscintilla.h>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

// ---- QTextEdit ------------------------------------------------------------------

void newTextEdit(Ctx& c) {
  // ensureApp runs before the widget is built, because Qt needs an application object to exist
  // before any widget is constructed.
  ensureApp();
  QTextEdit* t;
  // The argument shapes are tried from text plus parent down to nothing. An argument list that
  // matches none of them still yields an empty editor with no parent, not an error.
  if (matchExact(c, "S,QWidget")) t = new QTextEdit(S(c, 1), O<QWidget>(c, 2));
  else if (matchExact(c, "S")) t = new QTextEdit(S(c, 1));
  else if (matchExact(c, "QWidget")) t = new QTextEdit(O<QWidget>(c, 1));
  else t = new QTextEdit();
  c.ret(adopt(t));
}

// Each handler opens with SELF(QTextEdit), which leaves self for the Qt call. Most handlers then
// pass NEED the argument pattern, in which a leading ? marks an argument the handler checks with
// has before using.
const MethodDef kTextEditMethods[] = {
    {"SETTEXT", [](Ctx& c) { SELF(QTextEdit) NEED("S") self->setText(S(c, 1)); }},
    {"TOPLAINTEXT", [](Ctx& c) { SELF(QTextEdit) retS(c, self->toPlainText()); }},
    {"TOHTML", [](Ctx& c) { SELF(QTextEdit) retS(c, self->toHtml()); }},
    {"SETPLAINTEXT", [](Ctx& c) { SELF(QTextEdit) NEED("S") self->setPlainText(S(c, 1)); }},
    {"APPEND", [](Ctx& c) { SELF(QTextEdit) NEED("S") self->append(S(c, 1)); }},
    {"MOVECURSOR", [](Ctx& c) {
       // The move mode is optional. When it is absent, 0 is passed, which is
       // QTextCursor::MoveAnchor, so the cursor moves without extending the selection. FIND
       // defaults its flags to 0 the same way, meaning no find flags.
       SELF(QTextEdit) NEED("N,?N")
       self->moveCursor(QTextCursor::MoveOperation(I(c, 1)), QTextCursor::MoveMode(has(c, 2) ? I(c, 2) : 0));
     }},
    {"ENSURECURSORVISIBLE", [](Ctx& c) { SELF(QTextEdit) self->ensureCursorVisible(); }},
    {"FIND", [](Ctx& c) { SELF(QTextEdit) NEED("S,?N") retL(c, self->find(S(c, 1), QTextDocument::FindFlags(has(c, 2) ? I(c, 2) : 0))); }},
    {"SETALIGNMENT", [](Ctx& c) { SELF(QTextEdit) NEED("N") self->setAlignment(Qt::Alignment(I(c, 1))); }},
};

// ---- QsciScintilla ----------------------------------------------------------------

void newScintilla(Ctx& c) {
  ensureApp();
  // A single QWidget argument becomes the parent. Any other argument list gives an editor with no
  // parent rather than an error.
  QsciScintilla* e = matchExact(c, "QWidget") ? new QsciScintilla(O<QWidget>(c, 1)) : new QsciScintilla();
  c.ret(adopt(e));
}

using Sci = QsciScintilla;

// Picks the SendScintilla call from the argument shape: message only, message and wParam, or
// message, wParam and a number or text lParam. Any missing wParam or lParam is sent as 0.
void sendScintilla(Ctx& c) {
  SELF(Sci)
  const unsigned msg = (unsigned)c.arg(1).asInt();
  if (match(c, "N")) {
    retI(c, self->SendScintilla(msg, 0UL, 0L));
  } else if (c.argc() == 2 && match(c, "N,N")) {
    retI(c, self->SendScintilla(msg, (unsigned long)c.arg(2).asInt(), 0L));
  } else if (c.argc() == 3 && match(c, "N,N,N")) {
    retI(c, self->SendScintilla(msg, (unsigned long)c.arg(2).asInt(), (long)c.arg(3).asInt()));
  } else if (c.argc() == 3 && match(c, "N,N,S")) {
    retI(c, self->SendScintilla(msg, (unsigned long)c.arg(2).asInt(), c.arg(3).str().c_str()));
  } else {
    // Any other shape, such as a text wParam or more than three arguments, reports failure.
    fail(c);
  }
}

const MethodDef kScintillaMethods[] = {
    {"SENDSCINTILLA", sendScintilla},
    {"SETTEXT", [](Ctx& c) { SELF(Sci) NEED("S") self->setText(S(c, 1)); }},
    {"TEXT", [](Ctx& c) {
       // Zero, one or two numbers are forwarded to the text() overload with the same count. Any
       // other shape fails.
       SELF(Sci)
       if (match(c, "")) retS(c, self->text());
       else if (match(c, "N")) retS(c, self->text(I(c, 1)));
       else if (match(c, "N,N")) retS(c, self->text(I(c, 1), I(c, 2)));
       else fail(c);
     }},
    {"LINES", [](Ctx& c) { SELF(Sci) retI(c, self->lines()); }},
    {"LENGTH", [](Ctx& c) { SELF(Sci) retI(c, self->length()); }},
    {"LINELENGTH", [](Ctx& c) { SELF(Sci) NEED("N") retI(c, self->lineLength(I(c, 1))); }},
    {"SETFONT", [](Ctx& c) { SELF(Sci) NEED("QFont") self->setFont(V<QFont>(c, 1)); }},
    {"SETMARGINSFONT", [](Ctx& c) { SELF(Sci) NEED("QFont") self->setMarginsFont(V<QFont>(c, 1)); }},
    {"SETMARGINLINENUMBERS", [](Ctx& c) { SELF(Sci) NEED("N,L") self->setMarginLineNumbers(I(c, 1), L(c, 2)); }},
    {"MARGINLINENUMBERS", [](Ctx& c) { SELF(Sci) NEED("N") retL(c, self->marginLineNumbers(I(c, 1))); }},
    {"SETMARGINWIDTH", [](Ctx& c) {
       // The width is given either as a number or as a text, and each form reaches the
       // setMarginWidth overload of that type.
       SELF(Sci)
       if (match(c, "N,N")) self->setMarginWidth(I(c, 1), I(c, 2));
       else if (match(c, "N,S")) self->setMarginWidth(I(c, 1), S(c, 2));
       else fail(c);
     }},
    {"MARGINWIDTH", [](Ctx& c) { SELF(Sci) NEED("N") retI(c, self->marginWidth(I(c, 1))); }},
    {"SETMARGINTYPE", [](Ctx& c) { SELF(Sci) NEED("N,N") self->setMarginType(I(c, 1), Sci::MarginType(I(c, 2))); }},
    {"SETMARGINSBACKGROUNDCOLOR", [](Ctx& c) { SELF(Sci) NEED("QColor") self->setMarginsBackgroundColor(V<QColor>(c, 1)); }},
    {"SETMARGINSFOREGROUNDCOLOR", [](Ctx& c) { SELF(Sci) NEED("QColor") self->setMarginsForegroundColor(V<QColor>(c, 1)); }},
    {"SETCARETLINEVISIBLE", [](Ctx& c) { SELF(Sci) NEED("L") self->setCaretLineVisible(L(c, 1)); }},
    {"SETCARETLINEBACKGROUNDCOLOR", [](Ctx& c) { SELF(Sci) NEED("QColor") self->setCaretLineBackgroundColor(V<QColor>(c, 1)); }},
    {"SETPAPER", [](Ctx& c) { SELF(Sci) NEED("QColor") self->setPaper(V<QColor>(c, 1)); }},
    {"SETCOLOR", [](Ctx& c) { SELF(Sci) NEED("QColor") self->setColor(V<QColor>(c, 1)); }},
    {"SETCURSORPOSITION", [](Ctx& c) { SELF(Sci) NEED("N,N") self->setCursorPosition(I(c, 1), I(c, 2)); }},
    {"GETCURSORPOSITION", [](Ctx& c) {
       // There is no argument check here. Line and index are always written back into argument
       // slots 1 and 2 through c.store, not returned, and both start at 0.
       SELF(Sci)
       int line = 0, index = 0;
       self->getCursorPosition(&line, &index);
       c.store(1, Value::integer(line));
       c.store(2, Value::integer(index));
     }},
    {"SETSELECTION", [](Ctx& c) { SELF(Sci) NEED("N,N,N,N") self->setSelection(I(c, 1), I(c, 2), I(c, 3), I(c, 4)); }},
    {"SELECTEDTEXT", [](Ctx& c) { SELF(Sci) retS(c, self->selectedText()); }},
    {"HASSELECTEDTEXT", [](Ctx& c) { SELF(Sci) retL(c, self->hasSelectedText()); }},
    {"INSERT", [](Ctx& c) { SELF(Sci) NEED("S") self->insert(S(c, 1)); }},
    {"INSERTAT", [](Ctx& c) { SELF(Sci) NEED("S,N,N") self->insertAt(S(c, 1), I(c, 2), I(c, 3)); }},
    {"APPEND", [](Ctx& c) { SELF(Sci) NEED("S") self->append(S(c, 1)); }},
    {"ISMODIFIED", [](Ctx& c) { SELF(Sci) retL(c, self->isModified()); }},
    {"SETMODIFIED", [](Ctx& c) { SELF(Sci) NEED("L") self->setModified(L(c, 1)); }},
    {"ISREADONLY", [](Ctx& c) { SELF(Sci) retL(c, self->isReadOnly()); }},
    {"SETREADONLY", [](Ctx& c) { SELF(Sci) NEED("L") self->setReadOnly(L(c, 1)); }},
    {"ENSURELINEVISIBLE", [](Ctx& c) { SELF(Sci) NEED("N") self->ensureLineVisible(I(c, 1)); }},
    {"FINDFIRST", [](Ctx& c) {
       // The first five arguments are required. When the three trailing ones are absent, true, -1
       // and -1 are passed in their place.
       SELF(Sci) NEED("S,L,L,L,L,?L,?N,?N")
       retL(c, self->findFirst(S(c, 1), L(c, 2), L(c, 3), L(c, 4), L(c, 5), has(c, 6) ? L(c, 6) : true,
                               has(c, 7) ? I(c, 7) : -1, has(c, 8) ? I(c, 8) : -1));
     }},
    {"FINDNEXT", [](Ctx& c) { SELF(Sci) retL(c, self->findNext()); }},
    {"REPLACE", [](Ctx& c) { SELF(Sci) NEED("S") self->replace(S(c, 1)); }},
    {"SETUTF8", [](Ctx& c) { SELF(Sci) NEED("L") self->setUtf8(L(c, 1)); }},
    {"SETTABWIDTH", [](Ctx& c) { SELF(Sci) NEED("N") self->setTabWidth(I(c, 1)); }},
    {"SETINDENTATIONWIDTH", [](Ctx& c) { SELF(Sci) NEED("N") self->setIndentationWidth(I(c, 1)); }},
    {"SETAUTOINDENT", [](Ctx& c) { SELF(Sci) NEED("L") self->setAutoIndent(L(c, 1)); }},
    {"SETBRACEMATCHING", [](Ctx& c) { SELF(Sci) NEED("N") self->setBraceMatching(Sci::BraceMatch(I(c, 1))); }},
    {"SETFOLDING", [](Ctx& c) { SELF(Sci) NEED("N") self->setFolding(Sci::FoldStyle(I(c, 1))); }},
    {"SETWRAPMODE", [](Ctx& c) { SELF(Sci) NEED("N") self->setWrapMode(Sci::WrapMode(I(c, 1))); }},
    {"SETEOLMODE", [](Ctx& c) { SELF(Sci) NEED("N") self->setEolMode(Sci::EolMode(I(c, 1))); }},
    {"EOLMODE", [](Ctx& c) { SELF(Sci) retI(c, (int)self->eolMode()); }},
    {"SETEOLVISIBILITY", [](Ctx& c) { SELF(Sci) NEED("L") self->setEolVisibility(L(c, 1)); }},
    {"SETLEXER", [](Ctx& c) { SELF(Sci) NEED("?X") self->setLexer(nullptr); }},
};

// Both classes name QWidget as their base and carry their staticMetaObject. The meta resolver uses
// that meta-object to answer messages missing from these tables.
const ClassDef kEditorClasses[] = {
    {"QTextEdit", "QWidget", Kind::Object, &QTextEdit::staticMetaObject, newTextEdit, XB_METHODS(kTextEditMethods)},
    {"QsciScintilla", "QWidget", Kind::Object, &QsciScintilla::staticMetaObject, newScintilla, XB_METHODS(kScintillaMethods)},
};
// Hands the table to XB_QT_CLASSES so both classes become available to scripts.
XB_QT_CLASSES(kEditorClasses);

}  // namespace

}  // namespace xb::qt
