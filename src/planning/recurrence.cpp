/*
 * Moves schedule dates forward by days, weeks, months or a fixed day of the month, and converts
 * schedule rows to and from editable recurrence fields. Date text passes through ParseDateText
 * into a CivilDate, then Advance, then back out through DateTextOf. The time_t overload goes
 * through local time and mktime instead. AdvanceScheduleRow steps one stored row, counts down its
 * remaining occurrences and marks it completed once it passes its end date. DefaultRecurrence and
 * ReadRecurrence fill the fields, CheckRecurrence validates them, and WriteRecurrence stores them
 * without checking.
 */
#include "planning/recurrence.h"

#include <array>
#include <cstdio>

#include "store/dates.h"
#include "store/money.h"
#include "store/sql_format.h"
#include "store/text.h"

namespace tallyvane::planning {

namespace {

// Indexed by a PeriodKind's integer value; any value past the third has no label.
constexpr std::array<std::string_view, 3> kUnitLabels = {"Days", "Weeks", "Months"};

struct CivilDate {
  int64_t year = 0;
  int month = 1;
  int day = 1;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// era-based conversion, exact for every year).
int64_t DaysFromCivil(CivilDate d) {
  // The year is counted from March, so a leap day falls last. mp runs from 0 for March to 11 for
  // February. Example: 1970-01-01 gives y 1969, era 4, yoe 369, mp 10, doy 306, doe 135080; then
  // 4*146097 + 135080 - 719468 = 0.
  const int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (d.month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(int64_t z) {
  z += 719468;
  // Floors the era for negative day counts, the mirror of the year step in DaysFromCivil.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Removes the leap days within the 400-year era before dividing by 365.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilDate out;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Shifts the March-based month back to calendar months; January and February then belong to the
  // next year.
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out.year = yoe + era * 400 + (out.month <= 2 ? 1 : 0);
  return out;
}

int LastDay(CivilDate d) { return store::DaysInMonth(d.month, static_cast<int>(d.year)); }

CivilDate AddMonthsClamped(CivilDate d, int64_t months) {
  // Months are counted from year 0, and division is floored for negative indexes. The day is
  // clamped, so January 31 plus one month becomes the last day of February.
  const int64_t index = d.year * 12 + (d.month - 1) + months;
  CivilDate out;
  out.year = index >= 0 ? index / 12 : (index - 11) / 12;
  out.month = static_cast<int>(index - out.year * 12) + 1;
  out.day = d.day;
  if (out.day > LastDay(out)) out.day = LastDay(out);
  return out;
}

// kind arrives as the stored integer; an unknown kind returns the date unchanged.
CivilDate Advance(CivilDate d, int period, int kind) {
  switch (kind) {
    case static_cast<int>(PeriodKind::Days):
      return CivilFromDays(DaysFromCivil(d) + period);
    case static_cast<int>(PeriodKind::Weeks):
      return CivilFromDays(DaysFromCivil(d) + 7 * static_cast<int64_t>(period));
    case static_cast<int>(PeriodKind::Months):
      return AddMonthsClamped(d, period);
    case static_cast<int>(PeriodKind::DayOfMonth): {
      // The day that a short month clamped is restored in the next month
      // long enough to hold it, but only up to that month's last day.
      CivilDate out = AddMonthsClamped(d, 1);
      // For example, with day 31: January 31 steps to February 28 (clamped), then March 28 moves
      // to March 31.
      if (out.day < period) out.day = LastDay(out);
      return out;
    }
    default:
      return d;
  }
}

std::optional<CivilDate> ParseDateText(std::string_view text) {
  // Needs digits at the fixed YYYY-MM-DD positions; anything after the tenth character is ignored.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  CivilDate d;
  d.year = store::ParseInt32Prefix(text.substr(0, 4));
  d.month = store::ParseInt32Prefix(text.substr(5, 2));
  d.day = store::ParseInt32Prefix(text.substr(8, 2));
  // Rejects days past the month's real length, such as February 30.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > LastDay(d)) return std::nullopt;
  return d;
}

std::string DateTextOf(CivilDate d) {
  char buffer[32];
  // %.4lld zero-pads the year to at least four digits.
  std::snprintf(buffer, sizeof buffer, "%.4lld-%.2d-%.2d", static_cast<long long>(d.year), d.month, d.day);
  return buffer;
}

// Returns 0 for text that is not a readable date.
int DayOfMonth(std::string_view dateText) {
  const auto d = ParseDateText(dateText);
  return d ? d->day : 0;
}

}  // namespace

std::string ScheduleAmountLimitMessage(const store::RegionalSettings& regional) {
  return store::FormatSql("The amount of a scheduled transaction must not exceed %s.",
                          {store::FormatMoney(regional, store::Money(kScheduleAmountLimit))});
}

std::string_view PeriodUnitLabel(PeriodKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // Out-of-range kinds give an empty label.
  return index < kUnitLabels.size() ? kUnitLabels[index] : std::string_view{};
}

std::optional<PeriodKind> PeriodUnitFromLabel(std::string_view label) {
  for (std::size_t i = 0; i < kUnitLabels.size(); ++i) {
    // Matches labels without regard to case.
    if (store::EqualsNoCase(kUnitLabels[i], label)) return static_cast<PeriodKind>(i);
  }
  return std::nullopt;
}

std::time_t AdvanceScheduleDate(std::time_t date, int period, int kind) {
  std::tm tm{};
  // If the time cannot be converted, the date is returned unchanged.
  if (localtime_r(&date, &tm) == nullptr) return date;
  const CivilDate next = Advance({tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday}, period, kind);
  // Rebuilt from calendar fields with the zone deciding the offset, so a day
  // is a calendar day even when it is 23 or 25 hours long.
  std::tm out{};
  out.tm_year = static_cast<int>(next.year - 1900);
  out.tm_mon = next.month - 1;
  out.tm_mday = next.day;
  out.tm_hour = tm.tm_hour;
  out.tm_min = tm.tm_min;
  out.tm_sec = tm.tm_sec;
  // -1 lets mktime decide whether daylight time applies on the new day.
  out.tm_isdst = -1;
  const std::time_t result = std::mktime(&out);
  // If mktime fails, the input date is returned unchanged.
  return result == static_cast<std::time_t>(-1) ? date : result;
}

std::string AdvanceScheduleDate(std::string_view date, int period, int kind) {
  const auto parsed = ParseDateText(date);
  // Unreadable text is returned as is.
  if (!parsed) return std::string(date);
  return DateTextOf(Advance(*parsed, period, kind));
}

bool IsScheduleDate(std::string_view text) { return ParseDateText(text).has_value(); }

bool IsScheduleDue(const DataContext& data, std::string_view next, std::string_view end) {
  // Stored dates are YYYY-MM-DD, so text order is calendar order.
  const std::string today = store::DateText(data.now());
  // An end date earlier than today means the schedule is never due; an empty end means it has
  // none.
  if (!end.empty() && end.substr(0, 10) < today) return false;
  // A next date that does not parse is never due.
  return ParseDateText(next).has_value() && next.substr(0, 10) <= today;
}

bool AdvanceScheduleRow(store::Record& row) {
  const std::string current = row.getText("NextTransactionDate");
  // An unreadable next date leaves the row untouched and returns false.
  if (!ParseDateText(current)) return false;
  std::string next = AdvanceScheduleDate(current, row.getInt("TimePeriod"), row.getInt("TimePeriodType"));
  const std::string end = row.getText("EndTransactionDate");
  // Once the next date passes the end date, kCompleted replaces it.
  if (!end.empty() && end.substr(0, 10) < next) next = std::string(kCompleted);
  row.setText("NextTransactionDate", next);
  const int32_t left = row.getInt("NumberOfRecurringTransactionsLeft");
  // The remaining count drops by one, but never below 0.
  row.setInt("NumberOfRecurringTransactionsLeft", left > 0 ? left - 1 : 0);
  return true;
}

RecurrenceFields DefaultRecurrence(const DataContext& data) {
  RecurrenceFields fields;
  fields.nextDate = store::DateText(data.now());
  fields.endDate = fields.nextDate;
  // Starts with the day of the month of today's date.
  fields.day = DayOfMonth(fields.nextDate);
  return fields;
}

RecurrenceFields ReadRecurrence(const DataContext& data, const store::Record& row) {
  // Starts from the defaults, so the fields the row does not set keep today's values.
  RecurrenceFields fields = DefaultRecurrence(data);
  fields.nextDate = row.getText("NextTransactionDate");
  fields.endDate = row.getText("EndTransactionDate");
  fields.noEndDate = fields.endDate.empty();
  // A row with no end date shows today as its end.
  if (fields.noEndDate) fields.endDate = store::DateText(data.now());
  const int kind = row.getInt("TimePeriodType");
  const int period = row.getInt("TimePeriod");
  if (kind == static_cast<int>(PeriodKind::DayOfMonth)) {
    fields.mode = RecurrenceMode::DayOfMonth;
    fields.day = period;
  } else {
    fields.mode = RecurrenceMode::Every;
    // A kind outside 0 to 2 reads as Days.
    fields.unit = kind >= 0 && kind <= 2 ? static_cast<PeriodKind>(kind) : PeriodKind::Days;
    fields.every = period;
  }
  fields.reminders = row.getFlag("Reminders");
  return fields;
}

Status CheckRecurrence(const RecurrenceFields& fields) {
  if (!store::IsValidDateText(fields.nextDate)) return Status::Fail("Please enter a valid next date.", "", "next");
  if (!fields.noEndDate) {
    if (!store::IsValidDateText(fields.endDate)) return Status::Fail("Please enter a valid end date.", "", "end");
    // Compares the dates as YYYY-MM-DD text; an equal end date passes.
    if (fields.endDate < fields.nextDate) return Status::Fail("End date must be after next date.", "", "end");
  }
  if (fields.mode == RecurrenceMode::DayOfMonth) {
    // In day-of-month mode, the next date must fall on the chosen day.
    if (fields.day != DayOfMonth(fields.nextDate)) {
      return Status::Fail("Next Date should be the same as Schedule day of month.", "", "day");
    }
  } else if (fields.every < 1 || fields.every > kMaxEvery ||
             (fields.unit != PeriodKind::Days && fields.unit != PeriodKind::Weeks &&
              fields.unit != PeriodKind::Months)) {
    return Status::Fail(store::FormatSql("Please enter a number of days, weeks or months from 1 to %d.", {kMaxEvery}),
                        "", "every");
  }
  return Status::Ok();
}

void WriteRecurrence(store::Record& row, const RecurrenceFields& fields) {
  row.setText("NextTransactionDate", fields.nextDate);
  // "No end date" is stored as empty text, which ReadRecurrence reads back as noEndDate.
  row.setText("EndTransactionDate", fields.noEndDate ? std::string{} : fields.endDate);
  if (fields.mode == RecurrenceMode::DayOfMonth) {
    row.setInt("TimePeriodType", static_cast<int>(PeriodKind::DayOfMonth));
    row.setInt("TimePeriod", fields.day);
  } else {
    row.setInt("TimePeriodType", static_cast<int>(fields.unit));
    row.setInt("TimePeriod", fields.every);
  }
  row.setFlag("Reminders", fields.reminders);
}

}  // namespace tallyvane::planning
