// Preprocessor benchmark: a generated 1,300-line script that includes a
// header of widget-style commands, preprocessed 100 times. Prints the time
// per 100 source lines.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pp/pp.h"

namespace {

// Builds the text of the include file that the script names. It holds two defines, one #command
// for ?, and two #xcommand rules for each of the 20 words. One rule is an @ row, col placement
// with optional SIZE, OF, PROMPT, VAR, ACTION, flag and ITEMS clauses; the other is a DEFINE form.
// That makes 40 #xcommand rules the preprocessor can try against each statement.
std::string header() {
  std::string h = "#define LKVERSION 1.0\n#define CRLF hb_eol()\n";
  h += "#command ? [<list,...>] => ConsoleOut( { <list> } )\n";
  const char* words[] = {"PANEL", "FRAME", "GROUP", "LABEL", "FIELD", "KNOB", "METER", "GAUGE",
                         "TABLE", "CHART", "SPLIT", "STACK", "BOARD", "PLATE", "SHEET", "PAGER",
                         "TILE", "DOCK", "RIBBON", "BADGE"};
  for (const char* w : words) {
    h += std::string("#xcommand @ <nRow>, <nCol> ") + w +
         " <oObj> [SIZE <nWidth>, <nHeight>] [OF <oWnd>] [PROMPT <cPrompt>] ;\n"
         "      [VAR <uVar>] [ACTION <uAction>] [<lFlag: FLAT, RAISED>] [ITEMS <aItems>] ;\n"
         "   => <oObj> := Q" + w + "():New( <oWnd> ) ;\n"
         "      ; <oObj>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 30 ) ) ;\n"
         "      ; <oObj>:move( <nCol>, <nRow> ) ;\n"
         "      [ ; <oObj>:setText( <cPrompt> ) ] ;\n"
         "      [ ; <oObj>:connect( \"clicked()\", <{uAction}> ) ] ;\n"
         "      [ ; <oObj>:setFlat( <.lFlag.> ) ] ;\n"
         "      [ ; AEval( <aItems>, {| c | <oObj>:addItem( c ) } ) ]\n";
    h += std::string("#xcommand DEFINE ") + w + " <oObj> [TITLE <cTitle>] [SIZE <w>, <h>] ;\n"
         "   => <oObj> := Q" + w + "() ; <oObj>:setWindowTitle( IfNil( <cTitle>, \"x\" ) ) ;\n"
         "      [ ; <oObj>:resize( <w>, <h> ) ]\n";
  }
  return h;
}

// Builds the generated script and sets lines to the number of source lines in it. The first line
// is the include; each function then adds 4 + 10 × 5 + 2 = 56 lines.
std::string script(int& lines) {
  std::string s = "#include \"bench_lk.ch\"\n";
  lines = 1;
  const char* words[] = {"PANEL", "FRAME", "GROUP", "LABEL", "FIELD"};
  int fn = 0;
  // The limit is checked only before each function, so the count overshoots 1300. After 23
  // functions lines is 1 + 23 × 56 = 1289, so a 24th is written and the text ends with 1345 lines.
  while (lines < 1300) {
    s += "function Work" + std::to_string(fn) + "( a, b )\n";
    s += "   local oDlg, oBtn, n := 0, c := \"text\", aList := { 1, 2, 3 }\n";
    s += "   // build a dialog\n";
    s += "   DEFINE PANEL oDlg TITLE \"Window " + std::to_string(fn) + "\" SIZE 400, 300\n";
    lines += 4;
    for (int k = 0; k < 10; ++k) {
      // (fn + k) % 5 walks through the five words, so every function uses each of them twice. Each
      // word has a matching @ rule in the header.
      const char* w = words[(fn + k) % 5];
      s += std::string("   @ ") + std::to_string(k * 10) + ", 20 " + w + " oBtn SIZE 80, 24 OF oDlg PROMPT \"Go\" ACTION ( n++, Refresh( oDlg ) ) FLAT\n";
      s += "   n += Len( c ) * " + std::to_string(k) + " + iif( n > 10, 1, 2 ) ; c := c + Str( n )\n";
      // This string holds three lines; with the two lines above it that makes the five counted per
      // iteration.
      s += "   if n > 100 .and. ! Empty( aList )\n      ? \"big\", n, c[ 1 ], LKVERSION\n   endif\n";
      lines += 5;
    }
    s += "   return oDlg\n\n";
    lines += 2;
    ++fn;
  }
  return s;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "lk_pp_bench";
  fs::create_directories(dir);
  // The temporary stream is flushed and closed at the end of this statement, so the header is
  // complete on disk before the first preprocess call.
  std::ofstream(dir / "bench_lk.ch") << header();
  int lines = 0;
  std::string text = script(lines);
  xb::pp::Options opts;
  // The script's first line includes "bench_lk.ch", and fileDir points at the folder that was just
  // written.
  opts.fileDir = dir.string();
  size_t tokens = 0;
  // This untimed run stops the benchmark early if the script fails to preprocess, and it keeps
  // one-time work out of the timed loop.
  auto warm = xb::pp::preprocess(text, opts);   // standard commands parsed here
  if (!warm.ok) {
    std::fprintf(stderr, "bench script does not preprocess: %s\n", warm.messages[0].c_str());
    return 1;
  }
  const int runs = 100;
  auto t0 = std::chrono::steady_clock::now();
  std::clock_t c0 = std::clock();
  // The token counts are summed so each result is used, and tokens / runs later gives the count
  // for one run.
  for (int i = 0; i < runs; ++i) tokens += xb::pp::preprocess(text, opts).tokens.size();
  std::clock_t c1 = std::clock();
  auto t1 = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  // std::clock measures process CPU time in CLOCKS_PER_SEC ticks; multiplying by 1000 gives
  // milliseconds.
  double cpu = 1000.0 * double(c1 - c0) / CLOCKS_PER_SEC;
  // CPU time is the steadier figure on a busy machine
  std::printf("pp_bench: %d lines, %zu tokens per run, %d runs: %.3f ms per run, %.4f ms per 100 lines"
              " (CPU %.4f ms per 100 lines)\n",
              lines, tokens / runs, runs, ms / runs, ms / runs / (lines / 100.0),
              cpu / runs / (lines / 100.0));
  // Removes the header and its folder after the figures are printed.
  fs::remove_all(dir);
  return 0;
}
