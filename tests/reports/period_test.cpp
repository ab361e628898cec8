// Report periods, the remembered period choice and the budget report form.
#include <gtest/gtest.h>

#include "reports/period.h"
#include "reports_fixture.h"

namespace tallyvane::reports {
namespace {

using tallyvane::testing::ScopedTimeZone;

// One row of the table-driven test below: the day it runs on, the choice made, and the expected
// first and last day, all as YYYY-MM-DD text in the zone the test sets.
struct PeriodCase {
  const char* name;
  const char* now;  // local date at noon
  PeriodChoice choice;
  const char* start;
  const char* end;
};

TEST(PeriodOf, ChoicesGiveWholeLocalDays) {
  ScopedTimeZone zone("America/New_York");
  // The rows cover month lengths and year boundaries. For example, 2028-03-31 with LastMonth must
  // give 2028-02-01 to 2028-02-29 because 2028 is a leap year, and 2027-01-15 must step back into
  // December of the year before.
  const PeriodCase cases[] = {
      {"this month in a leap February", "2024-02-10", PeriodChoice::ThisMonth, "2024-02-01", "2024-02-29"},
      {"this month in a common February", "2023-02-10", PeriodChoice::ThisMonth, "2023-02-01", "2023-02-28"},
      {"last month in January is December", "2027-01-15", PeriodChoice::LastMonth, "2026-12-01", "2026-12-31"},
      {"last month into a leap February", "2028-03-31", PeriodChoice::LastMonth, "2028-02-01", "2028-02-29"},
      {"last month of thirty days", "2026-07-31", PeriodChoice::LastMonth, "2026-06-01", "2026-06-30"},
      {"this year", "2026-12-10", PeriodChoice::ThisYear, "2026-01-01", "2026-12-31"},
      {"last year", "2026-01-01", PeriodChoice::LastYear, "2025-01-01", "2025-12-31"},
      {"select proposes this month", "2026-11-05", PeriodChoice::Select, "2026-11-01", "2026-11-30"},
  };
  for (const PeriodCase& c : cases) {
    // The current time is taken at noon of the case's date, so the computed period depends only on
    // that local day.
    const ReportPeriod period = PeriodOf(c.choice, store::DateTextToTime(c.now, "12:00:00"));
    EXPECT_EQ(period.startText(), c.start) << c.name;
    EXPECT_EQ(period.endText(), c.end) << c.name;
    // Besides the texts, the raw times must be local midnight on the first day and 23:59:59 on the
    // last, so both ends are whole days and inclusive.
    EXPECT_EQ(period.start, store::DateTextToTime(c.start, "00:00:00")) << c.name;
    EXPECT_EQ(period.end, store::DateTextToTime(c.end, "23:59:59")) << c.name;
  }
}

TEST(PeriodOf, DaylightSavingDaysStayWhole) {
  ScopedTimeZone zone("America/New_York");
  // March 2026 loses an hour on the 8th; the period still ends at 23:59:59.
  const ReportPeriod march = MonthPeriod(2026, 3);
  std::tm tm{};
  // Converting the end back to local fields checks the wall clock rather than a count of seconds,
  // because this month is one hour shorter than 31 full days.
  localtime_r(&march.end, &tm);
  EXPECT_EQ(tm.tm_mday, 31);
  EXPECT_EQ(tm.tm_hour, 23);
  EXPECT_EQ(tm.tm_min, 59);
}

TEST(PeriodDialog, FirstUseIsSelectWithThisMonthThenTheChoiceIsRemembered) {
  ScopedTimeZone zone("America/New_York");
  PeriodMemory memory;
  const std::time_t december = store::DateTextToTime("2026-12-10", "12:00:00");
  {
    PeriodDialog dialog(memory, december);
    // With an empty memory the dialog starts on Select but already proposes the current month,
    // 2026-12-01 to 2026-12-31.
    EXPECT_EQ(dialog.choice(), PeriodChoice::Select);
    EXPECT_EQ(dialog.dates().startText(), "2026-12-01");
    EXPECT_EQ(dialog.dates().endText(), "2026-12-31");
    // Choosing a named entry replaces the dates at once: LastYear seen from December 2026 is all
    // of 2025.
    dialog.choose(PeriodChoice::LastYear);
    EXPECT_EQ(dialog.dates().startText(), "2025-01-01");
    // Only an accepted dialog writes its choice into the memory.
    ASSERT_TRUE(dialog.accept().status.ok());
  }
  {
    // A remembered named entry recomputes its dates for the new day.
    PeriodDialog dialog(memory, store::DateTextToTime("2027-02-01", "12:00:00"));
    // The choice is still LastYear, but it is now measured from 2027-02-01, so it gives 2026.
    EXPECT_EQ(dialog.choice(), PeriodChoice::LastYear);
    EXPECT_EQ(dialog.dates().startText(), "2026-01-01");
    dialog.choose(PeriodChoice::ThisMonth);
    // ThisMonth had set the start to 2027-02-01. Editing only the end keeps that start and turns
    // the choice into Select.
    dialog.setEndDate("2027-03-15");  // editing a date switches to Select
    EXPECT_EQ(dialog.choice(), PeriodChoice::Select);
    dialog.setExpandByAccounts(true);
    const PeriodDialog::Answer answer = dialog.accept();
    ASSERT_TRUE(answer.status.ok());
    EXPECT_EQ(answer.period.startText(), "2027-02-01");
    EXPECT_EQ(answer.period.endText(), "2027-03-15");
  }
  // Reopened on the December day, a remembered Select keeps its stored dates instead of
  // recomputing them, unlike the named entry above. The accounts expansion flag is remembered
  // along with it.
  PeriodDialog again(memory, december);
  EXPECT_EQ(again.choice(), PeriodChoice::Select);
  EXPECT_EQ(again.dates().startText(), "2027-02-01");
  EXPECT_EQ(again.dates().endText(), "2027-03-15");
  EXPECT_TRUE(again.expandByAccounts());

  // Another memory (another program) starts afresh.
  PeriodMemory other;
  // The remembered state lives in the PeriodMemory instance, so a fresh instance gives the
  // defaults with the flag off.
  EXPECT_FALSE(PeriodDialog(other, december).expandByAccounts());
}

TEST(PeriodDialog, EndBeforeStartIsRefusedAndOneDayIsAccepted) {
  ScopedTimeZone zone("Europe/Berlin");
  PeriodMemory memory;
  PeriodDialog dialog(memory, store::DateTextToTime("2026-12-10", "12:00:00"));
  dialog.setStartDate("2026-05-02");
  dialog.setEndDate("2026-05-01");
  // An end one day before the start is refused, and the status names the end field as the one to
  // correct.
  const PeriodDialog::Answer refused = dialog.accept();
  EXPECT_FALSE(refused.status.ok());
  EXPECT_EQ(refused.status.message, "Invalid End Date");
  EXPECT_EQ(refused.status.field, "end");
  // Nothing is remembered from a refused dialog.
  EXPECT_EQ(PeriodDialog(memory, store::DateTextToTime("2026-12-10", "12:00:00")).dates().startText(), "2026-12-01");

  // The same dialog can still be accepted after the date is corrected, and a start and end on the
  // same day are allowed.
  dialog.setEndDate("2026-05-02");
  const PeriodDialog::Answer day = dialog.accept();
  ASSERT_TRUE(day.status.ok());
  // One whole day runs from 00:00:00 to 23:59:59, so its ends are 86400 - 1 = 86399 seconds apart.
  EXPECT_EQ(day.period.end - day.period.start, 24 * 3600 - 1);
}

class BudgetFormTest : public ReportsTest {};

TEST_F(BudgetFormTest, ValidationOrderAndPeriods) {
  struct Case {
    const char* name;
    BudgetPeriodKind kind;
    int month;
    int year;
    const char* message;
    const char* start;
    const char* end;
  };
  // Messages are compared as text. An empty message means the form was accepted, and only then are
  // the dates checked. The first row shows that the year is checked before the month: with both at
  // 0, only the year message appears.
  const Case cases[] = {
      {"no year and no month names the year first", BudgetPeriodKind::Monthly, 0, 0, "Select a valid year to run the report.", "", ""},
      {"monthly without month", BudgetPeriodKind::Monthly, 0, 2026, "Select a valid month to run the report.", "", ""},
      {"yearly ignores the month", BudgetPeriodKind::Yearly, 0, 2025, "", "2025-01-01", "2025-12-31"},
      {"leap February", BudgetPeriodKind::Monthly, 2, 2024, "", "2024-02-01", "2024-02-29"},
      {"April", BudgetPeriodKind::Monthly, 4, 2026, "", "2026-04-01", "2026-04-30"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh form, so no field carries over from the previous case.
    BudgetReportForm form;
    form.kind = c.kind;
    form.month = c.month;
    form.year = c.year;
    const BudgetPeriodAnswer answer = CheckBudgetReportForm(form);
    EXPECT_EQ(answer.status.message, c.message) << c.name;
    if (answer.status.ok()) {
      EXPECT_EQ(answer.period.startText(), c.start) << c.name;
      EXPECT_EQ(answer.period.endText(), c.end) << c.name;
    }
  }
}

TEST_F(BudgetFormTest, BudgetListYearsAndPreselection) {
  // The fixture starts with no budgets at all.
  EXPECT_FALSE(AnyBudgetExists(data()));
  tallyvane::testing::RecordingPrompter asked;
  // The prompter returns this button text, which AskToCreateBudget turns into true.
  asked.answer("Create new budget");
  EXPECT_TRUE(AskToCreateBudget(asked));
  ASSERT_EQ(asked.shown.size(), 1u);
  EXPECT_EQ(asked.shown[0].title, "Budget Report");
  EXPECT_EQ(asked.shown[0].buttons, (std::vector<std::string>{"Create new budget", "Cancel"}));

  const int zeta = BudgetWith("zeta", Category("Food | Groceries"), 100, kSavings);
  const int alpha = BudgetWith("Alpha", Category("Food | Groceries"), 100, kChecking);
  // Row 99 is written straight into the table with its last column set to 1, which the final
  // assertion treats as a deleted budget. It must not appear among the choices.
  ASSERT_TRUE(db().exec("INSERT INTO Budgets VALUES (99, 'Gone', 0, 1)"));
  const std::vector<BudgetChoice> choices = BudgetChoices(data());
  ASSERT_EQ(choices.size(), 2u);
  // Choices come in name order: Alpha before zeta.
  EXPECT_EQ(choices[0].name, "Alpha");
  EXPECT_EQ(choices[1].name, "zeta");

  // No transactions: only the current year.
  EXPECT_EQ(BudgetYearChoices(data(), alpha), (std::vector<int>{2026}));
  Add(kChecking, "5.00", "2023-06-01");
  Add(kSavings, "5.00", "2021-06-01");
  // Years run from the current year back to the year of the earliest transaction in the budget's
  // own account. The 2023 checking entry reaches alpha, while the 2021 savings entry reaches only
  // zeta.
  EXPECT_EQ(BudgetYearChoices(data(), alpha), (std::vector<int>{2026, 2025, 2024, 2023}));
  EXPECT_EQ(BudgetYearChoices(data(), zeta).back(), 2021);

  // When no budget is asked for, the form picks the first choice together with the fixture's
  // current month and year, December 2026.
  const BudgetReportForm first = OpenBudgetReportForm(data(), std::nullopt);
  EXPECT_EQ(first.budget, alpha);
  EXPECT_EQ(first.month, 12);
  EXPECT_EQ(first.year, 2026);
  EXPECT_EQ(OpenBudgetReportForm(data(), zeta).budget, zeta);
  EXPECT_EQ(OpenBudgetReportForm(data(), 99).budget, alpha);  // a deleted budget is not offered
}

}  // namespace
}  // namespace tallyvane::reports
