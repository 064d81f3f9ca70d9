// Date and time functions called directly: reading dates in every field
// order and with SET EPOCH, SET CENTURY rewriting the format, the parts of
// dates, and timestamps through their text forms and back.
#include "rtla_support.h"

using namespace rtla;

// Each case sets the global date format and epoch before CTOD, and the guard restores both when
// the test ends.
TEST(RtlaDates, CtodFollowsTheFormatAndTheEpoch) {
  SettingsGuard g;
  // A two-digit year is placed in the hundred years starting at the epoch, so with 1950 "49"
  // becomes 2049 and "50" stays 1950. An impossible 31 April or a blank mask gives an empty date.
  struct Case { const char* fmt; int epoch; const char* in; const char* dtos; } cases[] = {
      {"mm/dd/yy", 1900, "02/29/24", "19240229"},   {"mm/dd/yy", 1950, "01/01/49", "20490101"},
      {"mm/dd/yy", 1950, "01/01/50", "19500101"},   {"dd.mm.yyyy", 1900, "29.02.2024", "20240229"},
      {"yyyy/mm/dd", 1900, "2023/07/04", "20230704"}, {"yy.mm.dd", 1900, "99.12.31", "19991231"},
      {"dd/mm/yy", 1900, "31/04/24", "        "},    {"mm/dd/yy", 1900, "  /  /  ", "        "},
      {"yyyymmdd", 1900, "20240315", "20240315"},   {"mm-dd-yy", 2000, "7-4-1", "20010704"},
  };
  for (auto& k : cases) {
    xb::settings().dateFormat = k.fmt;
    xb::settings().epoch = k.epoch;
    EXPECT_EQ(dtos(call("CTOD", {S(k.in)})), k.dtos) << k.fmt << " " << k.in;
  }
  // HB_CTOD and HB_DTOC take the format as an argument, so the settings are not consulted.
  EXPECT_EQ(dtos(call("HB_CTOD", {S("2024-03-01"), S("yyyy-mm-dd")})), "20240301");
  EXPECT_EQ(call("HB_DTOC", {D(2024, 3, 1), S("dd.mm.yyyy")}).str(), "01.03.2024");
}

TEST(RtlaDates, SetCenturyRewritesTheFormat) {
  SettingsGuard g;
  xb::settings().dateFormat = "mm/dd/yy";
  // The call returns the previous state, off. Switching on widens "yy" to "YYYY" and writes the
  // format in capitals.
  EXPECT_FALSE(call("__SETCENTURY", {L(true)}).asBool());
  EXPECT_EQ(xb::settings().dateFormat, "MM/DD/YYYY");
  EXPECT_EQ(call("DTOC", {D(2024, 2, 29)}).str(), "02/29/2024");
  // The string "OFF" also works, and the call returns the previous state, true.
  EXPECT_TRUE(call("__SETCENTURY", {S("OFF")}).asBool());
  EXPECT_EQ(xb::settings().dateFormat, "MM/DD/YY");
  EXPECT_FALSE(call("__SETCENTURY").asBool()) << "no argument only reports";
}

TEST(RtlaDates, PartsOfDates) {
  Value d = D(2024, 12, 30);
  // DOW counts Sunday as 1, so Monday gives 2.
  EXPECT_EQ(call("DOW", {d}).asInt(), 2);
  EXPECT_EQ(call("CDOW", {d}).str(), "Monday");
  EXPECT_EQ(call("CMONTH", {d}).str(), "December");
  EXPECT_EQ(call("YEAR", {d}).width, 5);
  Ref year, dow;
  // HB_WEEK writes the week's year and its day number (Monday as 1) through the two references.
  EXPECT_EQ(call("HB_WEEK", {d, year.ref, dow.ref}).asInt(), 1) << "ISO week of the next year";
  EXPECT_EQ(year.get().asInt(), 2025);
  EXPECT_EQ(dow.get().asInt(), 1);
  // Only the date part of the timestamp counts: 29 December 2024 is a Sunday.
  EXPECT_EQ(call("DOW", {Value::timestamp(xb::julianFromYmd(2024, 12, 29), 5)}).asInt(), 1);
  // STOD reads text only, so a number gives julian 0.
  EXPECT_EQ(call("STOD", {N(20240101)}).u.dt.julian, 0);
}

TEST(RtlaDates, TimestampTextsRoundTrip) {
  Value t = call("HB_DATETIME", {N(2024), N(2), N(29), N(23), N(59), N(58), N(7)});
  EXPECT_EQ(call("HB_TSTOSTR", {t}).str(), "2024-02-29 23:59:58.007");
  EXPECT_EQ(call("HB_TTOS", {t}).str(), "20240229235958007");
  // Both text forms must parse back to the same day and milliseconds as the original.
  Value back = call("HB_STOT", {S("20240229235958007")});
  EXPECT_EQ(back.u.dt.julian, t.u.dt.julian);
  EXPECT_EQ(back.u.dt.ms, t.u.dt.ms);
  back = call("HB_STRTOTS", {S("2024-02-29 23:59:58.007")});
  EXPECT_EQ(back.u.dt.ms, t.u.dt.ms);
  // A date-only text gives a zero time, and with the logical true only the date is written.
  EXPECT_EQ(call("HB_TSTOSTR", {call("HB_STRTOTS", {S("2024-02-29")}), L(true)}).str(), "2024-02-29");
  EXPECT_EQ(call("HB_TTOC", {t, S("yyyy-mm-dd"), S("hh:mm")}).str(), "2024-02-29 23:59");
  // "pp" selects a 12-hour clock, so 23:59 shows as 11:59 PM.
  EXPECT_EQ(call("HB_TTOC", {t, S("dd/mm/yy"), S("hh:mm pp")}).str(), "29/02/24 11:59 PM");
  // HB_CTOT reads the date through the current format and epoch, so "24" becomes 1924.
  Value c = call("HB_CTOT", {S("02/29/24 10:11:12.5")});
  EXPECT_EQ(call("HB_TSTOSTR", {c}).str(), "1924-02-29 10:11:12.500") << "SET EPOCH 1900";
  EXPECT_EQ(call("HB_HOUR", {t}).asInt(), 23);
  EXPECT_EQ(call("HB_MINUTE", {t}).asInt(), 59);
  EXPECT_DOUBLE_EQ(call("HB_SEC", {t}).asDouble(), 58.007);
  // adding whole-day spill-over moves to the next day
  Value n = call("HB_NTOT", {Value::number(t.u.dt.julian + 1.5)});
  // Of 1.5 days, the whole day goes to the date and the half day becomes 43,200,000 ms.
  EXPECT_EQ(n.u.dt.julian, t.u.dt.julian + 1);
  EXPECT_EQ(n.u.dt.ms, 43200000);
  EXPECT_EQ(call("HB_DATETIME", {N(2024), N(2), N(30)}).u.dt.julian, 0) << "invalid day";
}

TEST(RtlaDates, TimeTexts) {
  EXPECT_EQ(call("SECS", {S("01:02:03")}).asInt(), 3723);
  // The span wraps past midnight: from 23:00 to 01:30 is 2 h 30 min.
  EXPECT_EQ(call("ELAPTIME", {S("23:00:00"), S("01:30:00")}).str(), "02:30:00");
  // A one-digit hour is padded with a space, and hour 0 is written as 12 am.
  EXPECT_EQ(call("AMPM", {S("13:05:00")}).str(), " 1:05:00 pm");
  EXPECT_EQ(call("AMPM", {S("00:10:00")}).str(), "12:10:00 am");
  // 200000 seconds is about 2.31 days, which gives 2 whole days.
  EXPECT_EQ(call("DAYS", {N(200000)}).asInt(), 2);
  EXPECT_EQ(call("TIME").strLen(), 8u);
}
