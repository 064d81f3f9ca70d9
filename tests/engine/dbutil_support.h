// The table-utility tests run scripts inside a scratch folder that is the
// current directory for the test, so the scripts name their files plainly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "index_support.h"

namespace dbutiltest {

class InTempDir : public ::testing::Test {
 protected:
  indextest::ScratchCwd cwd_;
  std::string bytes(const std::string& name) const { return rddtest::readFile(cwd_.file(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(cwd_.file(name)); }
};

// A script body run as Main() after a table SRC of five records is made:
//   NAME C 8, QTY N 4, AMT N 7 2, WHEN D, OK L, NOTE M
inline std::string withSource(const std::string& body) {
  return R"(
function Main()
   local e, x, a
   field NAME, QTY, AMT, WHEN, OK, NOTE
   dbCreate( "src", { { "NAME", "C", 8, 0 }, { "QTY", "N", 4, 0 }, { "AMT", "N", 7, 2 }, ;
                      { "WHEN", "D", 8, 0 }, { "OK", "L", 1, 0 }, { "NOTE", "M", 10, 0 } } )
   USE src NEW EXCLUSIVE
   APPEND BLANK ; REPLACE NAME WITH "beta", QTY WITH 2, AMT WITH 1.5, WHEN WITH SToD( "20240131" ), OK WITH .T., NOTE WITH "n1"
   APPEND BLANK ; REPLACE NAME WITH "Alpha", QTY WITH 10, AMT WITH -3.25
   APPEND BLANK ; REPLACE NAME WITH "beta", QTY WITH 5, AMT WITH 2
   APPEND BLANK ; REPLACE NAME WITH "alpha", QTY WITH 7
   APPEND BLANK ; REPLACE NAME WITH "gamma", QTY WITH 1, AMT WITH 0.25
   dbGoTop()
)" + body + R"(
   return NIL

static function Fail( e )
   QOut( "error", e:description, e:subSystem + "/" + hb_ntos( e:subCode ), e:operation, e:filename )
   return Break( e )
)";
}

}  // namespace dbutiltest
