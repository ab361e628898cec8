/*
 * Reads, writes and labels rows of the Transactions table and their SplitTransactions lines. A
 * transfer is stored as two rows: the origin, whose ReferencedAccount names the other account, and
 * a partner in that account with the negated amount and type Deposit; each row's ReferencedID
 * holds the other's key. Each write runs inside a WriteGuard and then calls RebalanceDay for every
 * account and date it touched. RowTexts caches payee, account and category names so that a list of
 * rows looks each name up only once.
 */
#include "ledger/transactions.h"

#include <array>
#include <cstdlib>

#include "ledger/accounts.h"
#include "ledger/balances.h"
#include "ledger/categories.h"
#include "ledger/payees.h"
#include "store/dates.h"
#include "store/protect.h"
#include "store/text.h"

namespace tallyvane::ledger {

using store::FormatSql;
using store::Query;
using store::Record;
using store::Table;
using store::WriteGuard;

namespace {

// TransactionTypeLabel and TransactionTypeFromLabel convert by position, so each label's index
// must equal its TransactionType value.
constexpr std::array<std::string_view, 6> kTypeLabels = {"Deposit", "ATM", "EFT", "Check", "Purchase", "Transfer"};

// A fresh handle is built on each call; nothing is cached between calls.
Table Transactions(DataContext& data) { return Table(data.db(), "Transactions"); }

// Loads a row into a record; false when missing.
bool LoadRow(DataContext& data, TransactionKey key, Record& record) {
  Table table = Transactions(data);
  return store::LoadRecord(table, record, KeyText(key));
}

// The key is the leading integer of the record's key text, and TransactionType falls back to -1,
// as in ReadTransactionRow; Description goes through the protection layer's getter, not the manual
// '.' check.
TransactionRow FromRecord(Record& r) {
  TransactionRow row;
  row.key = store::ParseInt32Prefix(r.key());
  row.account = r.getInt("Account");
  row.amount = Money(r.getInt64("Amount"));
  row.payee = r.getInt("PayAccount");
  row.referencedAccount = r.getInt("ReferencedAccount");
  row.referencedId = r.getInt("ReferencedID");
  row.description = r.getProtected("Description");
  row.note = r.getText("Note");
  row.category = r.getInt("Category");
  row.date = r.getText("TransactionDate");
  row.number = r.getText("TransactionNumber");
  row.taxDeductible = r.getInt("TaxDeductible");
  row.cleared = r.getFlag("Cleared");
  row.deleted = r.getFlag("Deleted");
  row.isVoid = r.getFlag("Void");
  row.type = r.getInt("TransactionType", -1);
  row.reconciled = r.getFlag("Reconciled");
  row.split = r.getFlag("SplitTransaction");
  return row;
}

// The columns both rows of a transfer share, and the plain row's own.
void WriteShared(Record& r, const TransactionFields& f) {
  r.setText("Note", f.note);
  r.setInt("Category", f.category);
  r.setText("TransactionDate", f.date);
  r.setText("TransactionNumber", f.number);
  r.setInt("TaxDeductible", f.taxDeductible);
  r.setFlag("Cleared", f.cleared);
}

// Builds the mirror row of a transfer in f.transferAccount, pointing back to the origin. For
// example, an origin of -2500 in account 3 to account 7 gives a partner of +2500 in account 7 with
// ReferencedAccount 3. Returns the partner's key, or nullopt if the save fails or no key was
// assigned.
std::optional<TransactionKey> InsertPartner(DataContext& data, const TransactionFields& f, AccountKey originAccount,
                                            TransactionKey originKey, bool reconciled) {
  Table table = Transactions(data);
  Record partner;
  NewRecord(table, partner);
  partner.setInt("Account", f.transferAccount);
  partner.setInt64("Amount", -f.amount.minorUnits());
  partner.setInt("PayAccount", f.payee);
  partner.setInt("ReferencedAccount", originAccount);
  partner.setInt("ReferencedID", originKey);
  partner.setProtected("Description", f.description);
  WriteShared(partner, f);
  partner.setFlag("Deleted", false);
  partner.setFlag("Void", false);
  // The partner is always typed Deposit, whatever the origin's type.
  partner.setInt("TransactionType", static_cast<int>(TransactionType::Deposit));
  partner.setFlag("Reconciled", reconciled);
  partner.setFlag("SplitTransaction", false);
  // The key is read before saving; an empty key counts as a failure.
  const std::string key = partner.key();
  if (!store::SaveRecord(partner) || key.empty()) return std::nullopt;
  return store::ParseInt32Prefix(key);
}

std::string AccountName(DataContext& data, AccountKey key) {
  return store::QueryFirstText(data.db(), FormatSql("SELECT AcctName FROM Accounts WHERE ID = %d", {key}));
}

// A category's display text, deleted categories included (rows go on naming them).
std::string CategoryText(DataContext& data, CategoryKey key) {
  // Key 0 means "not categorized" and never reaches the table.
  if (key == 0) return std::string(kNotCategorized);
  if (auto full = CategoryFullName(data, key)) return *full;
  return store::QueryFirstText(data.db(), FormatSql("SELECT PayCategory FROM Categories WHERE ID = %d", {key}));
}

}  // namespace

// Values outside the table give an empty label; -1 converts to a huge size_t and lands there too.
std::string_view TransactionTypeLabel(TransactionType type) {
  const auto index = static_cast<std::size_t>(type);
  return index < kTypeLabels.size() ? kTypeLabels[index] : std::string_view{};
}

// A case-insensitive linear search, so "check" gives Check (index 3); an unknown label gives
// nullopt.
std::optional<TransactionType> TransactionTypeFromLabel(std::string_view label) {
  for (std::size_t i = 0; i < kTypeLabels.size(); ++i) {
    if (store::EqualsNoCase(kTypeLabels[i], label)) return static_cast<TransactionType>(i);
  }
  return std::nullopt;
}

// For a transfer the sign decides: an outflow, or zero, is a payment, and +500 is not. Any other
// row is a payment unless it is a Deposit.
bool TransactionRow::inPaymentColumn() const {
  if (referencedAccount != 0) return amount.minorUnits() <= 0;
  return type != static_cast<int>(TransactionType::Deposit);
}

// Keeps the "YYYY-MM" prefix and appends "-01"; a string shorter than 7 characters is returned
// unchanged.
std::string MonthStart(const std::string& date) {
  if (date.size() < 7) return date;
  return date.substr(0, 7) + "-01";
}

std::string TodayText(DataContext& data) { return store::DateText(data.now()); }

// Reads a SELECT * row by column position, so the indices must follow the table's column order. A
// Description beginning with '.' is protected text: the dot is dropped and the rest is unprotected
// with the default key.
void ReadTransactionRow(const Query& q, TransactionRow& row) {
  row.key = q.int32(0);
  row.account = q.int32(1);
  row.amount = Money(q.int64(2));
  row.payee = q.int32(3);
  row.referencedAccount = q.int32(4);
  row.referencedId = q.int32(5);
  std::string description = q.string(6);
  if (!description.empty() && description.front() == '.') {
    description = store::UnprotectText(store::kDefaultProtectionKey, std::string_view(description).substr(1));
  }
  row.description = std::move(description);
  row.note = q.text(7);
  row.category = q.int32(8);
  row.date = q.text(9);
  row.number = q.text(10);
  row.taxDeductible = q.int32(11);
  row.cleared = q.int32(13) != 0;
  row.deleted = q.int32(14) != 0;
  row.isVoid = q.int32(15) != 0;
  row.type = q.int32(16, -1);
  row.reconciled = q.int32(17) != 0;
  row.split = q.int32(18) != 0;
}

// Returns nullopt only when the key has no row; soft-deleted rows are still returned, with deleted
// set.
std::optional<TransactionRow> LoadTransaction(store::Db& db, TransactionKey key) {
  Table table(db, "Transactions");
  Record r;
  if (!store::LoadRecord(table, r, KeyText(key))) return std::nullopt;
  TransactionRow row = FromRecord(r);
  return row;
}

// An account of -1 filters by payee only, and a payee of -1 filters by account only. Both dates
// are inclusive and deleted rows are left out, though void rows stay in. Rows on the same date are
// ordered by ID, so repeated reads see the same order.
TransactionRange::TransactionRange(store::Db& db, AccountKey account, PayeeKey payee, const std::string& from,
                                   const std::string& to, bool ascending) {
  std::string filter;
  if (account == -1) {
    filter = FormatSql("PayAccount = %d ", {payee});
  } else if (payee == -1) {
    filter = FormatSql("Account = %d ", {account});
  } else {
    filter = FormatSql("Account = %d AND PayAccount = %d ", {account, payee});
  }
  query_ = Query(db, FormatSql("SELECT * FROM Transactions WHERE %s AND TransactionDate >= DATE('%Q') AND "
                               "TransactionDate <= DATE('%Q') AND Deleted = 0 ORDER BY %s",
                               {filter, from, to, ascending ? "TransactionDate, ID" : "TransactionDate DESC, ID DESC"}));
}

// The first call reads the row the query already sits on; each later call advances first.
bool TransactionRange::next(TransactionRow& row) {
  if (!first_) query_.next();
  first_ = false;
  if (!query_.hasRow()) return false;
  ReadTransactionRow(query_, row);
  return true;
}

// Only exact "YYYY-MM-DD" text passes: 10 characters with dashes at 4 and 7, digits elsewhere, a
// year of at least 1, a month from 1 to 12, and a day no greater than DaysInMonth for that month
// and year. Day 29 of month 2 therefore passes only in years where DaysInMonth gives 29.
bool IsStorableDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int value[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int part = 0; part < 3; ++part) {
    for (std::size_t i = starts[part]; i < starts[part] + lengths[part]; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value[part] = value[part] * 10 + (text[i] - '0');
    }
  }
  return value[0] >= 1 && value[1] >= 1 && value[1] <= 12 && value[2] >= 1 &&
         value[2] <= store::DaysInMonth(value[1], value[0]);
}

// Rejects a row that names both a payee and a transfer account, and any unstorable date. The
// origin is saved first to obtain its key, then the partner is inserted pointing to it. Any
// failure returns nullopt before the guard commits. No balances are recomputed here;
// AddTransactionAndRebalance does that.
std::optional<TransactionKey> AddTransaction(DataContext& data, const TransactionFields& f) {
  if (f.payee != 0 && f.transferAccount != 0) return std::nullopt;
  if (!IsStorableDate(f.date)) return std::nullopt;
  WriteGuard guard(data.db());
  Table table = Transactions(data);
  Record r;
  NewRecord(table, r);
  r.setInt("Account", f.account);
  r.setInt64("Amount", f.amount.minorUnits());
  r.setInt("PayAccount", f.payee);
  r.setInt("ReferencedAccount", f.transferAccount);
  // This stays 0 until the partner exists, since the partner needs this row's key first.
  r.setInt("ReferencedID", 0);
  r.setProtected("Description", f.description);
  WriteShared(r, f);
  r.setFlag("Deleted", false);
  r.setFlag("Void", false);
  r.setInt("TransactionType", static_cast<int>(f.type));
  r.setFlag("Reconciled", f.reconciled);
  r.setFlag("SplitTransaction", f.split);
  const std::string keyText = r.key();
  if (!store::SaveRecord(r) || keyText.empty()) return std::nullopt;
  const TransactionKey key = store::ParseInt32Prefix(keyText);
  if (f.transferAccount != 0) {
    // The partner copies the origin's reconciled flag.
    const auto partner = InsertPartner(data, f, f.account, key, f.reconciled);
    if (!partner) return std::nullopt;
    // This is patched after the save because the partner's key exists only now.
    r.setInt("ReferencedID", *partner);
    store::ReleaseRecord(r);
  }
  if (!guard.commit()) return std::nullopt;
  return key;
}

// Its own guard wraps the insert and the day rebalances of both accounts, so they commit or fail
// as one unit.
std::optional<TransactionKey> AddTransactionAndRebalance(DataContext& data, const TransactionFields& f) {
  WriteGuard guard(data.db());
  const auto key = AddTransaction(data, f);
  if (!key) return std::nullopt;
  RebalanceDay(data, f.account, f.date);
  if (f.transferAccount != 0) RebalanceDay(data, f.transferAccount, f.date);
  if (!guard.commit()) return std::nullopt;
  return key;
}

// Snapshots the old values before overwriting, so both the old and the new positions can be
// rebalanced.
bool EditTransaction(DataContext& data, TransactionKey key, const TransactionFields& f) {
  if (!IsStorableDate(f.date)) return false;
  WriteGuard guard(data.db());
  Record r;
  if (!LoadRow(data, key, r)) return false;
  const int oldType = r.getInt("TransactionType", -1);
  const TransactionKey oldReferenced = r.getInt("ReferencedID");
  const std::string oldDate = r.getText("TransactionDate");
  const int64_t oldAmount = r.getInt64("Amount");
  const AccountKey oldAccount = r.getInt("Account");
  const AccountKey oldTransfer = r.getInt("ReferencedAccount");

  const bool wasTransfer = oldType == static_cast<int>(TransactionType::Transfer);
  const bool isTransfer = f.type == TransactionType::Transfer;
  // A flip means the row became a transfer or stopped being one; the partner is then created or
  // deleted rather than edited.
  const bool typeFlip = wasTransfer != isTransfer;
  // The date is compared only by month: moving a row from day 3 to day 20 of the same month, with
  // nothing else changed, leaves moneyMoved false and skips rebalancing.
  const bool moneyMoved = oldAccount != f.account || oldTransfer != f.transferAccount ||
                          oldAmount != f.amount.minorUnits() || oldDate.substr(0, 7) != f.date.substr(0, 7);

  if (f.transferAccount != 0) {
    if (typeFlip) {
      // A row that has just become a transfer gets a new, unreconciled partner.
      const auto partner = InsertPartner(data, f, f.account, key, false);
      if (!partner) return false;
      r.setInt("ReferencedID", *partner);
    } else {
      // The existing partner is rewritten in place from the new fields; if it cannot be loaded,
      // the edit fails uncommitted.
      Record partner;
      if (!LoadRow(data, oldReferenced, partner)) return false;
      partner.setInt("Account", f.transferAccount);
      partner.setInt64("Amount", -f.amount.minorUnits());
      partner.setInt("PayAccount", f.payee);
      partner.setInt("ReferencedAccount", f.account);
      partner.setInt("ReferencedID", key);
      partner.setProtected("Description", f.description);
      WriteShared(partner, f);
      partner.setInt("TransactionType", static_cast<int>(TransactionType::Deposit));
    }
  } else if (typeFlip) {
    // A row that is no longer a transfer soft-deletes its old partner and drops the link.
    Record partner;
    if (!LoadRow(data, oldReferenced, partner)) return false;
    partner.setFlag("Deleted", true);
    r.setInt("ReferencedID", 0);
  }

  r.setInt("Account", f.account);
  r.setInt64("Amount", f.amount.minorUnits());
  r.setInt("PayAccount", f.payee);
  r.setInt("ReferencedAccount", f.transferAccount);
  r.setProtected("Description", f.description);
  WriteShared(r, f);
  r.setInt("TransactionType", static_cast<int>(f.type));
  store::ReleaseRecord(r);

  // Rebalances the old and new account on their respective dates, plus both transfer sides, so
  // money leaving the old place and arriving at the new place are both reflected.
  if (moneyMoved) {
    RebalanceBatch batch(data);
    RebalanceDay(data, oldAccount, oldDate);
    RebalanceDay(data, f.account, f.date);
    if (oldTransfer != 0) RebalanceDay(data, oldTransfer, oldDate);
    if (f.transferAccount != 0) RebalanceDay(data, f.transferAccount, f.date);
  }
  return guard.commit().ok();
}

// Reconciled rows cannot be deleted. Deletion is soft: the row's live split lines and its transfer
// partner are flagged Deleted too, though a missing partner does not stop the delete. Both
// accounts are then rebalanced on the row's date.
bool DeleteTransaction(DataContext& data, TransactionKey key) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadRow(data, key, r) || r.getFlag("Reconciled")) return false;
  if (r.getFlag("SplitTransaction")) {
    for (const SplitLine& line : LiveSplitLines(data, key)) SplitLineDelete(data, line.key);
  }
  const AccountKey referencedAccount = r.getInt("ReferencedAccount");
  if (referencedAccount != 0) {
    Record partner;
    if (LoadRow(data, r.getInt("ReferencedID"), partner)) partner.setFlag("Deleted", true);
  }
  // These values are read before the record is released.
  const bool balancing = r.getString("Note") == kBalancingEntryNote;
  const AccountKey account = r.getInt("Account");
  const std::string date = r.getText("TransactionDate");
  r.setFlag("Deleted", true);
  store::ReleaseRecord(r);
  // Removing a balancing entry changes the account's last reconciliation, so it is recomputed
  // before the day is rebalanced.
  if (balancing) RecomputeLastReconciled(data, account);
  RebalanceDay(data, account, date);
  if (referencedAccount != 0) RebalanceDay(data, referencedAccount, date);
  return guard.commit().ok();
}

// Reconciled rows are refused. Only this row is flagged Void and only its own account is
// rebalanced.
bool VoidTransaction(DataContext& data, TransactionKey key) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadRow(data, key, r) || r.getFlag("Reconciled")) return false;
  r.setFlag("Void", true);
  const AccountKey account = r.getInt("Account");
  const std::string date = r.getText("TransactionDate");
  store::ReleaseRecord(r);
  RebalanceDay(data, account, date);
  return guard.commit().ok();
}

// Sets the row to amount and its transfer partner, if any, to the negation: -4000 here makes +4000
// there. The partner's account is rebalanced on the origin's date. If the partner cannot be
// loaded, false is returned without committing.
bool SetTransactionAmount(DataContext& data, TransactionKey key, Money amount) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadRow(data, key, r)) return false;
  r.setInt64("Amount", amount.minorUnits());
  const AccountKey account = r.getInt("Account");
  const std::string date = r.getText("TransactionDate");
  const TransactionKey referenced = r.getInt("ReferencedID");
  const AccountKey referencedAccount = r.getInt("ReferencedAccount");
  store::ReleaseRecord(r);
  RebalanceDay(data, account, date);
  if (referenced != 0) {
    Record partner;
    if (!LoadRow(data, referenced, partner)) return false;
    partner.setInt64("Amount", -amount.minorUnits());
    store::ReleaseRecord(partner);
    RebalanceDay(data, referencedAccount, date);
  }
  return guard.commit().ok();
}

namespace {

// Writes one column as text under its own guard, so callers pass "1"/"0" or KeyText even for flag
// and key columns.
bool SetOne(DataContext& data, TransactionKey key, std::string_view column, const std::string& value) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadRow(data, key, r)) return false;
  r.setText(column, value);
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

}  // namespace

bool SetTransactionCleared(DataContext& data, TransactionKey key, bool cleared) {
  return SetOne(data, key, "Cleared", cleared ? "1" : "0");
}

bool SetTransactionCategory(DataContext& data, TransactionKey key, CategoryKey category) {
  return SetOne(data, key, "Category", KeyText(category));
}

bool SetTransactionCategoryByName(DataContext& data, TransactionKey key, std::string_view category,
                                  std::string_view subcategory) {
  // Starts at -1 and is overwritten by one of the two lookups below.
  CategoryKey found = -1;
  if (category == kNotCategorized && subcategory.empty()) {
    // Shown for key 0; a row of that name, if any, still wins.
    found = FindCategoryId(data, category).value_or(0);
  } else {
    // Category and subcategory are joined with kCategorySeparator and matched against full names.
    std::string full(category);
    if (!subcategory.empty()) {
      full += kCategorySeparator;
      full += subcategory;
    }
    found = FindCategoryByFullName(data, full);
  }
  return SetTransactionCategory(data, key, found);
}

// The outer guard spans the payee lookup and SetOne's own guard; an unresolved name returns false
// before anything is written.
bool SetTransactionPayeeByName(DataContext& data, TransactionKey key, std::string_view payee) {
  WriteGuard guard(data.db());
  const auto found = PayeeFromTypedName(data, payee);
  if (!found) return false;
  if (!SetOne(data, key, "PayAccount", KeyText(*found))) return false;
  return guard.commit().ok();
}

// Only the flag is cleared; balances are not recomputed.
bool UnreconcileTransaction(DataContext& data, TransactionKey key) { return SetOne(data, key, "Reconciled", "0"); }

// Leading zeros are stripped on both sides, so "007" and "7" collide; deleted rows do not count.
// Returns false if the count query yields no row.
bool IsCheckNumberUnused(DataContext& data, AccountKey account, std::string_view number) {
  Query q(data.db(), FormatSql("SELECT count(*) from Transactions where Account = %d and ltrim(TransactionNumber, "
                               "'0') = ltrim('%Q', '0') AND Deleted = 0",
                               {account, number}));
  return q.hasRow() && q.int64(0) == 0;
}

// Reads the account's last used check number: 41 gives 42. A missing or inactive account reads as
// 0 and gives 1, and a negative stored value also gives 1.
int32_t NextCheckNumber(DataContext& data, AccountKey account) {
  Record r;
  int32_t last = 0;
  if (LoadActiveAccount(data, account, r)) {
    last = r.getInt("AcctCurrentCheckNum");
    store::ReleaseRecord(r);
  }
  return last < 0 ? 1 : last + 1;
}

std::string ProposedCheckNumber(DataContext& data, AccountKey account) {
  // Zero-padded to at least three digits: 7 becomes "007", and 1234 stays "1234".
  return FormatSql("%03d", {NextCheckNumber(data, account)});
}

// The stored number only ever rises; a number at or below it is ignored.
void NoteCheckNumberUsed(DataContext& data, AccountKey account, int32_t number) {
  Record r;
  if (LoadActiveAccount(data, account, r) && number > r.getInt("AcctCurrentCheckNum")) {
    r.setInt("AcctCurrentCheckNum", number);
  }
}

// Transfer rows are left untouched. The keys are compared as quoted text.
bool ReassignPayeeInTransactions(DataContext& data, PayeeKey from, PayeeKey to) {
  return store::Execute(data.db(), "UPDATE Transactions SET PayAccount = '%s' WHERE PayAccount = '%s' and TransactionType != %d",
                        {KeyText(to), KeyText(from), static_cast<int>(TransactionType::Transfer)});
}

// Void rows show a fixed marker. Transfers name the other account, cached in accounts_, with a
// direction from the sign: -1500 reads "Transfer to" and +1500 reads "Transfer from". Payee 0
// gives empty text, and the balance-adjusting-entry payee is shown blank.
std::string RowTexts::payee(const TransactionRow& row) {
  if (row.isVoid) return "VOID*VOID*VOID";
  if (row.referencedAccount != 0) {
    auto found = accounts_.find(row.referencedAccount);
    if (found == accounts_.end()) found = accounts_.emplace(row.referencedAccount, AccountName(data_, row.referencedAccount)).first;
    return FormatSql(row.amount.minorUnits() <= 0 ? "Transfer to %s" : "Transfer from %s", {found->second});
  }
  if (row.payee == 0) return {};
  auto found = payees_.find(row.payee);
  if (found == payees_.end()) {
    std::string name = PayeeName(data_, row.payee).value_or("");
    if (name == kBalanceAdjustingEntry) name.clear();
    found = payees_.emplace(row.payee, std::move(name)).first;
  }
  return found->second;
}

// Batch-loads the payee names that payee() would otherwise fetch one at a time. Keys already
// cached, including duplicates within rows, are skipped. Keys go into IN lists of at most kChunk,
// so 950 keys take three queries: 400, 400 and 150.
void RowTexts::preloadPayees(const std::vector<TransactionRow>& rows) {
  std::vector<int32_t> wanted;
  for (const TransactionRow& row : rows) {
    if (row.isVoid || row.referencedAccount != 0 || row.payee == 0 || payees_.count(row.payee) > 0) continue;
    payees_.emplace(row.payee, std::string{});  // stays empty when the row is missing, as PayeeName gives
    wanted.push_back(row.payee);
  }
  constexpr std::size_t kChunk = 400;
  for (std::size_t start = 0; start < wanted.size(); start += kChunk) {
    std::string keys;
    for (std::size_t i = start; i < wanted.size() && i < start + kChunk; ++i) {
      if (!keys.empty()) keys += ',';
      keys += std::to_string(wanted[i]);
    }
    for (Query q(data_.db(), "SELECT ID, PayName FROM PayAccounts WHERE ID IN (" + keys + ")"); q.hasRow(); q.next()) {
      std::string name = q.text(1);
      if (name == kBalanceAdjustingEntry) name.clear();
      payees_[q.int32(0)] = std::move(name);
    }
  }
}

// Memoizes CategoryText per key, including the "not categorized" text for key 0.
std::string RowTexts::categoryName(CategoryKey key) {
  auto found = categories_.find(key);
  if (found == categories_.end()) found = categories_.emplace(key, CategoryText(data_, key)).first;
  return found->second;
}

std::string RowTexts::category(const TransactionRow& row) {
  // Split rows show a marker, since their categories live in their lines.
  if (row.split) return "-split-";
  return categoryName(row.category);
}

// Each call builds a fresh RowTexts, so nothing is cached across calls; labelling many rows is
// cheaper with one shared RowTexts.
std::string TransactionPayeeText(DataContext& data, const TransactionRow& row) { return RowTexts(data).payee(row); }

std::string TransactionCategoryText(DataContext& data, const TransactionRow& row) {
  return RowTexts(data).category(row);
}

// An unknown key gives empty text; a deleted row is still described.
std::string TransactionPayeeText(DataContext& data, TransactionKey key) {
  const auto row = LoadTransaction(data.db(), key);
  return row ? TransactionPayeeText(data, *row) : std::string{};
}

std::string TransactionCategoryText(DataContext& data, TransactionKey key) {
  const auto row = LoadTransaction(data.db(), key);
  return row ? TransactionCategoryText(data, *row) : std::string{};
}

// Returns the account balance just after this row. It starts from the opening balance before the
// row's date, then adds the month's live, non-void rows up to that date; on the same day, only
// rows with ID <= key count. Asset accounts add the sum and others subtract it: opening 10000 with
// a sum of -2500 gives 7500 for an asset and 12500 otherwise. An unknown key gives zero.
Money TransactionRunningBalance(DataContext& data, TransactionKey key) {
  std::string date;
  AccountKey account = 0;
  {
    Query q(data.db(), FormatSql("SELECT Account, TransactionDate FROM Transactions WHERE ID = %d", {key}));
    if (!q.hasRow()) return Money();
    account = q.int32(0);
    date = q.text(1);
  }
  const OpeningBalance opening = OpeningBalanceBefore(data, account, date).value_or(OpeningBalance{});
  const bool asset = AccountIsAsset(data, account);
  // The rows of the month up to this one (on its own date, those with a key
  // up to its key), summed in SQLite rather than read one by one. The casts
  // read amounts and flags as the record layer does (NULL or empty is 0).
  Query q(data.db(),
          FormatSql("SELECT SUM(CAST(Amount AS INTEGER)) FROM Transactions WHERE Account = %d AND Deleted = 0 AND "
                    "TransactionDate >= DATE('%Q') AND TransactionDate <= DATE('%Q') AND "
                    "IFNULL(CAST(Void AS INTEGER), 0) = 0 AND (substr(TransactionDate, 1, 10) != '%Q' OR ID <= %d)",
                    {account, MonthStart(date), date, date.substr(0, 10), key}));
  // A month with no qualifying rows gives 0.
  const Money sum(q.hasRow() ? q.int64(0) : 0);
  return opening.balance + (asset ? sum : -sum);
}

// Case-insensitive substring search over the number, payee text and note. The amount is matched as
// typed against the magnitude formatted two ways, so a payment of -12345 minor units matches text
// typed without a minus. Missing and deleted rows never match.
bool TransactionMatchesText(DataContext& data, TransactionKey key, std::string_view text) {
  const auto row = LoadTransaction(data.db(), key);
  if (!row || row->deleted) return false;
  const std::string needle = store::LowerText(text);
  if (store::LowerText(row->number).find(needle) != std::string::npos) return true;
  if (store::LowerText(TransactionPayeeText(data, *row)).find(needle) != std::string::npos) return true;
  if (store::LowerText(row->note).find(needle) != std::string::npos) return true;
  const Money magnitude(std::llabs(row->amount.minorUnits()));
  const std::string typed(text);
  if (store::FormatMoney(data.regional(), magnitude).find(typed) != std::string::npos ||
      store::FormatMoneyPlain(data.regional(), magnitude).find(typed) != std::string::npos) {
    return true;
  }
  // What a split row says lives in its lines: their notes and categories.
  if (!row->split) return false;
  for (const SplitLine& line : LiveSplitLines(data, key)) {
    if (store::LowerText(line.note).find(needle) != std::string::npos) return true;
    // A line whose category has no full name is matched against empty text.
    const std::string category = CategoryFullName(data, line.category).value_or(std::string());
    if (store::LowerText(category).find(needle) != std::string::npos) return true;
  }
  return false;
}

// MIN/MAX(DATE(TransactionDate)) would read every row of the account; the
// stored "YYYY-MM-DD" text sorts as the dates do, so the first row in index
// order gives the same answer.
std::string FirstTransactionDate(DataContext& data, AccountKey account) {
  return store::QueryFirstText(
      data.db(), FormatSql("SELECT DATE(TransactionDate) from Transactions where Account = %d AND Deleted = 0 "
                           "ORDER BY TransactionDate LIMIT 1",
                           {account}));
}

// Descending order of the same text index; see the note above FirstTransactionDate.
std::string LastTransactionDate(DataContext& data, AccountKey account) {
  return store::QueryFirstText(
      data.db(), FormatSql("SELECT DATE(TransactionDate) from Transactions where Account = %d AND Deleted = 0 "
                           "ORDER BY TransactionDate DESC LIMIT 1",
                           {account}));
}

// Finds the latest live date on or before date, then the highest ID on that day, i.e. the last row
// keyed in on that day. Returns nullopt when the account has no such row.
std::optional<TransactionKey> LastTransactionOnOrBefore(DataContext& data, AccountKey account,
                                                        const std::string& date) {
  const std::string key = store::QueryFirstText(
      data.db(), FormatSql("SELECT MAX(ID) from Transactions where TransactionDate in (SELECT MAX(TransactionDate) "
                           "FROM Transactions where Account = %d and TransactionDate <= DATE('%Q') AND Deleted = 0) "
                           "AND Account = %d AND Deleted = 0",
                           {account, date, account}));
  if (key.empty()) return std::nullopt;
  return store::ParseInt32Prefix(key);
}

// Lines come back ordered by ID, and soft-deleted lines are skipped.
std::vector<SplitLine> LiveSplitLines(DataContext& data, TransactionKey parent) {
  std::vector<SplitLine> lines;
  for (Query q(data.db(), FormatSql("SELECT ID, Amount, Category, Note FROM SplitTransactions where TransactionID = "
                                    "%d AND Deleted != 1 ORDER BY ID",
                                    {parent}));
       q.hasRow(); q.next()) {
    lines.push_back({q.int32(0), parent, Money(q.int64(1)), q.int32(2), q.text(3)});
  }
  return lines;
}

// No guard of its own; the parent's split flag and balances are left to the caller.
std::optional<SplitLineKey> SplitLineAdd(DataContext& data, const SplitLine& line) {
  Table table(data.db(), "SplitTransactions");
  Record r;
  NewRecord(table, r);
  r.setInt("TransactionID", line.parent);
  r.setInt64("Amount", line.amount.minorUnits());
  r.setInt("Category", line.category);
  r.setText("Note", line.note);
  r.setFlag("Deleted", false);
  const std::string key = r.key();
  if (!store::SaveRecord(r) || key.empty()) return std::nullopt;
  return store::ParseInt32Prefix(key);
}

// Saving also clears Deleted, so updating a deleted line brings it back.
bool SplitLineUpdate(DataContext& data, const SplitLine& line) {
  Table table(data.db(), "SplitTransactions");
  Record r;
  if (!LoadRecord(table, r, KeyText(line.key))) return false;
  r.setInt("TransactionID", line.parent);
  r.setInt64("Amount", line.amount.minorUnits());
  r.setInt("Category", line.category);
  r.setText("Note", line.note);
  r.setFlag("Deleted", false);
  return store::SaveRecord(r);
}

// Soft delete; the row stays in the table.
bool SplitLineDelete(DataContext& data, SplitLineKey key) {
  Table table(data.db(), "SplitTransactions");
  Record r;
  if (!LoadRecord(table, r, KeyText(key))) return false;
  r.setFlag("Deleted", true);
  return store::SaveRecord(r);
}

// A plain row yields one part with its own category and amount; a split row yields one part per
// live line, with the line's amount.
std::vector<CategoryAmount> CategoryAmounts(store::Db& db, const TransactionRow& row) {
  std::vector<CategoryAmount> parts;
  if (!row.split) {
    parts.push_back({row.category, row.amount});
    return parts;
  }
  for (Query q(db, FormatSql("SELECT ID, Amount, Category FROM SplitTransactions where TransactionID = %d AND "
                             "Deleted != 1",
                             {row.key}));
       q.hasRow(); q.next()) {
    parts.push_back({q.int32(2), Money(q.int64(1))});
  }
  return parts;
}

// Void rows never count; transfers count only when includeTransfers is set.
bool CountsInCategoryTotals(const TransactionRow& row, bool includeTransfers) {
  if (row.isVoid) return false;
  return includeTransfers || !row.isTransfer();
}

// Totals this month's spending, from month start to today, in account for category. Deposits, void
// rows, transfers and the row being edited are skipped, and each amount is negated, so -3000 and
// -2000 give 5000. Adding spending of 1500 makes 6500, so a budget limit of 6000 is listed.
// Returns the quoted names of over-budget warning budgets, comma-separated, or empty text.
std::string MonthlyBudgetOverrun(DataContext& data, std::optional<TransactionKey> rowKey, AccountKey account,
                                 CategoryKey category, Money spending) {
  const std::string today = TodayText(data);
  Money total;
  {
    // A payee of -1 makes the range filter by account alone.
    TransactionRange range(data.db(), account, -1, MonthStart(today), today, true);
    TransactionRow row;
    while (range.next(row)) {
      // The row being entered counts with its new amount, once, below.
      if (rowKey && row.key == *rowKey) continue;
      if (row.type == static_cast<int>(TransactionType::Deposit) || !CountsInCategoryTotals(row, false)) continue;
      for (const CategoryAmount& part : CategoryAmounts(data.db(), row)) {
        if (part.category == category) total -= part.amount;
      }
    }
  }
  total += spending;

  struct Budget {
    int key;
    std::string name;
  };
  std::vector<Budget> budgets;
  for (Query q(data.db(), "SELECT ID, BudgetName FROM Budgets WHERE Deleted = 0 AND OverBudgetWarning = 1 ORDER BY ID");
       q.hasRow(); q.next()) {
    budgets.push_back({q.int32(0), q.string(1)});
  }
  std::string list;
  for (const Budget& budget : budgets) {
    Query count(data.db(), FormatSql("SELECT count(*) as Count FROM BudgetCategories WHERE BudgetID = %d AND "
                                     "CategoryID = %d",
                                     {budget.key, category}));
    // Budgets that do not include the category are skipped.
    if (count.int64(0) <= 0) continue;
    Query amount(data.db(), FormatSql("SELECT Amount FROM BudgetCategories WHERE BudgetID = %d AND CategoryID = %d",
                                      {budget.key, category}));
    const Money limit(amount.int64(0));
    // A limit of 0 never warns.
    if (limit.minorUnits() != 0 && limit < total) {
      if (!list.empty()) list += ", ";
      list += "\"" + budget.name + "\"";
    }
  }
  return list;
}

}  // namespace tallyvane::ledger
