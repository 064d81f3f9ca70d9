// SETUPEDITOR: font, FlagShip lexer, keyword lists, style colours, line-number
// margin and caret line of a new editor. On a plain text editor only the font
// takes effect; the Scintilla calls reach the no-ops added to QTextEdit.
#include <Qsci/qsciscintilla.h>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QTextEdit>
#include <filesystem>

#include "editor/editor.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"

namespace xb::app {

// Space-separated lower-case words; setupScintilla passes this list to the lexer as keyword set 0.
const char* const kKeywords0 =
    "class from data classdata method inline virtual setget endclass init function return retu define activate window title maximized color style on click paint resize bitmap adjust noborder pixel design brush buttonbar filename button size of 2007 checkbox combobox var items dialog center centered explorerbar folder prompts font bold get group icon image mdi mdichild menupos msgbar prompt keyboard menu menuitem action separator endmenu mru section resource say splitter vertical previous controls hinds tooltip message keyboard maximized valid when xbrowse lines autocols recordset autosort additem addtab addwidget connect currentrow exec height hide move processevents qapplication qcombobox qcheckbox qdialog qfiledialog qhboxlayout qlabel qlineedit qlistview qlistwidget qpushbutton qslider qstandarditem qstandarditemmodel qstandardpaths qtableview qtabwidget qtablewidget qtablewidgetitem qtextedit qtoolbar qtoolbutton qvboxlayout qwidget resize setcellwidget setfamily sethorizontalheaderitem setfixedpitch setpointsize setcolor setcolumncount setfixedheight setfixedwidth setfocus setitem setlayout setrowcount setsliderposition setnum setrange settext settickinterval setstylesheet setwindowtitle show showmaximized takeitem widget width ";;
const char* const kKeywords1 =
    "local public static private if else endif do while endwhile end do case otherwise endcase for next nil super ";;

// Example: 13 points when the notepad file is found, 17 otherwise.
int editorPointSize(bool notepad) { return notepad ? 13 : 17; }

bool notepadExists() {
  std::error_code ec;
  // This is a fixed Windows path; where it does not exist, or cannot be checked, the result is
  // false.
  return std::filesystem::exists("c:\\windows\\notepad.exe", ec);
}

namespace {

// Scintilla message numbers and lexer and style identifiers, passed as raw numbers through
// SendScintilla.
enum : unsigned {
  SCI_STYLECLEARALL = 2050, SCI_STYLESETFORE = 2051, SCI_STYLESETBACK = 2052,
  SCI_SETCARETLINEVISIBLE = 2096, SCI_SETCARETLINEBACK = 2098,
  SCI_SETLEXER = 4001, SCI_SETKEYWORDS = 4005,
  SCLEX_FLAGSHIP = 73, STYLE_DEFAULT = 32,
};

QFont editorFont() {
  QFont font;
  font.setFamily("Courier");
  font.setFixedPitch(true);
  font.setPointSize(editorPointSize(notepadExists()));
  return font;
}

// The lexer is chosen first. The default style gets a grey background, and STYLECLEARALL then
// copies the default style into every style. The foreground colours must be set after that copy,
// which would otherwise reset them.
void setupScintilla(QsciScintilla* e) {
  QFont font = editorFont();
  e->setFont(font);
  e->SendScintilla(SCI_SETLEXER, (unsigned long)SCLEX_FLAGSHIP);
  e->SendScintilla(SCI_STYLESETBACK, (unsigned long)STYLE_DEFAULT, (long)packedColour(160, 160, 160));
  e->SendScintilla(SCI_STYLECLEARALL, (unsigned long)0);
  e->SendScintilla(SCI_SETKEYWORDS, (unsigned long)0, kKeywords0);
  e->SendScintilla(SCI_SETKEYWORDS, (unsigned long)1, kKeywords1);
  const struct { int style, r, g, b; } fore[] = {
      {7, 0, 128, 0}, {8, 0, 0, 255}, {13, 128, 0, 0}, {12, 255, 255, 0},
      {11, 255, 0, 0}, {2, 0, 255, 0}, {14, 0, 128, 128},
  };
  // packedColour packs each r, g, b triple into the single number that STYLESETFORE takes.
  for (const auto& f : fore)
    e->SendScintilla(SCI_STYLESETFORE, (unsigned long)f.style, (long)packedColour(f.r, f.g, f.b));
  e->setMarginsFont(font);
  e->setMarginLineNumbers(0, true);
  e->setMarginsBackgroundColor(QColor(81, 81, 81));
  // The margin is as wide as "00000" in the editor font, which leaves room for five-digit line
  // numbers.
  e->setMarginWidth(0, QFontMetrics(font).horizontalAdvance("00000"));
  e->SendScintilla(SCI_SETCARETLINEBACK, (unsigned long)packedColour(0, 179, 179));
  // The caret line's colour is set first and the highlight is then turned on.
  e->SendScintilla(SCI_SETCARETLINEVISIBLE, (unsigned long)1);
}

}  // namespace

void setupEditor(const Value& editor) {
  QObject* o = qt::objectOf(editor);
  if (auto* sci = qobject_cast<QsciScintilla*>(o)) {
    setupScintilla(sci);
  } else if (auto* plain = qobject_cast<QTextEdit*>(o)) {
    plain->setFont(editorFont());
  } else {
    // Neither kind: the messages go to the engine, which answers as for a script.
    send(editor, "setFont", {Value()});
  }
}

// Script entry point; it returns nil.
void SETUPEDITOR(Ctx& c) {
  setupEditor(c.arg(1));
  c.ret(Value());
}

}  // namespace xb::app
