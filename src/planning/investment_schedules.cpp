/*
 * Stores, lists, posts and skips scheduled investment transactions kept in the
 * ScheduledInvestments table. SaveInvestmentSchedule validates a form, turns the typed magnitudes
 * into signed stored amounts through ApplyInvestmentSigns, and then adds or updates a row. Add and
 * Update first refuse any amount that does not fit the 32-bit stored columns. Posting reads a live
 * schedule, enters an investment dated on its next date through AddInvestment, and only then
 * advances the schedule; skipping only advances it. Batch post, skip and delete each run inside
 * one WriteGuard, so their results depend on that guard's commit.
 */
#include "planning/investment_schedules.h"

#include <cstdlib>

#include "ledger/accounts.h"
#include "planning/securities.h"
#include "store/dates.h"
#include "store/record.h"
#include "store/text.h"

namespace tallyvane::planning {

using store::FormatSql;
using store::Query;
using store::Record;
using store::Table;
using store::WriteGuard;

namespace {

// Every table access in this file goes through this handle on the ScheduledInvestments table.
Table Schedules(DataContext& data) { return Table(data.db(), "ScheduledInvestments"); }

// Loads a schedule row by its key text through LoadActiveRecord; callers treat a false result as a
// missing or retired schedule and stop before writing.
bool LoadLive(DataContext& data, InvestmentScheduleKey key, Record& record) {
  Table table = Schedules(data);
  return store::LoadActiveRecord(table, record, KeyText(key), false, true);
}

// True when the value lies within plus or minus kScheduleAmountLimit. The range is symmetric, so a
// value and its negation either both fit or both fail, which matters because the stored sign
// depends on the action.
bool Fits32(int64_t value) { return value >= -kScheduleAmountLimit && value <= kScheduleAmountLimit; }

// Checks the four amounts that WriteFields narrows; account, action and security are not checked
// here.
bool FitsStoredWidths(const InvestmentScheduleFields& f) {
  return Fits32(f.shares) && Fits32(f.price.minorUnits()) && Fits32(f.commission.minorUnits()) &&
         Fits32(f.cost.minorUnits());
}

// Writes only the form-editable columns. AddInvestmentSchedule sets the remaining columns itself
// and UpdateInvestmentSchedule leaves them as loaded; WriteRecurrence writes the recurrence
// columns.
void WriteFields(Record& r, const InvestmentScheduleFields& f) {
  r.setInt("Account", f.account);
  r.setInt("ActionType", static_cast<int>(f.action));
  r.setInt("SecurityAccount", f.security);
  // Every value fits 32 bits: the callers refuse wider ones first.
  r.setInt("Shares", static_cast<int32_t>(f.shares));
  r.setInt("PricePaid", static_cast<int32_t>(f.price.minorUnits()));
  r.setInt("Commission", static_cast<int32_t>(f.commission.minorUnits()));
  r.setInt("Cost", static_cast<int32_t>(f.cost.minorUnits()));
  WriteRecurrence(r, f.recurrence);
}

// Amounts are read back as 64-bit although WriteFields stores them narrowed, and the key is the
// numeric prefix of the record key text. Both dates stay as stored text, including a completed
// marker in NextTransactionDate.
InvestmentScheduleRow FromRecord(const Record& r) {
  InvestmentScheduleRow row;
  row.key = store::ParseInt32Prefix(r.key());
  row.account = r.getInt("Account");
  row.action = r.getInt("ActionType");
  row.security = r.getInt("SecurityAccount");
  row.shares = r.getInt64("Shares");
  row.price = Money(r.getInt64("PricePaid"));
  row.commission = Money(r.getInt64("Commission"));
  row.cost = Money(r.getInt64("Cost"));
  row.next = r.getText("NextTransactionDate");
  row.end = r.getText("EndTransactionDate");
  row.period = r.getInt("TimePeriod");
  row.periodKind = r.getInt("TimePeriodType");
  row.reminders = r.getFlag("Reminders");
  row.deleted = r.getFlag("Deleted");
  return row;
}

// Returns nullopt without posting when the schedule is not live, its next date is not a schedule
// date, or AddInvestment fails. The schedule is advanced only after the investment is entered, so
// a failed entry leaves the next date as it was.
std::optional<InvestmentKey> PostOne(DataContext& data, InvestmentScheduleKey key) {
  Record s;
  if (!LoadLive(data, key, s)) return std::nullopt;
  const InvestmentScheduleRow row = FromRecord(s);
  if (!IsScheduleDate(row.next)) return std::nullopt;
  InvestmentFields fields;
  fields.account = row.account;
  // The posted investment is dated on the schedule's next date, and the stored amounts are copied
  // as they are because they were signed for the action when saved.
  fields.date = row.next;
  fields.action = static_cast<InvestmentAction>(row.action);
  fields.security = row.security;
  fields.shares = row.shares;
  fields.price = row.price;
  fields.commission = row.commission;
  fields.total = row.cost;
  const auto entered = AddInvestment(data, fields);
  if (!entered) return std::nullopt;
  AdvanceScheduleRow(s);
  return entered;
}

// Turns stored signed amounts into the positive values the forms and lists show; for example -1250
// becomes 1250.
int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }

// Returns true for an empty string, so empty text has to be caught by the caller's other checks.
bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Uses LoadRecord rather than the live lookup, so retired rows come back too with deleted set.
// CanPostOrSkipInvestments and SaveInvestmentSchedule check that flag themselves.
std::optional<InvestmentScheduleRow> LoadInvestmentSchedule(DataContext& data, InvestmentScheduleKey key) {
  Table table = Schedules(data);
  Record r;
  if (!store::LoadRecord(table, r, KeyText(key))) return std::nullopt;
  InvestmentScheduleRow row = FromRecord(r);
  return row;
}

// Refuses amounts outside the stored widths before the write guard opens. The key text is taken
// before saving; a failed save, an empty key or a failed commit all give nullopt.
std::optional<InvestmentScheduleKey> AddInvestmentSchedule(DataContext& data, const InvestmentScheduleFields& fields) {
  if (!FitsStoredWidths(fields)) return std::nullopt;
  WriteGuard guard(data.db());
  Table table = Schedules(data);
  Record r;
  NewRecord(table, r);
  WriteFields(r, fields);
  // Columns the form does not cover start at zero, and the row starts not deleted.
  r.setInt("ReferencedAccount", 0);
  r.setInt("NumberOfRecurringTransactionsLeft", 0);
  r.setInt("SplitTransaction", 0);
  r.setFlag("Deleted", false);
  const std::string key = r.key();
  if (!store::SaveRecord(r) || key.empty() || !guard.commit()) return std::nullopt;
  return store::ParseInt32Prefix(key);
}

// Returns false without writing when the widths do not fit or the schedule is no longer live;
// otherwise the commit's status is the result.
bool UpdateInvestmentSchedule(DataContext& data, InvestmentScheduleKey key, const InvestmentScheduleFields& fields) {
  if (!FitsStoredWidths(fields)) return false;
  WriteGuard guard(data.db());
  Record r;
  if (!LoadLive(data, key, r)) return false;
  WriteFields(r, fields);
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

// Retires the row through RetireRow instead of erasing it. No WriteGuard is opened here, so
// DeleteInvestmentSchedulesFromList wraps several calls in its own guard.
bool DeleteInvestmentSchedule(DataContext& data, InvestmentScheduleKey key) {
  Table table = Schedules(data);
  return store::RetireRow(table, KeyText(key), true);
}

// Posts one key through the batch path, so it shares that path's commit handling; a refused key
// and a failed commit both give nullopt.
std::optional<InvestmentKey> PostScheduledInvestment(DataContext& data, InvestmentScheduleKey key) {
  const InvestmentPostResult result = PostScheduledInvestments(data, {key});
  if (!result.status || result.entered.empty()) return std::nullopt;
  return result.entered.front();
}

// Fails without committing when the schedule is not live or AdvanceScheduleRow reports false.
bool SkipScheduledInvestment(DataContext& data, InvestmentScheduleKey key) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadLive(data, key, r) || !AdvanceScheduleRow(r)) return false;
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

// Posts every key inside one guard, and each key goes into either entered or refused. For example,
// keys {4, 9}, where 9 has no valid next date, give one entered investment and refused {9}. If the
// commit fails, entered is emptied so callers see no posted investments, while refused still lists
// the keys that failed on their own.
InvestmentPostResult PostScheduledInvestments(DataContext& data, const std::vector<InvestmentScheduleKey>& keys) {
  InvestmentPostResult result;
  WriteGuard guard(data.db());
  for (InvestmentScheduleKey key : keys) {
    if (const auto entered = PostOne(data, key)) {
      result.entered.push_back(*entered);
    } else {
      result.refused.push_back(key);
    }
  }
  result.status = guard.commit();
  if (!result.status) result.entered.clear();
  return result;
}

// Only the commit decides the returned status; a key whose schedule is not live is passed over.
Status SkipScheduledInvestments(DataContext& data, const std::vector<InvestmentScheduleKey>& keys) {
  WriteGuard guard(data.db());
  for (InvestmentScheduleKey key : keys) {
    Record r;
    if (LoadLive(data, key, r)) AdvanceScheduleRow(r);
  }
  return guard.commit();
}

// Succeeds once at least one non-deleted investment account exists; otherwise fails with the
// message and window title shown.
Status CheckInvestmentScheduleList(DataContext& data) {
  if (!InvestmentAccounts(data).empty()) return Status::Ok();
  return Status::Fail(
      "No investment accounts have been set up. Set up an investment account before scheduling transactions.",
      "Schedule Investment Transactions");
}

// Rows are collected first and the query scope is closed before the per-row account and security
// lookups run. The Active view keeps rows whose next date is anything but kCompleted, and the
// other view keeps only completed rows. overdueOnly also drops rows that are completed or not yet
// due.
std::vector<InvestmentScheduleLine> InvestmentScheduleLines(DataContext& data, ScheduleView view, bool overdueOnly) {
  std::vector<InvestmentScheduleRow> rows;
  {
    Table table = Schedules(data);
    for (Query q(data.db(), FormatSql("SELECT ID FROM ScheduledInvestments WHERE Deleted = 0 AND "
                                      "NextTransactionDate %s '%Q' ORDER BY ID",
                                      {view == ScheduleView::Active ? "!=" : "=", kCompleted}));
         q.hasRow(); q.next()) {
      Record r;
      if (store::LoadRecord(table, r, q.text(0))) rows.push_back(FromRecord(r));
    }
  }
  std::vector<InvestmentScheduleLine> lines;
  for (const InvestmentScheduleRow& row : rows) {
    if (overdueOnly && (row.completed() || !IsScheduleDue(data, row.next, row.end))) continue;
    InvestmentScheduleLine line;
    line.row = row;
    line.accountName =
        store::QueryFirstText(data.db(), FormatSql("SELECT AcctName FROM Accounts WHERE ID = %d", {row.account}));
    line.action = std::string(InvestmentActionLabel(row.action));
    line.security = SecurityName(data, row.security);
    // Amounts are shown as magnitudes because the stored sign varies with the action.
    line.shares = Magnitude(row.shares);
    line.price = Money(Magnitude(row.price.minorUnits()));
    line.commission = Money(Magnitude(row.commission.minorUnits()));
    line.cost = Money(Magnitude(row.cost.minorUnits()));
    // A zero stored cost is shown as shares times price plus commission; for example 3 shares at
    // 200 minor units with 50 commission shows 650.
    if (line.cost.minorUnits() == 0) {
      // Each factor fits 32 bits, so the product fits 64.
      line.cost = Money(line.shares * line.price.minorUnits() + line.commission.minorUnits());
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// An empty selection gives false, and so does any key that is missing, retired or completed; every
// key must pass.
bool CanPostOrSkipInvestments(DataContext& data, const std::vector<InvestmentScheduleKey>& keys) {
  if (keys.empty()) return false;
  for (InvestmentScheduleKey key : keys) {
    const auto row = LoadInvestmentSchedule(data, key);
    if (!row || row->deleted || row->completed()) return false;
  }
  return true;
}

// Asks once for the whole selection. Any answer other than the first button, Delete, returns
// Declined before anything is written; the deletions then share one guard and the commit's status
// is returned.
Status DeleteInvestmentSchedulesFromList(DataContext& data, const std::vector<InvestmentScheduleKey>& keys,
                                         store::Prompter& prompter) {
  if (keys.empty()) return Status::Ok();
  if (prompter.ask("Delete scheduled transaction",
                   "Are you sure that you would like to delete the selected investment scheduled transaction?",
                   {"Delete", "Cancel"}) != 0) {
    return Status::Declined();
  }
  WriteGuard guard(data.db());
  for (InvestmentScheduleKey key : keys) DeleteInvestmentSchedule(data, key);
  return guard.commit();
}

// Picks the lowest-ID investment account when one exists, since InvestmentAccounts orders by ID;
// otherwise the account keeps its default.
InvestmentScheduleForm NewInvestmentScheduleForm(DataContext& data) {
  InvestmentScheduleForm form;
  const auto accounts = InvestmentAccounts(data);
  if (!accounts.empty()) form.account = accounts.front();
  form.recurrence = DefaultRecurrence(data);
  return form;
}

// Opens only live schedules. Action values outside 0 to 6 open as Buy, and each amount is shown as
// a magnitude formatted for the regional settings, so saving reapplies the signs from the chosen
// action.
std::optional<InvestmentScheduleForm> OpenInvestmentScheduleForm(DataContext& data, InvestmentScheduleKey key) {
  Record r;
  if (!LoadLive(data, key, r)) return std::nullopt;
  const InvestmentScheduleRow row = FromRecord(r);
  const store::RegionalSettings& regional = data.regional();
  InvestmentScheduleForm form;
  form.key = key;
  form.account = row.account;
  form.action = row.action >= 0 && row.action <= 6 ? static_cast<InvestmentAction>(row.action) : InvestmentAction::Buy;
  form.security = row.security;
  form.sharesText = std::to_string(Magnitude(row.shares));
  form.priceText = store::FormatMoneyPlain(regional, Money(Magnitude(row.price.minorUnits())));
  form.commissionText = store::FormatMoneyPlain(regional, Money(Magnitude(row.commission.minorUnits())));
  form.totalText = store::FormatMoneyPlain(regional, Money(Magnitude(row.cost.minorUnits())));
  form.recurrence = ReadRecurrence(data, r);
  return form;
}

// Checks run in a fixed order and the first failure is returned with the field to focus: account,
// shares, the three money fields, recurrence, the signed total's width, then whether an edited row
// still exists. Nothing is written until every check passes, and saved is set only on success.
Status SaveInvestmentSchedule(DataContext& data, const InvestmentScheduleForm& form, InvestmentScheduleKey* saved) {
  const store::RegionalSettings& regional = data.regional();
  {
    Record account;
    if (!ledger::LoadActiveAccount(data, form.account, account) ||
        account.getInt("AcctType") != ledger::kInvestmentAccountType) {
      return Status::Fail("Please select an investment account.", "", "account");
    }
  }
  // Shares: a whole number of them, as plain digits.
  const int64_t shares = store::ParseInt64Prefix(form.sharesText);
  if (shares < 0) return Status::Fail("Number of Shares should be positive.", "", "shares");
  if (!IsDigits(form.sharesText)) return Status::Fail("Please enter only numbers for shares.", "", "shares");
  if (shares > kShareCountLimit) {
    return Status::Fail("The number of shares must not exceed 2,147,483,647.", "", "shares");
  }
  // Price, commission and total: magnitudes in money text, within 32 bits.
  struct MoneyField {
    const std::string& text;
    const char* field;
    const char* negative;
    const char* invalid;
  };
  // The array order fixes the indices used below: 0 is price, 1 is commission, 2 is total.
  const MoneyField fields[] = {
      {form.priceText, "price", "Price Paid for Share should be positive.", "Please enter a valid price paid."},
      {form.commissionText, "commission", "Commission should be positive.", "Please enter a valid commission price."},
      {form.totalText, "total", "Total Cost should be positive.", "Please enter a valid total cost."},
  };
  Money values[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const MoneyField& f = fields[i];
    // Empty text is accepted and becomes zero; ApplyInvestmentSigns later replaces a zero total
    // with the computed one.
    if (store::ParseInt64Prefix(f.text) < 0) return Status::Fail(f.negative, "", f.field);
    if (!f.text.empty() && !store::IsValidMoneyText(regional, f.text)) return Status::Fail(f.invalid, "", f.field);
    values[i] = f.text.empty() ? Money() : store::ParseMoney(regional, f.text);
    if (!Fits32(values[i].minorUnits())) return Status::Fail(ScheduleAmountLimitMessage(regional), "", f.field);
  }
  if (Status recurrence = CheckRecurrence(form.recurrence); !recurrence) return recurrence;

  InvestmentAmounts typed;
  typed.shares = shares;
  typed.price = values[0];
  typed.commission = values[1];
  typed.total = values[2];
  // Signing can compute a total from shares times price plus commission that exceeds the stored
  // width even when each typed part fits, so the total is checked again here.
  const auto stored = ApplyInvestmentSigns(form.action, typed);
  if (!stored || !Fits32(stored->total.minorUnits())) {
    return Status::Fail(ScheduleAmountLimitMessage(regional), "", "total");
  }

  // Edits recheck the row just before writing, so a schedule retired since the form opened is
  // reported with the edit window's title instead of as a file error.
  if (form.key) {
    const auto existing = LoadInvestmentSchedule(data, *form.key);
    if (!existing || existing->deleted) {
      return Status::Fail("Cannot open transaction and save changes.", "Edit Scheduled Transaction");
    }
  }

  InvestmentScheduleFields row;
  row.account = form.account;
  row.action = form.action;
  row.security = form.security;
  row.shares = stored->shares;
  row.price = stored->price;
  row.commission = stored->commission;
  row.cost = stored->total;
  row.recurrence = form.recurrence;
  // A form key means update; otherwise a new row is added and its key is returned through saved. A
  // write failure becomes a FileError built from the database's last error.
  if (form.key) {
    if (!UpdateInvestmentSchedule(data, *form.key, row)) {
      return Status::FileError(store::WriteFailureMessage(data.db().lastError()));
    }
    if (saved != nullptr) *saved = *form.key;
    return Status::Ok();
  }
  const auto added = AddInvestmentSchedule(data, row);
  if (!added) return Status::FileError(store::WriteFailureMessage(data.db().lastError()));
  if (saved != nullptr) *saved = *added;
  return Status::Ok();
}

}  // namespace tallyvane::planning
