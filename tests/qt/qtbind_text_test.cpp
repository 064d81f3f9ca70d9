// Text at the binding's boundary: CP-437 bytes <-> QString.
#include <gtest/gtest.h>

#include "qtbind/qtbind.h"

using xb::qt::fromQString;
using xb::qt::toQString;

TEST(QtBindText, AllBytesRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back((char)b);
  QString u = toQString(all);
  ASSERT_EQ(u.size(), 256);
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(u[b].unicode(), b) << "byte " << b;
  // The upper half are distinct characters, none of them ASCII.
  for (int b = 0x80; b < 256; ++b) {
    EXPECT_GE(u[b].unicode(), 0x80) << "byte " << b;
    EXPECT_EQ(u.indexOf(u[b]), b) << "byte " << b;
  }
  EXPECT_EQ(fromQString(u), all);
}

TEST(QtBindText, KnownCharacters) {
  struct Case {
    unsigned char byte;
    char16_t ch;
  } cases[] = {{0x80, 0x00C7}, {0x82, 0x00E9}, {0x9E, 0x20A7}, {0xB3, 0x2502}, {0xC4, 0x2500},
               {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xF8, 0x00B0}, {0xFF, 0x00A0}};
  for (auto& c : cases) {
    EXPECT_EQ(toQString(std::string(1, (char)c.byte))[0].unicode(), c.ch) << int(c.byte);
    EXPECT_EQ(fromQString(QString(QChar(c.ch))), std::string(1, (char)c.byte)) << int(c.byte);
  }
}

TEST(QtBindText, CharactersThatCp437Lacks) {
  // Below 256: the byte with that value (section sign 0xA7, small y acute 0xFD).
  EXPECT_EQ(fromQString(QString(QChar(0x00A7))), std::string(1, '\xA7'));
  EXPECT_EQ(fromQString(QString(QChar(0x00FD))), std::string(1, '\xFD'));
  // Above: "?", one per character, also outside the basic plane.
  EXPECT_EQ(fromQString(QString::fromUtf8("a\u20ACb")), "a?b");
  EXPECT_EQ(fromQString(QString::fromUtf8("x\U0001F600y")), "x?y");
  EXPECT_EQ(fromQString(QString()), "");
}
