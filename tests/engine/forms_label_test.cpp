// LABEL FORM over a small table: labels across, comma lists, dropped empty
// lines, SAMPLE, scope and output routing.
#include "forms_support.h"

namespace {

formstest::LblSpec addressLabels() {
  return {"addresses", 3, 12, 1, 1, 2, 2, {"NAME", "CITY, STATE", "", "QTY"}};
}

class LabelForm : public ::testing::Test {
 protected:
  indextest::ScratchCwd cwd_;
  void write(const std::string& name, const formstest::LblSpec& s) {
    formstest::writeFile(cwd_.file(name), formstest::lblBytes(s));
  }
};

TEST_F(LabelForm, LabelsAcrossWithEmptyLinesDropped) {
  write("addr.lbl", addressLabels());
  // Height 3 keeps the first three contents lines; Clark has no city, so
  // his third line moves up.
  EXPECT_EQ(formstest::runWithSales("LABEL FORM addr"),
            " Adams         Baker\n"
            " Boston MA     Albany NY\n"
            "\n"
            "\n"
            " Clark         Davis\n"
            "               Reno NV\n"
            "\n"
            "\n");
}

TEST_F(LabelForm, ScopeFileAndWideLayout) {
  formstest::LblSpec s = addressLabels();
  s.height = 4;
  s.across = 3;
  s.width = 8;
  s.leftMargin = 0;
  s.spacesBetween = 1;
  s.linesBetween = 0;
  write("addr.lbl", s);
  std::string out = formstest::runWithSales("LABEL FORM addr FOR QTY != 2 TO FILE lab NOCONSOLE");
  EXPECT_EQ(out, "");
  // Longer lines are cut at the label's width; a lone number is not padded.
  EXPECT_EQ(rddtest::readFile(cwd_.file("lab.txt")),
            "Adams    Clark    Davis\n"
            "Boston M 3        Reno NV\n"
            "1                 4\n"
            "\n");
}

TEST_F(LabelForm, SampleRowsUntilTheAnswerIsNotYes) {
  formstest::LblSpec s = addressLabels();
  s.height = 1;
  s.width = 3;
  s.linesBetween = 0;
  write("addr.lbl", s);
  EXPECT_EQ(formstest::runWithSales("KEYBOARD 'yn'\nLABEL FORM addr SAMPLE NEXT 1"),
            " ***  ***\n"
            "\nDo you want more samples? (Y/N) ***  ***\n"
            "\nDo you want more samples? (Y/N) Ada\n");
}

TEST_F(LabelForm, FileErrors) {
  formstest::writeFile(cwd_.file("short.lbl"), std::string(1033, '\2'));
  EXPECT_EQ(formstest::runWithSales("LABEL FORM nothere"), "\nerror         21 FRMLBL          0 nothere.lbl          2");
  EXPECT_EQ(formstest::runWithSales("LABEL FORM short.lbl"), "\nerror         32 FRMLBL          0 short.lbl          0");
}

}  // namespace
