// The remaining CT functions called directly: string layout (ATADJUST,
// CHARRELREP, CHARSPREAD, TABPACK), whole-text transforms (CHARPACK,
// CHECKSUM, CRYPT, ZEROINSERT), the counter, key and printer functions,
// _WSTACK, and the serial port state and address queries.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "rtla_support.h"

using namespace rtla;

namespace {

// `want` is the text() form of the result: numbers right-aligned to width 10, as in "         5",
// and logicals as ".F.".
struct Case {
  const char* fn;
  std::vector<Value> args;
  std::string want;
};

// `k` refers into the vector, so subtracting cases.data() gives the index of the failing case.
void runCases(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    Value r = call(k.fn, k.args);
    EXPECT_EQ(text(r), k.want) << k.fn << " case " << (&k - cases.data());
  }
}

}  // namespace

TEST(CtrestStrings, LayoutTable) {
  // ATADJUST moves the text after the match so the match starts at the given column: in "a = 1",
  // "=" moves to column 5, giving "a   = 1". A match already at its column is left as is. A
  // non-text argument gives "". In the second CHARRELREP case, "-" is in "-- ---" and " " is in
  // "ab c d" at the same position only once, so only that position becomes "0": "ab c0d".
  // CHARSPREAD leaves the text unchanged when there is one word or the length is too short.
  // TABPACK turns blanks that reach a tab stop (8 by default) into a tab, and counting restarts
  // after a line break.
  runCases({
      {"ATADJUST", {S("="), S("a = 1"), N(5)}, "a   = 1"},
      {"ATADJUST", {S("="), S("a    = 1"), N(3)}, "a = 1"},
      {"ATADJUST", {S("ab"), S("xxabxxab"), N(2)}, "xxabxxab"},   // the last one; blocked by text
      {"ATADJUST", {S("x"), S("axbxc"), N(5), N(1)}, "a   xbxc"},
      {"ATADJUST", {S("x"), S("axbxc"), N(2), N(1)}, "axbxc"},
      {"ATADJUST", {S("x"), S("a..x"), N(2), N(0), N(0), S(".")}, "ax"},
      {"ATADJUST", {S("b"), S("b  b"), N(2), N(1), N(1)}, "bb"},
      {"ATADJUST", {S("q"), S("abc"), N(1)}, "abc"},
      {"ATADJUST", {S("c"), S("abc"), N(1), Nil(), N(3)}, "abc"},
      {"ATADJUST", {S("c"), N(1), N(1)}, ""},
      {"CHARRELREP", {S("a"), S("xaxaxa"), S("b"), S("bbbbbb"), S("X")}, "bXbXbX"},
      {"CHARRELREP", {S("-"), S("-- ---"), S(" "), S("ab c d"), S("0")}, "ab c0d"},
      {"CHARRELREP", {S("ab"), S("abab"), S("12"), S("1212"), S("XYZ")}, "XYXY"},
      {"CHARRELREP", {S("ab"), S("ab"), S("12"), S("12"), S("Z")}, "ZZ"},
      {"CHARRELREP", {S(""), S("ab"), S("1"), S("12"), S("Z")}, "12"},
      {"CHARSPREAD", {S("A B C"), N(9)}, "A   B   C"},
      {"CHARSPREAD", {S("A B C D"), N(10)}, "A  B  C  D"},
      {"CHARSPREAD", {S("A B C D"), N(11)}, "A  B   C  D"},   // the odd blank goes to the middle
      {"CHARSPREAD", {S("A  B"), N(6)}, "A    B"},
      {"CHARSPREAD", {S("A-B"), N(5), S("-")}, "A---B"},
      {"CHARSPREAD", {S("A-B"), N(5), N(45)}, "A---B"},
      {"CHARSPREAD", {S("AB"), N(5)}, "AB"},
      {"CHARSPREAD", {S("A B"), N(2)}, "A B"},
      {"CHARSPREAD", {S(""), N(5)}, ""},
      {"TABPACK", {S("AB      X")}, "AB\tX"},
      {"TABPACK", {S("AB       X")}, "AB\t X"},
      {"TABPACK", {S("        X")}, "\tX"},
      {"TABPACK", {S("AB  X"), N(4)}, "AB\tX"},
      {"TABPACK", {S("A\tB   C"), N(4)}, "A\tB\tC"},
      {"TABPACK", {S("AB\r\n  C"), N(4)}, "AB\r\n  C"},
      {"TABPACK", {S("AB\r\n    C"), N(4)}, "AB\r\n\tC"},
      {"TABPACK", {S("AB..X"), N(4), S(".")}, "AB\tX"},
      {"TABPACK", {S("AB;    X"), N(4), Nil(), S(";")}, "AB;\tX"},
      {"TABPACK", {N(1)}, ""},
  });
}

// Packing and then expanding must equal expanding the original.
TEST(CtrestStrings, TabpackUndoesTabexpand) {
  for (const char* s : {"col1    col2    end", "a\tbb\tccc\td", "x\n\ty  z"}) {
    std::string packed = call("TABPACK", {S(s)}).str();
    EXPECT_EQ(call("TABEXPAND", {S(packed)}).str(), call("TABEXPAND", {S(s)}).str()) << s;
  }
}

TEST(CtrestCodecs, WholeTextTable) {
  runCases({
      {"CHECKSUM", {S("")}, "         0"},
      {"CHECKSUM", {S("A")}, "  17043521"},
      {"CHECKSUM", {S("AB")}, "  34357379"},
      {"ZEROINSERT", {S("\xFF")}, "\xFB\x80"},
      {"ZEROINSERT", {S("\x7C")}, std::string("\x7C\x00", 2)},
      {"ZEROINSERT", {S(std::string(1, '\0'))}, std::string(1, '\0')},
      {"ZEROREMOVE", {S("\xFB\x80")}, "\xFF"},
      {"CHARUNPACK", {S("plain text")}, "plain text"},
      {"CRYPT", {S("text"), S("k")}, "text"},
      {"CRYPT", {N(1), S("key")}, ""},
  });
  // Swapping the two bytes changes the result, so it is not a plain sum of bytes.
  EXPECT_NE(call("CHECKSUM", {S("AB")}).asInt(), call("CHECKSUM", {S("BA")}).asInt()) << "order counts";
}

// Each codec pair must restore every text, including the empty one, all 256 byte values and runs
// of NULs. CRYPT keeps the length and undoes itself with the same key.
TEST(CtrestCodecs, RoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += (char)i;
  const std::vector<std::string> texts = {"", "a", "aaaaaaaaaaaaaaaaaaaaaaa", std::string(1000, 'x'), all,
                                          all + all + std::string(300, '\0'), "abcabcabc  \r\n  xyz"};
  for (const std::string& s : texts) {
    std::string packed = call("CHARPACK", {S(s)}).str();
    EXPECT_EQ(call("CHARUNPACK", {S(packed)}).str(), s) << s.size();
    std::string stuffed = call("ZEROINSERT", {S(s)}).str();
    EXPECT_EQ(call("ZEROREMOVE", {S(stuffed)}).str(), s) << s.size();
    std::string enc = call("CRYPT", {S(s), S("secret")}).str();
    EXPECT_EQ(enc.size(), s.size());
    EXPECT_EQ(call("CRYPT", {S(enc), S("secret")}).str(), s) << s.size();
    // Only texts longer than 8 bytes must change; the table above has a short text that CRYPT
    // gives back as it was.
    if (s.size() > 8) EXPECT_NE(enc, s);
  }
  // Runs shrink; a damaged packed text comes back as it is.
  std::string packed = call("CHARPACK", {S(std::string(1000, 'x'))}).str();
  EXPECT_LT(packed.size(), 40u);
  // Dropping the last byte damages the packed form.
  std::string cut = packed.substr(0, packed.size() - 1);
  EXPECT_EQ(call("CHARUNPACK", {S(cut)}).str(), cut);
  // Equal plain bytes do not give equal cipher bytes; another key, another text.
  std::string enc = call("CRYPT", {S(std::string(16, 'a')), S("ab")}).str();
  EXPECT_NE(enc.substr(0, 2), enc.substr(2, 2));
  EXPECT_NE(enc, call("CRYPT", {S(std::string(16, 'a')), S("ba")}).str());
}

// The second CRYPT with the same key undoes the first. So "hello world" comes back through the
// write-back even under CSETREF, while the return value turns into .F.
TEST(CtrestCodecs, CryptChangesAReferenceUnderCsetref) {
  Ref text(S("hello world"));
  Value r = call("CRYPT", {text.ref, S("pw")});
  EXPECT_EQ(r.str(), text.get().str()) << "returned and written back";
  EXPECT_NE(text.get().str(), "hello world");
  call("CSETREF", {L(true)});
  r = call("CRYPT", {text.ref, S("pw")});
  call("CSETREF", {L(false)});
  EXPECT_TRUE(r.isLogical() && !r.asBool());
  EXPECT_EQ(text.get().str(), "hello world");
}

// Functions that change a @ text write the result back; under CSETREF(.T.)
// they answer .F. in place of the text.
TEST(CtrestStrings, ReferenceArgumentsUnderCsetref) {
  // `refArg` counts from 1 and names the argument passed by reference.
  struct RefCase {
    const char* fn;
    int refArg;
    std::vector<Value> args;
    std::string want;
  };
  const std::vector<RefCase> cases = {
      {"CHARRELREP", 4, {S("a"), S("xaxa"), S("b"), S("bbbb"), S("X")}, "bXbX"},
      {"CHARREPL", 2, {S("a"), S("banana"), S("o")}, "bonono"},
      {"CHARXOR", 1, {S("AB"), S(" ")}, "ab"},
      {"CHARNOT", 1, {S(std::string(1, '\xFF'))}, std::string(1, '\0')},
      {"CHARMIRR", 1, {S("abc")}, "cba"},
      {"CHARSWAP", 1, {S("abcd")}, "badc"},
      {"CHARSORT", 1, {S("cab")}, "abc"},
      {"JUSTLEFT", 1, {S("  ab")}, "ab  "},
      {"JUSTRIGHT", 1, {S("ab  ")}, "  ab"},
      {"REPLALL", 1, {S("  ab  "), S("*")}, "**ab**"},
      {"POSCHAR", 1, {S("abc"), S("X"), N(2)}, "aXc"},
      {"POSREPL", 1, {S("abcd"), S("XY"), N(2)}, "aXYd"},
      {"RANGEREPL", 3, {S("a"), S("c"), S("abcd"), S("-")}, "---d"},
      {"ADDASCII", 1, {S("aa"), N(1), N(2)}, "ab"},
      {"WORDREPL", 2, {S("ab"), S("abcdab"), S("XY")}, "XYcdXY"},
      {"WORDSWAP", 1, {S("abcd")}, "cdab"},
      {"TOKENUPPER", 1, {S("one two")}, "One Two"},
  };
  // Every case runs with CSETREF off and then on. The referenced cell must receive the new text
  // both times, and the return value is the text when off and .F. when on.
  for (bool refSwitch : {false, true}) {
    call("CSETREF", {L(refSwitch)});
    for (const RefCase& k : cases) {
      // The arguments are copied so the table stays unchanged; the chosen one is wrapped in a Ref
      // and passed as its reference.
      std::vector<Value> args = k.args;
      Ref cell(args[k.refArg - 1]);
      args[k.refArg - 1] = cell.ref;
      Value r = call(k.fn, args);
      EXPECT_EQ(text(cell.get()), k.want) << k.fn << " writes back";
      if (refSwitch) EXPECT_TRUE(r.isLogical() && !r.asBool()) << k.fn;
      else EXPECT_EQ(text(r), k.want) << k.fn;
    }
  }
  // CSETREF is switched off again so later tests start with it off.
  call("CSETREF", {L(false)});
  EXPECT_EQ(call("CHARMIRR", {S("abc")}).str(), "cba") << "a value argument still gives the text";
}

TEST(CtrestMisc, CounterAndKeys) {
  // A .T. second argument sets the counter to 5. N(3) adds 3 to give 8, no argument only reads it,
  // and -8 brings it back to 0.
  runCases({
      {"NUMCOUNT", {N(5), L(true)}, "         5"},
      {"NUMCOUNT", {N(3)}, "         8"},
      {"NUMCOUNT", {}, "         8"},
      {"NUMCOUNT", {N(-8)}, "         0"},
  });
  // A native block is bound to key -40 with SETKEY. CSETKEY returns it for that key, NIL for an
  // unbound key, and NIL again once SETKEY clears it.
  Value block = xb::newNativeBlock([](xb::Ctx& c) { c.ret(N(42)); }, "TEST");
  call("SETKEY", {N(-40), block});
  EXPECT_TRUE(call("CSETKEY", {N(-40)}).isBlock());
  EXPECT_TRUE(call("CSETKEY", {N(-41)}).isNil());
  call("SETKEY", {N(-40), Nil()});
  EXPECT_TRUE(call("CSETKEY", {N(-40)}).isNil());
}

// The printer port is a file named LPT1 in the working directory, so the test runs in a fresh
// folder and restores the old directory before removing it. Without the file, PRINTSEND returns 3,
// the count of bytes not sent; with it, 0.
TEST(CtrestMisc, PrinterPortIsTheLptFile) {
  char tmpl[] = "/tmp/ctrest_lptXXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(tmpl), 0);
  EXPECT_FALSE(call("PRINTREADY").asBool());
  EXPECT_EQ(call("PRINTSTAT").asInt(), 8);
  EXPECT_EQ(call("PRINTSEND", {S("abc")}).asInt(), 3) << "nothing went";
  EXPECT_FALSE(std::ifstream("LPT1").good()) << "the port is not created";
  std::ofstream("LPT1").close();
  EXPECT_TRUE(call("PRINTREADY", {N(1)}).asBool());
  EXPECT_EQ(call("PRINTSTAT", {N(1)}).asInt(), 144);
  EXPECT_EQ(call("PRINTSEND", {S("abc")}).asInt(), 0);
  // A number is sent as one character, which is why the file ends with "A" after "abc".
  EXPECT_EQ(call("PRINTSEND", {N(65), N(1)}).asInt(), 0);
  EXPECT_EQ(call("PRINTSEND", {S("x"), N(2)}).asInt(), 1) << "LPT2 is missing";
  std::ifstream in("LPT1");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcA");
  unlink("LPT1");
  ASSERT_EQ(chdir(old), 0);
  rmdir(tmpl);
}

TEST(CtrestMisc, WindowStack) {
  // Closes any windows left from earlier tests so the stack starts empty.
  call("WACLOSE");
  EXPECT_EQ(arr(call("_WSTACK"))->items.size(), 0u);
  int a = (int)call("WOPEN", {N(1), N(1), N(5), N(20)}).asInt();
  int b = (int)call("WOPEN", {N(3), N(3), N(8), N(30)}).asInt();
  call("WSELECT", {N(a)});   // brings a to the top
  Value st = call("_WSTACK");
  ASSERT_EQ(arr(st)->items.size(), 2u);
  // The last item is the top window: after WSELECT a, b comes first.
  EXPECT_EQ(arr(st)->items[0].asInt(), b);
  EXPECT_EQ(arr(st)->items[1].asInt(), a);
  call("WACLOSE");
}

// openpty gives a pseudo-terminal, and port 200 is mapped to its slave name. Before HB_COMOPEN,
// and for port 0, the state queries give -1 and the address setters give .F.
TEST(CtrestSerial, StateAndAddressQueries) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);   // the port opens the slave side by its name
  const int port = 200;
  call("HB_COMSETDEVICE", {N(port), S(name)});
  runCases({
      {"HB_COMOUTPUTSTATE", {N(port)}, "        -1"},   // closed
      {"HB_COMINPUTSTATE", {N(port)}, "        -1"},
      {"HB_COMOUTPUTSTATE", {N(0)}, "        -1"},
      {"COM_GETIO", {N(port)}, "        -1"},         // a pseudo-terminal has no address
      {"COM_GETIRQ", {N(port)}, "        -1"},
      {"COM_GETIO", {N(0)}, "        -1"},
      {"COM_SETIO", {N(port), S("3F8")}, ".F."},
      {"COM_SETIRQ", {N(port), N(4)}, ".F."},
      {"COM_SETIO", {N(port), S("zz")}, ".F."},
  });
  ASSERT_TRUE(call("HB_COMOPEN", {N(port)}).asBool());
  EXPECT_EQ(call("HB_COMOUTPUTSTATE", {N(port)}).asInt(), 0x10) << "nothing waits to go";
  EXPECT_EQ(call("HB_COMINPUTSTATE", {N(port)}).asInt(), 0);
  EXPECT_EQ(call("HB_COMGETERROR", {N(port)}).asInt(), 0);
  EXPECT_EQ(call("COM_GETIO", {N(port)}).asInt(), -1);
  // The port is closed and its mapping cleared before the master side is closed.
  call("HB_COMCLOSE", {N(port)});
  call("HB_COMSETDEVICE", {N(port), S("")});
  ::close(master);
}
