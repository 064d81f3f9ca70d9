// CT library dates and times: the first and last days of months, quarters
// and years (BOM, EOM, BOQ, EOQ, BOY, EOY), ADDMONTH, day and month names and
// numbers (CTODOW, CTOMONTH, NTOCDOW, NTOCMONTH), DAYSINMONTH, DAYSTOMONTH,
// DOY, ISLEAP, LASTDAYOM, QUARTER, WEEK, WOM, the long date texts DMY and
// MDY, and times as seconds (SECTOTIME, TIMETOSEC, TIMEVALID, MILLISEC).
//
// A missing date means today; the empty date gives the empty date (or 0).
#include <chrono>
#include <ctime>
#include <thread>

#include "rtl/ct_support.h"
#include "rtl/lang_module.h"

namespace xb::rtl::ct {
namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int monthDays(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return d[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
}

int32_t today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// The date argument i: a date or timestamp, today when missing; false for
// the empty date.
bool dateArg(const Ctx& c, int i, int& y, int& m, int& d, int32_t& j) {
  const Value& v = c.arg(i);
  j = v.isDateTime() ? v.u.dt.julian : v.isNil() ? today() : 0;
  if (j <= 0) return false;
  ymdFromJulian(j, y, m, d);
  return true;
}

int dow(int32_t j) {
  static const int32_t ref = julianFromYmd(1970, 1, 4);   // a Sunday
  int r = (int)((j - ref) % 7);
  return (r < 0 ? r + 7 : r) + 1;
}

void retDate(Ctx& c, int y, int m, int d) { c.ret(Value::date(julianFromYmd(y, m, d))); }

void fnBom(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(Value::date(0));
  retDate(c, y, m, 1);
}
void fnEom(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(Value::date(0));
  retDate(c, y, m, monthDays(y, m));
}
void fnBoq(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(Value::date(0));
  retDate(c, y, (m - 1) / 3 * 3 + 1, 1);
}
void fnEoq(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(Value::date(0));
  int em = (m - 1) / 3 * 3 + 3;
  retDate(c, y, em, monthDays(y, em));
}
void fnBoy(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(Value::date(0));
  retDate(c, y, 1, 1);
}
void fnEoy(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(Value::date(0));
  retDate(c, y, 12, 31);
}

// ADDMONTH( [date], months ): the same day n months later, moved back to
// the month's last day when that month is shorter.
void fnAddmonth(Ctx& c) {
  int first = c.arg(1).isNumber() ? 0 : 1;
  int y, m, d;
  int32_t j;
  Value dateV = first ? c.arg(1) : Value();
  if (first == 0) {
    j = today();
    ymdFromJulian(j, y, m, d);
  } else if (!dateArg(c, 1, y, m, d, j)) {
    return c.ret(Value::date(0));
  }
  int64_t n = intArg(c, first + 1, 0);
  int64_t total = (int64_t)y * 12 + (m - 1) + n;
  int ny = (int)(total / 12), nm = (int)(total % 12) + 1;
  if (ny < 1 || ny > 9999) return c.ret(Value::date(0));
  retDate(c, ny, nm, std::min(d, monthDays(ny, nm)));
}

// The number whose name begins with the (case-blind) text; 0 when none.
int nameIndex(const std::string& t, std::string (*name)(int), int count) {
  std::string u;
  for (char ch : t)
    if (ch != ' ') u += upperAscii(ch);
  if (u.empty()) return 0;
  for (int i = 0; i < count; ++i) {
    std::string n = name(i + 1);
    for (auto& ch : n) ch = upperAscii(ch);
    if (n.compare(0, u.size(), u) == 0) return i + 1;
  }
  return 0;
}

void fnCtodow(Ctx& c) { c.ret(intValue(nameIndex(strArg(c, 1), langDayName, 7))); }
void fnCtomonth(Ctx& c) { c.ret(intValue(nameIndex(strArg(c, 1), langMonthName, 12))); }

void fnNtocdow(Ctx& c) {
  int64_t n = intArg(c, 1, 0);
  c.ret(Value::string(langDayName((int)n)));
}
void fnNtocmonth(Ctx& c) {
  int64_t n = intArg(c, 1, 0);
  c.ret(Value::string(langMonthName((int)n)));
}

// DAYSINMONTH( date | month, [leap year] )
void fnDaysinmonth(Ctx& c) {
  if (c.arg(1).isNumber()) {
    int64_t m = intArg(c, 1, 0);
    if (m < 1 || m > 12) return c.ret(intValue(0));
    return c.ret(intValue(monthDays(logArg(c, 2, false) ? 2000 : 2001, (int)m)));
  }
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(intValue(0));
  c.ret(intValue(monthDays(y, m)));
}

// DAYSTOMONTH( month, [leap year] ): days of the year before that month.
void fnDaystomonth(Ctx& c) {
  int64_t m = intArg(c, 1, 0);
  if (m < 1 || m > 12) return c.ret(intValue(0));
  int y = logArg(c, 2, false) ? 2000 : 2001;
  int n = 0;
  for (int i = 1; i < m; ++i) n += monthDays(y, i);
  c.ret(intValue(n));
}

void fnDoy(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(intValue(0));
  c.ret(intValue(j - julianFromYmd(y, 1, 1) + 1));
}

void fnIsleap(Ctx& c) {
  if (c.arg(1).isNumber()) return c.ret(Value::logical(leapYear((int)intArg(c, 1, 0))));
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(Value::logical(false));
  c.ret(Value::logical(leapYear(y)));
}

// LASTDAYOM( [date | month] ): the number of the month's last day.
void fnLastdayom(Ctx& c) {
  if (c.arg(1).isNumber()) {
    int64_t m = intArg(c, 1, 0);
    int y, mm, d;
    ymdFromJulian(today(), y, mm, d);
    return c.ret(intValue(m >= 1 && m <= 12 ? monthDays(y, (int)m) : 0));
  }
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(intValue(0));
  c.ret(intValue(monthDays(y, m)));
}

void fnQuarter(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(intValue(0));
  c.ret(intValue((m - 1) / 3 + 1));
}

// WEEK( [date], [simple] ): the ISO week number; with `simple`, weeks
// counted from January 1st.
void fnWeek(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(intValue(0));
  if (logArg(c, 2, false)) return c.ret(intValue((j - julianFromYmd(y, 1, 1)) / 7 + 1));
  int isoDow = (dow(j) + 5) % 7 + 1;
  int32_t thursday = j - isoDow + 4;
  int ty, tm, td;
  ymdFromJulian(thursday, ty, tm, td);
  c.ret(intValue((thursday - julianFromYmd(ty, 1, 1)) / 7 + 1));
}

// WOM( [date] ): the week of the month, weeks starting on Sunday.
void fnWom(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(intValue(0));
  int firstDow = dow(julianFromYmd(y, m, 1));
  c.ret(intValue((d + firstDow - 2) / 7 + 1));
}

std::string yearText(int y) {
  char buf[8];
  if (settings().century) std::snprintf(buf, sizeof buf, "%04d", y);
  else std::snprintf(buf, sizeof buf, "%02d", y % 100);
  return buf;
}

// DMY( [date], [with point] ): "29 February 24" ("29. February 24").
void fnDmy(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(Value::string(""));
  std::string s = std::to_string(d) + (logArg(c, 2, false) ? ". " : " ") + langMonthName(m) + " " + yearText(y);
  c.ret(Value::string(std::move(s)));
}

// MDY( [date] ): "February 29, 24".
void fnMdy(Ctx& c) {
  int y, m, d;
  int32_t j;
  if (!dateArg(c, 1, y, m, d, j)) return c.ret(Value::string(""));
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", d);
  c.ret(Value::string(langMonthName(m) + " " + buf + ", " + yearText(y)));
}

// SECTOTIME( seconds, [hundredths] ): "hh:mm:ss" (".hh" added).
void fnSectotime(Ctx& c) {
  double s = dblArg(c, 1, 0);
  if (s < 0) s = 0;
  int64_t cs = (int64_t)std::llround(s * 100);
  int64_t total = cs / 100;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (long long)(total / 3600 % 100), (long long)(total / 60 % 60),
                (long long)(total % 60));
  std::string out = buf;
  if (logArg(c, 2, false)) {
    std::snprintf(buf, sizeof buf, ".%02lld", (long long)(cs % 100));
    out += buf;
  }
  c.ret(Value::string(std::move(out)));
}

// Reads "hh[:mm[:ss[.hh]]]"; false when a part is out of range.
bool parseTime(const std::string& t, double& secs) {
  int parts[3] = {0, 0, 0};
  int np = 0;
  size_t p = 0;
  while (np < 3 && p < t.size()) {
    if (!(t[p] >= '0' && t[p] <= '9')) return false;
    int v = 0, digits = 0;
    while (p < t.size() && t[p] >= '0' && t[p] <= '9') v = v * 10 + (t[p++] - '0'), ++digits;
    if (digits > 2) return false;
    parts[np++] = v;
    if (p < t.size() && t[p] == ':') ++p;
    else break;
  }
  double frac = 0;
  if (p < t.size() && t[p] == '.' && np == 3) {
    double scale = 0.1;
    for (++p; p < t.size() && t[p] >= '0' && t[p] <= '9'; ++p, scale /= 10) frac += (t[p] - '0') * scale;
  }
  if (p != t.size()) return false;
  if (parts[0] > 24 || parts[1] > 59 || parts[2] > 59) return false;
  secs = parts[0] * 3600 + parts[1] * 60 + parts[2] + frac;
  return true;
}

void fnTimetosec(Ctx& c) {
  double s = 0;
  if (!c.arg(1).isString()) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    s = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  } else if (!parseTime(c.arg(1).str(), s)) {
    s = 0;
  }
  c.ret(Value::number(s, 0, 2));
}

void fnTimevalid(Ctx& c) {
  double s;
  c.ret(Value::logical(c.arg(1).isString() && c.arg(1).strLen() > 0 && parseTime(c.arg(1).str(), s)));
}

// MILLISEC( n ): waits n milliseconds (at most a minute).
void fnMillisec(Ctx& c) {
  int64_t ms = std::clamp<int64_t>(intArg(c, 1, 0), 0, 60000);
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  c.ret(Value::string(""));
}

// SETDATE/SETTIME would change the system clock, which a script may not do.
void fnRefuseClock(Ctx& c) { c.ret(Value::logical(false)); }

const FuncDef kCtDateFunctions[] = {
    {"BOM", fnBom},
    {"EOM", fnEom},
    {"BOQ", fnBoq},
    {"EOQ", fnEoq},
    {"BOY", fnBoy},
    {"EOY", fnEoy},
    {"ADDMONTH", fnAddmonth},
    {"CTODOW", fnCtodow},
    {"CTOMONTH", fnCtomonth},
    {"NTOCDOW", fnNtocdow},
    {"NTOCMONTH", fnNtocmonth},
    {"DAYSINMONTH", fnDaysinmonth},
    {"DAYSTOMONTH", fnDaystomonth},
    {"DOY", fnDoy},
    {"ISLEAP", fnIsleap},
    {"LASTDAYOM", fnLastdayom},
    {"QUARTER", fnQuarter},
    {"WEEK", fnWeek},
    {"WOM", fnWom},
    {"DMY", fnDmy},
    {"MDY", fnMdy},
    {"SECTOTIME", fnSectotime},
    {"TIMETOSEC", fnTimetosec},
    {"TIMEVALID", fnTimevalid},
    {"MILLISEC", fnMillisec},
    {"SETDATE", fnRefuseClock},
    {"SETTIME", fnRefuseClock},
};

}  // namespace

XB_REGISTER("", kCtDateFunctions);

}  // namespace xb::rtl::ct
