// REPORT FORM over a small table: page header, title, column headings,
// groups with subtotals, totals, and the command's clauses.
#include "forms_support.h"

namespace {

using formstest::FrmSpec;

// The ';' splits the title and the AMT heading into two lines each. AMT and QTY are totalled,
// REGION groups the records, and margin 2 indents every line.
FrmSpec salesReport() {
  FrmSpec s;
  s.title = "SALES REPORT;By region";
  s.columns = {{10, 0, false, "NAME", "Name"},
               {8, 2, true, "AMT", "Amount;(USD)"},
               {3, 0, true, "QTY", "Qty"}};
  s.group = "REGION";
  s.groupHeader = "Region";
  s.pageWidth = 40;
  s.leftMargin = 2;
  return s;
}

class ReportForm : public ::testing::Test {
 protected:
  indextest::ScratchCwd cwd_;
  void write(const std::string& name, const FrmSpec& s) { formstest::writeFile(cwd_.file(name), formstest::frmBytes(s)); }
  std::string bytes(const std::string& name) const { return rddtest::readFile(cwd_.file(name)); }
};

// EAST sums 100.00 + 250.50 = 350.50 and 1 + 2 = 3, and WEST sums 75.25 + 10.00 = 85.25 and 3 + 4
// = 7, giving totals of 435.75 and 10. Columns are one space apart.
const char* const kFullReport =
    "  Page No.     1\n"
    "  {date}\n"
    "               SALES REPORT\n"
    "                By region\n"
    "\n"
    "  Name         Amount Qty\n"
    "                (USD)\n"
    "\n"
    "  ** Region EAST\n"
    "  Adams        100.00   1\n"
    "  Baker        250.50   2\n"
    "  ** Subtotal **\n"
    "               350.50   3\n"
    "\n"
    "  ** Region WEST\n"
    "  Clark         75.25   3\n"
    "  Davis         10.00   4\n"
    "  ** Subtotal **\n"
    "                85.25   7\n"
    "\n"
    "  *** Total ***\n"
    "               435.75  10\n";

TEST_F(ReportForm, GroupsSubtotalsAndTotals) {
  write("sales.frm", salesReport());
  EXPECT_EQ(formstest::runWithSales("REPORT FORM sales"), formstest::withDate(kFullReport));
}

TEST_F(ReportForm, ToFileWithoutConsoleGetsTheSameText) {
  write("sales.frm", salesReport());
  std::string out = formstest::runWithSales("REPORT FORM sales NOCONSOLE TO FILE result");
  EXPECT_EQ(out, "");
  EXPECT_EQ(bytes("result.txt"), formstest::withDate(kFullReport));
}

// Each case: how the definition is changed, the command's clauses, and the
// expected output.
struct ClauseCase {
  const char* what;
  void (*change)(FrmSpec&);
  const char* command;
  const char* expected;
};

const ClauseCase kClauseCases[] = {
    {"a new page for each group; plain pages from the options byte keep one header",
     [](FrmSpec& s) {
       // Each group after the first starts a page that repeats the page number, date, title and
       // headings.
       s.groupEject = true;
       s.title = "SALES";
       // Only the untotalled Name column is left, so no subtotal or total lines print, and NEXT 3
       // stops after Clark.
       s.columns.resize(1);
     },
     "REPORT FORM sales NEXT 3",
     "  Page No.     1\n"
     "  {date}\n"
     "                  SALES\n"
     "\n"
     "  Name\n"
     "\n"
     "  ** Region EAST\n"
     "  Adams\n"
     "  Baker\n"
     "  Page No.     2\n"
     "  {date}\n"
     "                  SALES\n"
     "\n"
     "  Name\n"
     "\n"
     "  ** Region WEST\n"
     "  Clark\n"},
    {"plain pages from the options byte",
     [](FrmSpec& s) {
       // Option 4 drops the page number and date, and although three lines a page is exceeded, the
       // headings print only once.
       s.options = 4;
       s.linesPerPage = 3;
       s.title.clear();
       s.group.clear();
       s.columns.resize(1);
     },
     "REPORT FORM sales",
     "\n"
     "  Name\n"
     "\n"
     "  Adams\n"
     "  Baker\n"
     "  Clark\n"
     "  Davis\n"},
    {"summary and plain: no details, no page number or date; no new page for a group",
     [](FrmSpec& s) { s.groupEject = true; },
     "REPORT FORM sales SUMMARY PLAIN",
     "               SALES REPORT\n"
     "                By region\n"
     "\n"
     "  Name         Amount Qty\n"
     "                (USD)\n"
     "\n"
     "  ** Region EAST\n"
     "  ** Subtotal **\n"
     "               350.50   3\n"
     "\n"
     "  ** Region WEST\n"
     "  ** Subtotal **\n"
     "                85.25   7\n"
     "\n"
     "  *** Total ***\n"
     "               435.75  10\n"},
    {"heading beside the page number, scope FOR, no groups, double spacing",
     [](FrmSpec& s) {
       s.group.clear();
       s.title.clear();
       // Each detail line is followed by a blank line. FOR QTY > 2 leaves Clark and Davis,
       // totalled 85.25 and 7, and the HEADING text sits on the page number line.
       s.doubleSpace = true;
     },
     "REPORT FORM sales HEADING \"Q1\" FOR QTY > 2",
     "  Page No.     1    Q1\n"
     "  {date}\n"
     "\n"
     "  Name         Amount Qty\n"
     "                (USD)\n"
     "\n"
     "  Clark         75.25   3\n"
     "\n"
     "  Davis         10.00   4\n"
     "\n"
     "  *** Total ***\n"
     "                85.25   7\n"},
    {"long text wraps in its column; WHILE and NEXT limit the records",
     [](FrmSpec& s) {
       s.group.clear();
       s.title.clear();
       // At width 6, "Baker of Albany" wraps at word breaks into three lines, and Clark's blank
       // CITY leaves "Clark" and "of". GO 2 starts at Baker, and WHILE QTY < 4 stops before Davis
       // within NEXT 3.
       s.columns = {{6, 0, false, "Trim( NAME ) + ' of ' + CITY", "Who"}};
       s.leftMargin = 0;
     },
     "GO 2\nREPORT FORM sales NEXT 3 WHILE QTY < 4",
     "Page No.     1\n"
     "{date}\n"
     "\n"
     "Who\n"
     "\n"
     "Baker\n"
     "of\n"
     "Albany\n"
     "Clark\n"
     "of\n"},
    {"a short page starts a new page with its header; subgroups",
     [](FrmSpec& s) {
       s.title.clear();
       // Twelve lines cannot also hold the subtotal and total after Davis's subsubtotal, so these
       // move to page 2, which repeats the page header and headings.
       s.linesPerPage = 12;
       s.subgroup = "STATE";
       s.subgroupHeader = "State";
       s.columns = {{10, 0, false, "NAME", "Name"}, {3, 0, true, "QTY", "Qty"}};
     },
     "REPORT FORM sales.frm RECORD 4",
     "  Page No.     1\n"
     "  {date}\n"
     "\n"
     "  Name       Qty\n"
     "\n"
     "  ** Region WEST\n"
     "  * State NV\n"
     "  Davis        4\n"
     "  * Subsubtotal *\n"
     "               4\n"
     "\n"
     "  Page No.     2\n"
     "  {date}\n"
     "\n"
     "  Name       Qty\n"
     "\n"
     "  ** Subtotal **\n"
     "               4\n"
     "\n"
     "  *** Total ***\n"
     "               4\n"},
};

TEST_F(ReportForm, Clauses) {
  // Each case starts from a fresh salesReport(), rewrites sales.frm, and runs on a freshly made
  // sales table.
  for (const ClauseCase& c : kClauseCases) {
    FrmSpec s = salesReport();
    c.change(s);
    write("sales.frm", s);
    EXPECT_EQ(formstest::runWithSales(c.command), formstest::withDate(c.expected)) << c.what;
  }
}

// TO PRINTER: the printer gets the text with a form feed before the report
// (unless NOEJECT) and after it when the definition asks; the screen does
// not get form feeds.
TEST_F(ReportForm, PrinterEjects) {
  FrmSpec s = salesReport();
  // Option 2 adds a form feed after the report. The feed before it comes by default, and NOEJECT
  // removes it. Only the first run reaches the screen, and the screen gets no form feeds.
  s.options = 2;
  write("sales.frm", s);
  std::string screen = formstest::runWithSales(
      "SET PRINTER TO prn.out\nREPORT FORM sales TO PRINTER\nSET PRINTER TO\n"
      "SET PRINTER TO prn2.out\nREPORT FORM sales TO PRINTER NOEJECT NOCONSOLE\nSET PRINTER TO");
  std::string report = formstest::withDate(kFullReport);
  EXPECT_EQ(screen, report);
  EXPECT_EQ(bytes("prn.out"), "\f" + report + "\f");
  EXPECT_EQ(bytes("prn2.out"), report + "\f");

  // Option 1 drops the form feed before; a new page for each group puts
  // one between the groups.
  s.options = 1;
  s.groupEject = true;
  write("sales.frm", s);
  formstest::runWithSales("SET PRINTER TO prn3.out\nREPORT FORM sales TO PRINTER NOCONSOLE\nSET PRINTER TO");
  std::string page2 = "  ** Region WEST\n";
  std::string printed = bytes("prn3.out");
  // Option 1 without 2 leaves no feed at either end, so the single feed is the group page break,
  // followed by page 2's header and then the WEST group.
  size_t feed = printed.find('\f');
  ASSERT_NE(feed, std::string::npos);
  EXPECT_EQ(printed.find('\f', feed + 1), std::string::npos);
  EXPECT_EQ(printed.substr(feed + 1, 18), "  Page No.     2\n ");
  EXPECT_NE(printed.find(page2, feed), std::string::npos);
}

TEST_F(ReportForm, FileErrors) {
  // bad.frm differs from a good file only in its first word, which frmBytes sets to 2.
  formstest::writeFile(cwd_.file("short.frm"), std::string(100, '\2'));
  std::string bad = formstest::frmBytes(salesReport());
  bad[0] = 9;
  formstest::writeFile(cwd_.file("bad.frm"), bad);
  // The missing file's name gets .frm and the error carries an OS code. The short file and the
  // bad-signature file both give the other code with OS code 0.
  EXPECT_EQ(formstest::runWithSales("REPORT FORM nothere"), "\nerror         21 FRMLBL          0 nothere.frm          2");
  EXPECT_EQ(formstest::runWithSales("REPORT FORM short"), "\nerror         32 FRMLBL          0 short.frm          0");
  EXPECT_EQ(formstest::runWithSales("REPORT FORM ('bad.frm')"), "\nerror         32 FRMLBL          0 bad.frm          0");
}

// The settings the command changes are back after an error ends it.
TEST_F(ReportForm, SettingsRestoredAfterError) {
  FrmSpec s = salesReport();
  // A character field plus a number makes the column's expression fail with a BASE error.
  s.columns[0].contents = "NAME + 1";
  write("sales.frm", s);
  // Console on, extra off and an empty extra-file name are printed after the broken report.
  std::string out = formstest::runWithSales(
      "BEGIN SEQUENCE\n  REPORT FORM sales NOCONSOLE TO FILE x\nEND SEQUENCE\n"
      "? Set( _SET_CONSOLE ), Set( _SET_EXTRA ), Set( _SET_EXTRAFILE )");
  // The handler's line went where the report's lines went.
  EXPECT_EQ(out, "\n.T. .F. ");
  EXPECT_EQ(bytes("x.txt"), "\nerror          1 BASE       1081           0");
}

}  // namespace
