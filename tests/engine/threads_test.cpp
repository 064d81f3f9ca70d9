// Script threads: one engine lock handed over at safe points, per-thread VM
// state, mutexes with notification queues, and the stop of the threads a run
// leaves behind. Waits in these scripts are bounded by a generous deadline
// (hb_milliSeconds), never by a sleep.
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "vm_test_support.h"

namespace xb {
namespace {

using test::runText;

// Counts the entries of /proc/self/task other than the dot entries, one per OS thread. Where the
// directory cannot be opened, the count is 0 both before and after a run.
int osThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// A native that blocks outside the engine until another script thread sets
// the flag (bounded at ten seconds): the other thread must get to run.
std::atomic<bool> g_flag{false};
// Yields for at most ten seconds while the EngineUnlocked guard is in scope, so another script
// thread can run THREADTEST_SETFLAG. The scope closes before c.ret is called.
void fWaitFlag(Ctx& c) {
  bool seen;
  {
    EngineUnlocked free;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(seen = g_flag.load()) && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  }
  c.ret(Value::logical(seen));
}
// g_flag is global, so it keeps its value from one run to the next.
void fSetFlag(Ctx& c) {
  g_flag = true;
  c.ret(Value());
}
void fGuiOnly(Ctx& c) { c.ret(Value::string("ran")); }
// The names are upper case here, while the scripts call them in mixed case.
const FuncDef kFns[] = {
    {"THREADTEST_WAITFLAG", fWaitFlag}, {"THREADTEST_SETFLAG", fSetFlag}, {"THREADTEST_GUIONLY", fGuiOnly}};
XB_REGISTER("threadtest", kFns);

TEST(Threads, CountersUnderAMutexGiveTheExactSumAndJoinReturnsValues) {
  // The read and the write of the counter are split by a call (a safe point),
  // so only the mutex keeps the sum exact.
  std::string out = runText(R"(
function Main()
   local aTh := {}, i, x, mtx := hb_mutexCreate(), cRes := ""
   for i := 1 to 4
      AAdd( aTh, hb_threadStart( @Worker(), mtx, i ) )
   next
   for i := 1 to 4
      cRes += iif( hb_threadJoin( aTh[ i ], @x ), hb_ntos( x ), "F" ) + " "
   next
   ? cRes, Counter()
   ? hb_threadJoin( aTh[ 1 ] ), hb_threadJoin( hb_threadSelf() )
   return nil

static function Counter( n )
   static s_n := 0
   if n != nil
      s_n := n
   endif
   return s_n

static function Pass( n )
   return n

function Worker( mtx, k )
   local i, n
   for i := 1 to 20000
      hb_mutexLock( mtx )
      n := Counter()
      Counter( Pass( n ) + 1 )
      hb_mutexUnlock( mtx )
   next
   return k * 10
)");
  // Four workers each add 20000, giving 80000, and each join hands back k * 10 through @x. A
  // second join of the same thread returns .F., and so does a thread joining itself.
  EXPECT_EQ(out, "\n10 20 30 40       80000\n.F. .F.");
}

// Main's id is 1, and a block's hb_threadSelf() equals its handle. A detach succeeds once, and
// after it a further detach or a join returns .F. hb_threadWait still counts th2 as ended, giving
// 1 for th2 alone and 2 for both threads.
TEST(Threads, ThreadIdentityAndHandles) {
  std::string out = runText(R"(
function Main()
   local th := hb_threadStart( {|| hb_threadSelf() } ), x, th2
   ? hb_threadId(), hb_threadIsMain(), ValType( th ), hb_mtvm(), hb_threadIsMain( th )
   ? hb_threadJoin( th, @x ), x == th, hb_threadId( th ) > 1
   th := hb_threadStart( {|| hb_threadId() } )
   hb_threadJoin( th, @x )
   ? x == hb_threadId( th ), hb_threadSelf() == hb_threadSelf()
   th2 := hb_threadStart( {|| 1 } )
   ? hb_threadDetach( th2 ), hb_threadDetach( th2 ), hb_threadJoin( th2 )
   ? hb_threadWait( th2, 10 ), hb_threadWait( { th, th2 }, 10, .T. )
   return nil
)");
  EXPECT_EQ(out, "\n         1 .T. P .T. .F.\n.T. .T. .T.\n.T. .T.\n.T. .F. .F.\n         1          2");
}

TEST(Threads, StartTakesNamesSymbolsAndBlocksWithParameters) {
  std::string out = runText(R"(
function Main()
   local x, y, z
   hb_threadJoin( hb_threadStart( "Add", 1, 2 ), @x )
   hb_threadJoin( hb_threadStart( @Add(), 3, 4 ), @y )
   hb_threadJoin( hb_threadStart( {| a, b | a * b }, 5, 6 ), @z )
   ? x, y, z
   return nil

function Add( a, b )
   return a + b
)");
  EXPECT_EQ(out, "\n         3          7         30");
}

// With no inherit flag, the thread sees neither memvar; each flag makes its own kind visible.
// Inherited memvars are shared, so "set" shows in Main. With HB_THREAD_MEMVARS_COPY the thread
// changes copies instead. A public created in a thread stays unseen in Main.
TEST(Threads, MemvarsAreThreadLocalUnlessInherited) {
  std::string out = runText(R"(
#include "hbthread.ch"
memvar pPub, pPriv
function Main()
   public pPub := "pub"
   private pPriv := "priv"
   Run( 0 )
   Run( HB_THREAD_INHERIT_PUBLIC )
   Run( HB_THREAD_INHERIT_PRIVATE )
   Run( HB_THREAD_INHERIT_MEMVARS )
   ? "shared ->", pPub, pPriv
   pPub := "pub"
   pPriv := "priv"
   Run( HB_THREAD_INHERIT_MEMVARS + HB_THREAD_MEMVARS_COPY )
   ? "copied ->", pPub, pPriv
   hb_threadJoin( hb_threadStart( {|| __mvPublic( "pNew" ) } ) )
   ? "made in a thread", Type( "pNew" )
   return nil

static function Run( nAttr )
   hb_threadJoin( hb_threadStart( nAttr, @Show() ) )
   return nil

function Show()
   ? Type( "pPub" ), Type( "pPriv" )
   if Type( "pPub" ) == "C"
      pPub := "set"
   endif
   if Type( "pPriv" ) == "C"
      pPriv := "set"
   endif
   return nil
)");
  EXPECT_EQ(out,
            "\nU U\nC U\nU C\nC C\nshared -> set set\nC C\ncopied -> pub priv\n"
            "made in a thread U");
}

// The thread's SETs belong to it alone: Main keeps "yyyy-mm-dd", and EXACT stays .F. in Main. Both
// the "+" error and the stack overflow reach the RECOVER of the thread's own sequence.
TEST(Threads, EachThreadHasItsOwnSetValuesAndErrorHandling) {
  std::string out = runText(R"(
function Main()
   local th, x
   Set( _SET_DATEFORMAT, "yyyy-mm-dd" )
   th := hb_threadStart( {|| Set( _SET_DATEFORMAT, "dd.mm.yyyy" ), Set( _SET_EXACT, .T. ), Set( _SET_DATEFORMAT ) } )
   hb_threadJoin( th, @x )
   ? x, Set( _SET_DATEFORMAT ), Set( _SET_EXACT )
   ErrorBlock( {| e | Break( e ) } )
   th := hb_threadStart( @Failing() )
   hb_threadJoin( th, @x )
   ? x
   // Runaway recursion on a thread's own stack is a run-time error too.
   hb_threadJoin( hb_threadStart( {|| Deep() } ), @x )
   ? x
   return nil

function Deep()
   local e
   begin sequence
      Down( 1 )
   recover using e
      return e:description
   end sequence
   return "no error"

static function Down( n )
   return Down( n + 1 ) + 1

function Failing()
   local e
   begin sequence
      ? 1 + "a"
   recover using e
      return "caught " + e:operation
   end sequence
   return "not caught"
)");
  EXPECT_EQ(out, "\ndd.mm.yyyy yyyy-mm-dd .F.\ncaught +\nStack overflow");
}

// One consumer receives the five notifications in the order they were sent. The loops poll
// hb_mutexQueueInfo, for up to ten seconds, until the waiters are counted, so no notification is
// sent before the subscribe. The queued "old" is gone once SUBSCRIBENOW waits, so it receives
// "new".
TEST(Threads, NotificationsKeepTheirOrder) {
  std::string out = runText(R"(
function Main()
   local mtx := hb_mutexCreate(), th, x, i, nW := 0, nE := 0, nEnd
   th := hb_threadStart( @Consumer(), mtx, 5 )
   for i := 1 to 5
      hb_mutexNotify( mtx, i )
   next
   hb_threadJoin( th, @x )
   ? hb_valToExp( x )
   // SUBSCRIBENOW ignores what was queued before it.
   hb_mutexNotify( mtx, "old" )
   hb_mutexQueueInfo( mtx, @nW, @nE )
   ? nW, nE
   th := hb_threadStart( {|| hb_mutexSubscribeNow( mtx, 10, @x ), x } )
   nEnd := hb_milliSeconds() + 10000
   do while nW == 0 .and. hb_milliSeconds() < nEnd
      hb_mutexQueueInfo( mtx, @nW, @nE )
   enddo
   ? nW, nE
   hb_mutexNotify( mtx, "new" )
   hb_threadJoin( th, @x )
   ? x
   // NOTIFYALL gives one notification to each thread waiting.
   th := { hb_threadStart( @Consumer(), mtx, 1 ), hb_threadStart( @Consumer(), mtx, 1 ) }
   nW := 0
   nEnd := hb_milliSeconds() + 10000
   do while nW < 2 .and. hb_milliSeconds() < nEnd
      hb_mutexQueueInfo( mtx, @nW, @nE )
   enddo
   hb_mutexNotifyAll( mtx, "all" )
   hb_mutexQueueInfo( mtx, @nW, @nE )
   ? nE
   ? hb_threadWait( th, 10, .T. )
   hb_mutexQueueInfo( mtx, @nW, @nE )
   ? nW, nE
   return nil

function Consumer( mtx, n )
   local a := {}, x
   do while Len( a ) < n
      if hb_mutexSubscribe( mtx, 10, @x )
         AAdd( a, x )
      else
         AAdd( a, "timeout" )
      endif
   enddo
   return a
)");
  // Right after NOTIFYALL, two notifications are queued, one per waiter. Once both consumers end,
  // the queue shows no waiters and no entries.
  EXPECT_EQ(out,
            "\n{1, 2, 3, 4, 5}\n         0          1\n         1          0\nnew\n         2\n         2\n"
            "         0          0");
}

TEST(Threads, LocksTimeOutAndAnEndingThreadReleasesItsMutexes) {
  std::string out = runText(R"(
function Main()
   local mtx := hb_mutexCreate(), toMain := hb_mutexCreate(), toThread := hb_mutexCreate(), th, x
   th := hb_threadStart( {|| hb_mutexLock( mtx ), hb_mutexNotify( toMain, "locked" ), ;
                             hb_mutexSubscribe( toThread, 10, @x ), x } )
   ? hb_mutexSubscribe( toMain, 10, @x ), x
   ? hb_mutexLock( mtx, 0 ), hb_mutexLock( mtx, 0.01 ), hb_mutexUnlock( mtx )
   hb_mutexNotify( toThread, "go" )
   hb_threadJoin( th, @x )
   ? x, hb_mutexLock( mtx, 0 ), hb_mutexLock( mtx ), hb_mutexUnlock( mtx ), hb_mutexUnlock( mtx ), hb_mutexUnlock( mtx )
   ? hb_mutexSubscribe( mtx, 0.01, @x ), hb_mutexEval( mtx, {| a, b | a + b }, 2, 3 )
   ? hb_mutexExists( mtx ), hb_mutexExists( th ), hb_mutexExists( 1 )
   return nil
)");
  // While the thread holds mtx, Main's timed locks fail, and its unlock gives .F. The thread ends
  // still holding mtx, yet Main can then lock it twice: two unlocks succeed and a third fails.
  // hb_mutexEval passes 2 and 3 to the block.
  EXPECT_EQ(out, "\n.T. locked\n.F. .F. .F.\ngo .T. .T. .T. .T. .F.\n.F.          5\n.T. .F. .F.");
}

TEST(Threads, WaitsThatNobodyCouldEndReturnInsteadOfHanging) {
  // Alone, or with every other thread waiting without a limit, a wait without
  // a limit would hang for ever: the main thread's wait gives up.
  std::string out = runText(R"(
function Main()
   local mtx := hb_mutexCreate(), x, th
   ? hb_mutexSubscribe( mtx, , @x ), hb_threadWaitForAll(), hb_threadTerminateAll()
   th := hb_threadStart( {|| hb_mutexSubscribe( mtx ) } )
   ? hb_threadJoin( th ), hb_threadWait( th, 0 )
   hb_mutexLock( mtx )
   th := hb_threadStart( {|| hb_mutexLock( mtx ) } )
   ? hb_mutexSubscribe( mtx, , @x )
   ? hb_mutexUnlock( mtx ), hb_threadJoin( th, @x ), x
   return nil
)");
  // When every other thread waits without a limit, Main's joins and unbounded subscribes give up
  // with .F., and a zero wait gives 0. After Main's unlock, the thread blocked on the lock gets it
  // and ends, returning .T.
  EXPECT_EQ(out, "\n.F. NIL NIL\n.F.          0\n.F.\n.T. .T. .T.");
}

// A function that runs until its thread is asked to stop.
const char* const kSpin =
    "function Spin()\n"
    "   do while .T.\n"
    "   enddo\n"
    "   return nil\n";

TEST(Threads, QuitRequestsStopBusyAndWaitingThreads) {
  std::string out = runText(R"(
function Main()
   local th1 := hb_threadStart( @Spin() ), th2, mtx := hb_mutexCreate(), x := 0
   th2 := hb_threadStart( {|| hb_mutexSubscribe( mtx ) } )
   // QUIT in a thread ends that thread only.
   ? hb_threadJoin( hb_threadStart( {|| __Quit(), 1 } ), @x ), x
   ? hb_threadWait( th1, 0 ), hb_threadQuitRequest( th1 ), hb_threadJoin( th1 )
   ? hb_threadQuitRequest( th1 ), hb_threadQuitRequest( th2 ), hb_threadWait( th2, 10 )
   hb_threadStart( @Spin() )
   hb_threadStart( @Spin() )
   hb_threadTerminateAll()
   ? __vmCountThreads()
   return nil
)" + std::string(kSpin));
  // __Quit ends its thread without a result, so the join succeeds with x still NIL. A quit request
  // returns .T. for a busy or waiting thread and .F. for one already joined.
  EXPECT_EQ(out, "\n.T. NIL\n         0 .T. .T.\n.F. .T.          1\n         1");
}

TEST(Threads, AQuitThreadRunsItsAlwaysCodeToTheEnd) {
  // Another busy thread makes the quitting one hand over inside its ALWAYS
  // loop; the request must not cut that loop short.
  std::string out = runText(R"(
function Main()
   local mtx := hb_mutexCreate(), thSpin := hb_threadStart( @Spin() ), th
   th := hb_threadStart( @Cleanup(), mtx )
   hb_mutexSubscribe( mtx, 10 )
   hb_threadQuitRequest( th )
   ? hb_threadJoin( th ), Count()
   hb_threadQuitRequest( thSpin )
   return nil

function Cleanup( mtx )
   local i
   begin sequence
      hb_mutexNotify( mtx )
      do while .T.
      enddo
   always
      for i := 1 to 100000
         Count( 1 )
      next
   end sequence
   return nil

static function Count( n )
   static s_n := 0
   if n != nil
      s_n += n
   endif
   return s_n
)" + std::string(kSpin));
  // Cleanup notifies mtx only once it is about to loop, so the request arrives inside that loop.
  // The join must still see all 100000 counts from ALWAYS.
  EXPECT_EQ(out, "\n.T.     100000");
}

// The script leaves behind a spinning thread, a thread waiting on a subscribe, and a thread
// blocked on a lock that Main holds. After the run, the process must be back to its earlier OS
// thread count, and a new run counts only its main thread.
TEST(Threads, ThreadsStillRunningAtTheEndOfARunAreStoppedAndJoined) {
  int before = osThreadCount();
  std::string out = runText(R"(
function Main()
   local mtx := hb_mutexCreate()
   hb_threadStart( @Spin() )
   hb_threadStart( {|| hb_mutexSubscribe( mtx ) } )
   hb_mutexLock( mtx )
   hb_threadStart( {|| hb_mutexLock( mtx ) } )
   ? __vmCountThreads() >= 2
   return nil
)" + std::string(kSpin));
  EXPECT_EQ(out, "\n.T.");
  // A joined thread may linger in /proc for a moment after its exit.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (osThreadCount() != before && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  EXPECT_EQ(osThreadCount(), before);
  EXPECT_EQ(runText("function Main()\n ? __vmCountThreads()\n return nil\n"), "\n         1");
}

TEST(Threads, OnceRunsItsActionOnlyOnce) {
  std::string out = runText(R"(
function Main()
   local lOnce, aTh := {}, i, x, nInit
   static s_n := 0
   for i := 1 to 3
      AAdd( aTh, hb_threadStart( {|| hb_threadOnce( @lOnce, {|| s_n++ } ) } ) )
   next
   hb_threadWait( aTh, 10, .T. )
   ? s_n, lOnce, hb_threadOnce( @lOnce, {|| s_n++ } ), s_n
   ? hb_threadOnceInit( @nInit, 5 ), hb_threadOnceInit( @nInit, 6 ), nInit
   return nil
)");
  // Three threads race on lOnce, yet s_n is 1, and a later hb_threadOnce returns .F. without
  // running its block. hb_threadOnceInit stores 5 only on its first call.
  EXPECT_EQ(out, "\n         1 .T. .F.          1\n.T. .F.          5");
}

TEST(Threads, WrongArgumentsAreArgumentErrors) {
  std::string out = runText(R"(
function Main()
   local aCalls := { {|| hb_threadJoin( 1 ) }, {|| hb_threadStart( "NoSuchFunc" ) }, ;
                     {|| hb_threadStart( 42 ) }, {|| hb_mutexLock( {} ) }, {|| hb_threadWait( { 1 } ) }, ;
                     {|| hb_threadOnce( 1 ) }, {|| hb_mutexNotify( "x" ) } }, b, e
   for each b in aCalls
      begin sequence with {| x | Break( x ) }
         Eval( b )
         ? "no error"
      recover using e
         ? e:genCode, e:subCode, e:operation, e:description, Len( e:args )
      end sequence
   next
   return nil
)");
  // The WITH block turns each error into a Break. Each error is 1/1099, named after the called
  // function, with one argument.
  EXPECT_EQ(out,
            "\n         1       1099 HB_THREADJOIN Argument error          1"
            "\n         1       1099 HB_THREADSTART Argument error          1"
            "\n         1       1099 HB_THREADSTART Argument error          1"
            "\n         1       1099 HB_MUTEXLOCK Argument error          1"
            "\n         1       1099 HB_THREADWAIT Argument error          1"
            "\n         1       1099 HB_THREADONCE Argument error          1"
            "\n         1       1099 HB_MUTEXNOTIFY Argument error          1");
}

TEST(Threads, NativeWaitsOutsideTheEngineLetOtherThreadsRun) {
  // g_flag may still be true from an earlier run, so it is cleared before this script starts.
  g_flag = false;
  std::string out = runText(R"(
function Main()
   local th := hb_threadStart( {|| ThreadTest_SetFlag() } )
   ? ThreadTest_WaitFlag()
   hb_threadJoin( th )
   return nil
)");
  EXPECT_EQ(out, "\n.T.");
}

TEST(Threads, GuiOnlyCallsFromAScriptThreadAreRunTimeErrors) {
  setGuiCallFilter([](const Symbol* fn, const Value&) { return fn->name == "THREADTEST_GUIONLY"; });
  std::string out = runText(R"(
function Main()
   local x
   ? ThreadTest_GuiOnly()
   hb_threadJoin( hb_threadStart( @InThread() ), @x )
   ? x
   return nil

function InThread()
   local e
   begin sequence with {| x | Break( x ) }
      ThreadTest_GuiOnly( 1 )
   recover using e
      return hb_ntos( e:genCode ) + " " + e:operation + " " + e:description
   end sequence
   return "ran"
)");
  setGuiCallFilter(nullptr);
  // The filter is cleared before the checks, so later tests run without it. The same call runs
  // from Main but fails with genCode 30 from a started thread.
  EXPECT_EQ(out, "\nran\n30 THREADTEST_GUIONLY Qt objects can be used only from the GUI thread");
}

}  // namespace
}  // namespace xb

namespace {

// A thread opens tables in work areas of its own: neither side sees the
// other's aliases, and what the thread leaves open is closed when it ends.
TEST(Threads, EachThreadHasItsOwnWorkAreas) {
  std::string dir = ::testing::TempDir() + "lk_thread_areas";
  // mkdir's result is not checked, so a directory left from an earlier run is reused. The path
  // reaches the script through the THE_DIR #define.
  mkdir(dir.c_str(), 0700);
  std::string out = xb::test::runText("#define THE_DIR \"" + dir + "\"\n" + R"(
function Main()
   local x, cDir := THE_DIR
   dbCreate( cDir + "/a", { { "N", "N", 5, 0 } } )
   dbCreate( cDir + "/b", { { "C", "C", 3, 0 } } )
   dbUseArea( .T., , cDir + "/a", "MAINA" )
   hb_threadJoin( hb_threadStart( {|| dbUseArea( .T., , cDir + "/b", "THRB", .F. ), ;
      Alias() + " " + Str( Select( "MAINA" ), 1 ) } ), @x )
   ? x, Alias(), Select( "THRB" )
   dbUseArea( .T., , cDir + "/b", "AGAIN", .F. )
   ? Alias()
   dbCloseAll()
   return nil
)");
  // Inside the thread, MAINA selects 0, and in Main, THRB does. Main can open b exclusively again
  // as AGAIN because the thread's area was closed when the thread ended.
  EXPECT_EQ(out, "\nTHRB 0 MAINA          0\nAGAIN");
}

}  // namespace
