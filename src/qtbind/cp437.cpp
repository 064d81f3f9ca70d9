// Text at the boundary: the engine's CP-437 bytes <-> QString. Bytes below 0x80
// are themselves; 0x80..0xFF are their CP-437 characters. Back the same way; a
// character that CP-437 lacks becomes its own code when below 256, else "?".
#include <algorithm>
#include <array>

#include "qtbind/qtbind.h"

namespace xb::qt {

namespace {

const char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Unicode -> byte for the characters of the upper half (sorted lookup).
struct Reverse {
  std::array<std::pair<char16_t, unsigned char>, 128> e;
  Reverse() {
    for (int i = 0; i < 128; ++i) e[i] = {kHigh[i], (unsigned char)(0x80 + i)};
    std::sort(e.begin(), e.end());
  }
  int find(char32_t ch) const {
    auto it = std::lower_bound(e.begin(), e.end(), std::pair<char16_t, unsigned char>((char16_t)ch, 0));
    return (ch <= 0xFFFF && it != e.end() && it->first == ch) ? it->second : -1;
  }
};
const Reverse& reverse() {
  static const Reverse r;
  return r;
}

}  // namespace

QString toQString(std::string_view s) {
  QString out;
  out.resize((int)s.size());
  QChar* d = out.data();
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char b = (unsigned char)s[i];
    d[i] = b < 0x80 ? QChar(b) : QChar(kHigh[b - 0x80]);
  }
  return out;
}

std::string fromQString(const QString& s) {
  std::string out;
  out.reserve(s.size());
  const QChar* p = s.constData();
  const int n = s.size();
  for (int i = 0; i < n; ++i) {
    char16_t u = p[i].unicode();
    if (u < 0x80) { out.push_back((char)u); continue; }
    char32_t ch = u;
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
      ch = QChar::surrogateToUcs4(u, p[i + 1].unicode());
      ++i;
    }
    int b = reverse().find(ch);
    if (b >= 0) out.push_back((char)b);
    else if (ch < 256) out.push_back((char)ch);
    else out.push_back('?');
  }
  return out;
}

}  // namespace xb::qt
