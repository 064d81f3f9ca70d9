// The CT keyboard functions: the lock and insert toggles (KSETCAPS, KSETINS,
// KSETNUM, KSETSCROLL, KBDSTAT), key translation (SETKXLAT, GETKXLAT and
// their tables), keys put in after a time or at a clock time (KEYSEC,
// KEYTIME; checked whenever a key is read, see ct_screen_layer.cpp),
// WAITPERIOD, SETLASTKEY and saving the SETKEY settings (SAVESETKEY,
// RESTSETKEY).
#include <chrono>
#include <algorithm>
#include <ctime>
#include <map>

#include "rtl/ct_screen.h"
#include "rtl/native_helpers.h"

namespace xb::rtl::ct {
namespace {

using Clock = std::chrono::steady_clock;

// The toggles, as the bits of KBDSTAT.
enum : int { kScroll = 0x10, kNum = 0x20, kCaps = 0x40, kInsert = 0x80 };
int toggles = 0;
bool kbios = true;

void toggle(Ctx& c, int bit) {
  bool old = (toggles & bit) != 0;
  if (c.arg(1).isLogical()) {
    if (c.arg(1).asBool()) toggles |= bit;
    else toggles &= ~bit;
  }
  c.ret(Value::logical(old));
}
void fnKSetCaps(Ctx& c) { toggle(c, kCaps); }
void fnKSetIns(Ctx& c) { toggle(c, kInsert); }
void fnKSetNum(Ctx& c) { toggle(c, kNum); }
void fnKSetScroll(Ctx& c) { toggle(c, kScroll); }
// No shift key is held on this terminal: only the toggles show.
void fnKbdStat(Ctx& c) { c.ret(Value::integer(toggles)); }

void fnDSetKBios(Ctx& c) {
  bool old = kbios;
  if (c.arg(1).isLogical()) kbios = c.arg(1).asBool();
  c.ret(Value::logical(old));
}

void fnSetLastKey(Ctx& c) {
  if (c.arg(1).isNumber()) callFunction("HB_SETLASTKEY", {c.arg(1)});
  c.ret(Value::string(""));
}

void fnSaveSetKey(Ctx& c) { c.ret(callFunction("HB_SETKEYSAVE")); }
void fnRestSetKey(Ctx& c) {
  if (!c.arg(1).isArray()) {
    c.ret(Value::logical(false));
    return;
  }
  callFunction("HB_SETKEYSAVE", {c.arg(1)});
  c.ret(Value::logical(true));
}

std::map<int, int>& xlat() {
  static std::map<int, int> m;
  return m;
}

// SETKXLAT( nKey, [nNewKey] ): reading nKey gives nNewKey; without nNewKey
// the translation ends. Whether the table changed.
void fnSetKXLat(Ctx& c) {
  if (!c.arg(1).isNumber()) {
    c.ret(Value::logical(false));
    return;
  }
  int key = (int)c.arg(1).asInt();
  if (c.arg(2).isNumber()) xlat()[key] = (int)c.arg(2).asInt();
  else xlat().erase(key);
  c.ret(Value::logical(true));
}

// GETKXLAT( nKey ): the key that reading nKey gives (0 when not translated).
void fnGetKXLat(Ctx& c) {
  auto it = xlat().find((int)intArg(c, 1, 0));
  c.ret(Value::integer(it == xlat().end() ? 0 : it->second));
}

// A key code as four bytes, low byte first, and back: the form of the
// translation tables.
std::string keyToBytes(int key) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = (char)(((uint32_t)key >> (8 * i)) & 0xFF);
  return s;
}
int keyFromBytes(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && at + i < s.size(); ++i) v |= (uint32_t)(unsigned char)s[at + i] << (8 * i);
  return (int)v;
}
void fnKeyNToC(Ctx& c) { c.ret(Value::string(keyToBytes((int)intArg(c, 1, 0)))); }
void fnKeyCToN(Ctx& c) { c.ret(Value::integer(c.arg(1).isString() ? keyFromBytes(c.arg(1).str(), 0) : 0)); }

// SETKXTAB( cTable ): the whole translation table, pairs of keys in the
// four-byte form; GETKXTAB() gives it back.
void fnSetKXTab(Ctx& c) {
  if (!c.arg(1).isString() || c.arg(1).strLen() % 8 != 0) {
    c.ret(Value::logical(false));
    return;
  }
  const std::string& s = c.arg(1).str();
  xlat().clear();
  for (size_t i = 0; i < s.size(); i += 8) xlat()[keyFromBytes(s, i)] = keyFromBytes(s, i + 4);
  c.ret(Value::logical(true));
}
void fnGetKXTab(Ctx& c) {
  std::string s;
  for (auto& [from, to] : xlat()) s += keyToBytes(from) + keyToBytes(to);
  c.ret(Value::string(s));
}

// The timed keys of KEYSEC and KEYTIME.
struct TimedKey {
  bool armed = false;
  int key = 0;
  double period = 0;         // KEYSEC: seconds between keys
  int64_t count = 0;         // KEYSEC: keys left, -1 without end
  bool restartOnKey = false; // KEYSEC: a typed key starts the time again
  Clock::time_point due;
};
TimedKey secKey, timeKey;

// KEYSEC( nKey, [nSeconds], [nCount], [lRestart] ): puts nKey in after
// nSeconds, nCount times (-1 for ever). KEYSEC() with no key stops it.
void fnKeySec(Ctx& c) {
  if (!c.arg(1).isNumber()) {
    secKey.armed = false;
    c.ret(Value::logical(false));
    return;
  }
  secKey.armed = true;
  secKey.key = (int)c.arg(1).asInt();
  double secs = dblArg(c, 2, 0);
  secKey.period = secs > 0 ? std::min(secs, 1e7) : 0.0;
  secKey.count = intArg(c, 3, 1);
  secKey.restartOnKey = logArg(c, 4, false);
  secKey.due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secKey.period));
  if (secKey.count == 0) secKey.armed = false;
  c.ret(Value::logical(secKey.armed));
}

// KEYTIME( nKey, cTime ): puts nKey in once the clock shows cTime
// ("hh:mm:ss", today). KEYTIME() with no key stops it.
void fnKeyTime(Ctx& c) {
  if (!c.arg(1).isNumber() || !c.arg(2).isString()) {
    timeKey.armed = false;
    c.ret(Value::logical(false));
    return;
  }
  int h = 0, m = 0, s = 0;
  if (std::sscanf(c.arg(2).str().c_str(), "%d:%d:%d", &h, &m, &s) < 2 || h > 23 || m > 59 || s > 59 || h < 0 ||
      m < 0 || s < 0) {
    c.ret(Value::logical(false));
    return;
  }
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  long secsNow = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
  long secsAt = h * 3600L + m * 60L + s;
  timeKey.armed = true;
  timeKey.key = (int)c.arg(1).asInt();
  timeKey.due = Clock::now() + std::chrono::seconds(std::max(0L, secsAt - secsNow));
  c.ret(Value::logical(true));
}

// WAITPERIOD( [nHundredths] ): starts a period and gives .T.; without an
// argument, .T. while the period lasts and .F. once it is over.
Clock::time_point periodEnd;
void fnWaitPeriod(Ctx& c) {
  if (c.arg(1).isNumber()) {
    double ms = c.arg(1).asDouble() * 10;
    periodEnd = Clock::now() + std::chrono::milliseconds((int64_t)(ms > 0 ? std::min(ms, 1e10) : 0.0));
    c.ret(Value::logical(true));
    return;
  }
  c.ret(Value::logical(Clock::now() < periodEnd));
}

const FuncDef kCtKeyboardFunctions[] = {
    {"KSETCAPS", fnKSetCaps},          {"KSETINS", fnKSetIns},             {"KSETNUM", fnKSetNum},
    {"KSETSCROLL", fnKSetScroll},      {"KBDSTAT", fnKbdStat},             {"DSETKBIOS", fnDSetKBios},
    {"SETLASTKEY", fnSetLastKey},      {"SAVESETKEY", fnSaveSetKey},       {"RESTSETKEY", fnRestSetKey},
    {"SETKXLAT", fnSetKXLat},          {"GETKXLAT", fnGetKXLat},           {"SETKXTAB", fnSetKXTab},
    {"GETKXTAB", fnGetKXTab},          {"HBCT_SETKXLAT", fnSetKXLat},      {"HBCT_GETKXLAT", fnGetKXLat},
    {"HBCT_SETKXTAB", fnSetKXTab},     {"HBCT_GETKXTAB", fnGetKXTab},      {"__HBCT_KEY_N_TO_C", fnKeyNToC},
    {"__HBCT_KEY_C_TO_N", fnKeyCToN},  {"KEYSEC", fnKeySec},               {"KEYTIME", fnKeyTime},
    {"WAITPERIOD", fnWaitPeriod},
};

}  // namespace

int translateKey(int key) {
  auto it = xlat().find(key);
  return it == xlat().end() ? key : it->second;
}

int dueTimedKey() {
  auto now = Clock::now();
  if (secKey.armed && now >= secKey.due) {
    if (secKey.count > 0 && --secKey.count == 0) secKey.armed = false;
    secKey.due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secKey.period));
    return secKey.key;
  }
  if (timeKey.armed && now >= timeKey.due) {
    timeKey.armed = false;
    return timeKey.key;
  }
  return 0;
}

double secondsToTimedKey() {
  double best = -1;
  auto now = Clock::now();
  for (const TimedKey* k : {&secKey, &timeKey})
    if (k->armed) {
      double s = std::max(0.0, std::chrono::duration<double>(k->due - now).count());
      if (best < 0 || s < best) best = s;
    }
  return best;
}

void keyPressed() {
  if (secKey.armed && secKey.restartOnKey)
    secKey.due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secKey.period));
}

XB_REGISTER("ct_keyboard", kCtKeyboardFunctions);
}  // namespace xb::rtl::ct
