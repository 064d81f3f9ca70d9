// Translation catalogues from real gettext files: lookups with contexts and
// plural rules, the binary table and .pot round trips, the pot-array helpers,
// and the errors of malformed files and arguments.
#include <stdlib.h>

#include "rdd_test_support.h"
#include "rtlb_support.h"
#include "vm/hash.h"

using namespace rtlb;
using xb::Value;

namespace {

// Fixture files are found under the source tree given at build time by LK_SOURCE_DIR.
std::string fixture(const char* name) { return std::string(LK_SOURCE_DIR) + "/tests/engine/lang_fixtures/" + name; }

// Sets a catalogue as the default for one test.
struct DefaultCatalogue {
  explicit DefaultCatalogue(const Value& cat) { call("HB_I18N_SET", {cat}); }
  // Setting nil on the way out clears the default, so a catalogue never leaks into the next lookup
  // or test.
  ~DefaultCatalogue() { call("HB_I18N_SET", {Value()}); }
};

// Run against three catalogues: the loaded .po, one restored from the binary table, and one saved
// and reloaded as .po. This shows all three give the same lookups. An ID with a context it lacks,
// or no entry at all, comes back unchanged. A count of 0 takes the plural form under this
// catalogue's rule, even when only the singular text is given.
void expectSpanish() {
  struct Case { std::vector<Value> args; const char* expected; } cases[] = {
      {{S("Hello")}, "Hola"},
      {{S("Open file")}, "Abrir fichero"},                   // continuation line joined
      {{S("Open file"), S("menu")}, "Abrir"},                // context
      {{S("Line one\nLine \"two\"\tA")}, "L\xC3\xADnea uno\nL\xC3\xADnea \"dos\"\tA"},  // escapes, octal
      {{S("Not translated yet")}, "Not translated yet"},     // empty msgstr: the ID itself
      {{S("Unknown")}, "Unknown"},
      {{S("Hello"), S("menu")}, "Hello"},
  };
  for (auto& k : cases) EXPECT_EQ(call("HB_I18N_GETTEXT", k.args).str(), k.expected) << k.args[0].str();
  Value forms = arrayOf({S("%d file"), S("%d files")});
  EXPECT_EQ(call("HB_I18N_NGETTEXT", {N(1), forms}).str(), "%d fichero");
  EXPECT_EQ(call("HB_I18N_NGETTEXT", {N(3), forms}).str(), "%d ficheros");
  EXPECT_EQ(call("HB_I18N_NGETTEXT", {N(0), S("%d file")}).str(), "%d ficheros");
}

}  // namespace

TEST(LangI18n, CatalogueFromPoFileTranslates) {
  RefCell err;
  // Loading does not make the catalogue the default; the by-reference third argument receives the
  // error text shown if loading fails.
  Value cat = call("HB_I18N_LOADPOT", {S(fixture("es.po")), Value(), err.ref});
  ASSERT_TRUE(cat.isPointer()) << err.get().str();
  EXPECT_EQ(call("HB_I18N_GETTEXT", {S("Hello")}).str(), "Hello");   // not the default yet
  DefaultCatalogue use(cat);
  EXPECT_TRUE(call("HB_I18N_SET").asBool());
  expectSpanish();
  // Untranslated plural IDs fall back to the base rule (English: 1 is singular).
  Value other = arrayOf({S("%d dog"), S("%d dogs")});
  EXPECT_EQ(call("HB_I18N_NGETTEXT", {N(1), other}).str(), "%d dog");
  EXPECT_EQ(call("HB_I18N_NGETTEXT", {N(2), other}).str(), "%d dogs");
  // A non-text argument is given back as it is. The strict variant raises an error with subcode
  // 3012 instead.
  EXPECT_EQ(call("HB_I18N_GETTEXT", {N(5)}).asInt(), 5);   // not a text: given back
  ErrorTrap trap;
  call("HB_I18N_GETTEXT_STRICT", {N(5)});
  EXPECT_EQ(trap.lastSubCode(), 3012);
}

TEST(LangI18n, PluralRulesByLanguageAndBlock) {
  Value cat = call("HB_I18N_LOADPOT", {S(fixture("polish.po"))});
  ASSERT_TRUE(cat.isPointer());
  DefaultCatalogue use(cat);
  // Setting a rule by language code returns nil, and calling with no code returns the current one.
  // Under the Polish rule, 2-4 and 22 take the second form, while 0, 5, 12 and 25 take the third.
  EXPECT_TRUE(call("HB_I18N_PLURALFORM", {cat, S("pl")}).isNil());
  EXPECT_EQ(call("HB_I18N_PLURALFORM", {cat}).str(), "pl");
  Value forms = arrayOf({S("%d file"), S("%d files")});
  struct Case { int64_t n; const char* expected; } cases[] = {
      {1, "%d plik"}, {2, "%d pliki"}, {4, "%d pliki"}, {5, "%d plik\xC3\xB3w"}, {12, "%d plik\xC3\xB3w"},
      {22, "%d pliki"}, {25, "%d plik\xC3\xB3w"}, {0, "%d plik\xC3\xB3w"}};
  for (auto& k : cases) EXPECT_EQ(call("HB_I18N_NGETTEXT", {N(k.n), forms}).str(), k.expected) << k.n;
  // French counts 0 as singular; a block decides by itself.
  call("HB_I18N_PLURALFORM", {cat, S("fr")});
  EXPECT_EQ(call("HB_I18N_NGETTEXT", {N(0), forms}).str(), "%d plik");
  // A block that always returns 3 picks the third form even for a count of 1.
  call("HB_I18N_PLURALFORM", {cat, xb::newNativeBlock([](xb::Ctx& c) { c.ret(N(3)); }, "TEST")});
  EXPECT_EQ(call("HB_I18N_NGETTEXT", {N(1), forms}).str(), "%d plik\xC3\xB3w");
}

TEST(LangI18n, BinaryTableAndPotFilesRoundTrip) {
  Value cat = call("HB_I18N_LOADPOT", {S(fixture("es.po"))});
  ASSERT_TRUE(cat.isPointer());
  call("HB_I18N_DESCRIPTION", {cat, S("Spanish sample")});
  call("HB_I18N_PLURALFORM", {cat, S("es")});
  Value table = call("HB_I18N_SAVETABLE", {cat});
  ASSERT_TRUE(table.isString());
  EXPECT_EQ(call("HB_I18N_HEADERSIZE").asInt(), 64);
  EXPECT_TRUE(call("HB_I18N_CHECK", {table}).asBool());
  std::string damaged = table.str();
  // Flipping one bit near the end of the table is enough for the check to fail and for restoring
  // to give nil; a 5-byte string is also refused.
  damaged[damaged.size() - 3] ^= 1;
  EXPECT_FALSE(call("HB_I18N_CHECK", {S(damaged)}).asBool());
  EXPECT_TRUE(call("HB_I18N_RESTORETABLE", {S(damaged)}).isNil());
  EXPECT_FALSE(call("HB_I18N_CHECK", {S("short")}).asBool());

  Value back = call("HB_I18N_RESTORETABLE", {table});
  ASSERT_TRUE(back.isPointer());
  EXPECT_EQ(call("HB_I18N_DESCRIPTION", {back}).str(), "Spanish sample");
  EXPECT_EQ(call("HB_I18N_PLURALFORM", {back}).str(), "es");
  {
    DefaultCatalogue use(back);
    expectSpanish();
  }
  // Written out as a .po file and read in again: the same translations.
  rddtest::TempDir dir;
  std::string file = dir.file("out.po");
  ASSERT_TRUE(call("HB_I18N_SAVEPOT", {S(file), back}).asBool());
  Value again = call("HB_I18N_LOADPOT", {S(file)});
  ASSERT_TRUE(again.isPointer());
  {
    DefaultCatalogue use(again);
    expectSpanish();
  }
  // Extra translations join an existing catalogue.
  call("HB_I18N_ADDTEXT", {again, S("Bye"), S("Adi\xC3\xB3s")});
  // Passing a catalogue as the second argument loads into that same object and returns it. The
  // Polish entries join the Spanish ones and the added Bye.
  Value merged = call("HB_I18N_LOADPOT", {S(fixture("polish.po")), again});
  EXPECT_TRUE(merged.sameObj(again));
  {
    DefaultCatalogue use(again);
    EXPECT_EQ(call("HB_I18N_GETTEXT", {S("Bye")}).str(), "Adi\xC3\xB3s");
    EXPECT_EQ(call("HB_I18N_GETTEXT", {S("Hello")}).str(), "Hola");
  }
  Value h = call("__I18N_HASHTABLE", {again});
  ASSERT_TRUE(h.isHash());
  // The hash view keeps contexts under a CONTEXT key, and each context such as "menu" has its own
  // hash inside.
  Value* ctx = xb::hashes::get(xb::hash(h), S("CONTEXT"));
  ASSERT_TRUE(ctx && ctx->isHash());
  EXPECT_TRUE(xb::hashes::get(xb::hash(*ctx), S("menu")));
}

TEST(LangI18n, PotArraysLoadSaveMergeAndTranslate) {
  RefCell err;
  Value items = call("__I18N_POTARRAYLOAD", {S(fixture("es.po")), err.ref});
  ASSERT_TRUE(items.isArray()) << err.get().str();
  // In each item, element 0 is the context, 1 the ID forms, 2 the translations, 3 the source
  // references and 4 the comments. A plural entry has two ID forms, joined here with a comma.
  ASSERT_EQ(xb::arr(items)->items.size(), 6u);   // the header entry is left out
  const Value& second = xb::arr(items)->items[1];
  EXPECT_EQ(xb::arr(second)->items[3].str(), "main.prg:12 forms.prg:3");
  EXPECT_EQ(xb::arr(second)->items[4].str(), "#. shown in the title bar");
  EXPECT_EQ(join(xb::arr(xb::arr(items)->items[4])->items[1]), "%d file,%d files");

  rddtest::TempDir dir;
  std::string file = dir.file("t.pot");
  ASSERT_TRUE(call("__I18N_POTARRAYSAVE", {S(file), items}).asBool());
  Value reread = call("__I18N_POTARRAYLOAD", {S(file)});
  ASSERT_TRUE(reread.isArray());
  ASSERT_EQ(xb::arr(reread)->items.size(), 6u);
  for (size_t i = 0; i < 6; ++i)
    for (int f = 1; f <= 2; ++f)
      EXPECT_EQ(join(xb::arr(xb::arr(reread)->items[i])->items[f]), join(xb::arr(xb::arr(items)->items[i])->items[f]));

  // A template: translations and comments dropped, then filled from a table.
  Value hashOf = call("__I18N_POTARRAYTOHASH", {items});
  // Cleaning with these flags and a block returning "" empties the translations and comments.
  // __I18N_POTARRAYTRANS then fills the translations back from the hash made of the original
  // items.
  call("__I18N_POTARRAYCLEAN", {reread, L(true), L(false),
                                xb::newNativeBlock([](xb::Ctx& c) { c.ret(S("")); }, "TEST")});
  EXPECT_EQ(xb::arr(xb::arr(reread)->items[1])->items[4].str(), "");
  EXPECT_EQ(join(xb::arr(xb::arr(reread)->items[0])->items[2]), "");
  call("__I18N_POTARRAYTRANS", {reread, hashOf});
  EXPECT_EQ(join(xb::arr(xb::arr(reread)->items[0])->items[2]), "Hola");

  Value more = call("__I18N_POTARRAYLOAD", {S(fixture("polish.po"))});
  // Joining adds only entries that are not present yet. Sorting puts the plural entry first and
  // the "menu" context entry last.
  call("__I18N_POTARRAYJOIN", {reread, more});
  EXPECT_EQ(xb::arr(reread)->items.size(), 6u);   // the plural entry was already there
  call("__I18N_POTARRAYSORT", {reread});
  EXPECT_EQ(join(xb::arr(xb::arr(reread)->items[0])->items[1]), "%d file,%d files");
  EXPECT_EQ(xb::arr(xb::arr(reread)->items[5])->items[0].str(), "menu");
}

TEST(LangI18n, MalformedFilesAndArguments) {
  RefCell err;
  EXPECT_TRUE(call("__I18N_POTARRAYLOAD", {S(fixture("broken.po")), err.ref}).isNil());
  // The error text for a broken file names the line where it failed. For a missing file it names
  // the path.
  EXPECT_NE(err.get().str().find("line 4"), std::string::npos) << err.get().str();
  RefCell err2;
  EXPECT_TRUE(call("HB_I18N_LOADPOT", {S("/nonexistent/x.po"), Value(), err2.ref}).isNil());
  EXPECT_NE(err2.get().str().find("/nonexistent/x.po"), std::string::npos);

  ErrorTrap trap;
  call("HB_I18N_SET", {S("not a catalogue")});
  EXPECT_EQ(trap.lastSubCode(), 3012);
  // A string in place of a catalogue raises one error each time, so two calls leave two errors.
  call("HB_I18N_ADDTEXT", {S("x"), S("a"), S("b")});
  EXPECT_EQ(trap.errors.size(), 2u);

  struct Decode { const char* in; const char* out; } decodes[] = {
      {"\"a\\tb\" \"c\"", "a\tbc"}, {"\"\\x41\\102\"", "AB"}, {"  \"\"  ", ""}};
  // Adjacent quoted pieces are joined, and hex and octal escapes are decoded. An open string, an
  // unknown escape or text without quotes gives nil.
  for (auto& d : decodes) EXPECT_EQ(call("HB_STRCDECODE", {S(d.in)}).str(), d.out) << d.in;
  EXPECT_TRUE(call("HB_STRCDECODE", {S("\"open")}).isNil());
  EXPECT_TRUE(call("HB_STRCDECODE", {S("\"bad \\q\"")}).isNil());
  EXPECT_TRUE(call("HB_STRCDECODE", {S("x")}).isNil());
  // With the by-reference flag, an open string is returned so far and the flag is set to .T. When
  // the flag starts as .T., the text continues an open string: the quote after "end" closes it,
  // "x" is appended, and the flag is cleared.
  RefCell cont(L(false));
  EXPECT_EQ(call("HB_STRCDECODE", {S("\"goes on"), cont.ref}).str(), "goes on");
  EXPECT_TRUE(cont.get().asBool());
  RefCell cont2(L(true));
  EXPECT_EQ(call("HB_STRCDECODE", {S("end\" \"x\""), cont2.ref}).str(), "endx");
  EXPECT_FALSE(cont2.get().asBool());
}
