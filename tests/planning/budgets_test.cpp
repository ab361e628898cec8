/*
 * Exercises budget storage and its editing screens against the shared planning fixture. The table
 * functions for creating, updating, deleting and setting amounts are called directly. The wizard
 * and the property sheet are driven the way the screens use them: open a page, type amounts, show
 * a tab if needed, then call finish or ok to save. Rows() reads BudgetCategories straight from the
 * database, so the saving tests compare what the pages wrote, not what they display. Prompter
 * answers and the messages it shows are checked for the warnings and confirmations.
 */
#include "planning/budgets.h"

#include "planning_fixture.h"

namespace tallyvane::planning {
namespace {

// Category keys from the fixture; IsIncome below puts salary and bonus on the income page and the
// rest on the expense page.
constexpr CategoryKey kSalary = 2;
constexpr CategoryKey kBonus = 3;
constexpr CategoryKey kGroceries = 20;
constexpr CategoryKey kDiningOut = 21;
constexpr CategoryKey kRent = 23;

class BudgetTest : public PlanningTest {
 protected:
  // Walks the wizard in the order its pages need: the name check, leaving the accounts page with
  // its defaults, then each amount routed to the income or expense page. A failing step only
  // records a test failure, and a failed finish leaves the returned key at 0.
  BudgetKey Create(const std::string& name, std::vector<std::pair<CategoryKey, std::string>> amounts = {},
                   bool warn = false) {
    NewBudgetWizard wizard = NewBudgetWizard::Open(data());
    wizard.name = name;
    EXPECT_TRUE(wizard.checkName(data()).ok());
    EXPECT_TRUE(wizard.accounts.leave().ok());
    for (const auto& [category, text] : amounts) {
      BudgetPlanPage& page = IsIncome(category) ? wizard.income : wizard.expenses;
      EXPECT_TRUE(page.setAmountText(data().regional(), category, text).ok());
    }
    wizard.expenses.setWarn(warn);
    BudgetKey key = 0;
    EXPECT_TRUE(wizard.finish(data(), prompter_, &key).ok());
    return key;
  }

  // Categories 1 through 7 are the income categories in this fixture, which is also why the income
  // page lists seven entries.
  static bool IsIncome(CategoryKey category) { return category >= 1 && category <= 7; }

  // Linear search over the page's entries; null when the category has no line on that page, as for
  // salary on the expense page.
  const PlanEntry* Entry(const BudgetPlanPage& page, CategoryKey category) {
    for (const PlanEntry& entry : page.entries()) {
      if (entry.category == category) return &entry;
    }
    return nullptr;
  }

  // Renders stored rows as "category=cents " in category order with a trailing space, so rent at
  // 900.00 reads "23=90000 ".
  std::string Rows(BudgetKey budget) {
    std::string text;
    for (store::Query q(db(), store::FormatSql("SELECT CategoryID, Amount FROM BudgetCategories WHERE BudgetID = %d "
                                               "ORDER BY CategoryID",
                                               {budget}));
         q.hasRow(); q.next()) {
      text += q.text(0) + "=" + q.text(1) + " ";
    }
    return text;
  }
};

TEST_F(BudgetTest, TableOperationsKeepNamesUniqueAmongLiveBudgets) {
  const auto a = CreateBudget(data(), "Household");
  ASSERT_TRUE(a.has_value());
  EXPECT_FALSE(CreateBudget(data(), "Household").has_value());
  // SQL joins the two 0/1 flags, so "00" means the new budget neither warns nor is deleted.
  EXPECT_EQ(Text("SELECT OverBudgetWarning || Deleted FROM Budgets WHERE ID = " + std::to_string(*a)), "00");
  const auto b = CreateBudget(data(), "It's mine");
  ASSERT_TRUE(b.has_value());
  EXPECT_TRUE(BudgetNameExists(data(), "It's mine"));
  // Passing the budget's own key leaves it out of the check, so a budget does not clash with its
  // own name.
  EXPECT_FALSE(BudgetNameExists(data(), "It's mine", *b));
  EXPECT_FALSE(UpdateBudget(data(), *b, "Household", true));
  // Updating a budget with the name it already has succeeds.
  EXPECT_TRUE(UpdateBudget(data(), *b, "It's mine", true));
  EXPECT_TRUE(BudgetWarns(data(), *b));

  ASSERT_TRUE(AddBudgetAccount(data(), *a, kChecking));
  ASSERT_TRUE(AddBudgetCategory(data(), *a, kRent, Money(90000)));
  EXPECT_TRUE(AccountInAnyBudget(data(), kChecking));
  EXPECT_TRUE(CategoryInAnyBudget(data(), kRent));
  EXPECT_EQ(BudgetAmount(data(), *a, kRent), Money(90000));
  EXPECT_EQ(BudgetAmount(data(), *a, kGroceries), Money(0));
  // The table layer stores a negative amount as given.
  ASSERT_TRUE(SetBudgetAmount(data(), *a, kRent, Money(-5)));
  EXPECT_EQ(BudgetAmount(data(), *a, kRent), Money(-5));

  // Deleting retires the budget, removes its rows and frees its name.
  ASSERT_TRUE(DeleteBudget(data(), *a));
  // Deletion sets the Deleted flag and keeps the Budgets row; recreating "Household" at the end
  // shows that name checks skip deleted budgets.
  EXPECT_EQ(Text("SELECT Deleted FROM Budgets WHERE ID = " + std::to_string(*a)), "1");
  EXPECT_FALSE(AccountInAnyBudget(data(), kChecking));
  EXPECT_FALSE(CategoryInAnyBudget(data(), kRent));
  EXPECT_TRUE(CreateBudget(data(), "Household").has_value());
}

TEST_F(BudgetTest, PagesListLiveRowsByNameWithTheirStoredAmounts) {
  const BudgetKey budget = Create("Plan", {{kRent, "900.00"}, {kSalary, "3000"}});
  const BudgetPlanPage expenses = BudgetPlanPage::Open(data(), budget, true);
  ASSERT_FALSE(expenses.entries().empty());
  // Entries are sorted by display name, so "Auto" leads; a subcategory shows its parent, as in
  // "Housing | Rent", and carries its stored 900.00 as 90000 cents.
  EXPECT_EQ(expenses.entries().front().name, "Auto");
  const PlanEntry* rent = Entry(expenses, kRent);
  ASSERT_NE(rent, nullptr);
  EXPECT_EQ(rent->name, "Housing | Rent");
  EXPECT_EQ(rent->amount, Money(90000));
  EXPECT_EQ(Entry(expenses, kSalary), nullptr);
  const BudgetPlanPage income = BudgetPlanPage::Open(data(), budget, false);
  // All seven income categories are listed although only salary has a stored row; the total line
  // uses the regional currency format.
  EXPECT_EQ(income.entries().size(), 7u);
  EXPECT_EQ(income.totalText(data().regional()), "Total income every month:  $3,000.00");
  EXPECT_EQ(expenses.totalText(data().regional()), "Total expenses every month:  $900.00");

  const BudgetAccountsPage accounts = BudgetAccountsPage::Open(data(), budget);
  // The wizard left the accounts page as it opened, so all three fixture accounts were saved and
  // come back checked, the first two in name order.
  ASSERT_EQ(accounts.entries().size(), 3u);
  EXPECT_EQ(accounts.entries()[0].name, "Checking Account");
  EXPECT_EQ(accounts.entries()[1].name, "Credit Card");
  for (const BudgetAccountEntry& entry : accounts.entries()) EXPECT_TRUE(entry.checked);
}

TEST_F(BudgetTest, PageSavingTouchesOnlyChangedEntries) {
  const BudgetKey budget =
      Create("Plan", {{kRent, "900.00"}, {kGroceries, "400.00"}, {kDiningOut, "50"}, {kBonus, "0"}});
  // A zero typed in the wizard still stores a row.
  EXPECT_EQ(Rows(budget), "3=0 20=40000 21=5000 23=90000 ");
  // A stored amount changes behind the page's back; untouched, it stays.
  ASSERT_TRUE(SetBudgetAmount(data(), budget, kDiningOut, Money(5500)));

  auto sheet = BudgetPropertySheet::Open(data(), budget);
  ASSERT_TRUE(sheet.has_value());
  // Only a tab that has been shown writes its entries on ok().
  sheet->expenses.show();
  ASSERT_TRUE(sheet->expenses.setAmountText(data().regional(), kRent, "950").ok());
  // A rejected text returns its message and leaves the entry at the last accepted value, 950
  // stored as 95000.
  const Status bad = sheet->expenses.setAmountText(data().regional(), kRent, "nine");
  EXPECT_EQ(bad.message, "Please enter a valid amount.");
  EXPECT_EQ(Entry(sheet->expenses, kRent)->amount, Money(95000));
  // "Delete" on a stored row removes it; on a category without a row it
  // stores a zero.
  sheet->expenses.clear({kGroceries, 9});
  // The incomes tab is changed but never shown: it saves nothing.
  ASSERT_TRUE(sheet->incomes.setAmountText(data().regional(), kSalary, "1").ok());
  sheet->expenses.setWarn(true);
  ASSERT_TRUE(sheet->ok(data(), prompter_).ok());
  // Groceries row 20 is gone, category 9 gains a zero row, dining out keeps 5500 because the page
  // never edited it, rent is 95000, and bonus 3=0 remains because the incomes tab did not save.
  EXPECT_EQ(Rows(budget), "3=0 9=0 21=5500 23=95000 ");
  // The warn flag is saved through the shown expense tab.
  EXPECT_TRUE(BudgetWarns(data(), budget));
}

TEST_F(BudgetTest, AccountsPageNeedsOneAccountAndSavesOnlyChanges) {
  const BudgetKey budget = Create("Plan");
  // The wizard budgets every fixture account by default, keys 1 to 3.
  EXPECT_EQ(BudgetAccounts(data(), budget), (std::vector<AccountKey>{1, 2, 3}));
  auto sheet = BudgetPropertySheet::Open(data(), budget);
  sheet->accounts.show();
  for (AccountKey a : {kChecking, kSavings, kCard}) sheet->accounts.setChecked(a, false);
  // With no account checked, ok() fails and writes nothing, so the stored set is unchanged.
  const Status none = sheet->ok(data(), prompter_);
  EXPECT_EQ(none.message, "Please select at least one account to budget.");
  EXPECT_EQ(BudgetAccounts(data(), budget), (std::vector<AccountKey>{1, 2, 3}));
  sheet->accounts.setChecked(kSavings, true);
  ASSERT_TRUE(sheet->ok(data(), prompter_).ok());
  // Only the savings account, key 2, remains.
  EXPECT_EQ(BudgetAccounts(data(), budget), (std::vector<AccountKey>{2}));
}

TEST_F(BudgetTest, WizardChecksTheNameAndWarnsWhenExpensesExceedIncome) {
  Create("Taken");
  NewBudgetWizard wizard = NewBudgetWizard::Open(data());
  // A name of only spaces counts as empty.
  wizard.name = "  ";
  EXPECT_EQ(wizard.checkName(data()).message, "Please enter a name for the budget.");
  wizard.name = "Taken";
  EXPECT_EQ(wizard.checkName(data()).message,
            "The budget name already exists. Please type a different budget name.");
  wizard.name = "Lean";
  ASSERT_TRUE(wizard.checkName(data()).ok());
  ASSERT_TRUE(wizard.income.setAmountText(data().regional(), kSalary, "100").ok());
  ASSERT_TRUE(wizard.expenses.setAmountText(data().regional(), kRent, "100.01").ok());
  // Clearing first makes the count below cover only what finish() showed.
  prompter_.shown.clear();
  BudgetKey key = 0;
  ASSERT_TRUE(wizard.finish(data(), prompter_, &key).ok());
  // Expenses of 100.01 exceed income of 100.00 by one cent, which is enough to warn; finish still
  // succeeds.
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].title, "New Budget");
  EXPECT_EQ(prompter_.shown[0].text, "Warning - your monthly expenses have exceeded your monthly income.");
  EXPECT_GT(key, 0);  // created all the same
}

TEST_F(BudgetTest, PropertySheetTotalsUseStoredRowsForTabsNotShown) {
  const BudgetKey budget = Create("Plan", {{kSalary, "1000"}, {kRent, "900"}});
  auto sheet = BudgetPropertySheet::Open(data(), budget);
  // Only the expense tab is shown, so the income side of the comparison comes from stored rows:
  // 1000.00 against the typed 1000.01.
  sheet->expenses.show();
  ASSERT_TRUE(sheet->expenses.setAmountText(data().regional(), kRent, "1000.01").ok());
  prompter_.shown.clear();
  ASSERT_TRUE(sheet->ok(data(), prompter_).ok());
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].title, "Edit Budget");
  // The bool picks the side: false sums income rows, 100000, and true sums expense rows, 100001
  // after the save.
  EXPECT_EQ(StoredBudgetTotal(data(), budget, false), Money(100000));
  EXPECT_EQ(StoredBudgetTotal(data(), budget, true), Money(100001));
}

TEST_F(BudgetTest, RenameTrimsAndRefusesEmptyAndTakenNamesIncludingItsOwn) {
  const BudgetKey budget = Create("Plan");
  Create("Other");
  struct Case {
    const char* name;
    const char* message;
  };
  // Rename messages differ in wording from the wizard's, and a name equal to the budget's own
  // after trimming is refused too.
  const Case cases[] = {
      {"   ", "Please enter a name for the Budget."},
      {"Other", "Budget name already exists. Please enter a different budget name."},
      {" Plan ", "Budget name already exists. Please enter a different budget name."},
  };
  for (const Case& c : cases) {
    const Status status = RenameBudget(data(), budget, c.name);
    EXPECT_EQ(status.message, c.message) << "'" << c.name << "'";
    EXPECT_EQ(status.title, "Rename budget");
  }
  ASSERT_TRUE(UpdateBudget(data(), budget, "Plan", true));
  ASSERT_TRUE(RenameBudget(data(), budget, "  Renamed ").ok());
  // Sorted by name, "Other" comes before "Renamed".
  EXPECT_EQ(BudgetListLines(data())[1].name, "Renamed");
  EXPECT_TRUE(BudgetWarns(data(), budget));  // kept through the rename
}

TEST_F(BudgetTest, DeleteAsksAndListIsSortedByName) {
  const BudgetKey b = Create("beta");
  Create("Alpha");
  Create("gamma");
  std::vector<std::string> names;
  for (const BudgetListLine& line : BudgetListLines(data())) names.push_back(line.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // With no answer queued the prompter declines and nothing is deleted.
  EXPECT_TRUE(DeleteBudgetsFromList(data(), {b}, prompter_).declined());
  EXPECT_EQ(prompter_.shown.back().text, "Are you sure that you would like to delete the selected budget?");
  EXPECT_EQ(prompter_.shown.back().title, "Delete budget");
  // Queuing "Delete" accepts the next confirmation.
  prompter_.answer("Delete");
  ASSERT_TRUE(DeleteBudgetsFromList(data(), {b}, prompter_).ok());
  EXPECT_EQ(BudgetListLines(data()).size(), 2u);
}

TEST_F(BudgetTest, EntryWarnsFromTheWizardsTablesOnlyAboveTheAmount) {
  // Only "Groceries cap" has warnings on; "Silent" has a lower amount but warnings off, so its
  // name must never appear.
  Create("Groceries cap", {{kGroceries, "100.00"}}, true);
  Create("Silent", {{kGroceries, "1.00"}}, false);
  const struct {
    const char* amount;
    bool warns;
  } cases[] = {{"100.00", false}, {"0.01", true}};
  for (const auto& c : cases) {
    prompter_.shown.clear();
    // Cases run in order against the same data: the 100.00 purchase meets the cap exactly and
    // stays silent, then the 0.01 purchase on the same date takes groceries to 100.01 and warns.
    Add(kChecking, c.amount, "2026-12-05", TransactionType::Purchase, {}, "Food | Groceries");
    bool warned = false;
    for (const auto& shown : prompter_.shown) {
      if (shown.title == "Transaction Over Budget") {
        warned = true;
        EXPECT_NE(shown.text.find("\"Groceries cap\""), std::string::npos);
        EXPECT_EQ(shown.text.find("Silent"), std::string::npos);
      }
    }
    EXPECT_EQ(warned, c.warns) << c.amount;
  }
}

TEST_F(BudgetTest, DeleteOfAnEnteredAmountAsksFirst) {
  // With no budget key the page starts fresh, as in the wizard.
  BudgetPlanPage page = BudgetPlanPage::Open(data(), std::nullopt, true);
  ASSERT_TRUE(page.setAmountText(data().regional(), kRent, "900").ok());
  // Declined: the line just entered stays.
  prompter_.answer("Cancel");
  EXPECT_TRUE(page.clearAsked({kRent}, data().regional(), prompter_).declined());
  ASSERT_FALSE(prompter_.shown.empty());
  EXPECT_EQ(prompter_.shown.back().title, "Delete Budget Amounts");
  EXPECT_EQ(prompter_.shown.back().text, "Set the amounts of the selected categories to $0.00?");
  EXPECT_EQ(prompter_.shown.back().buttons, (std::vector<std::string>{"Delete", "Cancel"}));
  EXPECT_EQ(Entry(page, kRent)->amount, Money(90000));
  prompter_.answer("Delete");
  EXPECT_TRUE(page.clearAsked({kRent}, data().regional(), prompter_).ok());
  // Money() is zero.
  EXPECT_EQ(Entry(page, kRent)->amount, Money());
  // Lines already at zero go without a question.
  const std::size_t asked = prompter_.shown.size();
  EXPECT_TRUE(page.clearAsked({kGroceries}, data().regional(), prompter_).ok());
  EXPECT_EQ(prompter_.shown.size(), asked);
  // Cleared without a question, the zero line is still marked touched.
  EXPECT_TRUE(Entry(page, kGroceries)->touched);
}

}  // namespace
}  // namespace tallyvane::planning
