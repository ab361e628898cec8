/*
 * Keeps investment transactions in the Investments table and converts between their stored signed
 * amounts and the positive values users type. The action labels and the sign table are both
 * indexed by InvestmentAction value, and ApplyInvestmentSigns uses the sign table after filling a
 * zero total from shares times price plus commission. EnterInvestment validates a form, finds or
 * creates the named security, and adds or edits a row under one WriteGuard. The register, search
 * and account-value functions read rows back through SQL, and InvestmentRange walks an account's
 * rows in date order.
 */
#include "planning/investments.h"

#include <array>
#include <cstdlib>
#include <limits>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "planning/securities.h"
#include "store/dates.h"
#include "store/text.h"

namespace tallyvane::planning {

using store::FormatSql;
using store::Query;
using store::Record;
using store::Table;
using store::WriteGuard;

namespace {

// The index in this array is the InvestmentAction value, which InvestmentActionFromLabel relies on
// when it casts the index back.
constexpr std::array<std::string_view, 7> kActionLabels = {"Buy",          "Sell",    "Dividend", "Income",
                                                           "Misc Expense", "Deposit", "Withdraw"};

// Stored signs of shares, price, commission and total per action: +1 keeps
// the typed value, -1 negates it.
struct Signs {
  int shares;
  int price;
  int commission;
  int total;
};
// For Buy, typed 10 shares at 1250 with commission 500 and total 13000 are stored as shares 10,
// price -1250, commission 500 and total -13000. Commission keeps its typed sign for every action.
constexpr std::array<Signs, 7> kSigns = {{
    {+1, -1, +1, -1},  // Buy
    {-1, +1, +1, +1},  // Sell
    {+1, +1, +1, -1},  // Dividend
    {+1, +1, +1, +1},  // Income: as typed
    {+1, -1, +1, -1},  // Misc Expense
    {+1, +1, +1, +1},  // Deposit: as typed
    {+1, -1, +1, -1},  // Withdraw
}};

Table Investments(DataContext& data) { return Table(data.db(), "Investments"); }

// Live lookup by key text; a false result stops EditInvestment and SetInvestmentSecurityByName
// before anything is written.
bool LoadLive(DataContext& data, InvestmentKey key, Record& record) {
  Table table = Investments(data);
  return store::LoadActiveRecord(table, record, KeyText(key), false, true);
}

// Reads by column position, so it depends on the column order behind the SELECT * queries: ID,
// Account, Amount, Note, date, Cleared, type, Security, shares, price, commission, total, Deleted.
void ReadRow(const Query& q, InvestmentRow& row) {
  row.key = q.int32(0);
  row.account = q.int32(1);
  row.amount = Money(q.int64(2));
  row.note = q.text(3);
  row.date = q.text(4);
  row.cleared = q.int32(5) != 0;
  row.type = q.int32(6);
  row.security = q.int32(7);
  row.shares = q.int64(8);
  row.price = Money(q.int64(9));
  row.commission = Money(q.int64(10));
  row.total = Money(q.int64(11));
  row.deleted = q.int32(12) != 0;
}

// Unlike the schedule table, every amount is written at full 64-bit width. The callers set Amount,
// Cleared and Deleted.
void WriteFields(Record& r, const InvestmentFields& f) {
  r.setInt("Account", f.account);
  r.setText("Note", f.note);
  r.setText("TransactionDate", f.date);
  r.setInt("InvestmentType", static_cast<int>(f.action));
  r.setInt("Security", f.security);
  r.setInt64("NumberOfShares", f.shares);
  r.setInt64("PricePaid", f.price.minorUnits());
  r.setInt64("Commission", f.commission.minorUnits());
  r.setInt64("TotalCost", f.total.minorUnits());
}

// Drops line feeds and turns carriage returns into spaces, so "a\r\nb" becomes "a b" and each note
// stays on one register line.
std::string CleanNote(const std::string& note) {
  std::string out;
  for (char c : note) {
    if (c == '\n') continue;
    out.push_back(c == '\r' ? ' ' : c);
  }
  return out;
}

// A product shown in the register saturates rather than wraps.
Money SaturatingProduct(int64_t a, int64_t b) {
  int64_t out = 0;
  // On overflow the result is the most negative value when exactly one factor is negative, and the
  // most positive value otherwise.
  if (__builtin_mul_overflow(a, b, &out)) {
    out = (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return Money(out);
}

// The valid actions are 0 through 6, one for each label.
bool IsAction(int action) { return action >= 0 && action < static_cast<int>(kActionLabels.size()); }

}  // namespace

std::string_view InvestmentActionLabel(InvestmentAction action) { return InvestmentActionLabel(static_cast<int>(action)); }

// A value out of range gives an empty label instead of failing.
std::string_view InvestmentActionLabel(int action) {
  return IsAction(action) ? kActionLabels[static_cast<std::size_t>(action)] : std::string_view{};
}

// The match ignores case and the first matching label wins; an unknown label gives nullopt.
std::optional<InvestmentAction> InvestmentActionFromLabel(std::string_view label) {
  for (std::size_t i = 0; i < kActionLabels.size(); ++i) {
    if (store::EqualsNoCase(kActionLabels[i], label)) return static_cast<InvestmentAction>(i);
  }
  return std::nullopt;
}

// Returns nullopt if the product of shares and price overflows 64 bits or adding the commission
// does; 10 shares at 1250 with 500 commission gives 13000.
std::optional<Money> ComputeInvestmentTotal(int64_t shares, Money price, Money commission) {
  int64_t product = 0;
  int64_t sum = 0;
  if (__builtin_mul_overflow(shares, price.minorUnits(), &product) ||
      __builtin_add_overflow(product, commission.minorUnits(), &sum)) {
    return std::nullopt;
  }
  return Money(sum);
}

// Only a total of exactly zero is replaced by the computed one, so a typed total is kept even when
// it disagrees with shares and price. An action outside the table returns the amounts unsigned,
// with the computed total filled in.
std::optional<InvestmentAmounts> ApplyInvestmentSigns(InvestmentAction action, InvestmentAmounts typed) {
  if (typed.total.minorUnits() == 0) {
    const auto computed = ComputeInvestmentTotal(typed.shares, typed.price, typed.commission);
    if (!computed) return std::nullopt;
    typed.total = *computed;
  }
  const auto index = static_cast<std::size_t>(action);
  if (index >= kSigns.size()) return typed;
  const Signs& s = kSigns[index];
  InvestmentAmounts out;
  out.shares = s.shares * typed.shares;
  out.price = Money(s.price * typed.price.minorUnits());
  out.commission = Money(s.commission * typed.commission.minorUnits());
  out.total = Money(s.total * typed.total.minorUnits());
  return out;
}

// Returns retired rows too, with deleted set, so callers check that flag.
std::optional<InvestmentRow> LoadInvestment(DataContext& data, InvestmentKey key) {
  Query q(data.db(), FormatSql("SELECT * FROM Investments WHERE ID = %d", {key}));
  if (!q.hasRow()) return std::nullopt;
  InvestmentRow row;
  ReadRow(q, row);
  return row;
}

// Opens its own guard. Amount starts at zero and each new row starts uncleared and not deleted; a
// failed save, an empty key text or a failed commit gives nullopt.
std::optional<InvestmentKey> AddInvestment(DataContext& data, const InvestmentFields& fields) {
  WriteGuard guard(data.db());
  Table table = Investments(data);
  Record r;
  NewRecord(table, r);
  r.setInt64("Amount", 0);
  WriteFields(r, fields);
  r.setFlag("Cleared", false);
  r.setFlag("Deleted", false);
  const std::string key = r.key();
  if (!store::SaveRecord(r) || key.empty() || !guard.commit()) return std::nullopt;
  return store::ParseInt32Prefix(key);
}

// Takes the cleared flag as a parameter rather than from the fields, which lets EnterInvestment
// keep a row's cleared state across an edit.
bool EditInvestment(DataContext& data, InvestmentKey key, const InvestmentFields& fields, bool cleared) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadLive(data, key, r)) return false;
  WriteFields(r, fields);
  r.setFlag("Cleared", cleared);
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

bool DeleteInvestment(DataContext& data, InvestmentKey key) {
  Table table = Investments(data);
  return store::RetireRow(table, KeyText(key), true);
}

// A security key of zero means no security has that name, and then one is added with empty text
// and a zero amount. created is set to true only when a security is added and is never reset, so
// callers must start it at false.
bool SetInvestmentSecurityByName(DataContext& data, InvestmentKey key, std::string_view name, bool* created) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadLive(data, key, r)) return false;
  SecurityKey security = FindSecurityByName(data, name);
  if (security == 0) {
    const auto added = AddSecurity(data, name, "", Money());
    if (!added) return false;
    security = *added;
    if (created != nullptr) *created = true;
  }
  r.setInt("Security", security);
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

// The query runs at construction. Both dates are inclusive, retired rows are skipped, and rows
// come in date order, then by ID.
InvestmentRange::InvestmentRange(store::Db& db, AccountKey account, const std::string& from, const std::string& to)
    : query_(db, FormatSql("SELECT * FROM Investments where Account = %d AND TransactionDate >= DATE('%Q') AND "
                           "TransactionDate <= DATE('%Q') AND Deleted = 0 ORDER BY TransactionDate, ID",
                           {account, from, to})) {}

// Construction already leaves the query on its first row, so the first call reads that row without
// advancing and later calls step forward first.
bool InvestmentRange::next(InvestmentRow& row) {
  if (!first_) query_.next();
  first_ = false;
  if (!query_.hasRow()) return false;
  ReadRow(query_, row);
  return true;
}

// Earliest date among the account's non-deleted rows, returned as the query's text.
std::string FirstInvestmentDate(DataContext& data, AccountKey account) {
  return store::QueryFirstText(
      data.db(), FormatSql("SELECT MIN(DATE(TransactionDate)) from Investments where Account = %d AND Deleted = 0",
                           {account}));
}

std::string LastInvestmentDate(DataContext& data, AccountKey account) {
  return store::QueryFirstText(
      data.db(), FormatSql("SELECT MAX(DATE(TransactionDate)) from Investments where Account = %d AND Deleted = 0",
                           {account}));
}

// Starts from the account's starting balance and subtracts the TotalCost of every non-deleted row
// dated from 1980-01-01 through date. Buys store a negative total, so they raise the value: a
// start of 100000 with one Buy of total -13000 gives 113000.
Money InvestmentAccountValue(DataContext& data, AccountKey account, const std::string& date) {
  Money value(store::ParseInt64Prefix(
      store::QueryFirstText(data.db(), FormatSql("SELECT AcctStartingBal FROM Accounts WHERE ID = %d", {account}))));
  for (Query q(data.db(), FormatSql("SELECT TotalCost FROM Investments WHERE Account = %d AND TransactionDate >= "
                                    "DATE('1980-01-01') AND TransactionDate <= DATE('%Q') AND Deleted = 0",
                                    {account, date}));
       q.hasRow(); q.next()) {
    value -= Money(q.int64(0));
  }
  return value;
}

// Values the account as of its latest non-deleted transaction date.
Money InvestmentAccountValue(DataContext& data, AccountKey account) {
  return InvestmentAccountValue(data, account, LastInvestmentDate(data, account));
}

// Matches text as a substring, ignoring case, against the security name or the total formatted for
// the regional settings; missing or retired rows never match.
bool InvestmentMatchesText(DataContext& data, InvestmentKey key, std::string_view text) {
  const auto row = LoadInvestment(data, key);
  if (!row || row->deleted) return false;
  const std::string needle = store::LowerText(text);
  if (store::LowerText(SecurityName(data, row->security)).find(needle) != std::string::npos) return true;
  return store::LowerText(store::FormatMoney(data.regional(), row->total)).find(needle) != std::string::npos;
}

// Rows are copied out of the range first, so its query is closed before the per-row security
// lookups run. Running shares and total add up over every row in the range, but sharesRunning is
// filled only for Buy, Sell and Dividend, and value only for Buy and Sell.
std::vector<InvestmentRegisterRow> InvestmentRegisterRows(DataContext& data, AccountKey account,
                                                          const std::string& from, const std::string& to) {
  std::vector<InvestmentRow> rows;
  {
    InvestmentRange range(data.db(), account, from, to);
    InvestmentRow row;
    while (range.next(row)) rows.push_back(row);
  }
  std::vector<InvestmentRegisterRow> out;
  int64_t shares = 0;
  Money total;
  for (const InvestmentRow& row : rows) {
    InvestmentRegisterRow line;
    line.row = row;
    line.action = std::string(InvestmentActionLabel(row.type));
    line.security = SecurityName(data, row.security);
    line.note = CleanNote(row.note);
    shares += row.shares;
    total += row.total;
    const bool trade = row.type == static_cast<int>(InvestmentAction::Buy) ||
                       row.type == static_cast<int>(InvestmentAction::Sell);
    if (trade || row.type == static_cast<int>(InvestmentAction::Dividend)) line.sharesRunning = shares;
    // Value negates shares times the stored price, so a Buy of 10 shares stored at price -1250
    // shows 12500; the product saturates instead of wrapping.
    if (trade) line.value = -SaturatingProduct(row.shares, row.price.minorUnits());
    line.totalRunning = total;
    out.push_back(std::move(line));
  }
  return out;
}

// Same prompt and single-guard pattern as the schedule list: any answer but Delete returns
// Declined before anything is written.
Status DeleteInvestmentsFromRegister(DataContext& data, const std::vector<InvestmentKey>& keys,
                                     store::Prompter& prompter) {
  if (keys.empty()) return Status::Ok();
  if (prompter.ask("Delete Investments", "Are you sure that you would like to delete the selected investments?",
                   {"Delete", "Cancel"}) != 0) {
    return Status::Declined();
  }
  WriteGuard guard(data.db());
  for (InvestmentKey key : keys) DeleteInvestment(data, key);
  return guard.commit();
}

// The search starts just after the last row whose key equals after, and starts from the top when
// after is not among the rows. It runs to the end without wrapping, and the failure message
// differs between a repeated search and a first one.
InvestmentFindResult InvestmentFind(DataContext& data, const std::vector<InvestmentRegisterRow>& rows,
                                    std::string_view text, std::optional<InvestmentKey> after) {
  std::size_t start = 0;
  if (after) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].row.key == *after) start = i + 1;
    }
  }
  for (std::size_t i = start; i < rows.size(); ++i) {
    if (InvestmentMatchesText(data, rows[i].row.key, text)) return {rows[i].row.key, Status::Ok()};
  }
  if (after) {
    return {std::nullopt,
            Status::Fail(FormatSql("No more investments matching \"%s\" could be found.", {text}), "Search Complete")};
  }
  return {std::nullopt,
          Status::Fail(FormatSql("No investment matching \"%s\" were found.", {text}), "Find an investment")};
}

// The title says Edit when the form has a key and Add otherwise, with the account name looked up
// by ID.
std::string InvestmentFormTitle(DataContext& data, const InvestmentForm& form) {
  const std::string name =
      store::QueryFirstText(data.db(), FormatSql("SELECT AcctName FROM Accounts WHERE ID = %d", {form.account}));
  return FormatSql(form.key ? "Edit Investment (%s)" : "Add Investment (%s)", {name});
}

// New forms default to today's date as store date text.
InvestmentForm NewInvestmentForm(DataContext& data, AccountKey account) {
  InvestmentForm form;
  form.account = account;
  form.date = store::DateText(data.now());
  return form;
}

// Only the first ten characters of the stored date go into the form. Actions outside the label
// range open as Buy, and amounts show as magnitudes so that entry reapplies the signs.
std::optional<InvestmentForm> OpenInvestmentForm(DataContext& data, InvestmentKey key) {
  const auto row = LoadInvestment(data, key);
  if (!row || row->deleted) return std::nullopt;
  const store::RegionalSettings& regional = data.regional();
  auto magnitude = [](int64_t v) { return v < 0 ? -v : v; };
  InvestmentForm form;
  form.key = key;
  form.account = row->account;
  form.date = row->date.substr(0, 10);
  form.action = IsAction(row->type) ? static_cast<InvestmentAction>(row->type) : InvestmentAction::Buy;
  form.security = SecurityName(data, row->security);
  form.note = row->note;
  form.sharesText = std::to_string(magnitude(row->shares));
  form.priceText = store::FormatMoneyPlain(regional, Money(magnitude(row->price.minorUnits())));
  form.commissionText = store::FormatMoneyPlain(regional, Money(magnitude(row->commission.minorUnits())));
  form.totalText = store::FormatMoneyPlain(regional, Money(magnitude(row->total.minorUnits())));
  return form;
}

// Every check runs before any write and stops at the first failure, naming the field to focus.
// Only then does one guard cover creating a missing security and adding or editing the row.
InvestmentEntryResult EnterInvestment(DataContext& data, const InvestmentForm& form, store::Prompter& prompter) {
  InvestmentEntryResult result;
  // Each failure path stores its status in result and returns a copy of it.
  auto fail = [&](std::string message, std::string field, std::string title = {}) {
    result.status = Status::Fail(std::move(message), std::move(title), std::move(field));
    return result;
  };
  const store::RegionalSettings& regional = data.regional();
  Record account;
  if (!ledger::LoadActiveAccount(data, form.account, account) ||
      account.getInt("AcctType") != ledger::kInvestmentAccountType) {
    return fail("Please select an investment account.", "account");
  }
  if (!store::IsValidDateText(form.date)) return fail("Please enter a valid date.", "date");

  // 1-4. Typed magnitudes; only the sign and leading digits are looked at.
  const int64_t shares = store::ParseInt64Prefix(form.sharesText);
  if (shares < 0) return fail("Number of Shares should be positive.", "shares");
  if (shares > kShareCountLimit) {
    return fail("The number of shares must not exceed 2,147,483,647.", "shares");
  }
  if (store::ParseInt64Prefix(form.priceText) < 0) return fail("Price Paid for Share should be positive.", "price");
  if (store::ParseInt64Prefix(form.commissionText) < 0) return fail("Commission should be positive.", "commission");
  if (store::ParseInt64Prefix(form.totalText) < 0) return fail("Total Cost should be positive.", "total");
  // 5. Nothing moves past a reconciliation.
  const std::string lastReconciled = account.getText("LastReconciled");
  // Dates are compared as text, and an empty or "0" LastReconciled means there is nothing to
  // compare against; a form date later than the stored one is refused.
  if (!lastReconciled.empty() && lastReconciled != "0" && form.date > lastReconciled) {
    return fail("A reconciled transaction can not have a date past the last reconciled date.", "date");
  }

  InvestmentAmounts typed;
  typed.shares = shares;
  typed.price = store::ParseMoney(regional, form.priceText);
  typed.commission = store::ParseMoney(regional, form.commissionText);
  typed.total = store::ParseMoney(regional, form.totalText);
  const auto stored = ApplyInvestmentSigns(form.action, typed);
  // A computed total past what a typed amount may be would not survive
  // editing the row, and past 64 bits it would wrap.
  if (!stored || std::llabs(stored->total.minorUnits()) >= store::kMoneyInputLimit) {
    return fail(FormatSql("The amount must be less than %s.", {store::FormatMoney(regional, Money(store::kMoneyInputLimit))}),
                "total");
  }

  // An edit target that is missing or retired is refused before the guard opens.
  std::optional<InvestmentRow> existing;
  if (form.key) {
    existing = LoadInvestment(data, *form.key);
    if (!existing || existing->deleted) return fail("Cannot open transaction and save changes.", "", "Edit Investment");
  }

  WriteGuard guard(data.db());
  SecurityKey security = 0;
  // A name that is blank after trimming leaves the row with security 0. An unknown name creates a
  // new security and shows a balloon on the security field.
  const std::string securityName = ledger::TrimSpaces(form.security);
  if (!securityName.empty()) {
    security = FindSecurityByName(data, securityName);
    if (security == 0) {
      const auto added = AddSecurity(data, securityName, "", Money());
      if (!added) {
        result.status = Status::FileError(store::WriteFailureMessage(data.db().lastError()));
        return result;
      }
      security = *added;
      prompter.balloon("security", "", "A new security was created");
    }
  }
  InvestmentFields fields;
  fields.account = form.account;
  fields.note = form.note;
  fields.date = form.date;
  fields.action = form.action;
  fields.security = security;
  fields.shares = stored->shares;
  fields.price = stored->price;
  fields.commission = stored->commission;
  fields.total = stored->total;
  // An edit keeps the row's existing cleared flag.
  if (existing) {
    if (!EditInvestment(data, *form.key, fields, existing->cleared)) {
      return fail("Cannot open transaction and save changes.", "", "Edit Investment");
    }
    result.key = form.key;
  } else {
    result.key = AddInvestment(data, fields);
    if (!result.key) {
      result.status = Status::FileError(store::WriteFailureMessage(data.db().lastError()));
      return result;
    }
  }
  // When the commit fails the key is dropped, so the caller sees no key alongside the failing
  // status.
  if (Status committed = guard.commit(); !committed) {
    result.status = committed;
    result.key.reset();
  }
  return result;
}

// Returns non-deleted investment accounts in ID order; NewInvestmentScheduleForm takes the first
// one.
std::vector<AccountKey> InvestmentAccounts(DataContext& data) {
  std::vector<AccountKey> keys;
  for (Query q(data.db(), FormatSql("SELECT ID FROM Accounts WHERE Deleted = 0 AND AcctType = %d ORDER BY ID",
                                    {ledger::kInvestmentAccountType}));
       q.hasRow(); q.next()) {
    keys.push_back(q.int32(0));
  }
  return keys;
}

}  // namespace tallyvane::planning
