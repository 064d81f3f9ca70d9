// Language modules: selection and its compatibility IDs, the texts that
// follow the selected module (month and day names, national messages, yes/no
// letters, run-time error descriptions), and translated copies.
#include "rtlb_support.h"

using namespace rtlb;
using xb::Value;

namespace {

// Restores English however a test ends.
struct EnglishAfter {
  ~EnglishAfter() { call("HB_LANGSELECT", {S("en")}); }
};

Value dateOf(int y, int m, int d) { return Value::date(xb::julianFromYmd(y, m, d)); }

}  // namespace

TEST(LangLanguage, SelectionSwitchesNamesMessagesAndErrors) {
  EnglishAfter restore;
  EXPECT_EQ(call("HB_LANGSELECT").str(), "en");
  EXPECT_EQ(call("HB_LANGNAME").str(), "Harbour Language: en English (English)");
  EXPECT_EQ(call("CMONTH", {dateOf(2024, 3, 5)}).str(), "March");
  EXPECT_EQ(call("CDOW", {dateOf(2024, 3, 5)}).str(), "Tuesday");
  EXPECT_EQ(call("HB_LANGERRMSG", {N(1)}).str(), "Argument error");
  EXPECT_EQ(call("HB_LANGERRMSG", {N(1)}).str(), xb::genCodeText(1));
  EXPECT_EQ(call("HB_LANGERRMSG", {N(46)}).str(), "array access");

  EXPECT_EQ(call("HB_LANGSELECT", {S("ES")}).str(), "en");   // old upper-case IDs still select
  EXPECT_EQ(call("HB_LANGSELECT").str(), "es");
  EXPECT_EQ(call("CMONTH", {dateOf(2024, 3, 5)}).str(), "Marzo");
  EXPECT_EQ(call("CDOW", {dateOf(2024, 3, 5)}).str(), "Martes");
  EXPECT_EQ(call("NATIONMSG", {N(12)}).str(), "S/N");
  EXPECT_EQ(call("NTOCMONTH", {N(12)}).str(), "Diciembre");   // the CT date names follow as well
  EXPECT_EQ(call("CTODOW", {S("mar")}).asInt(), 3);
  EXPECT_EQ(call("CTOMONTH", {S("abr")}).asInt(), 4);
  EXPECT_EQ(std::string(xb::genCodeText(xb::EG_ARG)), "Error de argumento");
  {
    ErrorTrap trap;
    call("HB_LANGSELECT", {S("xx")});   // the VM's error text follows the language too
    ASSERT_EQ(trap.errors.size(), 1u);
    EXPECT_EQ(trap.lastDescription(), "Error de argumento");
    EXPECT_EQ(trap.lastSubCode(), 1303);
  }
  EXPECT_EQ(call("HB_LANGSELECT").str(), "es");   // a failed selection keeps the module

  EXPECT_EQ(call("__HB_LANGSELECT", {S("de")}).str(), "es");
  EXPECT_EQ(call("CMONTH", {dateOf(2024, 12, 1)}).str(), "Dezember");
  EXPECT_TRUE(call("ISAFFIRM", {S("ja")}).asBool());
  EXPECT_FALSE(call("ISAFFIRM", {S("yes")}).asBool());
  EXPECT_TRUE(call("ISNEGATIVE", {S("nein")}).asBool());

  call("HB_LANGSELECT", {S("en")});
  EXPECT_EQ(std::string(xb::genCodeText(xb::EG_ARG)), "Argument error");
  {
    ErrorTrap trap;
    call("__HB_LANGSELECT", {S("ESWIN")});   // the plain form takes exact IDs only
    EXPECT_EQ(trap.lastDescription(), "Argument error");
  }
}

TEST(LangLanguage, ItemsByIndexAndNationalMessages) {
  struct Case { const char* fn; std::vector<Value> args; const char* expected; } cases[] = {
      {"HB_LANGMESSAGE", {N(0)}, "en"},
      {"HB_LANGMESSAGE", {N(6)}, "January"},
      {"HB_LANGMESSAGE", {N(24)}, "Saturday"},
      {"HB_LANGMESSAGE", {N(25)}, "Database Files    # Records    Last Update     Size"},
      {"HB_LANGMESSAGE", {N(118)}, ""},
      {"HB_LANGMESSAGE", {N(6), S("fr")}, "Janvier"},
      {"HB_LANGERRMSG", {N(21)}, "Open error"},
      {"HB_LANGERRMSG", {N(35), S("pt")}, "Área de trabalho não usada"},
      {"HB_LANGNAME", {S("zz")}, "Harbour Language: (not installed)"},
      {"HB_LANGNAME", {S("de")}, "Harbour Language: de German (Deutsch)"},
      {"NATIONMSG", {N(9)}, "Invalid date"},
      {"NATIONMSG", {N(14)}, ""},
      {"__NATMSG", {}, "Invalid argument"},
      {"__NATMSG", {N(12)}, "Y/N"},
      {"__NATMSG", {S("12")}, ""},
      {"__NATMSGVER", {}, "NATMSGS (Harbour)"},
      {"_NATSORTVER", {}, "NATSORT (Harbour)"},
  };
  for (auto& k : cases) EXPECT_EQ(call(k.fn, k.args).str(), k.expected) << k.fn;
  struct Yes { const char* text; bool affirm, negative; } answers[] = {
      {"Y", true, false}, {"yes", true, false}, {"n", false, true}, {"", false, false}, {"x", false, false}};
  for (auto& a : answers) {
    EXPECT_EQ(call("__NATISAFFIRM", {S(a.text)}).asBool(), a.affirm) << a.text;
    EXPECT_EQ(call("ISNEGATIVE", {S(a.text)}).asBool(), a.negative) << a.text;
  }
  EXPECT_FALSE(call("ISAFFIRM", {N(1)}).asBool());
}

TEST(LangLanguage, TranslatedCopiesAndUserLanguage) {
  EnglishAfter restore;
  // The shipped tables are UTF-8; a copy in the engine's code page has one byte per letter.
  ASSERT_TRUE(call("HB_LANGNEW", {S("de437"), S("EN"), S("de"), S("UTF8")}).asBool());
  call("HB_LANGSELECT", {S("de437")});
  EXPECT_EQ(call("CMONTH", {dateOf(2024, 3, 1)}).str(), "M\x84rz");
  EXPECT_EQ(call("HB_LANGMESSAGE", {N(4)}).str(), "EN");
  EXPECT_FALSE(call("HB_LANGNEW", {S("x"), S("NOSUCHCP"), S("de"), S("UTF8")}).asBool());
  EXPECT_FALSE(call("HB_LANGNEW", {S("x"), S("EN"), S("zz"), S("UTF8")}).asBool());
  EXPECT_FALSE(call("HB_LANGNEW", {S("en"), S("UTF8"), S("de"), S("UTF8")}).asBool());  // shipped IDs stay

  // Selecting with a code page translates as well.
  call("HB_LANGSELECT", {S("fr"), S("EN")});
  EXPECT_EQ(call("CMONTH", {dateOf(2024, 2, 1)}).str(), "F\x82vrier");

  setenv("LC_ALL", "pt_BR.UTF-8", 1);
  EXPECT_EQ(call("HB_USERLANG").str(), "pt-BR");
  setenv("LC_ALL", "C", 1);
  setenv("LC_MESSAGES", "", 1);
  setenv("LANG", "de_DE@euro", 1);
  EXPECT_EQ(call("HB_USERLANG").str(), "de-DE");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}
