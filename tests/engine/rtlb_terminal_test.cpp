// Terminal functions against a recording terminal: output routing, cursor
// moves, the typeahead buffer and key-driven choices, ALERT's arguments.
#include "rtlb_support.h"

using namespace rtlb;
using xb::Value;

namespace {

// Records each output stream separately, never reports a key, answers every alert with choice 2,
// and counts clears.
struct RecordingTerminal : xb::Terminal {
  std::string screen, std, err, alertText;
  std::vector<std::string> alertOptions;
  int cleared = 0;
  void out(std::string_view t) override { screen += t; }
  void outStd(std::string_view t) override { std += t; }
  void outErr(std::string_view t) override { err += t; }
  int inkey(double) override { return 0; }  // nobody types
  int alert(const std::string& text, const std::vector<std::string>& options) override {
    alertText = text;
    alertOptions = options;
    return 2;
  }
  void clear() override { ++cleared; }
};

// The destructor body runs before t is destroyed, so the terminal is uninstalled while it still
// exists.
struct Installed {
  RecordingTerminal t;
  Installed() { xb::setTerminal(&t); }
  ~Installed() { xb::setTerminal(nullptr); }
};

}  // namespace

TEST(RtlbTerminal, OutputGoesToItsStreamAndMovesTheCursor) {
  Installed term;
  // OUTSTD separates its arguments with spaces and pads the number to ten characters.
  call("OUTSTD", {S("a"), N(1), L(true)});
  call("OUTERR", {S("e")});
  EXPECT_EQ(term.t.std, "a          1 .T.");
  EXPECT_EQ(term.t.err, "e");
  call("DEVPOS", {N(3), N(4)});
  call("DEVOUT", {S("hey")});
  EXPECT_EQ(term.t.screen, "hey");
  EXPECT_EQ(call("ROW").asInt(), 3);
  // The cursor column advances past the three characters, from 4 to 7.
  EXPECT_EQ(call("COL").asInt(), 7);
  // Only the SCROLL call without arguments counts as a clear, so the count stays 1.
  call("SCROLL");
  call("SCROLL", {N(1), N(1), N(2), N(2), N(1)});
  EXPECT_EQ(term.t.cleared, 1);
  // The numeric option is dropped, so two options reach the terminal. ';' becomes a line break,
  // and the recorder's 2 comes back.
  EXPECT_EQ(call("ALERT", {S("line1;line2"), arrayOf({S("Yes"), N(5), S("No")})}).asInt(), 2);
  EXPECT_EQ(term.t.alertText, "line1\nline2");
  EXPECT_EQ(join(arrayOf({S(term.t.alertOptions[0]), S(term.t.alertOptions[1])})), "Yes,No");
  // Without options, the alert receives a single "Ok" option.
  call("ALERT", {S("x")});
  EXPECT_EQ(term.t.alertOptions.size(), 1u);
  EXPECT_EQ(term.t.alertOptions[0], "Ok");
}

TEST(RtlbTerminal, TypeaheadBufferAndChoices) {
  Installed term;
  call("__KEYBOARD", {S("ab")});
  // NEXTKEY peeks without removing, so INKEY still gets 'a'. HB_KEYINS then puts z in front of the
  // remaining b.
  EXPECT_EQ(call("NEXTKEY").asInt(), 'a');
  EXPECT_EQ(call("INKEY").asInt(), 'a');
  call("HB_KEYINS", {N('z')});
  EXPECT_EQ(call("INKEY").asInt(), 'z');
  EXPECT_EQ(call("LASTKEY").asInt(), 'z');
  call("__KEYBOARD", {S("q")});  // replaces what was left
  EXPECT_EQ(call("INKEY", {N(0)}).asInt(), 'q');
  EXPECT_EQ(call("INKEY", {N(0)}).asInt(), 0);  // empty buffer, silent terminal: no hang
  EXPECT_EQ(call("LASTKEY").asInt(), 'q');

  call("__ATPROMPT", {N(1), N(1), S("One")});
  call("__ATPROMPT", {N(2), N(1), S("Two")});
  call("__ATPROMPT", {N(3), N(1), S("Three")});
  call("HB_KEYPUT", {arrayOf({N(24), N(24), N(24), N(13)})});  // down x3 stops at the last
  // __MENUTO returns the 1-based index of the chosen prompt.
  EXPECT_EQ(call("__MENUTO").asInt(), 3);
  call("__ATPROMPT", {N(1), N(1), S("One")});
  call("__ATPROMPT", {N(2), N(1), S("Two")});
  call("SET", {N(35), Value::logical(true)});  // SET WRAP ON: right, then down past the last to 1, down to 2
  call("HB_KEYPUT", {arrayOf({N(4), N(24), N(24), N(13)})});
  EXPECT_EQ(call("__MENUTO").asInt(), 2);
  call("SET", {N(35), Value::logical(false)});
  call("HB_KEYPUT", {N(24)});  // the keys run out: abandoned
  // ACHOICE returns 0 when it runs out of keys.
  EXPECT_EQ(call("ACHOICE", {N(0), N(0), N(5), N(5), arrayOf({S("a"), S("b")})}).asInt(), 0);
  call("HB_KEYPUT", {S("xy\r")});
  // __ACCEPT reads up to the carriage return, and __ACCEPTSTR then gives the same "xy".
  EXPECT_EQ(call("__ACCEPT").str(), "xy");
  EXPECT_EQ(call("__ACCEPTSTR").str(), "xy");
}

// SETKEY returns the previous block, nil at first. HB_SETKEYSAVE with nil returns the current
// bindings and clears them, and passing those bindings back restores them.
TEST(RtlbTerminal, SetKeyBlocksSaveAndRestore) {
  int ran = 0;
  Value block = xb::newNativeBlock([&](xb::Ctx&) { ++ran; }, "T");
  EXPECT_TRUE(call("SETKEY", {N(-1), block}).isNil());
  EXPECT_TRUE(call("SETKEY", {N(-1)}).sameObj(block));
  Value saved = call("HB_SETKEYSAVE", {Value()});
  EXPECT_TRUE(call("SETKEY", {N(-1)}).isNil());
  EXPECT_FALSE(call("HB_SETKEYCHECK", {N(-1)}).asBool());
  call("HB_SETKEYSAVE", {saved});
  // The block has run once by now, so ran is 1.
  EXPECT_TRUE(call("HB_SETKEYCHECK", {N(-1)}).asBool());
  EXPECT_EQ(ran, 1);
  // Unbinds the key so later tests start without it.
  call("SETKEY", {N(-1), Value()});
}
