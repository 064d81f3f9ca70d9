// String, character and token functions called directly: the argument
// errors with their subcodes, results at the edges, and texts too long to
// build, which must raise an error instead of exhausting memory.
#include "rtla_support.h"

using namespace rtla;

TEST(RtlaErrors, WrongArgumentsRaiseTheReferenceSubcodes) {
  // "MOD" reports its operation as "%".
  struct Case { const char* fn; std::vector<Value> args; const char* sub; const char* op; } cases[] = {
      {"SUBSTR", {N(1), N(2)}, "1110", "SUBSTR"},      {"SUBSTR", {S("ab"), N(1), Nil()}, "1110", "SUBSTR"},
      {"LEFT", {S("ab"), S("1")}, "1124", "LEFT"},     {"UPPER", {Nil()}, "1102", "UPPER"},
      {"LOWER", {N(1)}, "1103", "LOWER"},              {"CHR", {S("x")}, "1104", "CHR"},
      {"ASC", {N(65)}, "1107", "ASC"},                 {"AT", {N(1), S("a")}, "1108", "AT"},
      {"HB_AT", {S("a"), Nil()}, "1108", "HB_AT"},     {"REPLICATE", {N(1), N(2)}, "1106", "REPLICATE"},
      {"SPACE", {S("3")}, "1105", "SPACE"},            {"STRTRAN", {S("a"), N(1)}, "1126", "STRTRAN"},
      {"TRIM", {N(1)}, "1100", "TRIM"},                {"RTRIM", {N(1)}, "1100", "RTRIM"},
      {"LTRIM", {N(1)}, "1101", "LTRIM"},              {"ALLTRIM", {N(1)}, "2022", "ALLTRIM"},
      {"STR", {S("x")}, "1099", "STR"},                {"STR", {N(1), N(6), Nil()}, "1099", "STR"},
      {"VAL", {N(5)}, "1098", "VAL"},                  {"INT", {S("1")}, "1090", "INT"},
      {"ROUND", {N(1)}, "1094", "ROUND"},              {"ABS", {Nil()}, "1089", "ABS"},
      {"MOD", {S("7"), N(2)}, "1085", "%"},            {"MAX", {N(1), S("2")}, "1092", "MAX"},
      {"MIN", {L(true), N(2)}, "1093", "MIN"},         {"DTOC", {S("x")}, "1118", "DTOC"},
      {"CTOD", {N(1)}, "1119", "CTOD"},                {"DTOS", {N(1)}, "1120", "DTOS"},
      {"YEAR", {S("x")}, "1112", "YEAR"},              {"TRANSFORM", {Value(xb::newArray(0)), S("")}, "1122", "TRANSFORM"},
  };
  for (auto& k : cases) {
    // A fresh trap per case starts with an empty error list and puts the earlier handler back at
    // the end of each pass.
    ErrorTrap trap;
    Value r = call(k.fn, k.args);
    ASSERT_EQ(trap.errors.size(), 1u) << k.fn;
    EXPECT_EQ(trap.slot("DESCRIPTION"), "Argument error") << k.fn;
    // The subcode is compared as text right-aligned in 10 columns, so "1110" gets 6 leading
    // spaces.
    EXPECT_EQ(trap.slot("SUBCODE"), std::string(10 - strlen(k.sub), ' ') + k.sub) << k.fn;
    EXPECT_EQ(trap.slot("OPERATION"), k.op) << k.fn;
    // The error's ARGS array must hold every argument that was passed.
    EXPECT_EQ(xb::arr(xb::sendMessage(trap.errors.back(), "ARGS"))->items.size(), k.args.size()) << k.fn;
    // The trap's block returns nothing, so the failing call yields nil.
    EXPECT_TRUE(r.isNil()) << k.fn << " returns the handler's value";
  }
}

// These calls take wrong argument types without raising an error and return empty text, 0 or
// false.
TEST(RtlaErrors, FunctionsWithoutErrorsGiveNeutralResults) {
  ErrorTrap trap;
  EXPECT_EQ(text(call("RIGHT", {N(1), N(2)})), "");
  EXPECT_EQ(call("RAT", {N(1), S("a")}).asInt(), 0);
  EXPECT_EQ(text(call("PADR", {L(true), N(3)})), "");
  EXPECT_EQ(text(call("STUFF", {N(1), N(1), N(1), S("x")})), "");
  EXPECT_EQ(text(call("HB_NTOS", {S("1")})), "");
  EXPECT_FALSE(call("ISDIGIT", {N(1)}).asBool());
  EXPECT_TRUE(trap.errors.empty());
}

TEST(RtlaStrings, HugeResultsRaiseStringOverflow) {
  ErrorTrap trap;
  // 2 bytes times 2^40 is 2^41 bytes.
  call("REPLICATE", {S("ab"), N(int64_t(1) << 40)});
  EXPECT_EQ(trap.slot("DESCRIPTION"), "String overflow");
  // Clearing the list makes slot report "<no error>" if the next call raised nothing, instead of
  // repeating the last description.
  trap.errors.clear();
  call("SPACE", {Value::number(1e15)});
  EXPECT_EQ(trap.slot("DESCRIPTION"), "String overflow");
  trap.errors.clear();
  call("PADL", {S("x"), N(int64_t(1) << 40)});
  EXPECT_EQ(trap.slot("DESCRIPTION"), "String overflow");
}

TEST(RtlaStrings, SearchWindowsAndReplacement) {
  // The search runs backward within positions 1 to 7. The match at 7 would end at 8, so the last
  // one that fits starts at 4.
  EXPECT_EQ(call("HB_RAT", {S("ab"), S("abcabcab"), N(1), N(7)}).asInt(), 4);
  EXPECT_EQ(call("HB_ATI", {S("BC"), S("xabc")}).asInt(), 3);
  // Each character of the second string maps to the one at the same place in the third, l to 0 and
  // o to 1, so "hello" becomes "he001".
  EXPECT_EQ(text(call("HB_STRREPLACE", {S("hello"), S("lo"), S("01")})), "he001");
  Value from = xb::newArray(2), to = xb::newArray(2);
  xb::arr(from)->items = {S("ab"), S("c")};
  xb::arr(to)->items = {S("X"), S("")};
  // With arrays, whole substrings are replaced: "ab" becomes "X" and "c" becomes "". So "abcabd"
  // gives X, X, d.
  EXPECT_EQ(text(call("HB_STRREPLACE", {S("abcabd"), from, to})), "XXd");
  // A fourth argument of 2 starts replacing at the second match.
  EXPECT_EQ(text(call("STRTRAN", {S("a.b.c"), S("."), S("::"), N(2)})), "a.b::c");
  EXPECT_TRUE(call("HB_LEFTEQ", {S("abc"), S("ab")}).asBool());
  EXPECT_FALSE(call("HB_LEFTEQ", {S("ab"), S("abc")}).asBool());
  EXPECT_TRUE(call("HB_LEFTEQI", {S("ABc"), S("ab")}).asBool());
  // The last 3 of the 4 characters are removed.
  EXPECT_EQ(text(call("HB_STRSHRINK", {S("abcd"), N(3)})), "a");
}

TEST(RtlaStrings, SmallConversions) {
  EXPECT_EQ(text(call("HB_STRTOHEX", {S("\x01\xAB"), S(" ")})), "01 AB");
  EXPECT_EQ(text(call("HB_HEXTOSTR", {S("414a")})), "AJ");
  EXPECT_EQ(text(call("HB_STRDECODESCAPE", {S("a\\tb\\x41\\101\\\\")})), "a\tbAA\\");
  EXPECT_EQ(text(call("SOUNDEX", {S("Robert")})), "R163");
  // In Soundex, "h" does not split the s and c codes in "Ashcraft". In "Pfister" the f shares P's
  // code and is dropped.
  EXPECT_EQ(text(call("SOUNDEX", {S("Ashcraft")})), "A261");
  EXPECT_EQ(text(call("SOUNDEX", {S("Pfister")})), "P236");
  // DESCEND reverses the order of texts and numbers
  EXPECT_GT(call("DESCEND", {S("a")}).str(), call("DESCEND", {S("b")}).str());
  // A number's DESCEND value is its negative.
  EXPECT_EQ(call("DESCEND", {N(5)}).asInt(), -5);
  // %5d right-aligns, %-4s left-aligns, %.2f rounds to 2 decimals, %X writes uppercase hex and %%
  // is a literal percent sign.
  EXPECT_EQ(text(call("HB_STRFORMAT", {S("%s=%5d|%-4s|%.2f|%X%%"), S("n"), N(42), S("ab"), F(3.14159, 5), N(255)})),
            "n=   42|ab  |3.14|FF%");
}

TEST(RtlaStrings, CaseAndClassesTouchAsciiLettersOnly) {
  // Only a to z change, so 0x84 and "{" pass through as they are.
  EXPECT_EQ(text(call("UPPER", {S("a\x84z{")})), "A\x84Z{");
  EXPECT_TRUE(call("ISALPHA", {S("b1")}).asBool());
  EXPECT_FALSE(call("ISALPHA", {S("\x84")}).asBool());
  EXPECT_TRUE(call("ISUPPER", {S("Ab")}).asBool());
  EXPECT_TRUE(call("ISLOWER", {S("ab")}).asBool());
  EXPECT_FALSE(call("ISDIGIT", {S("")}).asBool());
  // -1 wraps to byte 255.
  EXPECT_EQ(text(call("CHR", {N(-1)})), "\xFF");
}

TEST(RtlaTokens, CountGetAndPointerAgreeWithTheArray) {
  // A nil separator treats space runs as one separator and ignores the ends. "," keeps empty
  // tokens. Quotes are not special, so "y;z" splits. The logical true splits at "\r\n" or "\r".
  struct Case { const char* s; Value sep; std::vector<std::string> toks; } cases[] = {
      {"  a  b ", Nil(), {"a", "b"}},
      {"a,,b", S(","), {"a", "", "b"}},
      {"x;\"y;z\";w", S(";"), {"x", "\"y", "z\"", "w"}},
      {"l1\r\nl2\rl3", L(true), {"l1", "l2", "l3"}},
  };
  for (auto& k : cases) {
    Value a = call("HB_ATOKENS", {S(k.s), k.sep});
    ASSERT_EQ(xb::arr(a)->items.size(), k.toks.size()) << k.s;
    EXPECT_EQ(call("HB_TOKENCOUNT", {S(k.s), k.sep}).asInt(), (int64_t)k.toks.size()) << k.s;
    for (size_t i = 0; i < k.toks.size(); ++i) {
      EXPECT_EQ(xb::arr(a)->items[i].str(), k.toks[i]) << k.s << " #" << i;
      EXPECT_EQ(call("HB_TOKENGET", {S(k.s), N((int64_t)i + 1), k.sep}).str(), k.toks[i]) << k.s;
    }
  }
  // skip starts at 0 and is passed by reference. Each HB_TOKENPTR call moves it on, so the next
  // call returns the next token.
  Ref skip(N(0));
  EXPECT_EQ(call("HB_TOKENPTR", {S("ab,cd,e"), skip.ref, S(",")}).str(), "ab");
  EXPECT_EQ(call("HB_TOKENPTR", {S("ab,cd,e"), skip.ref, S(",")}).str(), "cd");
  EXPECT_EQ(call("HB_TOKENPTR", {S("ab,cd,e"), skip.ref, S(",")}).str(), "e");
  EXPECT_EQ(call("HB_ATOKENS", {S("a 'b c'"), S(" "), L(true)}).isArray(), true);
}

TEST(RtlaBytes, CodePageAndUtf8) {
  // 0x84 is a-umlaut in CP-437
  EXPECT_EQ(text(call("HB_STRTOUTF8", {S("a\x84")})), "a\xC3\xA4");
  // The three-byte character has no mapping in the code page and becomes "?".
  EXPECT_EQ(text(call("HB_UTF8TOSTR", {S("\xC3\xA4\xE2\x82\xAC")})), "\x84?");
  EXPECT_EQ(call("HB_UCODE", {S("\x84")}).asInt(), 0xE4);
  EXPECT_EQ(text(call("HB_UCHAR", {N(0x2591)})), "\xB0");
  // Length counts characters, not bytes: 1 + 2 + 3 bytes make 3 characters. SUBSTR, RIGHT and AT
  // count the same way.
  EXPECT_EQ(call("HB_UTF8LEN", {S("a\xC3\xA4\xE2\x82\xAC")}).asInt(), 3);
  EXPECT_EQ(text(call("HB_UTF8SUBSTR", {S("a\xC3\xA4\xE2\x82\xAC"), N(2), N(1)})), "\xC3\xA4");
  EXPECT_EQ(text(call("HB_UTF8RIGHT", {S("a\xC3\xA4\xE2\x82\xAC"), N(1)})), "\xE2\x82\xAC");
  EXPECT_EQ(call("HB_UTF8AT", {S("\xE2\x82\xAC"), S("a\xC3\xA4\xE2\x82\xAC")}).asInt(), 3);
  EXPECT_EQ(text(call("HB_UTF8CHR", {N(0x20AC)})), "\xE2\x82\xAC");
  EXPECT_TRUE(call("HB_STRISUTF8", {S("a\xC3\xA4")}).asBool());
  EXPECT_FALSE(call("HB_STRISUTF8", {S("a\x84")}).asBool());
  EXPECT_EQ(text(call("HB_TRANSLATE", {S("\x84"), S("EN"), S("UTF8")})), "\xC3\xA4");
  // With no target given, the text converts to the engine's code page.
  EXPECT_EQ(text(call("HB_TRANSLATE", {S("\xC3\xA4"), S("UTF8")})), "\x84");
  // The previous code page "EN" comes back, and the next call still reports "EN".
  EXPECT_EQ(text(call("HB_CDPSELECT", {S("UTF8")})), "EN");
  EXPECT_EQ(text(call("HB_CDPSELECT")), "EN") << "the engine keeps its code page";
  EXPECT_EQ(call("BIN2I", {call("I2BIN", {N(-2)})}).asInt(), -2);
  // The bytes FE FF read low byte first as 0xFFFE, which is 65534.
  EXPECT_EQ(call("BIN2W", {S("\xFE\xFF")}).asInt(), 65534);
  EXPECT_EQ(call("BIN2L", {call("L2BIN", {N(-70000)})}).asInt(), -70000);
  // Bytes are counted from 1, so byte 2 of "AB" is 66.
  EXPECT_EQ(call("HB_BPEEK", {S("AB"), N(2)}).asInt(), 66);
  Ref s(S("abc"));
  // The reference lets HB_BPOKE write 90 into byte 2 of the caller's string.
  call("HB_BPOKE", {s.ref, N(2), N(90)});
  EXPECT_EQ(s.get().str(), "aZc");
}

TEST(RtlaBits, LogicShiftsAndSwaps) {
  // The expected values trace as 12 & 10 & 8 = 8, 12 | 3 = 15 and 12 ^ 10 = 6, and ~0 = -1.
  EXPECT_EQ(call("HB_BITAND", {N(12), N(10), N(8)}).asInt(), 8);
  EXPECT_EQ(call("HB_BITOR", {N(12), N(3)}).asInt(), 15);
  EXPECT_EQ(call("HB_BITXOR", {N(12), N(10)}).asInt(), 6);
  EXPECT_EQ(call("HB_BITNOT", {N(0)}).asInt(), -1);
  // Bits here count from 0 (bit 2 of 4 is set), unlike the CT SETBIT family.
  EXPECT_TRUE(call("HB_BITTEST", {N(4), N(2)}).asBool());
  EXPECT_EQ(call("HB_BITSET", {N(0), N(3)}).asInt(), 8);
  EXPECT_EQ(call("HB_BITRESET", {N(15), N(0)}).asInt(), 14);
  EXPECT_EQ(call("HB_BITSHIFT", {N(1), N(4)}).asInt(), 16);
  // A negative count shifts right and keeps the sign: -16 by 2 gives -4.
  EXPECT_EQ(call("HB_BITSHIFT", {N(-16), N(-2)}).asInt(), -4);
  EXPECT_EQ(call("HB_BYTESWAPW", {N(0x1234)}).asInt(), 0x3412);
  // The swapped bytes are read as a signed 16-bit value: 0x00FF becomes 0xFF00, which is -256.
  EXPECT_EQ(call("HB_BYTESWAPI", {N(0x00FF)}).asInt(), -256);
  EXPECT_EQ(call("HB_BYTESWAPU", {N(0x12345678)}).asInt(), 0x78563412);
}
