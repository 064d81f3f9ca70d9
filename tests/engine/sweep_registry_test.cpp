// Every function a script can call by name, called with wrong arguments: no
// arguments, nil, each kind of value where another is expected, empty and
// very long texts, negative, zero, huge and not-a-number numbers, by value
// and by reference. A result or a run-time error is fine; a crash, a
// sanitizer report or a call that never returns is a fault.
//
// The calls run in a forked child, in a scratch folder as its current
// directory, from a small script that traps each error with a BREAK. The
// child reports the call it is in through shared memory; when it dies or
// stops moving, the parent records that call and starts a new child at the
// next function, so one run lists every fault.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vm/api.h"
#include "vm/hash.h"
#include "vm/intro.h"

// Sanitizer reports end the child at once, so the parent sees them as faults;
// an allocation of gigabytes is one too.
extern "C" const char* __asan_default_options() {
  // Leak checks are off, so leftovers are not counted as faults. abort_on_error turns each report
  // into a signal that the parent records. With allocator_may_return_null=0, an allocation over
  // 2048 MB gives a report instead of a null pointer.
  return "detect_leaks=0:abort_on_error=1:allocator_may_return_null=0:max_allocation_size_mb=2048";
}
// halt_on_error ends the child at the first undefined-behaviour report.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using xb::Value;
namespace fs = std::filesystem;

// Names left out of the sweep, each with the reason.
const std::map<std::string, const char*> kSkipped = {
    {"__QUIT", "ends the run"},
    {"HB_PROCESSRUN", "starts a process"},
    {"HB_PROCESSOPEN", "starts a process"},
    {"HB_RUN", "runs a shell command"},
    {"__RUN", "runs a shell command"},
    {"MILLISEC", "sleeps up to a minute"},
    {"HB_IDLESLEEP", "sleeps up to an hour"},
    {"KEYSEC", "arms a timed key that a later INKEY( 0 ) rightly waits for"},
    {"KEYTIME", "arms a timed key that a later INKEY( 0 ) rightly waits for"},
    {"HB_MUTEXSUBSCRIBE", "waits for a notification that never comes"},
    {"HB_MUTEXSUBSCRIBENOW", "waits for a notification that never comes"},
    {"NETIO_CONNECT", "connects to a netio server (localhost:2941 by default)"},
    {"NETIO_GETCONNECTION", "connects to a netio server (localhost:2941 by default)"},
    {"HB_SENDMAIL", "talks to an SMTP server"},
    {"HB_INETGETHOSTS", "asks the name server; an odd name waits for its time-out"},
    {"HB_INETGETALIAS", "asks the name server; an odd name waits for its time-out"},
    {"HB_SOCKETGETHOSTS", "asks the name server; an odd name waits for its time-out"},
    {"HB_SOCKETRESOLVEADDR", "asks the name server; an odd name waits for its time-out"},
    {"HB_SOCKETRESOLVEINETADDR", "asks the name server; an odd name waits for its time-out"},
};

// ---- the bad values ----------------------------------------------------------

enum Kind {
  // kKinds is the number of kinds (29) and sizes kKindText. kBlock to kPointer, in that order,
  // index the script-made values, so their order must match the array passed to SweepValues in
  // kDriver.
  kNil, kTrue, kZero, kOne, kMinusOne, kTwo31, kTwo32, kMinusTwo31, kHuge, kMinusHuge, kNaN, kInf,
  kHalf, kEmpty, kAbc, kLong, kBinary, kDate, kEmptyDate, kStamp, kEmptyArray, kArray, kEmptyHash,
  kHash, kBlock, kBlock2, kObject, kSymbol, kPointer, kKinds
};
// Indexed by Kind, used only by describe() to name the arguments of a fault.
const char* const kKindText[kKinds] = {
    "NIL", ".T.", "0", "1", "-1", "2^31", "2^32", "-2^31-1", "1e300", "-1e300", "NaN", "Inf",
    "0.5", "\"\"", "\"abc\"", "<64K text>", "<binary>", "date", "empty date", "timestamp", "{}",
    "{1,\"a\",{},NIL}", "{=>}", "{\"k\"=>1,2=>\"v\"}", "{||NIL}", "{|a,b|a}", "error object",
    "symbol", "mutex"};
// The numeric kinds, which buildCases pairs with texts, arrays and hashes as counts, positions and
// lengths.
const std::vector<int> kNumbers = {kZero, kOne, kMinusOne, kTwo31, kTwo32, kMinusTwo31,
                                   kHuge, kMinusHuge, kNaN, kInf, kHalf};

// Values that only a script makes (blocks, an object, a symbol, a pointer).
std::vector<Value> g_scriptValues;

// Built-in kinds get a new value on each call, so a by-reference argument that one call changes
// does not carry over to the next. Script kinds return the stored value, or NIL when SweepValues
// stored fewer than that index needs.
Value makeValue(int k) {
  switch (k) {
    case kNil: return Value();
    case kTrue: return Value::logical(true);
    case kZero: return Value::integer(0);
    case kOne: return Value::integer(1);
    case kMinusOne: return Value::integer(-1);
    case kTwo31: return Value::integer(int64_t(1) << 31);
    case kTwo32: return Value::integer(int64_t(1) << 32);
    // -2147483649, one below the smallest 32-bit signed integer.
    case kMinusTwo31: return Value::integer(-(int64_t(1) << 31) - 1);
    case kHuge: return Value::number(1e300);
    case kMinusHuge: return Value::number(-1e300);
    case kNaN: return Value::number(std::numeric_limits<double>::quiet_NaN());
    case kInf: return Value::number(std::numeric_limits<double>::infinity());
    case kHalf: return Value::number(0.5, 0, 1);
    case kEmpty: return Value::string("");
    case kAbc: return Value::string("abc");
    case kLong: {
      // 64 lines of words, past the 64 KB mark
      std::string s;
      // Each round adds 100 × 9 + 4 = 904 bytes, so the loop stops after 73 rounds at 65,992
      // bytes, the first size past 65,543.
      while (s.size() < 65536 + 7) {
        for (int i = 0; i < 100; ++i) s += "abc def.\t";
        s += ",;\r\n";
      }
      return Value::string(s);
    }
    // The explicit length of 5 keeps the leading NUL byte. The split literal stops "a" from being
    // read as a further hex digit of \x01.
    case kBinary: return Value::string(std::string("\0\xff\x01" "a\x80", 5));
    case kDate: return Value::date(xb::julianFromYmd(2024, 2, 29));
    case kEmptyDate: return Value::date(0);
    case kStamp: return Value::timestamp(xb::julianFromYmd(2024, 2, 29), 45296789);
    case kEmptyArray: return xb::newArray(0);
    case kArray: {
      // Only three of the four items are set; the fourth stays NIL, as its kKindText entry shows.
      Value a = xb::newArray(4);
      xb::arr(a)->items[0] = Value::integer(1);
      xb::arr(a)->items[1] = Value::string("a");
      xb::arr(a)->items[2] = xb::newArray(0);
      return a;
    }
    case kEmptyHash: return xb::hashes::newHash();
    case kHash: {
      Value h = xb::hashes::newHash();
      xb::hashes::set(xb::hash(h), Value::string("k")) = Value::integer(1);
      xb::hashes::set(xb::hash(h), Value::integer(2)) = Value::string("v");
      return h;
    }
    default: {
      // kBlock maps to index 0 through kPointer at 4: {|| NIL }, {| a, b | a }, ErrorNew(),
      // @ValType() and the mutex, as kDriver passes them.
      size_t i = size_t(k - kBlock);
      return i < g_scriptValues.size() ? g_scriptValues[i] : Value();
    }
  }
}

// ref set means fnSweepCall wraps the value in a reference before the call.
struct Arg {
  int kind;
  bool ref;
};
using ArgList = std::vector<Arg>;

// The argument lists every function is called with.
std::vector<ArgList> buildCases() {
  // 1 empty list, plus 5 lists for each of the 29 kinds (145), plus 12 for each of the 11 numbers
  // (132), plus 4 fixed lists, plus 5 lists of twelve, gives 287 lists.
  std::vector<ArgList> cs;
  cs.push_back({});
  for (int k = 0; k < kKinds; ++k) {
    cs.push_back({{k, false}});
    cs.push_back({{k, true}});
    cs.push_back({{k, false}, {k, false}});
    cs.push_back({{k, true}, {k, true}});
    cs.push_back({{k, false}, {k, false}, {k, false}, {k, false}});
  }
  for (int n : kNumbers) {
    cs.push_back({{kAbc, false}, {n, false}});
    cs.push_back({{kAbc, false}, {n, false}, {n, false}});
    cs.push_back({{kAbc, false}, {kAbc, false}, {n, false}});
    cs.push_back({{kLong, false}, {n, false}});
    cs.push_back({{kEmpty, false}, {n, false}});
    cs.push_back({{n, false}, {kAbc, false}});
    cs.push_back({{n, false}, {n, false}, {kAbc, false}});
    cs.push_back({{kArray, false}, {n, false}});
    cs.push_back({{kArray, false}, {n, false}, {n, false}});
    cs.push_back({{kArray, false}, {kBlock2, false}, {n, false}, {n, false}});
    cs.push_back({{kHash, false}, {n, false}});
    cs.push_back({{kAbc, true}, {n, false}, {n, false}});
  }
  cs.push_back({{kArray, false}, {kBlock, false}});
  cs.push_back({{kHash, false}, {kAbc, false}, {kBlock, false}});
  cs.push_back({{kBlock, false}, {kArray, false}});
  cs.push_back({{kAbc, false}, {kAbc, false}, {kAbc, false}, {kAbc, false}, {kAbc, false}, {kAbc, false},
                {kAbc, false}, {kAbc, false}, {kAbc, false}, {kAbc, false}, {kAbc, false}});
  for (int k : {kNil, kMinusOne, kTwo31, kHuge, kEmpty})
    cs.push_back(ArgList(12, Arg{k, false}));
  return cs;
}

// {{kAbc, true}, {kZero, false}} gives "( @"abc", 0 )", and an empty list gives "()". The result
// is appended straight after the function name in a fault.
std::string describe(const ArgList& a) {
  std::string s = "(";
  for (size_t i = 0; i < a.size(); ++i) {
    s += i ? ", " : " ";
    if (a[i].ref) s += "@";
    s += kKindText[a[i].kind];
  }
  return s + (a.empty() ? ")" : " )");
}

// ---- the child ---------------------------------------------------------------

struct Progress {
  // Holds the 0-based index of the function now being called. runFrom sets it to the starting
  // index before each fork, so a child that dies before its first mark is charged to that
  // function.
  std::atomic<int> func;   // index into the names, -1 when all are done
  std::atomic<int> caseNo;
  // Counts every SweepMark call. The parent treats a count that stays the same for 20 seconds as a
  // hang.
  std::atomic<uint64_t> calls;
  // Only the first 8192 functions get timed; later indices are not recorded.
  double seconds[8192];   // time spent in each function
};

// Points into a shared anonymous mapping, so a child's stores are seen by the parent after fork
// and after the child dies.
Progress* g_progress = nullptr;
std::vector<std::string> g_names;
std::vector<ArgList> g_cases;

// nFrom is 1-based. Setting the error block before each case means a call that replaced it cannot
// affect later cases. Break() jumps to END SEQUENCE, so an error skips only the rest of that one
// case. The mark comes before the call, so a crash is charged to the call that made it. SweepMark(
// 0, 0 ) stores -1, which means the run got through every function.
const char* kDriver =
    "PROCEDURE Main( nFrom )\n"
    "   LOCAL nFunc, nCase, nCases, bBreak := {| e | Break( e ) }\n"
    "   SweepValues( { {|| NIL }, {| a, b | a }, ErrorNew(), @ValType(), hb_mutexCreate() } )\n"
    "   nCases := SweepCases()\n"
    "   FOR nFunc := nFrom TO SweepCount()\n"
    "      FOR nCase := 1 TO nCases\n"
    "         SweepMark( nFunc, nCase )\n"
    "         ErrorBlock( bBreak )\n"
    "         BEGIN SEQUENCE\n"
    "            SweepCall( nFunc, nCase )\n"
    "         END SEQUENCE\n"
    "      NEXT\n"
    "   NEXT\n"
    "   SweepMark( 0, 0 )\n"
    "   RETURN\n";

// If the argument is not an array, the list stays empty and every script kind becomes NIL.
void fnSweepValues(xb::Ctx& c) {
  g_scriptValues.clear();
  if (xb::ArrObj* a = xb::arr(c.arg(1)))
    for (const Value& v : a->items) g_scriptValues.push_back(v);
}
void fnSweepCount(xb::Ctx& c) { c.ret(Value::integer((int64_t)g_names.size())); }
void fnSweepCases(xb::Ctx& c) { c.ret(Value::integer((int64_t)g_cases.size())); }
// Adds the time since the last mark to the function marked before, converts the script's 1-based
// numbers to 0-based, and counts the call. The static start time is taken at the first mark.
void fnSweepMark(xb::Ctx& c) {
  static auto last = std::chrono::steady_clock::now();
  auto now = std::chrono::steady_clock::now();
  int prev = g_progress->func.load();
  if (prev >= 0 && prev < 8192) g_progress->seconds[prev] += std::chrono::duration<double>(now - last).count();
  last = now;
  g_progress->func.store((int)c.arg(1).asInt() - 1);
  g_progress->caseNo.store((int)c.arg(2).asInt() - 1);
  g_progress->calls.fetch_add(1);
}
void fnSweepCall(xb::Ctx& c) {
  // The script numbers functions and cases from 1; the stored lists start at 0.
  const std::string& name = g_names[size_t(c.arg(1).asInt() - 1)];
  const ArgList& list = g_cases[size_t(c.arg(2).asInt() - 1)];
  std::vector<Value> args;
  for (const Arg& a : list) {
    Value v = makeValue(a.kind);
    // A by-reference argument is passed as a reference object that owns the freshly built value.
    args.push_back(a.ref ? Value::fromObj(xb::Type::Ref, new xb::RefObj(std::move(v))) : std::move(v));
  }
  // The result is ignored; only crashes, hangs and sanitizer reports matter.
  xb::callFunction(name, args.data(), (int)args.size());
}

[[noreturn]] void runChild(int from, const std::string& work, const std::string& log) {
  // stdin and stdout go to /dev/null, and stderr goes to the log that tailOf reads. Functions that
  // create files do so in the scratch folder. Exit codes 90 and 91 show up in the parent as
  // faults.
  int devnull = open("/dev/null", O_RDWR);
  int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(devnull, 0);
  dup2(devnull, 1);
  dup2(logFd, 2);
  if (chdir(work.c_str()) != 0) _exit(90);
#ifndef __SANITIZE_ADDRESS__
  // The limit is set only without AddressSanitizer, which reserves far more address space than 6
  // GiB for its shadow memory.
  rlimit rl{size_t(6) << 30, size_t(6) << 30};   // a runaway allocation fails instead of swapping
  setrlimit(RLIMIT_AS, &rl);
#endif
  Value img = xb::compileFromBuffer(kDriver, {"-n", "-q2"});
  if (!img.isString()) _exit(91);
  // hrbRun returns early when a called function ends the run. The child then shuts the engine down
  // and starts the driver again at the function after the one marked. start is 1-based, so from +
  // 1 is passed.
  while (true) {
    Value start = Value::integer(from + 1);
    xb::hrbRun(img, &start, 1);
    if (g_progress->func.load() == -1) break;
    // Something ended the run (a quit request): go on after that function.
    from = g_progress->func.load() + 1;
    xb::engineShutdown();
    if (from >= (int)g_names.size()) break;
  }
  // _exit skips destructors and exit handlers, so output is flushed first.
  std::fflush(nullptr);
  _exit(0);
}

struct Fault {
  std::string name, args, what, log;
};

std::string tailOf(const std::string& path, size_t lines) {
  std::ifstream f(path);
  std::vector<std::string> all;
  for (std::string l; std::getline(f, l);) all.push_back(l);
  // A sanitizer's report from its first line on, else the end of the log.
  size_t from = all.size() > lines ? all.size() - lines : 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].find("ERROR: AddressSanitizer") != std::string::npos || all[i].find("runtime error:") != std::string::npos) {
      from = i;
      break;
    }
  std::string out;
  for (size_t i = from; i < all.size() && i < from + lines; ++i) out += all[i] + "\n";
  return out;
}

// Runs one child from function `from`; returns the index after which to go
// on, or -1 when the child got through to the end.
int runFrom(int from, const std::string& work, const std::string& log, std::vector<Fault>& faults) {
  g_progress->func.store(from);
  g_progress->caseNo.store(0);
  // Flushing before fork stops buffered output from being written again by the child.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) runChild(from, work, log);
  // With the pidfd, poll wakes when the child exits or after 200 ms, so the progress check runs
  // about five times a second.
  int pfd = (int)syscall(SYS_pidfd_open, pid, 0);
  // A call that has not moved for this long is taken as hung.
  constexpr auto kHangBound = std::chrono::seconds(20);
  uint64_t lastCalls = g_progress->calls.load();
  auto lastMove = std::chrono::steady_clock::now();
  int status = 0;
  bool hung = false;
  while (true) {
    if (pfd >= 0) {
      pollfd p{pfd, POLLIN, 0};
      poll(&p, 1, 200);
    }
    pid_t r = waitpid(pid, &status, pfd >= 0 ? WNOHANG : 0);
    if (r == pid) break;
    uint64_t calls = g_progress->calls.load();
    // Any new mark resets the clock, so only a single case that runs for over 20 seconds counts as
    // a hang.
    if (calls != lastCalls) {
      lastCalls = calls;
      lastMove = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastMove > kHangBound) {
      hung = true;
      // After the kill, the child is reaped so that status holds its end.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
  }
  if (pfd >= 0) close(pfd);
  int f = g_progress->func.load();
  // A child counts as a success only if it exits with 0 and marked the end (-1). Any other end is
  // recorded, with "?" for an index out of range.
  if (!hung && WIFEXITED(status) && WEXITSTATUS(status) == 0 && f == -1) return -1;
  Fault fault;
  fault.name = f >= 0 && f < (int)g_names.size() ? g_names[size_t(f)] : "?";
  int cn = g_progress->caseNo.load();
  fault.args = cn >= 0 && cn < (int)g_cases.size() ? describe(g_cases[size_t(cn)]) : "?";
  fault.what = hung                  ? "hangs"
               : WIFSIGNALED(status) ? "dies of signal " + std::to_string(WTERMSIG(status))
                                     : "exits with status " + std::to_string(WEXITSTATUS(status));
  fault.log = tailOf(log, 40);
  faults.push_back(fault);
  // Returns the index after the faulting function. A crash in function 7 returns 8, which skips
  // 7's remaining cases. f < 0 returns the count, which ends the loop in the test.
  return f < 0 ? (int)g_names.size() : f + 1;
}

}  // namespace

TEST(SweepRegistry, NoFunctionCrashesOrHangsOnBadArguments) {
  xb::engineInit(0, nullptr);
  // Names come from the engine's symbol table. Hidden functions and those in kSkipped are left
  // out.
  for (xb::Symbol* s : xb::allSymbolsByName()) {
    if (!xb::isFunctionVisible(s->name) || kSkipped.count(s->name)) continue;
    g_names.push_back(s->name);
  }
  ASSERT_GT(g_names.size(), 1000u) << "the registry looks empty";
  // An optional name filter (SWEEP_ONLY=NAME,NAME) replays single functions.
  if (const char* only = std::getenv("SWEEP_ONLY")) {
    std::set<std::string> keep;
    std::string list = only;
    // The loop runs to p == size so that the last name, which has no trailing comma, is kept. An
    // empty name matches nothing.
    for (size_t p = 0; p <= list.size();) {
      size_t q = list.find(',', p);
      if (q == std::string::npos) q = list.size();
      keep.insert(list.substr(p, q - p));
      p = q + 1;
    }
    std::vector<std::string> sel;
    for (auto& n : g_names)
      if (keep.count(n)) sel.push_back(n);
    g_names = sel;
  }
  g_cases = buildCases();
  // The sweep's own helpers are registered only after the names are collected, so they are never
  // swept themselves.
  xb::registerFunction("sweep", "SWEEPVALUES", fnSweepValues);
  xb::registerFunction("sweep", "SWEEPCOUNT", fnSweepCount);
  xb::registerFunction("sweep", "SWEEPCASES", fnSweepCases);
  xb::registerFunction("sweep", "SWEEPMARK", fnSweepMark);
  xb::registerFunction("sweep", "SWEEPCALL", fnSweepCall);

  // A shared anonymous mapping stays shared across fork. Placement new constructs the atomics, and
  // the () zero-fills the times.
  void* mem = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  g_progress = new (mem) Progress();

  std::string root = testing::TempDir() + "sweep_XXXXXX";
  // mkdtemp replaces the XXXXXX in place to make a new folder.
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  std::string work = root + "/work", log = root + "/child.log";
  fs::create_directory(work);

  std::vector<Fault> faults;
  auto t0 = std::chrono::steady_clock::now();
  // Each child runs until it finishes or faults; the loop ends when runFrom returns -1 or an index
  // past the last function.
  for (int from = 0; from >= 0 && from < (int)g_names.size();) from = runFrom(from, work, log, faults);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("[sweep] %zu functions x %zu argument lists, %llu calls in %.1f s\n", g_names.size(),
              g_cases.size(), (unsigned long long)g_progress->calls.load(), secs);

  // SWEEP_PROFILE=1 lists the slowest functions.
  if (std::getenv("SWEEP_PROFILE")) {
    std::vector<std::pair<double, std::string>> t;
    // The reverse iterators sort the pairs from the longest time down.
    for (size_t i = 0; i < g_names.size() && i < 8192; ++i) t.push_back({g_progress->seconds[i], g_names[i]});
    std::sort(t.rbegin(), t.rend());
    for (size_t i = 0; i < t.size() && i < 40; ++i) std::printf("[sweep] %8.3f s %s\n", t[i].first, t[i].second.c_str());
  }
  for (const Fault& f : faults)
    ADD_FAILURE() << f.name << f.args << " " << f.what << "\n" << f.log;
  std::error_code ec;
  fs::remove_all(root, ec);
  munmap(mem, sizeof(Progress));
}

// What the mended functions answer where the sweep found them crashing or
// never returning.
TEST(SweepRegistry, MendedFunctionsAnswer) {
  xb::engineInit(0, nullptr);
  struct Case {
    const char* expr;
    const char* shown;
  } cases[] = {
      {"hb_ZError( 2^31 )", ""},
      {"hb_ZError( -3 )", "data error"},
      {"hb_SocketSelect()", "         0"},
      {"CharRepl( 'ab', 'abba', 'ba' )", "aaaa"},
      {"Len( hb_StrToHex( Space( 20000 ), Space( 20000 ) ) )", "String overflow"},
  };
  // Each expression runs in its own compiled program. An error is caught and its description is
  // shown in place of a result, so the expected text is either a value or a message.
  for (const Case& k : cases) {
    std::string prg = std::string("PROCEDURE Main()\n  LOCAL x, e\n  ErrorBlock( {| o | Break( o ) } )\n") +
                      "  BEGIN SEQUENCE\n    x := " + k.expr + "\n  RECOVER USING e\n    x := e:description\n" +
                      "  END SEQUENCE\n  ?? hb_CStr( x )\n  RETURN\n";
    std::string out;
    {
      // Collects normal and standard output in out and drops error output.
      struct Sink : xb::Terminal {
        std::string* to;
        void out(std::string_view t) override { *to += t; }
        void outStd(std::string_view t) override { *to += t; }
        void outErr(std::string_view) override {}
      } sink;
      sink.to = &out;
      xb::setTerminal(&sink);
      Value img = xb::compileFromBuffer(prg, {"-n", "-q2"});
      ASSERT_TRUE(img.isString()) << prg;
      xb::hrbRun(img);
      // The terminal is cleared before the local sink goes out of scope.
      xb::setTerminal(nullptr);
      xb::engineShutdown();
    }
    EXPECT_EQ(out, k.shown) << k.expr;
  }
}
