// Interpreter invariants that the thread hand-over relies on: every slot
// above the stack pointer is nil, so a pushed nil (an omitted argument, a
// NIL literal) never picks up a value left behind by arithmetic.
#include "vm_test_support.h"

namespace xb {
namespace {

TEST(ThreadsInterp, IntegerArithmeticLeavesNoValueAboveTheStack) {
  std::string out = test::runText(R"(
function Main()
   local i, c := ""
   for i := 1 to 4
      c += hb_ntos( Plus( 1 ) ) + hb_ntos( Minus( 1 ) ) + " "
   next
   ? c
   return nil

static function Plus( n )
   static s_n := 0
   if n != nil
      s_n := s_n + n
   endif
   return s_n

static function Minus( n )
   static s_n := 0
   if n != nil
      s_n := s_n - n
   endif
   return s_n
)");
  EXPECT_EQ(out, "\n1-1 2-2 3-3 4-4 ");
}

}  // namespace
}  // namespace xb
