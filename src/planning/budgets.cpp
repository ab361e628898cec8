/*
 * Stores budgets and runs the pages that edit them. A budget is a Budgets row deleted by flag,
 * while its accounts and monthly category amounts live in BudgetAccounts and BudgetCategories rows
 * that are deleted outright. The pages load those rows into entries, let the user change them in
 * memory, and write back only what changed. The wizard and the property sheet run the page saves
 * under one WriteGuard and commit once. On an existing budget, the accounts page must pass through
 * leave() before save, because save reads the changed marks that leave sets.
 */
#include "planning/budgets.h"

#include <algorithm>
#include <map>

#include "ledger/categories.h"
#include "store/record.h"
#include "store/text.h"

namespace tallyvane::planning {

using store::FormatSql;
using store::Query;
using store::Record;
using store::Table;
using store::WriteGuard;

namespace {

constexpr std::string_view kNameQuery = "SELECT ID FROM Budgets WHERE BudgetName = '%s' AND Deleted = 0";

// Returns the first column of the first row, or 0 when the query yields no row.
int64_t Count(DataContext& data, const std::string& sql) {
  Query q(data.db(), sql);
  return q.hasRow() ? q.int64(0) : 0;
}

// Case is ignored by comparing lowered copies; under stable_sort, names equal this way keep the
// order the query gave.
bool LessNoCase(const std::string& a, const std::string& b) { return store::LowerText(a) < store::LowerText(b); }

// An empty Expense flag counts as expense.
bool IsExpenseFlag(const std::string& text) { return text.empty() || store::ParseInt32Prefix(text) != 0; }

struct CategoryChoice {
  CategoryKey key = 0;
  std::string name;
};

// Live categories of one kind with their display names, sorted by them.
std::vector<CategoryChoice> CategoriesOfKind(DataContext& data, bool expense) {
  std::vector<CategoryChoice> out;
  for (Query q(data.db(),
               "SELECT c.ID, c.PayCategory, c.Parent, p.PayCategory, c.Expense FROM Categories c LEFT JOIN Categories p "
               "ON p.ID = c.Parent WHERE c.Deleted = 0");
       q.hasRow(); q.next()) {
    // Each plan page sees only the categories whose flag matches its own kind.
    if (IsExpenseFlag(q.text(4)) != expense) continue;
    CategoryChoice choice;
    choice.key = q.int32(0);
    // A category with a parent is shown as "Parent | Child", for example "Auto | Fuel"; a
    // top-level category uses its own name.
    choice.name = q.int32(2) != 0 ? FormatSql("%s | %s", {q.text(3), q.text(1)}) : q.text(1);
    out.push_back(std::move(choice));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const CategoryChoice& a, const CategoryChoice& b) { return LessNoCase(a.name, b.name); });
  return out;
}

std::map<CategoryKey, Money> StoredAmounts(DataContext& data, BudgetKey budget) {
  std::map<CategoryKey, Money> amounts;
  for (Query q(data.db(), FormatSql("SELECT CategoryID, Amount FROM BudgetCategories WHERE BudgetID = %d", {budget}));
       q.hasRow(); q.next()) {
    // emplace keeps the first amount met when a category has more than one row for the budget.
    amounts.emplace(q.int32(0), Money(q.int64(1)));
  }
  return amounts;
}

bool LoadLiveBudget(DataContext& data, BudgetKey budget, Record& record) {
  Table table(data.db(), "Budgets");
  return store::LoadActiveRecord(table, record, KeyText(budget), false, true);
}

}  // namespace

std::optional<BudgetKey> CreateBudget(DataContext& data, std::string_view name) {
  // A name already used by a live budget yields nullopt before anything is written.
  if (BudgetNameExists(data, name)) return std::nullopt;
  WriteGuard guard(data.db());
  Table table(data.db(), "Budgets");
  Record r;
  NewRecord(table, r);
  r.setText("BudgetName", name);
  r.setFlag("OverBudgetWarning", false);
  r.setText("Deleted", "0");
  // The key is read from the new record before saving; an empty key, a failed save or a failed
  // commit all yield nullopt.
  const std::string key = r.key();
  if (!store::SaveRecord(r) || key.empty() || !guard.commit()) return std::nullopt;
  return store::ParseInt32Prefix(key);
}

bool UpdateBudget(DataContext& data, BudgetKey budget, std::string_view name, bool warn) {
  // The budget's own key is excluded from the test, so keeping the current name is allowed.
  if (BudgetNameExists(data, name, budget)) return false;
  WriteGuard guard(data.db());
  Record r;
  if (!LoadLiveBudget(data, budget, r)) return false;
  r.setText("BudgetName", name);
  r.setFlag("OverBudgetWarning", warn);
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

bool DeleteBudget(DataContext& data, BudgetKey budget) {
  WriteGuard guard(data.db());
  {
    // The record is set deleted and goes out of scope before the link rows are deleted and the
    // guard commits.
    Record r;
    if (!LoadLiveBudget(data, budget, r)) return false;
    r.setText("Deleted", "1");
  }
  // Account and category links are removed for good, unlike the budget row, which only gets its
  // Deleted flag.
  store::Execute(data.db(), "DELETE FROM BudgetAccounts WHERE BudgetID = %d", {budget});
  store::Execute(data.db(), "DELETE FROM BudgetCategories WHERE BudgetID = %d", {budget});
  return guard.commit().ok();
}

bool BudgetWarns(DataContext& data, BudgetKey budget) {
  Table table(data.db(), "Budgets");
  Record r;
  // LoadRecord is used instead of the live loader, so a budget flagged deleted can still be read;
  // a missing one reads as false.
  if (!store::LoadRecord(table, r, KeyText(budget))) return false;
  return r.getFlag("OverBudgetWarning");
}

bool BudgetNameExists(DataContext& data, std::string_view name, std::optional<BudgetKey> except) {
  // The except key is passed as text; with none, every live budget of that name counts.
  return store::FindDuplicateName(data.db(), kNameQuery, name, std::nullopt, except ? KeyText(*except) : std::string{})
      .has_value();
}

bool AddBudgetAccount(DataContext& data, BudgetKey budget, AccountKey account) {
  Table table(data.db(), "BudgetAccounts");
  Record r;
  NewRecord(table, r);
  r.setInt("BudgetID", budget);
  r.setInt("AccountID", account);
  // Adds a row without looking for an existing link; when editing, the accounts page's save calls
  // BudgetHasAccount first.
  return !r.key().empty() && store::SaveRecord(r);
}

bool BudgetHasAccount(DataContext& data, BudgetKey budget, AccountKey account) {
  return Count(data, FormatSql("SELECT count(*) as Count FROM BudgetAccounts WHERE BudgetID = %d AND AccountID = %d",
                               {budget, account})) > 0;
}

bool RemoveBudgetAccount(DataContext& data, BudgetKey budget, AccountKey account) {
  return store::Execute(data.db(), "DELETE FROM BudgetAccounts WHERE BudgetID = %d AND AccountID = %d",
                        {budget, account});
}

bool AccountInAnyBudget(DataContext& data, AccountKey account) {
  return Count(data, FormatSql("SELECT count(*) as Count FROM BudgetAccounts WHERE AccountID = %d", {account})) > 0;
}

bool AddBudgetCategory(DataContext& data, BudgetKey budget, CategoryKey category, Money amount) {
  Table table(data.db(), "BudgetCategories");
  Record r;
  NewRecord(table, r);
  r.setInt("BudgetID", budget);
  r.setInt("CategoryID", category);
  r.setInt64("Amount", amount.minorUnits());
  return !r.key().empty() && store::SaveRecord(r);
}

bool BudgetHasCategory(DataContext& data, BudgetKey budget, CategoryKey category) {
  return Count(data, FormatSql("SELECT count(*) as Count FROM BudgetCategories WHERE BudgetID = %d AND CategoryID = %d",
                               {budget, category})) > 0;
}

Money BudgetAmount(DataContext& data, BudgetKey budget, CategoryKey category) {
  Query q(data.db(), FormatSql("SELECT Amount FROM BudgetCategories WHERE BudgetID = %d AND CategoryID = %d",
                               {budget, category}));
  return Money(q.hasRow() ? q.int64(0) : 0);
}

bool SetBudgetAmount(DataContext& data, BudgetKey budget, CategoryKey category, Money amount) {
  // Amounts are stored as minor units, cast to long long to match %lld.
  return store::Execute(data.db(), "UPDATE BudgetCategories SET Amount = %lld WHERE BudgetID = %d AND CategoryID = %d",
                        {static_cast<long long>(amount.minorUnits()), budget, category});
}

bool RemoveBudgetCategory(DataContext& data, BudgetKey budget, CategoryKey category) {
  return store::Execute(data.db(), "DELETE FROM BudgetCategories WHERE BudgetID = %d AND CategoryID = %d",
                        {budget, category});
}

bool CategoryInAnyBudget(DataContext& data, CategoryKey category) {
  return Count(data, FormatSql("SELECT count(*) as Count FROM BudgetCategories WHERE CategoryID = %d", {category})) > 0;
}

std::vector<BudgetListLine> BudgetListLines(DataContext& data) {
  std::vector<BudgetListLine> lines;
  for (Query q(data.db(), "SELECT ID, BudgetName, OverBudgetWarning FROM Budgets WHERE Deleted = 0 ORDER BY ID");
       q.hasRow(); q.next()) {
    lines.push_back({q.int32(0), q.text(1), q.int32(2) != 0});
  }
  // Rows arrive ordered by ID, so budgets whose names differ only in case stay in ID order.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const BudgetListLine& a, const BudgetListLine& b) { return LessNoCase(a.name, b.name); });
  return lines;
}

std::optional<BudgetKey> FindBudgetByName(DataContext& data, std::string_view name) {
  const auto found = store::FindDuplicateName(data.db(), kNameQuery, name);
  if (!found) return std::nullopt;
  // The found key text becomes a number through its leading digits.
  return store::ParseInt32Prefix(*found);
}

std::vector<AccountKey> BudgetAccounts(DataContext& data, BudgetKey budget) {
  std::vector<AccountKey> accounts;
  for (Query q(data.db(), FormatSql("SELECT AccountID FROM BudgetAccounts WHERE BudgetID = %d ORDER BY AccountID",
                                    {budget}));
       q.hasRow(); q.next()) {
    accounts.push_back(q.int32(0));
  }
  return accounts;
}

// ---- Accounts page ----

BudgetAccountsPage BudgetAccountsPage::Open(DataContext& data, std::optional<BudgetKey> budget) {
  BudgetAccountsPage page;
  for (Query q(data.db(), "SELECT ID, AcctName, AcctCurrentBal FROM Accounts WHERE Deleted = 0 ORDER BY ID"); q.hasRow();
       q.next()) {
    BudgetAccountEntry entry;
    entry.account = q.int32(0);
    entry.name = q.text(1);
    entry.balance = Money(q.int64(2));
    page.entries_.push_back(std::move(entry));
  }
  for (BudgetAccountEntry& entry : page.entries_) {
    // A new budget (no key) starts with every account checked, while an existing one checks only
    // its linked accounts, at one query per account. initial records this state for leave to
    // compare against.
    entry.checked = budget ? BudgetHasAccount(data, *budget, entry.account) : true;
    entry.initial = entry.checked;
  }
  std::stable_sort(page.entries_.begin(), page.entries_.end(),
                   [](const BudgetAccountEntry& a, const BudgetAccountEntry& b) { return LessNoCase(a.name, b.name); });
  return page;
}

// Returns false and changes nothing when the account is not on the page.
bool BudgetAccountsPage::setChecked(AccountKey account, bool checked) {
  for (BudgetAccountEntry& entry : entries_) {
    if (entry.account == account) {
      entry.checked = checked;
      return true;
    }
  }
  return false;
}

Status BudgetAccountsPage::leave() {
  // At least one account must stay checked; the failure names the accounts field.
  const bool any = std::any_of(entries_.begin(), entries_.end(), [](const BudgetAccountEntry& e) { return e.checked; });
  if (!any) return Status::Fail("Please select at least one account to budget.", "", "accounts");
  // changed is computed only here, and save reads it for an existing budget, so leave must run
  // before that save.
  for (BudgetAccountEntry& entry : entries_) entry.changed = entry.checked != entry.initial;
  return Status::Ok();
}

bool BudgetAccountsPage::save(DataContext& data, BudgetKey budget, bool newBudget) const {
  // Each call comes before "&& ok", so every entry is still written after an earlier failure.
  bool ok = true;
  for (const BudgetAccountEntry& entry : entries_) {
    // For a new budget only checked entries count and changed is ignored. For an existing one only
    // changed entries are written: unchecked ones are removed, and checked ones are added when the
    // link is missing.
    if (newBudget) {
      if (entry.checked) ok = AddBudgetAccount(data, budget, entry.account) && ok;
    } else if (entry.changed) {
      if (!entry.checked) {
        ok = RemoveBudgetAccount(data, budget, entry.account) && ok;
      } else if (!BudgetHasAccount(data, budget, entry.account)) {
        ok = AddBudgetAccount(data, budget, entry.account) && ok;
      }
    }
  }
  return ok;
}

// ---- Income and expense pages ----

BudgetPlanPage BudgetPlanPage::Open(DataContext& data, std::optional<BudgetKey> budget, bool expense) {
  BudgetPlanPage page;
  page.expense_ = expense;
  // A new budget has no stored amounts, so every entry starts at zero.
  const std::map<CategoryKey, Money> stored = budget ? StoredAmounts(data, *budget) : std::map<CategoryKey, Money>{};
  for (const CategoryChoice& choice : CategoriesOfKind(data, expense)) {
    PlanEntry entry;
    entry.category = choice.key;
    entry.name = choice.name;
    if (const auto found = stored.find(choice.key); found != stored.end()) entry.amount = found->second;
    page.entries_.push_back(std::move(entry));
  }
  // Only the expense page carries the over-budget flag, read from the budget when one exists.
  page.warn_ = expense && budget ? BudgetWarns(data, *budget) : false;
  return page;
}

Status BudgetPlanPage::setAmountText(const store::RegionalSettings& regional, CategoryKey category,
                                     std::string_view text) {
  for (PlanEntry& entry : entries_) {
    if (entry.category != category) continue;
    // The amount is validated only for a category on the page; an unknown category fails with an
    // empty message.
    if (!store::IsValidMoneyText(regional, text)) return Status::Fail("Please enter a valid amount.", "", "amount");
    entry.amount = store::ParseMoney(regional, text);
    // touched marks the entry for save, even when the typed amount equals the stored one.
    entry.touched = true;
    return Status::Ok();
  }
  return Status::Fail("", "", "amount");
}

void BudgetPlanPage::clear(const std::vector<CategoryKey>& categories) {
  for (PlanEntry& entry : entries_) {
    if (std::find(categories.begin(), categories.end(), entry.category) == categories.end()) continue;
    entry.amount = Money();
    entry.touched = true;
  }
}

Status BudgetPlanPage::clearAsked(const std::vector<CategoryKey>& categories, const store::RegionalSettings& regional,
                                  store::Prompter& prompter) {
  // Only a nonzero amount among the listed categories triggers the question; otherwise the
  // categories are cleared without asking.
  const bool entered = std::any_of(entries_.begin(), entries_.end(), [&](const PlanEntry& entry) {
    return entry.amount.minorUnits() != 0 &&
           std::find(categories.begin(), categories.end(), entry.category) != categories.end();
  });
  if (entered) {
    const std::string question =
        store::FormatSql(kClearAmountsQuestion, {store::FormatMoney(regional, Money())});
    // Any answer but the first button, "Delete", leaves every amount as it is.
    if (prompter.ask(kClearAmountsTitle, question, {"Delete", "Cancel"}) != 0) return Status::Declined();
  }
  clear(categories);
  return Status::Ok();
}

void BudgetPlanPage::refresh(DataContext& data) {
  std::vector<PlanEntry> fresh;
  // Rebuilt from the current categories. An entry keeps its old amount and touched mark while its
  // category remains, new categories start at zero, and categories that are gone or changed kind
  // drop out. Names are always taken afresh.
  for (const CategoryChoice& choice : CategoriesOfKind(data, expense_)) {
    PlanEntry entry;
    entry.category = choice.key;
    for (const PlanEntry& old : entries_) {
      if (old.category == choice.key) entry = old;
    }
    entry.name = choice.name;
    fresh.push_back(std::move(entry));
  }
  entries_ = std::move(fresh);
}

// Sums every entry, touched or not, so stored and typed amounts both count.
Money BudgetPlanPage::total() const {
  Money sum;
  for (const PlanEntry& entry : entries_) sum += entry.amount;
  return sum;
}

std::string BudgetPlanPage::totalText(const store::RegionalSettings& regional) const {
  return FormatSql(expense_ ? "Total expenses every month:  %s" : "Total income every month:  %s",
                   {store::FormatMoney(regional, total())});
}

bool BudgetPlanPage::save(DataContext& data, BudgetKey budget) const {
  bool ok = true;
  for (const PlanEntry& entry : entries_) {
    if (!entry.touched) continue;
    // Zeroing an existing amount removes its row instead of storing 0.
    if (BudgetHasCategory(data, budget, entry.category)) {
      ok = (entry.amount.minorUnits() != 0 ? SetBudgetAmount(data, budget, entry.category, entry.amount)
                                           : RemoveBudgetCategory(data, budget, entry.category)) &&
           ok;
    } else {
      ok = AddBudgetCategory(data, budget, entry.category, entry.amount) && ok;
    }
  }
  // The expense page also writes the over-budget flag. If the budget cannot be loaded, it returns
  // false after the category rows were already written.
  if (expense_) {
    Record r;
    if (!LoadLiveBudget(data, budget, r)) return false;
    r.setFlag("OverBudgetWarning", warn_);
  }
  return ok;
}

// ---- Wizard and property sheet ----

NewBudgetWizard NewBudgetWizard::Open(DataContext& data) {
  NewBudgetWizard wizard;
  wizard.accounts = BudgetAccountsPage::Open(data, std::nullopt);
  wizard.income = BudgetPlanPage::Open(data, std::nullopt, false);
  wizard.expenses = BudgetPlanPage::Open(data, std::nullopt, true);
  // The wizard walks through every page before it can finish.
  wizard.accounts.show();
  wizard.income.show();
  wizard.expenses.show();
  return wizard;
}

Status NewBudgetWizard::checkName(DataContext& data) const {
  // The name is tested as TrimSpaces returns it, and finish creates the budget under the same
  // trimmed form.
  const std::string trimmed = ledger::TrimSpaces(name);
  if (trimmed.empty()) return Status::Fail("Please enter a name for the budget.", "", "name");
  if (BudgetNameExists(data, trimmed)) {
    return Status::Fail("The budget name already exists. Please type a different budget name.", "", "name");
  }
  return Status::Ok();
}

Status NewBudgetWizard::finish(DataContext& data, store::Prompter& prompter, BudgetKey* created) {
  // The warning does not stop the save; the budget is created either way.
  if (income.total() < expenses.total()) {
    prompter.message("New Budget", "Warning - your monthly expenses have exceeded your monthly income.",
                     store::Icon::Warning);
  }
  WriteGuard guard(data.db());
  const auto budget = CreateBudget(data, ledger::TrimSpaces(name));
  if (!budget) {
    // On failure the guard is rolled back, and the failure is both shown to the user and returned.
    guard.rollback();
    prompter.message("New Budget", "A new budget can not be created at this time.", store::Icon::Information);
    return Status::Fail("A new budget can not be created at this time.", "New Budget");
  }
  // The page save results are not looked at; only the commit's status decides the result.
  accounts.save(data, *budget, true);
  income.save(data, *budget);
  expenses.save(data, *budget);
  if (Status committed = guard.commit(); !committed) return committed;
  // created may be null and is written only after a successful commit.
  if (created != nullptr) *created = *budget;
  return Status::Ok();
}

std::optional<BudgetPropertySheet> BudgetPropertySheet::Open(DataContext& data, BudgetKey budget) {
  Record r;
  // A deleted or missing budget opens no sheet.
  if (!LoadLiveBudget(data, budget, r)) return std::nullopt;
  BudgetPropertySheet sheet;
  sheet.budget = budget;
  sheet.accounts = BudgetAccountsPage::Open(data, budget);
  sheet.incomes = BudgetPlanPage::Open(data, budget, false);
  sheet.expenses = BudgetPlanPage::Open(data, budget, true);
  return sheet;
}

Status BudgetPropertySheet::ok(DataContext& data, store::Prompter& prompter) {
  // Only pages the user opened are checked and saved; an unopened page leaves its stored rows
  // untouched.
  if (accounts.shown()) {
    if (Status left = accounts.leave(); !left) return left;
  }
  // An unopened page's total comes from the stored rows, so the warning always compares both
  // sides.
  const Money incomeTotal = incomes.shown() ? incomes.total() : StoredBudgetTotal(data, budget, false);
  const Money expenseTotal = expenses.shown() ? expenses.total() : StoredBudgetTotal(data, budget, true);
  if (incomeTotal < expenseTotal) {
    prompter.message("Edit Budget", "Warning - your monthly expenses have exceeded your monthly income.",
                     store::Icon::Warning);
  }
  WriteGuard guard(data.db());
  if (accounts.shown()) accounts.save(data, budget, false);
  if (incomes.shown()) incomes.save(data, budget);
  if (expenses.shown()) expenses.save(data, budget);
  return guard.commit();
}

Money StoredBudgetTotal(DataContext& data, BudgetKey budget, bool expense) {
  Money sum;
  for (Query q(data.db(), FormatSql("SELECT b.Amount, c.Expense FROM BudgetCategories b LEFT JOIN Categories c ON "
                                    "c.ID = b.CategoryID WHERE b.BudgetID = %d",
                                    {budget}));
       q.hasRow(); q.next()) {
    // Example: a row of 500 under an income category and a row of 300 under an expense one give
    // 300 for expense and 500 for income.
    if (IsExpenseFlag(q.text(1)) == expense) sum += Money(q.int64(0));
  }
  return sum;
}

Status RenameBudget(DataContext& data, BudgetKey budget, std::string_view name) {
  const std::string trimmed = ledger::TrimSpaces(name);
  if (trimmed.empty()) return Status::Fail("Please enter a name for the Budget.", "Rename budget", "name");
  // Checked with no exception, so the budget's own name is refused too.
  if (BudgetNameExists(data, trimmed)) {
    return Status::Fail("Budget name already exists. Please enter a different budget name.", "Rename budget", "name");
  }
  WriteGuard guard(data.db());
  // The current warning flag is read back and passed unchanged, so only the name changes.
  if (!UpdateBudget(data, budget, trimmed, BudgetWarns(data, budget))) {
    // A failed update is reported with the database's last error, worded as a write failure.
    return Status::FileError(store::WriteFailureMessage(data.db().lastError()));
  }
  return guard.commit();
}

Status DeleteBudgetsFromList(DataContext& data, const std::vector<BudgetKey>& budgets, store::Prompter& prompter) {
  // An empty selection returns Ok without asking.
  if (budgets.empty()) return Status::Ok();
  if (prompter.ask("Delete budget", "Are you sure that you would like to delete the selected budget?",
                   {"Delete", "Cancel"}) != 0) {
    return Status::Declined();
  }
  WriteGuard guard(data.db());
  // All selected budgets are deleted under one guard and committed once.
  for (BudgetKey budget : budgets) DeleteBudget(data, budget);
  return guard.commit();
}

}  // namespace tallyvane::planning
