// Date and time functions: DATE/TIME, conversions between dates and text
// (CTOD, DTOC, DTOS, STOD and the HB_ variants with explicit formats), the
// parts of a date (DAY, MONTH, YEAR, DOW, CDOW, CMONTH), timestamps
// (HB_DATETIME, HB_TTOC, HB_TSTOSTR, HB_STOT...), clocks (SECONDS,
// HB_MILLISECONDS...) and SET CENTURY.
//
// Dates are julian day numbers (0 = the empty date); timestamps add the
// milliseconds of the day. Text of dates follows the SET DATE format and
// SET EPOCH decides the century of two-digit years read from text.
#include <chrono>
#include <ctime>

#include "rtl/lang_module.h"
#include "rtl/native_helpers.h"
#include "rtl/set_state.h"

namespace xb::rtl {

// Formats a day with an explicit date format by swapping fmt into the shared settings and clearing
// SET CENTURY while dateToString runs, then restoring both values. The old format is moved out
// first, so assigning fmt cannot overwrite it before the restore.
std::string dateWithFormat(int32_t julian, const std::string& fmt) {
  Settings& s = settings();
  std::string saved = std::move(s.dateFormat);
  bool century = s.century;
  s.dateFormat = fmt;
  s.century = false;
  std::string out = dateToString(julian);
  s.dateFormat = std::move(saved);
  s.century = century;
  return out;
}

// Reads a date written in the format fmt: the day, month and year numbers in
// the order the format gives them, separated by anything that is not a
// digit. Returns 0 (the empty date) for text that is not a valid date.
int32_t dateFromText(const std::string& text, const std::string& fmt) {
  // field order and widths from the format
  char order[3];
  // Each of d, m and y is recorded once, in the order it first appears, with the length of its
  // letter run. A later run of a letter already seen is skipped.
  int widths[3] = {0, 0, 0};
  int nf = 0;
  bool separated = false;
  for (size_t i = 0; i < fmt.size();) {
    // OR-ing 0x20 folds ASCII upper case to lower, so "DD/MM/YYYY" and "dd/mm/yyyy" scan alike.
    char lc = (char)(fmt[i] | 0x20);
    if (lc == 'd' || lc == 'm' || lc == 'y') {
      size_t n = 0;
      while (i + n < fmt.size() && (char)(fmt[i + n] | 0x20) == lc) ++n;
      bool seen = false;
      for (int k = 0; k < nf; ++k) seen = seen || order[k] == lc;
      if (!seen && nf < 3) {
        order[nf] = lc;
        widths[nf] = (int)n;
        ++nf;
      }
      i += n;
    } else {
      // Any other character, other letters included, marks the format as separated. This switches
      // the reader below from fixed widths to digit runs.
      separated = true;
      ++i;
    }
  }
  // A format lacking any one of day, month or year cannot be read, so the result is the empty
  // date.
  if (nf < 3) return 0;
  int y = 0, m = 0, d = 0, yDigits = 0;
  size_t p = 0;
  bool any = false;
  for (int k = 0; k < 3; ++k) {
    while (p < text.size() && !(text[p] >= '0' && text[p] <= '9')) ++p;
    // With separators, a field takes its digit run, up to 3 digits or 4 for the year. Without
    // them, the widths from the format cut the text: "yyyymmdd" reads "20240305" as 2024, 03, 05.
    int limit = separated ? (order[k] == 'y' ? 4 : 3) : widths[k];
    if (order[k] == 'y' && limit < 4 && separated) limit = 4;
    int v = 0, n = 0;
    while (p < text.size() && n < limit && text[p] >= '0' && text[p] <= '9') v = v * 10 + (text[p++] - '0'), ++n;
    if (n) any = true;
    if (order[k] == 'd') d = v;
    else if (order[k] == 'm') m = v;
    else y = v, yDigits = n;
  }
  // Text with no digits at all gives the empty date.
  if (!any) return 0;
  // Years read with at most two digits, or none, take their century from SET EPOCH. With epoch
  // 1950, "24" first becomes 1924, which is below 1950, so it becomes 2024; "75" stays 1975.
  if (yDigits <= 2) {
    int epoch = settings().epoch;
    y += epoch / 100 * 100;
    if (y < epoch) y += 100;
  }
  return julianFromYmd(y, m, d);
}

std::string dtosOf(int32_t j) {
  // The empty date, and any day number at or below zero, gives eight blanks rather than digits.
  if (j <= 0) return std::string(8, ' ');
  int y, m, d;
  ymdFromJulian(j, y, m, d);
  if (y < 0 || y > 9999) return "00000000";   // a day number no calendar date has
  char buf[16];
  // Zero-padded fields make the text sort as the date does, e.g. 5 March 2024 gives "20240305".
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

namespace {

// ---- helpers ------------------------------------------------------------------

int32_t todayJulian(int32_t* msOfDay = nullptr) {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  if (msOfDay) {
    // Only the sub-second part comes from the clock's count. Hours, minutes and seconds come from
    // the local broken-down time, so msOfDay counts from local midnight.
    int ms = (int)(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    *msOfDay = ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000 + ms;
  }
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  return julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Julian day of a date or timestamp argument; false for other types.
bool julianArg(const Ctx& c, int i, int32_t& j) {
  const Value& v = c.arg(i);
  // Both dates and timestamps pass; for a timestamp only its day is given back and the time of day
  // is dropped.
  if (!v.isDateTime()) return false;
  j = v.u.dt.julian;
  return true;
}

int dayOfWeek(int32_t j) {   // 1 = Sunday
  // The empty date has no weekday and gives 0.
  if (j <= 0) return 0;
  static const int32_t ref = julianFromYmd(1970, 1, 4);   // a Sunday
  // Days are counted from a known Sunday. In C++, % on a negative difference yields a negative
  // remainder, which the next line moves into 0..6. The day after ref gives 2, Monday.
  int r = (int)((j - ref) % 7);
  if (r < 0) r += 7;
  return r + 1;
}

// Splits milliseconds since midnight into fields: 45296789 gives "12:34:56.789", or "12:34:56"
// without milliseconds.
std::string timeOfDay(int32_t ms, bool withMs) {
  char buf[32];
  if (withMs)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
  return buf;
}

// SET TIME FORMAT (kept with the other SET values).
std::string timeFormat() {
  Value f = setGet(kSetTimeFormat);
  // A non-string or empty SET TIME FORMAT falls back to the full format with milliseconds.
  return f.isString() && f.strLen() ? f.str() : std::string("hh:mm:ss.fff");
}

// A time of day in a format of hh, mm, ss, fff (or f...) and "pp" (AM/PM).
std::string timeWithFormat(int32_t ms, const std::string& fmt) {
  int h = ms / 3600000, mi = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
  // A "pp" or "PP" anywhere in the format switches every h run to the 12-hour clock.
  bool pm = fmt.find("pp") != std::string::npos || fmt.find("PP") != std::string::npos;
  std::string out;
  // The format is consumed in runs of one case-folded letter, and the run length sets the field
  // width. For example, "hh:mm pp" at 13:05 gives "01:05 PM".
  for (size_t i = 0; i < fmt.size();) {
    char lc = (char)(fmt[i] | 0x20);
    size_t n = 0;
    while (i + n < fmt.size() && (char)(fmt[i + n] | 0x20) == lc) ++n;
    char buf[16];
    if (lc == 'h') {
      // Hour 0 and hour 12 both show as 12 on the 12-hour clock.
      int hv = pm ? (h % 12 == 0 ? 12 : h % 12) : h;
      std::snprintf(buf, sizeof buf, "%0*d", (int)n, hv);
      out += buf;
    } else if (lc == 'm') {
      std::snprintf(buf, sizeof buf, "%0*d", (int)n, mi);
      out += buf;
    } else if (lc == 's') {
      std::snprintf(buf, sizeof buf, "%0*d", (int)n, s);
      out += buf;
    } else if (lc == 'f') {
      // The milliseconds are written as three digits and then cut or padded to the run length: "f"
      // keeps tenths, and "ffff" adds a trailing 0.
      std::snprintf(buf, sizeof buf, "%03d", f);
      std::string t = buf;
      t.resize(n, '0');
      out += t;
    } else if (lc == 'p') {
      out += h < 12 ? "AM" : "PM";
      // A run longer than two p letters is padded with blanks, so the output keeps the format's
      // width.
      if (n > 2) out.append(n - 2, ' ');
    } else {
      // Any other run, separators included, is copied unchanged.
      out.append(fmt, i, n);
    }
    i += n;
  }
  return out;
}

// Reads hh[:mm[:ss[.fff]]] with an optional AM/PM; -1 when invalid.
int32_t timeFromText(const std::string& t) {
  int parts[3] = {0, 0, 0};
  int np = 0, frac = 0, fracDigits = 0;
  size_t p = 0;
  while (p < t.size() && t[p] == ' ') ++p;
  // Reads up to three numbers joined by colons. Reading stops at the first non-colon after a
  // number, so "10" alone is 10:00:00.
  while (np < 3 && p < t.size() && t[p] >= '0' && t[p] <= '9') {
    int v = 0;
    while (p < t.size() && t[p] >= '0' && t[p] <= '9') v = v * 10 + (t[p++] - '0');
    parts[np++] = v;
    if (p < t.size() && t[p] == ':') ++p;
    else break;
  }
  // A fraction is taken only after all three parts. Its first three digits are kept and shorter
  // ones are scaled, so ".5" gives 500 ms and ".12345" gives 123.
  if (p < t.size() && (t[p] == '.' || t[p] == ',') && np == 3) {
    ++p;
    while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
      if (fracDigits < 3) frac = frac * 10 + (t[p] - '0'), ++fracDigits;
      ++p;
    }
    while (fracDigits < 3) frac *= 10, ++fracDigits;
  }
  while (p < t.size() && t[p] == ' ') ++p;
  if (p + 1 < t.size() + 1 && p < t.size()) {
    char a = (char)(t[p] | 0x20);
    if ((a == 'a' || a == 'p') && p + 1 < t.size() && (char)(t[p + 1] | 0x20) == 'm') {
      // 12 becomes 0 first, then PM adds 12. So "1:15 pm" gives 13:15 and "12:30 am" gives 00:30.
      if (parts[0] == 12) parts[0] = 0;
      if (a == 'p') parts[0] += 12;
    }
  }
  // Range checks come after the AM/PM shift, so "13 pm" (25 hours) is rejected. Text without
  // digits reads as 00:00:00 rather than invalid, and anything after the time or marker is
  // ignored.
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return -1;
  return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + frac;
}

// ---- dates and text ---------------------------------------------------------------

void fnDate(Ctx& c) { c.ret(Value::date(todayJulian())); }

void fnTime(Ctx& c) {
  int32_t ms;
  // Only the time of day is used; the day number returned is discarded.
  todayJulian(&ms);
  c.ret(Value::string(timeOfDay(ms, false)));
}

void fnCtod(Ctx& c) {
  // Non-text raises an argument error; the text is read with the SET DATE format.
  if (!c.arg(1).isString()) return argError(c, 1119);
  c.ret(Value::date(dateFromText(c.arg(1).str(), settings().dateFormat)));
}

void fnDtoc(Ctx& c) {
  int32_t j;
  if (!julianArg(c, 1, j)) return argError(c, 1118);
  c.ret(Value::string(dateToString(j)));
}

std::string dtos(int32_t j) { return dtosOf(j); }

void fnDtos(Ctx& c) {
  int32_t j;
  if (!julianArg(c, 1, j)) return argError(c, 1120);
  c.ret(Value::string(dtos(j)));
}

// "YYYYMMDD" to a julian day, 0 when invalid.
int32_t julianFromDtos(const std::string& s, size_t at = 0) {
  // Needs eight characters from at onward. Characters after them are ignored, and any non-digit
  // among the eight gives 0.
  if (s.size() < at + 8) return 0;
  int v[3] = {0, 0, 0};
  // Fixed widths: four digits of year, then two of month and two of day.
  static const int len[3] = {4, 2, 2};
  size_t p = at;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < len[k]; ++i, ++p) {
      char ch = s[p];
      if (ch < '0' || ch > '9') return 0;
      v[k] = v[k] * 10 + (ch - '0');
    }
  }
  return julianFromYmd(v[0], v[1], v[2]);
}

// A non-text argument gives the empty date without an argument error, unlike CTOD.
void fnStod(Ctx& c) { c.ret(Value::date(c.arg(1).isString() ? julianFromDtos(c.arg(1).str()) : 0)); }

void fnHbCtod(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1119);
  // An explicit format in argument 2 replaces SET DATE for this call only; the settings are not
  // changed.
  const std::string& fmt = c.arg(2).isString() ? c.arg(2).str() : settings().dateFormat;
  c.ret(Value::date(dateFromText(c.arg(1).str(), fmt)));
}

void fnHbDtoc(Ctx& c) {
  int32_t j;
  if (!julianArg(c, 1, j)) return argError(c, 1118);
  // Without a format string this behaves as plain DTOC.
  if (!c.arg(2).isString()) return c.ret(Value::string(dateToString(j)));
  c.ret(Value::string(dateWithFormat(j, c.arg(2).str())));
}

// ---- parts of a date ------------------------------------------------------------------

void datePart(Ctx& c, int subCode, int which, int width) {
  int32_t j;
  if (!julianArg(c, 1, j)) return argError(c, subCode);
  int y = 0, m = 0, d = 0;
  // The empty date leaves year, month and day at 0, and dayOfWeek also gives 0 for it, so every
  // part of an empty date is 0.
  if (j > 0) ymdFromJulian(j, y, m, d);
  // which selects the part: 0 is year, 1 month, 2 day, and anything else the weekday. width is
  // passed on to intValue.
  int v = which == 0 ? y : which == 1 ? m : which == 2 ? d : dayOfWeek(j);
  c.ret(intValue(v, width));
}

void fnYear(Ctx& c) { datePart(c, 1112, 0, 5); }
void fnMonth(Ctx& c) { datePart(c, 1113, 1, 3); }
void fnDay(Ctx& c) { datePart(c, 1114, 2, 3); }
void fnDow(Ctx& c) { datePart(c, 1115, 3, 3); }

void fnCdow(Ctx& c) {
  int32_t j;
  if (!julianArg(c, 1, j)) return argError(c, 1117);
  // The empty date gives an empty name instead of calling langDayName.
  c.ret(Value::string(j > 0 ? langDayName(dayOfWeek(j)) : ""));
}

void fnCmonth(Ctx& c) {
  int32_t j;
  if (!julianArg(c, 1, j)) return argError(c, 1116);
  int y = 0, m = 0, d = 0;
  if (j > 0) ymdFromJulian(j, y, m, d);
  // Month 0, from the empty date, gives an empty name.
  c.ret(Value::string(m > 0 ? langMonthName(m) : ""));
}

// HB_CDAY( n ): the name of day n of the week (1 = Sunday).
void fnHbCday(Ctx& c) {
  int64_t n = intArg(c, 1, 0);
  // n goes to langDayName as given, with no range check here.
  c.ret(Value::string(langDayName((int)n)));
}

// HB_WEEK( date, [@year], [@dow] ): the ISO 8601 week number.
void fnHbWeek(Ctx& c) {
  int32_t j;
  // A non-date argument or the empty date stores 0 in both by-reference arguments and returns week
  // 0.
  if (!julianArg(c, 1, j) || j <= 0) {
    c.store(2, intValue(0));
    c.store(3, intValue(0));
    return c.ret(intValue(0));
  }
  // Maps 1 = Sunday .. 7 = Saturday to ISO numbering: Sunday (1) gives (1+5)%7+1 = 7, and Monday
  // (2) gives 1.
  int isoDow = (dayOfWeek(j) + 5) % 7 + 1;   // 1 = Monday
  // The Thursday of the same Monday-to-Sunday week decides the ISO year, and its distance from 1
  // January of that year gives the week. Friday 2021-01-01 has isoDow 5, and its Thursday is
  // 2020-12-31, 365 days after 2020-01-01, so it falls in week 53 of 2020.
  int32_t thursday = j - isoDow + 4;
  int y, m, d;
  ymdFromJulian(thursday, y, m, d);
  int week = (thursday - julianFromYmd(y, 1, 1)) / 7 + 1;
  c.store(2, intValue(y));
  c.store(3, intValue(isoDow));
  c.ret(intValue(week));
}

// ---- timestamps ---------------------------------------------------------------------

int32_t msFromParts(const Ctx& c, int first) {
  // Hours, minutes and milliseconds are whole numbers, while seconds may carry a fraction. All are
  // summed in doubles and rounded: 1, 30, 15.5, 0 gives 5415500.
  int64_t h = intArg(c, first, 0), mi = intArg(c, first + 1, 0);
  double s = dblArg(c, first + 2, 0);
  int64_t ms = intArg(c, first + 3, 0);
  double total = ((double)h * 60 + (double)mi) * 60000 + s * 1000 + (double)ms;
  return (int32_t)std::llround(total);
}

// A timestamp from a julian day and milliseconds that may spill over days.
Value makeTimestamp(int64_t julian, int64_t ms) {
  // Whole days in ms move into julian and the remainder is kept. C++ % keeps the sign of ms, so a
  // negative remainder borrows a day: day 100 with -1000 ms becomes day 99 at 86399000.
  julian += ms / 86400000;
  ms %= 86400000;
  if (ms < 0) ms += 86400000, --julian;
  // A result before day 0 collapses to the empty timestamp.
  if (julian < 0) julian = 0, ms = 0;
  return Value::timestamp((int32_t)julian, (int32_t)ms);
}

void fnHbDate(Ctx& c) {
  // With no arguments this is today's date; otherwise a missing year, month or day counts as 0.
  if (c.argc() == 0) return c.ret(Value::date(todayJulian()));
  c.ret(Value::date(julianFromYmd((int)intArg(c, 1, 0), (int)intArg(c, 2, 0), (int)intArg(c, 3, 0))));
}

void fnHbDatetime(Ctx& c) {
  if (c.argc() == 0) {
    int32_t ms;
    int32_t j = todayJulian(&ms);
    return c.ret(Value::timestamp(j, ms));
  }
  int32_t j = julianFromYmd((int)intArg(c, 1, 0), (int)intArg(c, 2, 0), (int)intArg(c, 3, 0));
  int32_t ms = msFromParts(c, 4);
  // A time outside one day keeps the date and drops the time to 0 instead of carrying into other
  // days.
  if (ms < 0 || ms >= 86400000) return c.ret(Value::timestamp(j, 0));
  c.ret(Value::timestamp(j, ms));
}

void fnHbDtot(Ctx& c) {
  int32_t j;
  if (!julianArg(c, 1, j)) return argError(c, 1120);
  int32_t ms = 0;
  // Time text that timeFromText rejects (-1) becomes midnight.
  if (c.arg(2).isString()) ms = std::max(0, timeFromText(c.arg(2).str()));
  else if (c.arg(2).isNumber()) ms = (int32_t)std::llround(dblArg(c, 2, 0) * 1000);
  c.ret(makeTimestamp(j, ms));
}

void fnHbTtod(Ctx& c) {
  int32_t j;
  if (!julianArg(c, 1, j)) return argError(c, 1120);
  // A plain date has no time part, so 0 seconds are stored.
  int32_t ms = c.arg(1).isTimestamp() ? c.arg(1).u.dt.ms : 0;
  // Argument 2 receives the time of day in seconds, e.g. 45296.789 for 12:34:56.789.
  c.store(2, Value::number(ms / 1000.0, 0, 3));
  c.ret(Value::date(j));
}

// Plain dates count as midnight.
int32_t msOf(const Value& v) { return v.isTimestamp() ? v.u.dt.ms : 0; }

std::string tsText(const Value& t, const std::string& dfmt, const std::string& tfmt) {
  std::string d = dateWithFormat(t.u.dt.julian, dfmt);
  // An empty timestamp at midnight shows the date text followed by as many blanks as a separator
  // plus a formatted time would take.
  if (t.u.dt.julian <= 0 && msOf(t) == 0) return d + std::string(1 + timeWithFormat(0, tfmt).size(), ' ');
  return d + " " + timeWithFormat(msOf(t), tfmt);
}

// HB_TTOC( t, [date format], [time format] )
void fnHbTtoc(Ctx& c) {
  if (!c.arg(1).isDateTime()) return argError(c, 1120);
  std::string dfmt = c.arg(2).isString() ? c.arg(2).str() : settings().dateFormat;
  // With no explicit date format and SET CENTURY on, a two-letter year group is doubled, so
  // "dd/mm/yy" becomes "dd/mm/yyyy". dateWithFormat clears the century flag while formatting, so
  // the setting is carried into the format text here instead.
  if (!c.arg(2).isString() && settings().century) {
    size_t y = dfmt.find_first_of("yY");
    size_t n = 0;
    while (y != std::string::npos && y + n < dfmt.size() && (dfmt[y + n] | 0x20) == 'y') ++n;
    if (n == 2) dfmt.insert(y, "yy");
  }
  std::string tfmt = c.arg(3).isString() ? c.arg(3).str() : timeFormat();
  c.ret(Value::string(tsText(c.arg(1), dfmt, tfmt)));
}

// HB_CTOT( text, [date format], [time format] )
void fnHbCtot(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1119);
  const std::string& s = c.arg(1).str();
  const std::string& dfmt = c.arg(2).isString() ? c.arg(2).str() : settings().dateFormat;
  // the date part ends at the first blank after its first digit
  size_t p = s.find_first_of("0123456789");
  size_t sp = p == std::string::npos ? std::string::npos : s.find(' ', p);
  // Text without digits gives npos, so the whole string goes to dateFromText and the time stays 0.
  // Otherwise "05/03/2024 10:15" splits into date and time at the blank.
  int32_t j = dateFromText(s.substr(0, sp), dfmt);
  int32_t ms = sp == std::string::npos ? 0 : timeFromText(s.substr(sp + 1));
  // A bad date or a bad time makes the whole result the empty timestamp.
  if (j <= 0 || ms < 0) return c.ret(Value::timestamp(0, 0));
  c.ret(Value::timestamp(j, ms));
}

// HB_TSTOSTR( t, [lPacked] ): "YYYY-MM-DD HH:MM:SS.fff"; packed drops the
// time parts that are zero.
void fnHbTstostr(Ctx& c) {
  const Value& t = c.arg(1);
  // A non-date argument gives an empty string, not an argument error.
  if (!t.isDateTime()) return c.ret(Value::string(""));
  int y = 0, m = 0, d = 0;
  if (t.u.dt.julian > 0) ymdFromJulian(t.u.dt.julian, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %s", y, m, d, timeOfDay(msOf(t), true).c_str());
  std::string s = buf;
  if (logArg(c, 2, false)) {
    int32_t ms = msOf(t);
    // In packed form, midnight keeps only "YYYY-MM-DD" (10 characters) and whole seconds drop
    // ".fff" (19 characters). The empty timestamp at midnight becomes empty text.
    if (ms == 0) s.resize(10);
    else if (ms % 1000 == 0) s.resize(19);
    if (t.u.dt.julian <= 0 && ms == 0) s = "";
  }
  c.ret(Value::string(std::move(s)));
}

// HB_STRTOTS( "YYYY-MM-DD [HH:MM[:SS[.fff]]]" ) and "YYYYMMDD..." forms.
void fnHbStrtots(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::timestamp(0, 0));
  std::string s = c.arg(1).str();
  size_t p = s.find_first_not_of(' ');
  if (p == std::string::npos) return c.ret(Value::timestamp(0, 0));
  int v[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    int n = 0;
    // The year takes up to four digits and month and day up to two, so both "2024-03-05" and
    // "20240305" parse. One -, / or . may follow the year and the month.
    int limit = k == 0 ? 4 : 2;
    while (p < s.size() && n < limit && s[p] >= '0' && s[p] <= '9') v[k] = v[k] * 10 + (s[p++] - '0'), ++n;
    if (n == 0) return c.ret(Value::timestamp(0, 0));
    if (p < s.size() && (s[p] == '-' || s[p] == '/' || s[p] == '.') && k < 2) ++p;
  }
  int32_t j = julianFromYmd(v[0], v[1], v[2]);
  while (p < s.size() && (s[p] == ' ' || s[p] == 'T')) ++p;
  int32_t ms = p < s.size() ? timeFromText(s.substr(p)) : 0;
  // An invalid date or time gives the empty timestamp.
  if (j <= 0 || ms < 0) return c.ret(Value::timestamp(0, 0));
  c.ret(Value::timestamp(j, ms));
}

// HB_TTOS( t ): "YYYYMMDDHHMMSSfff".
void fnHbTtos(Ctx& c) {
  const Value& t = c.arg(1);
  if (!t.isDateTime()) return argError(c, 1120);
  int32_t ms = msOf(t);
  char buf[32];
  // The time fields are fixed width, giving 9 digits after the 8 of the date.
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  std::string d = dtos(t.u.dt.julian);
  // The empty date is written as zeros, not the eight blanks dtos gives, so the text stays all
  // digits.
  if (t.u.dt.julian <= 0) d = "00000000";
  c.ret(Value::string(d + buf));
}

// HB_STOT( "YYYYMMDD[HHMMSS[fff]]" )
void fnHbStot(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::timestamp(0, 0));
  std::string s = c.arg(1).str();
  // Only digits are kept, so "2024-03-05 10:15:00" reads like "20240305101500".
  std::string digits;
  for (char ch : s)
    if (ch >= '0' && ch <= '9') digits += ch;
  int32_t j = julianFromDtos(digits);
  if (j <= 0) return c.ret(Value::timestamp(0, 0));
  // julianFromDtos succeeded, so at least 8 digits exist. The rest is padded with 0 or cut to 9
  // digits, HHMMSSfff.
  digits = digits.substr(8);
  digits.resize(9, '0');
  int h = std::stoi(digits.substr(0, 2)), mi = std::stoi(digits.substr(2, 2)), se = std::stoi(digits.substr(4, 2));
  int f = std::stoi(digits.substr(6, 3));
  // Out-of-range hours, minutes or seconds reject the whole value; three digits keep milliseconds
  // at 999 or below.
  if (h > 23 || mi > 59 || se > 59) return c.ret(Value::timestamp(0, 0));
  c.ret(Value::timestamp(j, ((h * 60 + mi) * 60 + se) * 1000 + f));
}

// HB_TTON( t ): days as a number with the time as its fraction.
void fnHbTton(Ctx& c) {
  const Value& t = c.arg(1);
  if (!t.isDateTime()) return argError(c, 1120);
  // Returns the day number plus the fraction of the day, e.g. noon on day 10 gives 10.5.
  c.ret(Value::number(t.u.dt.julian + msOf(t) / 86400000.0, 0, 8));
}

void fnHbNtot(Ctx& c) {
  double n = dblArg(c, 1, 0);
  if (!std::isfinite(n) || std::fabs(n) > 1e9) n = 0;   // no day that far
  // floor keeps the fraction non-negative for negative input: 2.75 gives day 2 at 64800000 ms
  // (18:00). A fraction that rounds up to a full day spills into the next day through
  // makeTimestamp.
  double day = std::floor(n);
  c.ret(makeTimestamp((int64_t)day, std::llround((n - day) * 86400000.0)));
}

void tsPart(Ctx& c, int which) {
  const Value& t = c.arg(1);
  if (!t.isDateTime()) return argError(c, 1120);
  int32_t ms = msOf(t);
  switch (which) {
    case 0: return c.ret(intValue(ms / 3600000));
    case 1: return c.ret(intValue(ms / 60000 % 60));
    // Seconds within the minute, with the milliseconds as the fraction.
    default: return c.ret(Value::number(ms % 60000 / 1000.0, 0, 3));
  }
}
void fnHbHour(Ctx& c) { tsPart(c, 0); }
void fnHbMinute(Ctx& c) { tsPart(c, 1); }
void fnHbSec(Ctx& c) { tsPart(c, 2); }

// HB_TTOSEC/MSEC/MIN/HOUR: the whole timestamp counted in that unit.
void tsTotal(Ctx& c, double unitMs) {
  const Value& t = c.arg(1);
  if (!t.isDateTime()) return argError(c, 1120);
  // The count runs from day 0, so the day number is part of the total, not only the time of day.
  double ms = (double)t.u.dt.julian * 86400000.0 + msOf(t);
  c.ret(Value::number(ms / unitMs, 0, unitMs == 1 ? 0 : 3));
}
void fnHbTtosec(Ctx& c) { tsTotal(c, 1000); }
void fnHbTtomsec(Ctx& c) { tsTotal(c, 1); }
void fnHbTtomin(Ctx& c) { tsTotal(c, 60000); }
void fnHbTtohour(Ctx& c) { tsTotal(c, 3600000); }

void fromTotal(Ctx& c, double unitMs) {
  double ms = dblArg(c, 1, 0) * unitMs;
  // The total becomes day 0 plus milliseconds; makeTimestamp carries whole days into the date and
  // turns negative totals into the empty timestamp.
  c.ret(makeTimestamp(0, std::llround(ms)));
}
void fnHbSectot(Ctx& c) { fromTotal(c, 1000); }
void fnHbMsectot(Ctx& c) { fromTotal(c, 1); }

// HB_NTOHOUR/NTOMIN/NTOSEC/NTOMSEC: a day count (with fraction) in that unit.
void dayFraction(Ctx& c, double unitsPerDay) {
  // Only numbers are accepted; 0.5 days gives 12 with 24 units per day.
  if (!c.arg(1).isNumber()) return argError(c, 1120);
  c.ret(Value::number(dblArg(c, 1, 0) * unitsPerDay, 0, 3));
}
void fnHbNtohour(Ctx& c) { dayFraction(c, 24); }
void fnHbNtomin(Ctx& c) { dayFraction(c, 1440); }
void fnHbNtosec(Ctx& c) { dayFraction(c, 86400); }
void fnHbNtomsec(Ctx& c) { dayFraction(c, 86400000); }

int utcOffsetSeconds() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_gmtoff is the local offset east of UTC in seconds at the current moment, e.g. 3600 for one
  // hour east.
  return (int)tm.tm_gmtoff;
}
void fnHbUtcoffset(Ctx& c) { c.ret(intValue(utcOffsetSeconds())); }
void fnHbTstoutc(Ctx& c) {
  const Value& t = c.arg(1);
  if (!t.isDateTime()) return c.ret(Value::timestamp(0, 0));
  // Subtracts the current offset, so local 10:00 with offset 3600 becomes 09:00. The offset is the
  // one in effect now, not at the timestamp's date, and makeTimestamp handles crossing a day
  // boundary.
  c.ret(makeTimestamp(t.u.dt.julian, (int64_t)msOf(t) - (int64_t)utcOffsetSeconds() * 1000));
}
void fnHbUtctots(Ctx& c) {
  const Value& t = c.arg(1);
  if (!t.isDateTime()) return c.ret(Value::timestamp(0, 0));
  // Works the other way from HB_TSTOUTC: the current offset is added.
  c.ret(makeTimestamp(t.u.dt.julian, (int64_t)msOf(t) + (int64_t)utcOffsetSeconds() * 1000));
}

// ---- clocks and time texts ----------------------------------------------------------

void fnSeconds(Ctx& c) {
  int32_t ms;
  todayJulian(&ms);
  // Seconds since local midnight, with the milliseconds as the fraction.
  c.ret(Value::number(ms / 1000.0, 0, 2));
}

void fnHbMilliseconds(Ctx& c) {
  using namespace std::chrono;
  // Milliseconds on the system clock since its epoch, not since midnight.
  c.ret(intValue(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()));
}

void fnHbSecondscpu(Ctx& c) {
  // std::clock measures processor time used by the process, not wall time.
  c.ret(Value::number((double)std::clock() / CLOCKS_PER_SEC, 0, 2));
}

// Converts a count of clock ticks, as std::clock returns, to seconds.
void fnHbClocks2secs(Ctx& c) { c.ret(Value::number(dblArg(c, 1, 0) / CLOCKS_PER_SEC, 0, 2)); }

// SECS( "hh:mm:ss" ): seconds since midnight.
void fnSecs(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(intValue(0));
  int32_t ms = timeFromText(c.arg(1).str());
  // Invalid time text gives 0; the milliseconds are dropped.
  c.ret(intValue(ms < 0 ? 0 : ms / 1000));
}

// DAYS( seconds ): whole days in a number of seconds.
void fnDays(Ctx& c) { c.ret(intValue((int64_t)(dblArg(c, 1, 0) / 86400))); }

// ELAPTIME( start, end ): "hh:mm:ss" between two times of day, across
// midnight when end is earlier.
void fnElaptime(Ctx& c) {
  // Texts that timeFromText rejects count as midnight.
  int32_t a = timeFromText(strArg(c, 1)), b = timeFromText(strArg(c, 2));
  if (a < 0) a = 0;
  if (b < 0) b = 0;
  // The difference is truncated to whole seconds, and a negative one wraps across midnight: from
  // 23:00:00 to 01:00:00 gives 02:00:00.
  int32_t d = (b - a) / 1000 * 1000;
  if (d < 0) d += 86400000;
  c.ret(Value::string(timeOfDay(d, false)));
}

// AMPM( "hh:mm:ss" ): the 12-hour form with " am"/" pm".
void fnAmpm(Ctx& c) {
  std::string s = strArg(c, 1);
  int h = 0;
  size_t i = 0;
  while (i < s.size() && i < 2 && s[i] >= '0' && s[i] <= '9') h = h * 10 + (s[i++] - '0');
  bool pm = h >= 12;
  if (h > 12) h -= 12;
  // Hour 0 shows as 12 am, while 12 stays 12 and is pm. So "14:30:00" gives " 2:30:00 pm" and
  // "00:15" gives "12:15 am".
  if (h == 0 && i > 0) h = 12;
  char buf[16];
  // %2d pads one-digit hours with a blank.
  std::snprintf(buf, sizeof buf, "%2d", h);
  std::string out = buf + s.substr(std::min(i, s.size()));
  out += pm ? " pm" : " am";
  c.ret(Value::string(std::move(out)));
}

// ---- SET CENTURY -------------------------------------------------------------------------

// Rebuilds the date format for a century setting: the year group gets four
// or two letters and the whole format becomes upper case.
void applyCentury(bool on) {
  Settings& s = settings();
  std::string fmt = s.dateFormat;
  std::string out;
  bool yearDone = false;
  for (size_t i = 0; i < fmt.size();) {
    char lc = (char)(fmt[i] | 0x20);
    if (lc == 'y') {
      size_t n = 0;
      while (i + n < fmt.size() && (char)(fmt[i + n] | 0x20) == 'y') ++n;
      // Only the first year group is written, as four or two letters; any later year group is
      // dropped.
      if (!yearDone) out += on ? "YYYY" : "YY";
      yearDone = true;
      i += n;
    } else {
      // Everything else is upper-cased, so "dd/mm/yy" with century on becomes "DD/MM/YYYY".
      out += upperAscii(fmt[i]);
      ++i;
    }
  }
  s.dateFormat = out;
  s.century = on;
}

// __SETCENTURY( [lOn | "ON" | "OFF"] ): the previous setting.
void fnSetcentury(Ctx& c) {
  bool old = settings().century;
  const Value& v = c.arg(1);
  bool on = old;
  if (v.isLogical()) on = v.u.l;
  else if (v.isString()) {
    std::string t = v.str();
    for (auto& ch : t) ch = upperAscii(ch);
    if (t == "ON") on = true;
    else if (t == "OFF") on = false;
  }
  // A string other than ON or OFF keeps the old setting but still rebuilds the format. With no
  // logical or string argument nothing changes, and only the old value is returned.
  if (v.isLogical() || v.isString()) applyCentury(on);
  c.ret(Value::logical(old));
}

// Maps each function name to its handler; STOD and HB_STOD share fnStod.
const FuncDef kDateFunctions[] = {
    {"DATE", fnDate},
    {"TIME", fnTime},
    {"CTOD", fnCtod},
    {"DTOC", fnDtoc},
    {"DTOS", fnDtos},
    {"STOD", fnStod},
    {"HB_STOD", fnStod},
    {"HB_CTOD", fnHbCtod},
    {"HB_DTOC", fnHbDtoc},
    {"YEAR", fnYear},
    {"MONTH", fnMonth},
    {"DAY", fnDay},
    {"DOW", fnDow},
    {"CDOW", fnCdow},
    {"CMONTH", fnCmonth},
    {"HB_CDAY", fnHbCday},
    {"HB_WEEK", fnHbWeek},
    {"HB_DATE", fnHbDate},
    {"HB_DATETIME", fnHbDatetime},
    {"HB_DTOT", fnHbDtot},
    {"HB_TTOD", fnHbTtod},
    {"HB_TTOC", fnHbTtoc},
    {"HB_CTOT", fnHbCtot},
    {"HB_TSTOSTR", fnHbTstostr},
    {"HB_STRTOTS", fnHbStrtots},
    {"HB_TTOS", fnHbTtos},
    {"HB_STOT", fnHbStot},
    {"HB_TTON", fnHbTton},
    {"HB_NTOT", fnHbNtot},
    {"HB_HOUR", fnHbHour},
    {"HB_MINUTE", fnHbMinute},
    {"HB_SEC", fnHbSec},
    {"HB_TTOSEC", fnHbTtosec},
    {"HB_TTOMSEC", fnHbTtomsec},
    {"HB_TTOMIN", fnHbTtomin},
    {"HB_TTOHOUR", fnHbTtohour},
    {"HB_SECTOT", fnHbSectot},
    {"HB_MSECTOT", fnHbMsectot},
    {"HB_NTOHOUR", fnHbNtohour},
    {"HB_NTOMIN", fnHbNtomin},
    {"HB_NTOSEC", fnHbNtosec},
    {"HB_NTOMSEC", fnHbNtomsec},
    {"HB_UTCOFFSET", fnHbUtcoffset},
    {"HB_TSTOUTC", fnHbTstoutc},
    {"HB_UTCTOTS", fnHbUtctots},
    {"SECONDS", fnSeconds},
    {"HB_MILLISECONDS", fnHbMilliseconds},
    {"HB_SECONDSCPU", fnHbSecondscpu},
    {"HB_CLOCKS2SECS", fnHbClocks2secs},
    {"SECS", fnSecs},
    {"DAYS", fnDays},
    {"ELAPTIME", fnElaptime},
    {"AMPM", fnAmpm},
    {"__SETCENTURY", fnSetcentury},
};

}  // namespace

XB_REGISTER("", kDateFunctions);

}  // namespace xb::rtl
