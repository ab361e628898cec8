// The four report builders on one small November: row order, texts, signs,
// totals, rowCount and where a row drills down to.
#include <gtest/gtest.h>

#include "ledger/categories.h"
#include "reports/activity_report.h"
#include "reports/budget_report.h"
#include "reports/category_report.h"
#include "reports/journal.h"
#include "reports/payee_report.h"
#include "reports_fixture.h"

namespace tallyvane::reports {
namespace {

using ledger::TransactionType;

// The spaces the builders put before every indented line name; only header rows such as "Income"
// or "Expense Payees" go without it, and drill-down tells the two kinds of line apart by it.
constexpr const char* kIndent5 = "               ";

// Prefixes the indent so an expected line reads exactly as the builder writes its first cell, e.g.
// In("Acme") for an indented payee line.
std::string In(const std::string& text) { return kIndent5 + text; }

// Fixture shared by every builder test; each transaction key is kept so a test can mark,
// recategorise or cross-check one particular row after SetUp.
class BuildersTest : public ReportsTest {
 protected:
  // Checking starts at 100.00. In November: salary, groceries, dining, an
  // uncategorised purchase without payee, a voided purchase, a transfer to
  // savings, a split purchase, and on the card a payment in (a deposit) and
  // a purchase. One row before and one after the month.
  void SetUp() override {
    // The amount is in minor units, so 10000 is 100.00; with the 7.00 October purchase the first
    // November balance is 100.00 - 7.00 + 1000.00 = 1,093.00.
    SetStarting(kChecking, 10000);
    // Falls before the period, so no November report lists it, yet the running balances in the
    // activity report still carry it.
    before_ = Add(kChecking, "7.00", "2026-10-31", TransactionType::Purchase, "Market", "Food | Groceries");
    salary_ = Add(kChecking, "1000.00", "2026-11-02", TransactionType::Deposit, "Acme", "Income | Salary");
    groceries_ = Add(kChecking, "50.00", "2026-11-03", TransactionType::Purchase, "Market", "Food | Groceries");
    dining_ = Add(kChecking, "20.00", "2026-11-04", TransactionType::Purchase, "Diner", "Food | Dining Out");
    // Given no type, payee or category, it still lists as a 5.00 payment: "Not categorized" in the
    // category report and "Unassigned" in the payee report.
    bare_ = Add(kChecking, "5.00", "2026-11-05");
    voided_ = Add(kChecking, "999.00", "2026-11-06", TransactionType::Purchase, "Market", "Food | Groceries");
    // Voided after it is added; the activity report keeps the row with its 999.00 but the balance
    // does not move, and every summing report leaves it out.
    ASSERT_TRUE(ledger::VoidTransaction(data(), voided_));
    // Empty payee and category with kSavings as the other account; the savings side appears as its
    // own row, reached later through Row(transfer_).referencedId.
    transfer_ = Add(kChecking, "100.00", "2026-11-07", TransactionType::Transfer, "", "", kSavings);
    split_ = Add(kChecking, "60.00", "2026-11-08", TransactionType::Purchase, "Market", "Food | Groceries");
    // Split lines carry the outflow as negatives and add up to the 60.00 parent; the category
    // report counts the lines (groceries 50 + 40 + 40 on the card = 130), while the payee report
    // counts the parent's whole 60.
    Split(split_, {{"Food | Groceries", "-40.00"}, {"Food | Dining Out", "-20.00"}});
    // A deposit on the card: the category report does not treat it as income, but the payee report
    // lists Bank with 30.00 as an income payee.
    cardIn_ = Add(kCard, "30.00", "2026-11-09", TransactionType::Deposit, "Bank", "Income | Other Income");
    cardOut_ = Add(kCard, "40.00", "2026-11-10", TransactionType::Purchase, "Market", "Food | Groceries");
    // After the period, like before_; only the yearly budget report picks it up (the 8.00 in
    // 105.00).
    after_ = Add(kChecking, "8.00", "2026-12-01", TransactionType::Purchase, "Market", "Food | Groceries");
  }

  // Covers 11/01/2026 to 11/30/2026, the text periodText shows.
  ReportPeriod November() const { return MonthPeriod(2026, 11); }

  // Zero until SetUp assigns them.
  ledger::TransactionKey before_ = 0, salary_ = 0, groceries_ = 0, dining_ = 0, bare_ = 0, voided_ = 0, transfer_ = 0,
                         split_ = 0, cardIn_ = 0, cardOut_ = 0, after_ = 0;
};

TEST_F(BuildersTest, CategoryReportSumsByCategoryWithSplitsAndCardDeposits) {
  CategoryReport report(data(), November());
  report.build();
  EXPECT_EQ(report.title(), "Income/Expenses Report By Category");
  // The period text is written month/day/year, while activity rows show dates year-month-day.
  EXPECT_EQ(report.periodText(), "Period: 11/01/2026 to 11/30/2026");
  // The transfer to savings is neither income nor expense; the card deposit
  // is not income; the void is left out.
  EXPECT_EQ(Lines(report), (std::vector<std::string>{
                               "Income||",
                               In("Income | Salary") + "||$1,000.00",
                               In("Income Total:") + "||$1,000.00",
                               "Expense||",
                               In("Food | Dining Out") + "|$40.00|",
                               In("Food | Groceries") + "|$130.00|",
                               In("Not categorized") + "|$5.00|",
                               In("Expense Total:") + "|$175.00|",
                           }));
  // Header rows carry two cells; totals a rule above the amount.
  EXPECT_EQ(report.rows()[0].cells.size(), 2u);
  // Row 2 is the income total; its rule sits over the income cell (index 2), and row 7, the
  // expense total, has it over the expense cell (index 1) only.
  EXPECT_EQ(report.rows()[2].cells[2].style, CellStyle::RuleAbove);
  EXPECT_EQ(report.rows()[7].cells[1].style, CellStyle::RuleAbove);
  EXPECT_EQ(report.rows()[7].cells[2].style, CellStyle::None);
  // Contributions: six in checking (two split lines), two on the card (the
  // ignored deposit too); the transfer's two rows count for nothing.
  EXPECT_EQ(report.rowCount(), 8);

  // Building again replaces the rows.
  report.build();
  // A second build() must not append to the first build's eight rows.
  EXPECT_EQ(report.rows().size(), 8u);
  EXPECT_EQ(report.rowCount(), 8);
}

TEST_F(BuildersTest, CategoryReportCountsTransfersOnlyWhenAsked) {
  // The third argument turns on counting transfers; income grows by 100.00 to 1,100.00 and expense
  // by 100.00 to 275.00.
  CategoryReport report(data(), November(), true);
  report.build();
  // The transfer counts twice (out of checking, into savings, both without a
  // category).
  EXPECT_EQ(Lines(report), (std::vector<std::string>{
                               "Income||",
                               In("Income | Salary") + "||$1,000.00",
                               In("Not categorized") + "||$100.00",
                               In("Income Total:") + "||$1,100.00",
                               "Expense||",
                               In("Food | Dining Out") + "|$40.00|",
                               In("Food | Groceries") + "|$130.00|",
                               In("Not categorized") + "|$105.00|",
                               In("Expense Total:") + "|$275.00|",
                           }));
  // Eight contributions as before plus the two sides of the transfer.
  EXPECT_EQ(report.rowCount(), 10);
  // The journal behind a line lists what the line counted.
  auto journalTotal = [&](CategoryReport& built, const std::vector<std::string>& cells) {
    std::unique_ptr<Journal> journal = built.journalFor(cells);
    EXPECT_NE(journal, nullptr);
    if (!journal) return int64_t{-1};
    journal->fill();
    int64_t sum = 0;
    for (const JournalLine& line : journal->lines()) sum += line.payment.value_or(Money()).minorUnits();
    return sum;
  };
  // Files both sides of the transfer, the checking row and the savings row it references, under
  // groceries so the drill-down can show whether transfers reach the journal.
  ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Transactions SET Category = %d WHERE ID IN (%d, %d)",
                                         {Category("Food | Groceries"), transfer_, Row(transfer_).referencedId})));
  // The report reads the ledger when it is built, so it must be rebuilt to see the SQL update.
  report.build();
  // With transfers counted, the grocery journal's payments are 130.00 + the 100.00 transfer out =
  // 23000 minor units.
  EXPECT_EQ(journalTotal(report, {In("Food | Groceries"), "$230.00", ""}), 23000);
  CategoryReport without(data(), November());
  without.build();
  // Without the flag the same journal drops the transfer and matches the 130.00 line.
  EXPECT_EQ(journalTotal(without, {In("Food | Groceries"), "$130.00", ""}), 13000);
}

// Sums added up in SQLite must list as the row walk listed them, including
// categories that can no longer be found: each its own "Not categorized"
// line at the end in the order the walk meets them, the uncategorised rows'
// line after those met before them.
TEST_F(BuildersTest, CategoryReportListsDeletedCategoriesLastInTheOrderMet) {
  // Dining Out is met first on 11-04, before the uncategorised 11-05 row, so its 40.00 line comes
  // ahead of the 5.00 line.
  ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Categories SET Deleted = 1 WHERE ID = %d", {Category("Food | Dining Out")})));
  CategoryReport one(data(), November());
  one.build();
  EXPECT_EQ(Lines(one), (std::vector<std::string>{
                            "Income||",
                            In("Income | Salary") + "||$1,000.00",
                            In("Income Total:") + "||$1,000.00",
                            "Expense||",
                            In("Food | Groceries") + "|$130.00|",
                            In("Not categorized") + "|$40.00|",
                            In("Not categorized") + "|$5.00|",
                            In("Expense Total:") + "|$175.00|",
                        }));
  // Deleting a category moves its amounts to another line but drops no contribution, so the count
  // stays eight.
  EXPECT_EQ(one.rowCount(), 8);
  const ledger::CategoryKey groceries = Category("Food | Groceries");
  // Groceries is met on 11-03, before both of the others, so its 130.00 line now leads the three
  // "Not categorized" lines.
  ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Categories SET Deleted = 1 WHERE ID = %d", {groceries})));
  CategoryReport two(data(), November());
  two.build();
  EXPECT_EQ(Lines(two), (std::vector<std::string>{
                            "Income||",
                            In("Income | Salary") + "||$1,000.00",
                            In("Income Total:") + "||$1,000.00",
                            "Expense||",
                            In("Not categorized") + "|$130.00|",
                            In("Not categorized") + "|$40.00|",
                            In("Not categorized") + "|$5.00|",
                            In("Expense Total:") + "|$175.00|",
                        }));
  EXPECT_EQ(two.rowCount(), 8);
}

TEST_F(BuildersTest, CategoryReportWithOnlyCardDepositsStillOpensWithZeroTotals) {
  // The only row in this one-day period is the card deposit, which adds nothing, yet the report
  // still has a row and so it builds.
  CategoryReport report(data(), PeriodBetween("2026-11-09", "2026-11-09"));
  tallyvane::testing::RecordingPrompter prompter;
  ASSERT_TRUE(BuildForShowing(report, prompter));
  // Nothing was shown to the user; a period with rows opens even when every total is 0.00.
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"Income||", In("Income Total:") + "||$0.00", "Expense||",
                                                     In("Expense Total:") + "|$0.00|"}));
}

TEST_F(BuildersTest, EmptyPeriodIsRefusedWithTheReportsMessage) {
  // No transaction falls in January 2020, so there is nothing to show.
  CategoryReport report(data(), PeriodBetween("2020-01-01", "2020-01-31"));
  tallyvane::testing::RecordingPrompter prompter;
  // BuildForShowing returns false and shows exactly one message through the prompter instead of an
  // empty report.
  EXPECT_FALSE(BuildForShowing(report, prompter));
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].title, "Reports");
  EXPECT_EQ(prompter.shown[0].text, "There is no information available for this report.");
}

TEST_F(BuildersTest, CategoryLinesDrillDownToTheirJournal) {
  CategoryReport report(data(), November());
  report.build();
  // One drill-down expectation; the journal is looked up from the cells alone.
  struct Case {
    const char* name;
    std::vector<std::string> cells;
    // Mode is not checked when category is -1.
    ledger::CategoryKey category;  // -1: no journal
    JournalMode mode;
  };
  // The total line's amount need not match the report; the name alone decides, and "Not
  // categorized" opens nothing because it names no category.
  const Case cases[] = {
      {"expense line opens payments", {In("Food | Groceries"), "$130.00", ""}, Category("Food | Groceries"),
       JournalMode::Payments},
      {"income line opens deposits", {In("Income | Salary"), "", "$1,000.00"}, Category("Income | Salary"),
       JournalMode::Deposits},
      {"total line", {In("Expense Total:"), "$275.00", ""}, -1, JournalMode::Both},
      {"header line is not indented", {"Expense", "", ""}, -1, JournalMode::Both},
      {"a name that resolves to nothing", {In("Not categorized"), "$105.00", ""}, -1, JournalMode::Both},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Journal> journal = report.journalFor(c.cells);
    // Lines with no category must give no journal at all.
    if (c.category < 0) {
      EXPECT_EQ(journal, nullptr) << c.name;
      continue;
    }
    // Any journal a category line opens must be a CategoryJournal that keeps the report's period.
    auto* category = dynamic_cast<CategoryJournal*>(journal.get());
    ASSERT_NE(category, nullptr) << c.name;
    EXPECT_EQ(category->category(), c.category) << c.name;
    EXPECT_EQ(category->mode(), c.mode) << c.name;
    EXPECT_EQ(category->period().start, report.period().start) << c.name;
  }
}

TEST_F(BuildersTest, PayeeReportListsIncomeAndExpensePayeesWithoutTransfersOrVoids) {
  // False keeps one line per payee without account rows beneath.
  PayeeReport report(data(), November(), false);
  report.build();
  EXPECT_EQ(report.title(), "Expense Report By Payee");
  // The card deposit is income here, unlike in the category report.
  EXPECT_EQ(Lines(report), (std::vector<std::string>{
                               "Income Payees||",
                               In("Acme") + "||$1,000.00",
                               In("Bank") + "||$30.00",
                               "||",
                               "Expense Payees||",
                               In("Diner") + "||$20.00",
                               In("Market") + "||$150.00",
                               In("Unassigned") + "||$5.00",
                           }));
  // Counts payee lines only: Acme, Bank, Diner, Market and Unassigned; the separator and the two
  // headers do not count.
  EXPECT_EQ(report.rowCount(), 5);
}

TEST_F(BuildersTest, PayeeReportExpandedByAccountsKeepsOnlyTheUnassignedAmount) {
  // True puts one row per account under each payee; the payee line then loses its amount, except
  // Unassigned, which keeps its 5.00.
  PayeeReport report(data(), November(), true);
  report.build();
  EXPECT_EQ(Lines(report), (std::vector<std::string>{
                               "Income Payees||",
                               In("Acme") + "||",
                               "|Checking Account|$1,000.00",
                               In("Bank") + "||",
                               "|Credit Card|$30.00",
                               "||",
                               "Expense Payees||",
                               In("Diner") + "||",
                               "|Checking Account|$20.00",
                               In("Market") + "||",
                               "|Checking Account|$110.00",
                               "|Credit Card|$40.00",
                               In("Unassigned") + "||$5.00",
                               "|Checking Account|$5.00",
                           }));
  // Still five, so the account rows do not add to rowCount.
  EXPECT_EQ(report.rowCount(), 5);
}

TEST_F(BuildersTest, PayeeReportWithOnlyUnassignedRowsStillOpens) {
  // The 11-05 to 11-07 range holds only the bare purchase, the void and the transfer; the last two
  // are dropped, which leaves the Unassigned 5.00.
  PayeeReport report(data(), PeriodBetween("2026-11-05", "2026-11-07"), false);
  tallyvane::testing::RecordingPrompter prompter;
  ASSERT_TRUE(BuildForShowing(report, prompter));
  // With no income payee the section header and the blank separator row are still written.
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"Income Payees||", "||", "Expense Payees||",
                                                     In("Unassigned") + "||$5.00"}));
  EXPECT_EQ(report.rowCount(), 1);
}

TEST_F(BuildersTest, PayeeLinesDrillDownToThePayeeJournal) {
  PayeeReport report(data(), November(), true);
  report.build();
  // Returns the key of the payee the cells open, or -1 when they open no PayeeJournal.
  auto open = [&](std::vector<std::string> cells) -> ledger::PayeeKey {
    const std::unique_ptr<Journal> journal = report.journalFor(cells);
    auto* payee = dynamic_cast<PayeeJournal*>(journal.get());
    return payee == nullptr ? -1 : payee->payee();
  };
  EXPECT_EQ(open({In("Market"), "", ""}), ledger::FindPayeeId(data(), "Market"));
  // Unassigned opens a journal with payee key 0.
  EXPECT_EQ(open({In("Unassigned"), "", "$5.00"}), 0);
  // An account row, whose first cell is empty, opens nothing; neither do a header without the
  // indent or an unknown name.
  EXPECT_EQ(open({"", "Checking Account", "$5.00"}), -1);
  EXPECT_EQ(open({"Income Payees", "", ""}), -1);
  EXPECT_EQ(open({In("Nobody"), "", ""}), -1);
}

TEST_F(BuildersTest, ActivityReportOfAnAssetAccountCarriesTheRunningBalance) {
  // A reconciled row gets "R" in the first column.
  MarkReconciled(groceries_);
  AccountActivityReport report(data(), November(), kChecking);
  report.build();
  // The title is the account's name with " Transactions" after it.
  EXPECT_EQ(report.title(), "Checking Account Transactions");
  ASSERT_EQ(report.columns().size(), 7u);
  EXPECT_EQ(report.columns()[4].title, "Payment");
  // Each balance follows from the last: 1,093.00 - 50.00 = 1,043.00, then 1,023.00, 1,018.00,
  // unchanged at the void, 918.00 after the transfer and 858.00 after the split.
  EXPECT_EQ(Lines(report), (std::vector<std::string>{
                               "|2026-11-02|Acme|Income | Salary||$1,000.00|$1,093.00",
                               "R|2026-11-03|Market|Food | Groceries|$50.00||$1,043.00",
                               "|2026-11-04|Diner|Food | Dining Out|$20.00||$1,023.00",
                               "|2026-11-05||Not categorized|$5.00||$1,018.00",
                               "|2026-11-06|VOID*VOID*VOID|Food | Groceries|$999.00||$1,018.00",
                               "|2026-11-07|Transfer to Savings Account|Not categorized|$100.00||$918.00",
                               "|2026-11-08|Market|-split-|$60.00||$858.00",
                           }));
  for (const ReportRow& row : report.rows()) EXPECT_EQ(row.kind, RowKind::Register);
  EXPECT_EQ(report.rowCount(), 7);
  // Each balance is the one the ledger computes for the row on its own.
  const ledger::TransactionKey keys[] = {salary_, groceries_, dining_, bare_, voided_, transfer_, split_};
  for (std::size_t i = 0; i < 7; ++i) {
    // Each balance is checked against the ledger's own figure for that row, formatted with the
    // data's regional settings.
    EXPECT_EQ(report.rows()[i].cells[6].text,
              store::FormatMoney(data().regional(), ledger::TransactionRunningBalance(data(), keys[i])))
        << i;
  }
}

TEST_F(BuildersTest, ActivityReportOfOtherAccountsUsesChargeAndTheirSign) {
  AccountActivityReport card(data(), November(), kCard);
  card.build();
  // For the card the outflow column is titled "Charge" rather than "Payment".
  EXPECT_EQ(card.columns()[4].title, "Charge");
  EXPECT_EQ(card.columns()[2].width, 23);
  // The card's balance runs the other way: the 30.00 deposit takes it to -30.00 and the 40.00
  // purchase brings it to 10.00.
  EXPECT_EQ(Lines(card), (std::vector<std::string>{
                             "|2026-11-09|Bank|Income | Other Income||$30.00|-$30.00",
                             "|2026-11-10|Market|Food | Groceries|$40.00||$10.00",
                         }));

  AccountActivityReport savings(data(), November(), kSavings);
  savings.build();
  // Savings sees the transfer in as a 100.00 deposit and a balance of 100.00, the sign the
  // checking account uses.
  EXPECT_EQ(Lines(savings),
            (std::vector<std::string>{"|2026-11-07|Transfer from Checking Account|Not categorized||$100.00|$100.00"}));
  // An activity row opens no journal.
  EXPECT_FALSE(savings.journalFor({"", "2026-11-07"}));
}

TEST_F(BuildersTest, ActivityReportOfAnInvestmentAccountListsItsActions) {
  // Investment accounts get their own five-column layout, not the register columns.
  const int brokerage = AddInvestmentAccount("Brokerage");
  const int acme = AddSecurity("Acme Corp");
  AddInvestment(brokerage, "2026-11-03", 0, acme, 10, -2500);  // Buy
  AddInvestment(brokerage, "2026-11-04", 1, acme, -4, 3000);   // Sell
  AddInvestment(brokerage, "2026-11-05", 2, acme, 2, 100);     // Dividend
  AddInvestment(brokerage, "2026-11-06", 3, 0, 0, 0);          // Income
  AddInvestment(brokerage, "2026-12-06", 0, acme, 1, -100);    // after the period
  AccountActivityReport report(data(), November(), brokerage);
  report.build();
  EXPECT_EQ(report.title(), "Brokerage Transactions");
  ASSERT_EQ(report.columns().size(), 5u);
  EXPECT_EQ(report.columns()[3].title, "Number of Shares");
  // Buy and sell amounts equal shares times the last argument as money: 10 × 25.00 = $250.00 and 4
  // × 30.00 = $120.00; dividend and income rows show no amount, and the December buy is left out.
  EXPECT_EQ(Lines(report), (std::vector<std::string>{
                               "2026-11-03|Buy|Acme Corp|10|$250.00",
                               "2026-11-04|Sell|Acme Corp|-4|$120.00",
                               "2026-11-05|Dividend|Acme Corp|2|",
                               "2026-11-06|Income|||",
                           }));
  EXPECT_EQ(report.rowCount(), 4);
}

TEST_F(BuildersTest, ActivityReportOfAMissingAccountHasAnEmptyName) {
  // No account has key 4242; the build still succeeds, with an empty name and no rows.
  AccountActivityReport report(data(), November(), 4242);
  report.build();
  EXPECT_EQ(report.title(), " Transactions");
  EXPECT_EQ(report.rowCount(), 0);
}

// Adds to the November data a budget named Household for checking: groceries 100.00, dining out
// 0.00 and salary 2,000.00 a month.
class BudgetReportTest : public BuildersTest {
 protected:
  void SetUp() override {
    BuildersTest::SetUp();
    budget_ = BudgetWith("Household", Category("Food | Groceries"), 10000, kChecking);
    // The amounts are in minor units, so 200000 is 2,000.00 of salary.
    ASSERT_TRUE(db().exec(store::FormatSql(
        "INSERT INTO BudgetCategories (BudgetID, CategoryID, Amount) VALUES (%d, %d, 0), (%d, %d, 200000)",
        {budget_, Category("Food | Dining Out"), budget_, Category("Income | Salary")})));
  }
  int budget_ = 0;
};

TEST_F(BudgetReportTest, MonthlyReportCountsSplitLinesAndLeavesOutVoids) {
  BudgetReport report(data(), MonthPeriod(2026, 11), budget_, BudgetSection::All, BudgetPeriodKind::Monthly);
  report.build();
  // The title is the budget's name followed by " Report".
  EXPECT_EQ(report.title(), "Household Report");
  // Groceries: 50 + the split's 40.00 grocery line (the voided 999 and the
  // split parent's own amount do not count); dining: 20 + the split's 20.
  EXPECT_EQ(Lines(report), (std::vector<std::string>{
                               "Expenses||||",
                               In("Groceries") + "|$100.00|$90.00|$10.00|-10.00%",
                               In("Dining Out") + "|$0.00|$40.00|-$40.00|+",
                               "Income||||",
                               In("Salary") + "|$2,000.00|$1,000.00|-$1,000.00|-50%",
                           }));
  // One row per budget category; the section headers do not count.
  EXPECT_EQ(report.rowCount(), 3);
  // The budget report and the category report agree on a category.
  CategoryReport categories(data(), MonthPeriod(2026, 11));
  categories.build();
  for (const CategoryFigure& figure : categories.figures()) {
    if (figure.name == "Food | Dining Out") {
      EXPECT_EQ(figure.expense.minorUnits(), 4000);
    }
  }
}

TEST_F(BudgetReportTest, YearlyReportTakesTwelveMonthlyAmountsAndSectionsFilter) {
  // A yearly budget is twelve monthly amounts (12 × 100.00 = 1,200.00); actual groceries add the
  // October 7.00 and December 8.00 to the 90.00, making 105.00, so (105 - 1,200) / 1,200 =
  // -91.25%.
  BudgetReport expenses(data(), YearPeriod(2026), budget_, BudgetSection::Expenses, BudgetPeriodKind::Yearly);
  expenses.build();
  EXPECT_EQ(Lines(expenses), (std::vector<std::string>{
                                 "Expenses||||",
                                 In("Groceries") + "|$1,200.00|$105.00|$1,095.00|-91.25%",
                                 In("Dining Out") + "|$0.00|$40.00|-$40.00|+",
                             }));
  // The Income section lists only the income header and salary: 12 × 2,000.00 = 24,000.00 against
  // 1,000.00 gives -95.83%.
  BudgetReport income(data(), YearPeriod(2026), budget_, BudgetSection::Income, BudgetPeriodKind::Yearly);
  income.build();
  EXPECT_EQ(Lines(income), (std::vector<std::string>{"Income||||",
                                                     In("Salary") + "|$24,000.00|$1,000.00|-$23,000.00|-95.83%"}));
}

TEST_F(BudgetReportTest, VoidTransactionsCountNothingAsActual) {
  // The only row on 11-06 is the voided 999.00, so actual groceries are zero and the full 100.00
  // is left over.
  BudgetReport report(data(), PeriodBetween("2026-11-06", "2026-11-06"), budget_, BudgetSection::Expenses,
                      BudgetPeriodKind::Monthly);
  report.build();
  EXPECT_EQ(Lines(report)[1], In("Groceries") + "|$100.00|$0.00|$100.00|-100%");
}

TEST_F(BudgetReportTest, TransfersBetweenAccountsCountOnlyWhenAsked) {
  // Paying the card from checking, filed under groceries by mistake.
  Add(kChecking, "30.00", "2026-11-11", TransactionType::Transfer, "", "Food | Groceries", kCard);
  BudgetReport report(data(), MonthPeriod(2026, 11), budget_, BudgetSection::Expenses, BudgetPeriodKind::Monthly);
  report.build();
  EXPECT_EQ(Lines(report)[1], In("Groceries") + "|$100.00|$90.00|$10.00|-10.00%");
  BudgetReport counted(data(), MonthPeriod(2026, 11), budget_, BudgetSection::Expenses, BudgetPeriodKind::Monthly,
                       true);
  counted.build();
  EXPECT_EQ(Lines(counted)[1], In("Groceries") + "|$100.00|$120.00|-$20.00|20.00%");
}

TEST_F(BudgetReportTest, BudgetsAreFoundByKeyOrName) {
  EXPECT_EQ(FindBudget(data(), "Household"), budget_);
  // A budget is also found by "#" followed by its key.
  EXPECT_EQ(FindBudget(data(), "#" + std::to_string(budget_)), budget_);
  // Name matching respects case, and a name full of quotes is matched as a literal name, so both
  // find nothing.
  EXPECT_EQ(FindBudget(data(), "household"), std::nullopt);
  EXPECT_EQ(FindBudget(data(), "x' OR '1'='1"), std::nullopt);
  // A budget marked deleted is no longer found by name.
  ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Budgets SET Deleted = 1 WHERE ID = %d", {budget_})));
  EXPECT_EQ(FindBudget(data(), "Household"), std::nullopt);
}

}  // namespace
}  // namespace tallyvane::reports
