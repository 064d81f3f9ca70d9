// How source text is split into tokens: the lexeme forms the compiler
// relies on, comments, statement separators and line numbers.
#include <gtest/gtest.h>

#include "pp_support.h"

using xb::pp::Tok;

namespace {

// kind letter + text per token; '~' ends a statement
std::string kinds(const std::string& src) {
  auto o = pptest::run(src);
  std::string r;
  for (const auto& t : o.tokens) {
    // The letter is picked by the kind's position in Tok, so this string must follow that enum's
    // order; EOS also indexes it here before the next line turns it into '~'.
    char k = "INSDTLOME"[int(t.kind)];
    if (t.kind == Tok::EOS) { r += "~"; continue; }
    // A space goes between tokens of one statement but not after '~', so statements abut, as in
    // ~I:b.
    if (!r.empty() && r.back() != '~') r += ' ';
    r += k;
    r += ':';
    r += t.text;
  }
  return r;
}

// A doubled quote in '...' gives two strings, and [ opens a string after := but is a subscript
// after a name, ) or }. .t. and .y. read as T, .f. and .n. as F, and dotted operators come out in
// upper case. Both date forms give bare digits, e"..." resolves its escapes, and file.dbf splits
// into three tokens.
TEST(PpLexer, LexemeForms) {
  struct Case { const char* src; const char* want; };
  const Case cases[] = {
      {"x := 10.50 + .5 - 0x1F", "I:x O::= N:10.50 O:+ N:.5 O:- N:0x1F~"},
      {"a := 'it''s'", "I:a O::= S:it S:s~"},
      {"a := [br \"q\" 'x']", "I:a O::= S:br \"q\" 'x'~"},
      {"a[ 1 ] := b[2]", "I:a O:[ N:1 O:] O::= I:b O:[ N:2 O:]~"},
      {"x := f()[1] + {1}[1]", "I:x O::= I:f O:( O:) O:[ N:1 O:] O:+ O:{ N:1 O:} O:[ N:1 O:]~"},
      {"f( [s], .t., .F., .y., .n. )", "I:f O:( S:s O:, L:T O:, L:F O:, L:T O:, L:F O:)~"},
      {"a .and. b .Or. .not. c", "I:a O:.AND. I:b O:.OR. O:.NOT. I:c~"},
      {"d := 0d20240131 + d\"2024-02-03\"", "I:d O::= D:20240131 O:+ D:20240203~"},
      {"t := t\"2024-01-31 10:00\"", "I:t O::= T:2024-01-31 10:00~"},
      {"e\"a\\tb\\x41\\101\\\\\\\"\"", "S:a\tbAA\\\"~"},
      {"&cVar := &cVar. + &a.b + pre&mid.post", "M:&cVar O::= M:&cVar. O:+ M:&a.b O:+ M:pre&mid.post~"},
      {"x := &( cExpr )", "I:x O::= M:& O:( I:cExpr O:)~"},
      {"::nVal += a->b ++ -- ...", "O::: I:nVal O:+= I:a O:-> I:b O:++ O:-- O:...~"},
      {"a == b != c <> d # e <= f >= g => h ** i ^ j $ k", "I:a O:== I:b O:!= I:c O:<> I:d O:# I:e O:<= I:f O:>= I:g O:=> I:h O:** I:i O:^ I:j O:$ I:k~"},
      {"{|x| x }", "O:{ O:| I:x O:| I:x O:}~"},
      {"file.dbf", "I:file O:. I:dbf~"},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds(c.src), c.want) << c.src;
}

// A * or NOTE at a statement start is a comment, also right after a ; separator. A ; at a line end
// joins the next line, so the * there is multiplication. Comment marks inside strings are kept,
// and empty statements give no output.
TEST(PpLexer, CommentsAndSeparators) {
  struct Case { const char* src; const char* want; };
  const Case cases[] = {
      {"a := 1 // rest\nb := 2 && old", "I:a O::= N:1~I:b O::= N:2~"},
      {"a := /* in\nside */ 1", "I:a O::= N:1~"},
      {"* star comment\nNOTE note comment\nnote\nx := 2 * 3", "I:x O::= N:2 O:* N:3~"},
      {"a := 1 ; * comment after separator", "I:a O::= N:1~"},
      {"a := 1 ; b := 2;c := 3", "I:a O::= N:1~I:b O::= N:2~I:c O::= N:3~"},
      {"a := 1 + ;  // comment\n  2", "I:a O::= N:1 O:+ N:2~"},
      {"a := 2 ;\n * 3", "I:a O::= N:2 O:* N:3~"},
      {"a := \"http://x // no\" + '/* no */'", "I:a O::= S:http://x // no O:+ S:/* no */~"},
      {"\n\n;\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds(c.src), c.want) << c.src;
}

TEST(PpLexer, LinesAndSpacing) {
  auto o = pptest::run("a := 1 + ;\n   2\n\nb := 3 ; c := 4\n");
  ASSERT_TRUE(o.ok);
  std::vector<int> lines;
  for (const auto& t : o.tokens) lines.push_back(t.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 1, 1, 1, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4}));
  // Read as: spaceBefore is true for that token.
  EXPECT_FALSE(o.tokens[2].spaceBefore == false);   // "1" had a blank before it
  // Token 3 is the ( right after the first &f and token 8 the ( after '&f ', so spaceBefore keeps
  // the difference between &f(1) and &f (1).
  auto m = pptest::run("x := &f(1) + &f (1)");
  ASSERT_GE(m.tokens.size(), 9u);
  EXPECT_FALSE(m.tokens[3].spaceBefore);
  EXPECT_TRUE(m.tokens[8].spaceBefore);
}

TEST(PpLexer, UnterminatedString) {
  auto o = pptest::run("function f()\n  x := \"abc\nreturn nil\n");
  EXPECT_FALSE(o.ok);
  ASSERT_EQ(o.messages.size(), 1u);
  EXPECT_EQ(o.messages[0], "{SOURCE}.prg(2) Error E0036  Unterminated string");
  EXPECT_EQ(pptest::statements(o), "function f()\nreturn nil");
}

}  // namespace
