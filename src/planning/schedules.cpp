/*
 * Stores scheduled transactions in the ScheduledTransactions table and turns them into ledger
 * transactions. SaveSchedule checks a ScheduleForm, converts it to ScheduleFields and writes it
 * through AddSchedule or UpdateSchedule. OpenScheduleForm, NewScheduleForm and
 * ScheduleFormFromTransaction build forms in the other direction. Posting runs each requested
 * schedule through PostOne inside one write guard and one rebalance batch, then refreshes the
 * current balance of every account it touched before committing. Skipping only advances a
 * schedule's next date, and the list and reminder queries tell live schedules from completed ones
 * by comparing NextTransactionDate with kCompleted.
 */
#include "planning/schedules.h"

#include <cstdlib>
#include <set>

#include "ledger/accounts.h"
#include "ledger/balances.h"
#include "ledger/categories.h"
#include "ledger/payees.h"
#include "store/dates.h"
#include "store/record.h"
#include "store/text.h"

namespace tallyvane::planning {

using ledger::TransactionType;
using store::FormatSql;
using store::Query;
using store::Record;
using store::Table;
using store::WriteGuard;

namespace {

Table Schedules(DataContext& data) { return Table(data.db(), "ScheduledTransactions"); }

// Loads through LoadActiveRecord, unlike the plain LoadRecord in LoadSchedule. It is the loader
// used by every path here that edits, posts, skips or opens a schedule.
bool LoadLive(DataContext& data, ScheduleKey key, Record& record) {
  Table table = Schedules(data);
  return store::LoadActiveRecord(table, record, KeyText(key), false, true);
}

// Compares the magnitude, so a deposit of +N and a payment of -N pass or fail together;
// WriteFields stores Amount as a 32-bit integer.
bool FitsStoredWidth(Money amount) { return std::llabs(amount.minorUnits()) <= kScheduleAmountLimit; }

void WriteFields(Record& r, const ScheduleFields& f) {
  r.setInt("Account", f.account);
  // Fits: the callers refuse wider amounts first.
  r.setInt("Amount", static_cast<int32_t>(f.amount.minorUnits()));
  r.setInt("PayAccount", f.payee);
  r.setInt("ReferencedAccount", f.transferAccount);
  r.setInt("Category", f.category);
  r.setInt("TransactionType", static_cast<int>(f.type));
  r.setText("NextTransactionDate", f.next);
  r.setText("EndTransactionDate", f.end);
  r.setFlag("Reminders", f.reminders);
  r.setInt("TimePeriod", f.period);
  r.setInt("TimePeriodType", static_cast<int>(f.periodKind));
}

std::string AccountName(DataContext& data, AccountKey key) {
  return store::QueryFirstText(data.db(), FormatSql("SELECT AcctName FROM Accounts WHERE ID = %d", {key}));
}

// The key is the leading integer of the record's key text, and Amount is read back as 64-bit
// although WriteFields wrote it as 32-bit.
ScheduleRow FromRecord(const Record& r) {
  ScheduleRow row;
  row.key = store::ParseInt32Prefix(r.key());
  row.account = r.getInt("Account");
  row.amount = Money(r.getInt64("Amount"));
  row.payee = r.getInt("PayAccount");
  row.transferAccount = r.getInt("ReferencedAccount");
  row.category = r.getInt("Category");
  row.taxDeductible = r.getInt("TaxDeductible");
  row.type = r.getInt("TransactionType");
  row.next = r.getText("NextTransactionDate");
  row.end = r.getText("EndTransactionDate");
  row.left = r.getInt("NumberOfRecurringTransactionsLeft");
  row.reminders = r.getFlag("Reminders");
  row.period = r.getInt("TimePeriod");
  row.periodKind = r.getInt("TimePeriodType");
  row.deleted = r.getFlag("Deleted");
  row.splitTemplate = r.getInt("SplitTransaction");
  return row;
}

// One schedule's post inside the caller's transaction and rebalance batch.
std::optional<TransactionKey> PostOne(DataContext& data, ScheduleKey key, std::set<AccountKey>& touched) {
  // A schedule that is not live, or whose next date fails IsScheduleDate, yields no post, and the
  // caller lists its key as refused.
  Record s;
  if (!LoadLive(data, key, s)) return std::nullopt;
  const ScheduleRow row = FromRecord(s);
  if (!IsScheduleDate(row.next)) return std::nullopt;

  // A check takes the account's next check number here, but NoteCheckNumberUsed runs only after
  // the transaction was entered, so a refused post does not mark the number as used.
  const bool check = row.type == static_cast<int>(TransactionType::Check);
  const int32_t number = check ? ledger::NextCheckNumber(data, row.account) : 0;
  std::vector<ledger::SplitLine> lines;
  // A template of 0 means a plain transaction with no lines to copy.
  if (row.splitTemplate != 0) lines = ledger::LiveSplitLines(data, row.splitTemplate);

  ledger::TransactionFields fields;
  fields.account = row.account;
  fields.amount = row.amount;
  fields.payee = row.payee;
  fields.transferAccount = row.transferAccount;
  fields.category = row.category;
  fields.date = row.next;
  fields.number = check ? FormatSql("%d", {number}) : std::string{};
  fields.taxDeductible = row.taxDeductible;
  fields.cleared = false;
  // A stored type outside 0 to 5 posts as a purchase rather than being cast to a value the enum
  // does not name.
  fields.type = row.type >= 0 && row.type <= 5 ? static_cast<TransactionType>(row.type) : TransactionType::Purchase;
  fields.reconciled = false;
  // A template whose lines are all gone would leave a split row with
  // nothing under it.
  fields.split = !lines.empty();
  const auto entered = ledger::AddTransactionAndRebalance(data, fields);
  if (!entered) return std::nullopt;
  // Both sides of a transfer are recorded so that the caller refreshes both current balances after
  // the batch.
  touched.insert(row.account);
  if (row.transferAccount != 0) touched.insert(row.transferAccount);

  // Each template line is copied with the new transaction as its parent; a failed line add is
  // ignored and does not refuse the post.
  for (const ledger::SplitLine& line : lines) {
    ledger::SplitLine copy;
    copy.parent = *entered;
    copy.amount = line.amount;
    copy.category = line.category;
    copy.note = line.note;
    static_cast<void>(ledger::SplitLineAdd(data, copy));
  }
  if (check) ledger::NoteCheckNumberUsed(data, row.account, number);
  // The schedule moves to its next date only after the transaction exists, and the result of the
  // advance is not checked.
  AdvanceScheduleRow(s);
  return entered;
}

}  // namespace

// Uses plain LoadRecord, so a deleted schedule still loads with deleted set; CanPostOrSkip and
// SaveSchedule test that flag themselves.
std::optional<ScheduleRow> LoadSchedule(DataContext& data, ScheduleKey key) {
  Table table = Schedules(data);
  Record r;
  if (!store::LoadRecord(table, r, KeyText(key))) return std::nullopt;
  ScheduleRow row = FromRecord(r);
  return row;
}

std::optional<ScheduleKey> AddSchedule(DataContext& data, const ScheduleFields& fields) {
  if (!FitsStoredWidth(fields.amount)) return std::nullopt;
  WriteGuard guard(data.db());
  Table table = Schedules(data);
  Record r;
  NewRecord(table, r);
  WriteFields(r, fields);
  // Columns outside ScheduleFields start at zero or false on a new schedule.
  r.setInt("TaxDeductible", 0);
  r.setInt("NumberOfRecurringTransactionsLeft", 0);
  r.setFlag("Deleted", false);
  r.setInt("SplitTransaction", fields.splitTemplate);
  // The key is read before SaveRecord; a failed save, an empty key or a failed commit all give
  // nullopt.
  const std::string key = r.key();
  if (!store::SaveRecord(r) || key.empty() || !guard.commit()) return std::nullopt;
  return store::ParseInt32Prefix(key);
}

bool UpdateSchedule(DataContext& data, ScheduleKey key, const ScheduleFields& fields) {
  if (!FitsStoredWidth(fields.amount)) return false;
  WriteGuard guard(data.db());
  Record r;
  if (!LoadLive(data, key, r)) return false;
  WriteFields(r, fields);
  // An edit always clears SplitTransaction, so an edited schedule posts afterwards without split
  // lines.
  r.setInt("SplitTransaction", 0);
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

bool DeleteSchedule(DataContext& data, ScheduleKey key) {
  Table table = Schedules(data);
  return store::RetireRow(table, KeyText(key), true);
}

bool AdvanceSchedule(DataContext& data, ScheduleKey key) {
  WriteGuard guard(data.db());
  Record r;
  // Fails without writing when the schedule is not live or AdvanceScheduleRow refuses.
  if (!LoadLive(data, key, r) || !AdvanceScheduleRow(r)) return false;
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

std::optional<TransactionKey> PostScheduledTransaction(DataContext& data, ScheduleKey key) {
  // A single post goes through the batch path to get the same guard, rebalance batch and balance
  // refresh; nullopt covers both a refused key and a failed commit.
  const PostResult result = PostScheduledTransactions(data, {key});
  if (!result.status || result.entered.empty()) return std::nullopt;
  return result.entered.front();
}

bool SkipScheduledTransaction(DataContext& data, ScheduleKey key) { return AdvanceSchedule(data, key); }

PostResult PostScheduledTransactions(DataContext& data, const std::vector<ScheduleKey>& keys) {
  PostResult result;
  // One write guard spans all keys, so a failed commit loses every post at once.
  WriteGuard guard(data.db());
  std::set<AccountKey> touched;
  {
    // The batch is scoped so that it ends before the current balances below are refreshed; the set
    // makes each touched account refresh once.
    ledger::RebalanceBatch batch(data);
    for (ScheduleKey key : keys) {
      if (const auto entered = PostOne(data, key, touched)) {
        result.entered.push_back(*entered);
      } else {
        // A refused key does not stop the keys after it.
        result.refused.push_back(key);
      }
    }
  }
  for (AccountKey account : touched) ledger::UpdateCurrentBalance(data, account);
  result.status = guard.commit();
  // After a failed commit nothing counts as entered, while refused keys stay listed.
  if (!result.status) result.entered.clear();
  return result;
}

Status SkipScheduledTransactions(DataContext& data, const std::vector<ScheduleKey>& keys) {
  WriteGuard guard(data.db());
  for (ScheduleKey key : keys) {
    Record r;
    // Keys that are not live are passed over silently and the advance result is ignored; only the
    // commit decides the returned status.
    if (LoadLive(data, key, r)) AdvanceScheduleRow(r);
  }
  return guard.commit();
}

bool AnyScheduleNeedsAttention(DataContext& data) {
  // Only live, not completed schedules with reminders on are checked, and the first one
  // IsScheduleDue accepts ends the scan.
  for (Query q(data.db(), FormatSql("SELECT NextTransactionDate, EndTransactionDate FROM ScheduledTransactions WHERE "
                                    "Deleted = 0 AND Reminders = 1 AND NextTransactionDate != '%Q'",
                                    {kCompleted}));
       q.hasRow(); q.next()) {
    if (IsScheduleDue(data, q.text(0), q.text(1))) return true;
  }
  return false;
}

std::string_view ScheduleViewToggleLabel(ScheduleView view) {
  // The label names the view the toggle switches to, not the one being shown.
  return view == ScheduleView::Active ? "Show Old Schedules" : "Show Active Schedules";
}

std::vector<ScheduleListLine> ScheduleListLines(DataContext& data, ScheduleView view, bool overdueOnly) {
  std::vector<ScheduleRow> rows;
  {
    Table table = Schedules(data);
    // The active view takes rows whose next date differs from kCompleted and the old view takes
    // rows equal to it, in ID order. The query and table close before the per-row name lookups
    // below run.
    for (Query q(data.db(), FormatSql("SELECT ID FROM ScheduledTransactions WHERE Deleted = 0 AND "
                                      "NextTransactionDate %s '%Q' ORDER BY ID",
                                      {view == ScheduleView::Active ? "!=" : "=", kCompleted}));
         q.hasRow(); q.next()) {
      Record r;
      if (store::LoadRecord(table, r, q.text(0))) rows.push_back(FromRecord(r));
    }
  }
  std::vector<ScheduleListLine> lines;
  for (const ScheduleRow& row : rows) {
    // With overdueOnly, completed rows and rows that IsScheduleDue rejects are dropped.
    if (overdueOnly && (row.completed() || !IsScheduleDue(data, row.next, row.end))) continue;
    ScheduleListLine line;
    line.row = row;
    line.accountName = AccountName(data, row.account);
    // For a transfer the payee column shows the other account's name; a missing payee or category
    // shows as empty.
    if (row.type == static_cast<int>(TransactionType::Transfer)) {
      line.payee = AccountName(data, row.transferAccount);
    } else if (row.payee != 0) {
      line.payee = ledger::PayeeName(data, row.payee).value_or("");
    }
    line.category = ledger::CategoryFullName(data, row.category).value_or("");
    // Non-deposits are stored negative, so negating gives a positive payment: a stored -2500 fills
    // payment with 2500 and leaves deposit unset.
    if (row.type == static_cast<int>(TransactionType::Deposit)) {
      line.deposit = row.amount;
    } else {
      line.payment = -row.amount;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool CanPostOrSkip(DataContext& data, const std::vector<ScheduleKey>& keys) {
  // An empty selection cannot be posted or skipped, and one missing, deleted or completed schedule
  // disables the action for the whole selection.
  if (keys.empty()) return false;
  for (ScheduleKey key : keys) {
    const auto row = LoadSchedule(data, key);
    if (!row || row->deleted || row->completed()) return false;
  }
  return true;
}

Status DeleteSchedulesFromList(DataContext& data, const std::vector<ScheduleKey>& keys, store::Prompter& prompter) {
  // An empty selection returns Ok without prompting.
  if (keys.empty()) return Status::Ok();
  // Answer 0 is the Delete button; any other answer returns Declined without writing.
  if (prompter.ask("Delete scheduled transaction",
                   "Are you sure that you would like to delete the selected scheduled transaction?",
                   {"Delete", "Cancel"}) != 0) {
    return Status::Declined();
  }
  WriteGuard guard(data.db());
  // Every deletion shares one guard and individual results are ignored; the commit decides the
  // status.
  for (ScheduleKey key : keys) DeleteSchedule(data, key);
  return guard.commit();
}

ScheduleForm NewScheduleForm(DataContext& data) {
  ScheduleForm form;
  const auto accounts = ScheduleAccountChoices(data);
  // The form starts on the first eligible account by ID, or keeps its default when there is none.
  if (!accounts.empty()) form.account = accounts.front();
  form.recurrence = DefaultRecurrence(data);
  return form;
}

std::optional<ScheduleForm> ScheduleFormFromTransaction(DataContext& data, TransactionKey key) {
  const auto row = ledger::LoadTransaction(data.db(), key);
  if (!row || row->deleted) return std::nullopt;
  ScheduleForm form = NewScheduleForm(data);
  form.account = row->account;
  form.type = row->type >= 0 && row->type <= 5 ? static_cast<TransactionType>(row->type) : TransactionType::Purchase;
  if (form.type == TransactionType::Transfer) {
    form.transferAccount = row->referencedAccount;
  } else if (row->payee != 0) {
    form.payee = ledger::PayeeName(data, row->payee).value_or("");
  }
  // Only the magnitude is shown, and SaveSchedule restores the sign from the type, so a purchase
  // of -1234 minor units opens as the text for 1234 and saves back as -1234.
  form.amountText = store::FormatMoneyPlain(data.regional(), Money(std::llabs(row->amount.minorUnits())));
  // A split transaction becomes the template whose lines each later post copies.
  if (row->split) form.splitTemplate = row->key;
  return form;
}

std::optional<ScheduleForm> OpenScheduleForm(DataContext& data, ScheduleKey key) {
  Record r;
  // Only live schedules open; keeping key makes SaveSchedule update instead of adding, and
  // splitTemplate stays at its default.
  if (!LoadLive(data, key, r)) return std::nullopt;
  const ScheduleRow row = FromRecord(r);
  ScheduleForm form;
  form.key = key;
  form.account = row.account;
  form.type = row.type >= 0 && row.type <= 5 ? static_cast<TransactionType>(row.type) : TransactionType::Purchase;
  if (form.type == TransactionType::Transfer) {
    form.transferAccount = row.transferAccount;
  } else if (row.payee != 0) {
    form.payee = ledger::PayeeName(data, row.payee).value_or("");
  }
  form.amountText = store::FormatMoneyPlain(data.regional(), Money(std::llabs(row.amount.minorUnits())));
  // The form's category and sub-category boxes.
  // A deleted category opens as none (its header for a deleted
  // subcategory), as in the transaction form.
  const ledger::CategoryFieldTexts fields = ledger::CategoryFieldsFor(data, row.category);
  form.category = fields.categoryKey;
  form.subcategory = fields.subcategoryKey;
  form.recurrence = ReadRecurrence(data, r);
  return form;
}

bool ChooseSchedulePayee(DataContext& data, ScheduleForm& form, PayeeKey payee) {
  Record row;
  // A non-positive key or a payee that is not active is refused without touching the form.
  if (payee <= 0 || !ledger::LoadActivePayee(data, payee, row)) return false;
  form.payee = row.getText("PayName");
  // A category counts as the user's own when it is set and differs from the pair the last payee
  // filled in. For example, if payee A filled category 7 with subcategory 0 and payee B is then
  // chosen while they are unchanged, B's default replaces them; a category changed to 9 stays.
  const bool userChosen =
      form.category != 0 && !(form.category == form.payeeCategory && form.subcategory == form.payeeSubcategory);
  if (userChosen) return true;
  const auto remembered = ledger::PayeeDefaultCategory(data, payee);
  form.category = remembered ? remembered->category : 0;
  form.subcategory = remembered ? remembered->subcategory : 0;
  // The filled pair is remembered so that the next payee choice can tell it apart from a user's
  // pick.
  form.payeeCategory = form.category;
  form.payeeSubcategory = form.subcategory;
  return true;
}

std::vector<AccountKey> ScheduleAccountChoices(DataContext& data) {
  std::vector<AccountKey> keys;
  // Investment accounts are left out, matching the account check in SaveSchedule.
  for (Query q(data.db(), FormatSql("SELECT ID FROM Accounts WHERE Deleted = 0 AND AcctType != %d ORDER BY ID",
                                    {ledger::kInvestmentAccountType}));
       q.hasRow(); q.next()) {
    keys.push_back(q.int32(0));
  }
  return keys;
}

Status SaveSchedule(DataContext& data, const ScheduleForm& form, ScheduleKey* saved) {
  // The account box only offers bank accounts; anything else would post
  // transactions nowhere.
  {
    // The checks run in this order: account, transfer, amount, recurrence, then edit target. The
    // first failure is returned with the name of the field it concerns.
    Record account;
    if (!ledger::LoadActiveAccount(data, form.account, account) ||
        account.getInt("AcctType") == ledger::kInvestmentAccountType) {
      return Status::Fail("Please select an account.", "", "account");
    }
  }
  // 1. A transfer needs another account.
  const bool transfer = form.type == TransactionType::Transfer;
  AccountKey transferAccount = 0;
  if (transfer) {
    transferAccount = form.transferAccount;
    // A typed name is used only when no account was picked; it is trimmed before lookup, and an
    // unknown name leaves 0.
    if (transferAccount == 0 && !ledger::IsBlank(form.transferAccountName)) {
      transferAccount = ledger::FindAccountByName(data, ledger::TrimSpaces(form.transferAccountName)).value_or(0);
    }
    // A transfer into the same account is refused, as is a missing one.
    if (transferAccount == 0 || transferAccount == form.account) {
      return Status::Fail("Select a valid account for this transfer.", "", "transfer_account");
    }
  }
  // 2. The amount.
  const store::RegionalSettings& regional = data.regional();
  if (!store::IsValidMoneyText(regional, form.amountText)) {
    return Status::Fail("Please enter a valid transaction amount.", "", "amount");
  }
  // The general input limit is tested first with its own message, then the tighter stored-width
  // limit that FitsStoredWidth also enforces.
  const int64_t magnitude = std::llabs(store::ParseMoney(regional, form.amountText).minorUnits());
  if (magnitude >= store::kMoneyInputLimit) {
    return Status::Fail(FormatSql("The amount must be less than %s.",
                                  {store::FormatMoney(regional, Money(store::kMoneyInputLimit))}),
                        "", "amount");
  }
  if (magnitude > kScheduleAmountLimit) return Status::Fail(ScheduleAmountLimitMessage(regional), "", "amount");
  // 3, 4. Dates and recurrence.
  if (Status recurrence = CheckRecurrence(form.recurrence); !recurrence) return recurrence;

  // LoadSchedule also returns deleted rows, so the deleted flag is checked here before anything is
  // written.
  if (form.key) {
    const auto existing = LoadSchedule(data, *form.key);
    if (!existing || existing->deleted) {
      return Status::Fail("Cannot open transaction and save changes.", "Edit Scheduled Transaction");
    }
  }

  WriteGuard guard(data.db());
  ScheduleFields fields;
  fields.account = form.account;
  fields.type = form.type;
  // Deposits are stored positive and every other type negative.
  fields.amount = Money(form.type == TransactionType::Deposit ? magnitude : -magnitude);
  // A chosen subcategory is stored in place of its parent category.
  fields.category = form.subcategory != 0 ? form.subcategory : form.category;
  if (transfer) {
    fields.transferAccount = transferAccount;
  } else if (!ledger::IsBlank(form.payee)) {
    // A failure to turn the typed payee name into a key is reported as a write failure.
    const auto payee = ledger::PayeeFromTypedName(data, form.payee);
    if (!payee) return Status::FileError(store::WriteFailureMessage(data.db().lastError()));
    fields.payee = *payee;
  }
  fields.next = form.recurrence.nextDate;
  // With no end date, the end is stored as an empty string.
  fields.end = form.recurrence.noEndDate ? std::string{} : form.recurrence.endDate;
  fields.reminders = form.recurrence.reminders;
  // Day-of-month mode stores the day in period; otherwise period holds the every count and
  // periodKind the unit.
  if (form.recurrence.mode == RecurrenceMode::DayOfMonth) {
    fields.periodKind = PeriodKind::DayOfMonth;
    fields.period = form.recurrence.day;
  } else {
    fields.periodKind = form.recurrence.unit;
    fields.period = form.recurrence.every;
  }
  fields.splitTemplate = form.splitTemplate;

  ScheduleKey key = 0;
  if (form.key) {
    if (!UpdateSchedule(data, *form.key, fields)) {
      return Status::FileError(store::WriteFailureMessage(data.db().lastError()));
    }
    key = *form.key;
  } else {
    const auto added = AddSchedule(data, fields);
    if (!added) return Status::FileError(store::WriteFailureMessage(data.db().lastError()));
    key = *added;
  }
  // The payee's category is remembered only when both are set, inside the same guard as the save.
  if (fields.payee != 0 && fields.category != 0) ledger::RememberPayeeCategory(data, fields.payee, fields.category);
  if (Status committed = guard.commit(); !committed) return committed;
  // The key is reported only after the commit has succeeded.
  if (saved != nullptr) *saved = key;
  return Status::Ok();
}

}  // namespace tallyvane::planning
