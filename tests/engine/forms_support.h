// Report (.frm) and label (.lbl) files written byte by byte from their
// published layouts, a scratch folder with a small SALES table, and running
// a script there with its output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "index_support.h"

namespace formstest {

inline void putWord(std::string& b, size_t at, uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}

struct FrmColumn {
  uint16_t width;
  uint16_t decimals;
  bool total;
  std::string contents;
  std::string heading;
};

struct FrmSpec {
  std::string title;
  std::vector<FrmColumn> columns;
  std::string group, groupHeader, subgroup, subgroupHeader;
  uint16_t pageWidth = 80, linesPerPage = 58, leftMargin = 8, rightMargin = 0;
  bool doubleSpace = false, summary = false, groupEject = false;
  uint8_t options = 0;  // 1: no eject before, 2: eject after, 4: plain pages
};

// A report file of 1990 bytes: signature, expression pool (lengths,
// offsets, NUL-ended texts), column records of 12 bytes after an unused
// first one, then the parameters.
inline std::string frmBytes(const FrmSpec& s) {
  std::string b(1990, '\0');
  putWord(b, 0, 2);
  std::string pool;
  int count = 0;
  auto expr = [&](const std::string& text) -> uint16_t {
    if (text.empty()) return 0xFFFF;
    putWord(b, 4 + 2 * count, uint16_t(text.size() + 1));
    putWord(b, 114 + 2 * count, uint16_t(pool.size()));
    pool += text;
    pool += '\0';
    return uint16_t(count++);
  };
  uint16_t title = expr(s.title);
  for (size_t i = 0; i < s.columns.size(); ++i) {
    const FrmColumn& c = s.columns[i];
    size_t at = 1664 + 12 * (i + 1);
    putWord(b, at, c.width);
    b[at + 5] = c.total ? 'Y' : 'N';
    putWord(b, at + 6, c.decimals);
    putWord(b, at + 8, expr(c.contents));
    putWord(b, at + 10, expr(c.heading));
  }
  uint16_t group = expr(s.group), sub = expr(s.subgroup);
  uint16_t groupHead = expr(s.groupHeader), subHead = expr(s.subgroupHeader);
  putWord(b, 2, uint16_t(pool.size()));
  b.replace(224, pool.size(), pool);
  const size_t p = 1964;
  putWord(b, p, title);
  putWord(b, p + 2, group);
  putWord(b, p + 4, sub);
  putWord(b, p + 6, groupHead);
  putWord(b, p + 8, subHead);
  putWord(b, p + 10, s.pageWidth);
  putWord(b, p + 12, s.linesPerPage);
  putWord(b, p + 14, s.leftMargin);
  putWord(b, p + 16, s.rightMargin);
  putWord(b, p + 18, uint16_t(s.columns.size()));
  b[p + 20] = s.doubleSpace ? 'Y' : 'N';
  b[p + 21] = s.summary ? 'Y' : 'N';
  b[p + 22] = s.groupEject ? 'Y' : 'N';
  b[p + 23] = char(s.options);
  putWord(b, 1988, 2);
  return b;
}

struct LblSpec {
  std::string remark;
  uint16_t height, width, leftMargin, linesBetween, spacesBetween, across;
  std::vector<std::string> lines;
};

// A label file of 1034 bytes: signature, remark, six layout words, 16
// contents lines of 60 bytes, closing signature.
inline std::string lblBytes(const LblSpec& s) {
  std::string b(1034, ' ');
  b[0] = 2;
  b.replace(1, s.remark.size(), s.remark);
  const uint16_t words[6] = {s.height, s.width, s.leftMargin, s.linesBetween, s.spacesBetween, s.across};
  for (int i = 0; i < 6; ++i) putWord(b, 61 + 2 * i, words[i]);
  for (size_t i = 0; i < s.lines.size() && i < 16; ++i) b.replace(73 + 60 * i, s.lines[i].size(), s.lines[i]);
  b[1033] = 2;
  return b;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The SALES table the scripts open first: four records over two regions.
inline const char* const kSalesTable = R"(
   dbCreate( "sales", { { "NAME", "C", 10, 0 }, { "REGION", "C", 5, 0 }, { "CITY", "C", 8, 0 }, ;
                        { "STATE", "C", 2, 0 }, { "AMT", "N", 8, 2 }, { "QTY", "N", 3, 0 } } )
   USE sales NEW EXCLUSIVE
   APPEND BLANK ; REPLACE NAME WITH "Adams", REGION WITH "EAST", CITY WITH "Boston", STATE WITH "MA", AMT WITH 100, QTY WITH 1
   APPEND BLANK ; REPLACE NAME WITH "Baker", REGION WITH "EAST", CITY WITH "Albany", STATE WITH "NY", AMT WITH 250.5, QTY WITH 2
   APPEND BLANK ; REPLACE NAME WITH "Clark", REGION WITH "WEST", AMT WITH 75.25, QTY WITH 3
   APPEND BLANK ; REPLACE NAME WITH "Davis", REGION WITH "WEST", CITY WITH "Reno", STATE WITH "NV", AMT WITH 10, QTY WITH 4
   dbGoTop()
)";

// Runs `body` after the table is made; errors are printed (generic code,
// subsystem, subcode, file name, OS code) and end the script.
inline std::string runWithSales(const std::string& body) {
  return xb::test::runText(std::string("PROCEDURE Main()\n") + "   ErrorBlock( {| e | Fail( e ) } )\n" + kSalesTable +
                           body +
                           "\nRETURN\n"
                           "STATIC FUNCTION Fail( e )\n"
                           "   QOut( 'error', e:genCode, e:subSystem, e:subCode, e:filename, e:osCode )\n"
                           "   RETURN Break( e )\n");
}

// What a script prints for DToC( Date() ): the page headers carry it.
inline std::string today() {
  std::string out = xb::test::runText("PROCEDURE Main()\n QQOut( DToC( Date() ) )\nRETURN\n");
  return out;
}

// The text with every "{date}" replaced by today's date.
inline std::string withDate(std::string text) {
  const std::string d = today();
  for (size_t at; (at = text.find("{date}")) != std::string::npos;) text.replace(at, 6, d);
  return text;
}

}  // namespace formstest
