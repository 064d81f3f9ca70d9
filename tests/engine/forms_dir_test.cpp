// DIR and __FLEDIT.
#include "forms_support.h"

namespace {

TEST(FormsDir, TablesWithCountsDatesAndSizes) {
  indextest::ScratchCwd cwd;
  formstest::writeFile(cwd.file("notes.txt"), "x");
  formstest::writeFile(cwd.file("odd.DBF"), "abc");  // too short to be a table
  // USE alone closes sales before DIR runs. DIR lists .dbf names in any case, so odd.DBF appears
  // with 0 records and no date, while notes.txt does not.
  std::string out = formstest::runWithSales("USE\nDIR");
  // Sizes are read from disk and right-aligned in 12 columns; the total adds odd.DBF's 3 bytes.
  auto size = std::to_string(std::filesystem::file_size(cwd.file("sales.dbf")));
  auto total = std::to_string(std::filesystem::file_size(cwd.file("sales.dbf")) + 3);
  EXPECT_EQ(out, formstest::withDate(
                     "\nDatabase Files    # Records    Last Update     Size"
                     "\nodd.DBF                   0      /  /             3"
                     "\nsales.dbf                 4    {date}" + std::string(12 - size.size(), ' ') + size +
                     "\n"
                     "\n" + std::string(12 - total.size(), ' ') + total + " bytes in     2 files."));
}

TEST(FormsDir, MaskListsNamesInColumns) {
  indextest::ScratchCwd cwd;
  for (int i = 1; i <= 6; ++i) formstest::writeFile(cwd.file("f" + std::to_string(i) + ".prg"), "");
  formstest::writeFile(cwd.file("a_much_longer_name.prg"), "");
  formstest::writeFile(cwd.file("other.txt"), "");
  // Each name is padded to the longest name (22 characters) plus one, three names to a line, and
  // other.txt fails the mask.
  EXPECT_EQ(xb::test::runText("PROCEDURE Main()\nDIR *.prg\nRETURN\n"),
            "\na_much_longer_name.prg f1.prg                 f2.prg"
            "\nf3.prg                 f4.prg                 f5.prg"
            "\nf6.prg");
  EXPECT_EQ(xb::test::runText("PROCEDURE Main()\nDIR nomatch*\nRETURN\n"), "");
}

TEST(FormsDir, FlEditPicksNamedFields) {
  // Names match ignoring blanks, case and an alias prefix, and results follow the list's order;
  // 'zz' is dropped. The entries are a's own arrays, so r[1] == a[3]. An empty list yields all
  // three, and no list yields a itself.
  EXPECT_EQ(xb::test::runText(
                "PROCEDURE Main()\n"
                "LOCAL a := { { 'NAME', 'C', 10, 0 }, { 'AMT', 'N', 8, 2 }, { 'QTY', 'N', 3, 0 } }, r\n"
                "r := __FlEdit( a, { ' qty', 'zz', 'sales->Name' } )\n"
                "? Len( r ), r[ 1, 1 ], r[ 2, 1 ], r[ 1 ] == a[ 3 ]\n"
                "? Len( __FlEdit( a, {} ) ), __FlEdit( a ) == a\n"
                "RETURN\n"),
            "\n         2 QTY NAME .T.\n         3 .T.");
}

}  // namespace
