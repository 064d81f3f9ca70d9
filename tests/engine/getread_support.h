// Running full-screen scripts in tests: a program start (the public GETLIST
// every program has), a capturing terminal, and a script prelude with
// ScreenRow( n ), the text of screen row n read back with SAVESCREEN.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "vm_test_support.h"

namespace getread {

inline const char* kPrelude = R"(
static function ScreenRow( nRow, nFrom, nTo )
   local cScr, cOut := "", n
   cScr := SaveScreen( nRow, iif( nFrom == NIL, 0, nFrom ), nRow, iif( nTo == NIL, MaxCol(), nTo ) )
   for n := 1 to Len( cScr ) step 2
      cOut += SubStr( cScr, n, 1 )
   next
   return RTrim( cOut )
)";

// Runs `main` (the text of function Main and any helpers) after a clear
// screen and returns what its ? statements printed, from the first ? on.
inline std::string run(const std::string& main) {
  xb::test::Capture cap;
  xb::callFunction("__MVPUBLIC", {xb::Value::string("GETLIST")});
  xb::callFunction("__MVPUT", {xb::Value::string("GETLIST"), xb::newArray(0)});
  xb::Value img = xb::test::compileText(main + kPrelude);
  EXPECT_TRUE(img.isString()) << "does not compile:\n" << main;
  cap.term.text.clear();
  xb::callFunction("__CLEAR");
  xb::callFunction("__KEYBOARD");
  cap.term.text.clear();
  // the script marks where its own report starts
  xb::hrbRun(img);
  EXPECT_EQ(cap.term.err, "");
  std::string out = cap.term.text;
  size_t at = out.find("\x01");
  return at == std::string::npos ? out : out.substr(at + 1);
}

}  // namespace getread
