// Editors and documents: the set-up of a new editor, documents opened, saved
// and closed in the tabs of the main dialog, the two file pickers and the
// function list that follows the current document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vm/api.h"

class QWidget;

namespace xb::app {

// ---- editor set-up -------------------------------------------------------------

extern const char* const kKeywords0;   // keyword set 0 (class, function, commands, Qt names)
extern const char* const kKeywords1;   // keyword set 1 (declarations and control words)
// The editor font's size: 13 points where the Windows notepad exists, else 17.
int editorPointSize(bool notepadExists);
bool notepadExists();
// SETUPEDITOR on a QScintilla editor (everything) or a plain text editor (font only).
void setupEditor(const Value& editor);

// ---- the document file form ------------------------------------------------------

// MEMOREAD: the file's bytes without one trailing 0x1A; nothing when unreadable.
std::optional<std::string> readDocument(const std::string& path);
// MEMOWRIT: the text, then 0x1A when the whole text was written.
bool writeDocument(const std::string& path, const std::string& text);
// A save that never leaves a half-written file: the new text goes beside the
// old file, which is replaced only once the new one is complete.
bool saveDocument(const std::string& path, const std::string& text);
// The text of a new document (eleven lines joined by HB_EOL).
std::string newFileTemplate();
bool fileExists(const std::string& path);

// ---- documents --------------------------------------------------------------------

// The whole text of an editor: QScintilla's text, the plain editor's Text.
Value editorText(QWidget* editor);
void openFile(const Value& name);
void saveFile();
void closeFile();

// ---- file pickers ------------------------------------------------------------------

// The entries READFILES lists: every folder, every file neither hidden nor a
// system file, in the platform's order; empty for a folder that cannot be read.
std::vector<std::string> folderEntries(const std::string& path);
Value selectFile(const Value& startPath);
Value platformSelectFile(const Value& parent, const Value& title, const Value& folder,
                         const Value& filter);

// ---- function list -----------------------------------------------------------------

struct FunctionEntry {
  std::string text;    // the cleaned line
  int start = 0;       // 1-based
  int end = 0;         // 1-based
  std::string key;     // upper case, the sort key
};
// Scans lines (as GetLine gives them) for function heads, drops method
// declarations and sorts by the upper-cased text.
std::vector<FunctionEntry> scanFunctions(const std::vector<std::string>& lines);
void fillFunctionList(const Value& editor);

void SETUPEDITOR(Ctx&);
void OPENFILE(Ctx&);
void SAVEFILE(Ctx&);
void CLOSEFILE(Ctx&);
void SELFILE(Ctx&);
void READFILES(Ctx&);
void QSELFILE(Ctx&);
void FILLFUNCLIST(Ctx&);

}  // namespace xb::app
