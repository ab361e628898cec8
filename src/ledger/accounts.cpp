/*
 * Manages the Accounts rows and the form, list and search built on them. The functions that change
 * data open a WriteGuard and commit it at the end; an early failure returns before the commit.
 * Connection data (institution, routing and account number, user ID, password) goes through
 * store's account-secret calls, keyed by the account's ID text, and AddAccount and EditAccount
 * write it only after the row is saved. Balance effects go through balances.cpp: EditAccount
 * rebuilds the monthly cache when the starting balance moves, and DeleteAccount batches the
 * rebalancing of the rows it retires. Queries are drained into vectors before rows are changed or
 * further reads run.
 */
#include "ledger/accounts.h"

#include <cstdlib>

#include "ledger/balances.h"
#include "ledger/transactions.h"
#include "store/dates.h"
#include "store/text.h"

namespace tallyvane::ledger {

using store::FormatSql;
using store::Query;
using store::Record;
using store::Table;
using store::WriteGuard;

namespace {

// Written over the online password of a deleted account (19 characters; the
// backslash marks it as no real value).
constexpr std::string_view kDeletedPasswordPlaceholder = "\\Deleted-Account-00";

// Copies only the editable columns; Deleted, LastReconciled and the key are left to the callers.
// Description and notes go through setProtected, the rest as plain values. Always returns true.
bool WriteAccountColumns(Record& r, const AccountValues& v) {
  r.setText("AcctName", v.name);
  r.setProtected("AcctDescription", v.description);
  r.setInt64("AcctStartingBal", v.starting.minorUnits());
  r.setInt64("AcctCurrentBal", v.current.minorUnits());
  r.setInt("AcctCurrentCheckNum", v.checkNumber);
  r.setProtected("AcctNotes", v.notes);
  r.setInt("AcctType", v.type);
  r.setText("LastRetrieved", v.lastRetrieved);
  r.setInt("EnableOnlineAccess", v.onlineAccess);
  return true;
}

// Also true for an empty string, so an empty check number passes the form's digit check.
bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// The key is passed as text, and includeDeleted lets a deleted row load as well.
bool LoadActiveAccount(DataContext& data, AccountKey key, Record& record, bool includeDeleted) {
  Table table(data.db(), "Accounts");
  return store::LoadActiveRecord(table, record, KeyText(key), includeDeleted, true);
}

// Returns nullopt when no active row has this key; the record is released only after every column
// is copied.
std::optional<StoredAccount> LoadStoredAccount(DataContext& data, AccountKey key) {
  Record r;
  if (!LoadActiveAccount(data, key, r)) return std::nullopt;
  StoredAccount stored;
  stored.values.name = r.getText("AcctName");
  stored.values.description = r.getProtected("AcctDescription");
  stored.values.notes = r.getProtected("AcctNotes");
  stored.values.starting = Money(r.getInt64("AcctStartingBal"));
  stored.values.current = Money(r.getInt64("AcctCurrentBal"));
  stored.values.checkNumber = r.getInt("AcctCurrentCheckNum");
  stored.values.type = r.getInt("AcctType");
  stored.values.lastRetrieved = r.getText("LastRetrieved");
  stored.values.onlineAccess = r.getInt("EnableOnlineAccess");
  stored.lastReconciled = r.getText("LastReconciled");
  store::ReleaseRecord(r);
  return stored;
}

// The key is read before the save and checked after it; an empty key or a failed save returns
// nullopt without committing. LastReconciled starts as "0", the same value RecomputeLastReconciled
// writes when there is no balancing entry.
std::optional<AccountKey> AddAccount(DataContext& data, const AccountValues& values) {
  WriteGuard guard(data.db());
  Table table(data.db(), "Accounts");
  Record r;
  NewRecord(table, r);
  WriteAccountColumns(r, values);
  r.setFlag("Deleted", false);
  r.setText("LastReconciled", "0");
  const std::string key = r.key();
  if (!store::SaveRecord(r) || key.empty()) return std::nullopt;
  // The row first, then its secure values: they are keyed by what was saved.
  if (!store::WriteAccountSecrets(data.db(), key, values.secrets)) return std::nullopt;
  if (!guard.commit()) return std::nullopt;
  // The key text becomes the numeric AccountKey through its leading digits.
  return store::ParseInt32Prefix(key);
}

// Returns false for a missing or deleted account. The old starting balance is read before
// WriteAccountColumns overwrites it, because it decides whether the cache must be rebuilt.
bool EditAccount(DataContext& data, AccountKey key, const AccountValues& values) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadActiveAccount(data, key, r)) return false;
  const bool startingChanged = r.getInt64("AcctStartingBal") != values.starting.minorUnits();
  WriteAccountColumns(r, values);
  if (!store::SaveRecord(r)) return false;
  store::ReleaseRecord(r);
  if (!store::WriteAccountSecrets(data.db(), KeyText(key), values.secrets)) return false;
  // Every month's cached balance includes the starting amount, so a change rebuilds from the first
  // transaction date; an account without transactions has no cache to rebuild.
  if (startingChanged) {
    const std::string first = FirstTransactionDate(data, key);
    if (!first.empty()) RecomputeMonthlyBalances(data, key, first);
  }
  return guard.commit().ok();
}

// Soft delete: the row stays with Deleted set, its protected columns blanked, both balances zeroed
// and the password overwritten by the placeholder. Its secure values are removed, then its
// transactions, scheduled transactions and budget links are retired, all under one guard.
bool DeleteAccount(DataContext& data, AccountKey key) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadActiveAccount(data, key, r)) return false;
  r.setFlag("Deleted", true);
  for (const char* column : {"AcctDescription", "AcctNotes", "AcctNumber", "AcctUserID", "FinancialInstitution",
                             "RoutingNumber"}) {
    r.setProtected(column, "");
  }
  r.setInt64("AcctCurrentBal", 0);
  r.setInt64("AcctStartingBal", 0);
  r.setProtectedBare("AcctUserPass", kDeletedPasswordPlaceholder);
  store::RemoveAccountSecrets(data.db(), KeyText(key));

  {
    // One recomputation per touched account, however many rows go.
    RebalanceBatch batch(data);
    // Plain rows (no partner, no split lines, no balancing entry, not
    // reconciled) need nothing but the flag: retire them in one statement,
    // which is what deleting them one by one would do.
    const std::string plain = FormatSql(
        "Account = %d AND Deleted = 0 AND IFNULL(CAST(Reconciled AS INTEGER), 0) = 0 AND "
        "IFNULL(CAST(ReferencedAccount AS INTEGER), 0) = 0 AND IFNULL(CAST(SplitTransaction AS INTEGER), 0) = 0 AND "
        "IFNULL(Note, '') != '%Q'",
        {key, kBalancingEntryNote});
    // Read before the UPDATE below, which would make every plain row fail the Deleted = 0 test. It
    // is the date the balances must be rebuilt from. Empty means there are no plain rows, so
    // nothing is updated.
    const std::string earliest =
        store::QueryFirstText(data.db(), FormatSql("SELECT DATE(TransactionDate) FROM Transactions WHERE %s ORDER BY "
                                                   "TransactionDate LIMIT 1",
                                                   {plain}));
    if (!earliest.empty()) {
      store::Execute(data.db(), "UPDATE Transactions SET Deleted = '1' WHERE %s", {plain});
      Rebalance(data, key, earliest);
    }
    // The IDs are collected first so the query is finished before DeleteTransaction changes the
    // table. These are the rows left after the bulk update, in ID order.
    std::vector<TransactionKey> rows;
    for (Query q(data.db(), FormatSql("SELECT ID FROM Transactions WHERE Account = %d AND Deleted = 0 ORDER BY ID", {key}));
         q.hasRow(); q.next()) {
      rows.push_back(q.int32(0));
    }
    // Reconciled rows are refused and stay; the rest go with their partners.
    for (TransactionKey row : rows) DeleteTransaction(data, row);
  }
  store::Execute(data.db(), "UPDATE ScheduledTransactions SET Deleted = '1' WHERE Account = %d AND Deleted = 0", {key});
  // Budget IDs are gathered before any link is deleted, so the query is not open while rows go.
  std::vector<int> budgets;
  for (Query q(data.db(), FormatSql("SELECT BudgetID FROM BudgetAccounts WHERE AccountID = %d", {key})); q.hasRow();
       q.next()) {
    budgets.push_back(q.int32(0));
  }
  for (int budget : budgets) {
    store::Execute(data.db(), "DELETE FROM BudgetAccounts WHERE BudgetID = %d AND AccountID = %d", {budget, key});
  }
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

// Only active accounts count; the ID found as text is turned into a key.
std::optional<AccountKey> FindAccountByName(DataContext& data, std::string_view name) {
  const auto found =
      store::FindDuplicateName(data.db(), "SELECT ID FROM Accounts WHERE AcctName = '%s' AND Deleted = 0", name);
  if (!found) return std::nullopt;
  return store::ParseInt32Prefix(*found);
}

// Returns -1, not 0, when the count query yields no row, so callers testing > 0 treat that as no
// transactions.
int64_t CountAccountTransactions(DataContext& data, AccountKey key) {
  Query q(data.db(), FormatSql("SELECT COUNT(*) AS Cnt FROM Transactions WHERE Account = %s AND Deleted = 0", {KeyText(key)}));
  return q.hasRow() ? q.int64(0) : -1;
}

// Type 0 is read as type 1. A missing or deleted account gives false, a missing type row gives
// true, and getFlag is given true as its fallback. AccountIsAsset in balances.cpp returns false
// for a missing type row instead.
bool IsAssetAccount(DataContext& data, AccountKey key) {
  Record account;
  if (!LoadActiveAccount(data, key, account)) return false;
  int type = account.getInt("AcctType");
  if (type == 0) type = 1;
  Table types(data.db(), "AccountTypes");
  Record t;
  if (!LoadRecord(types, t, KeyText(type))) return true;
  return t.getFlag("Asset", true);
}

bool IsInvestmentAccount(DataContext& data, AccountKey key) {
  Record account;
  return LoadActiveAccount(data, key, account) && account.getInt("AcctType") == kInvestmentAccountType;
}

// Turns online access off. Institution "0" is the no-institution value OpenAccountForm tests for,
// and 2 is the value SaveAccountForm writes for off. The secure values are removed as well.
bool ClearOnlineAccess(DataContext& data, AccountKey key) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadActiveAccount(data, key, r)) return false;
  r.setProtected("FinancialInstitution", "0");
  r.setInt("EnableOnlineAccess", 2);
  store::ReleaseRecord(r);
  store::RemoveAccountSecrets(data.db(), KeyText(key));
  return guard.commit().ok();
}

// A case-insensitive substring match on the name, then the institution's FIName, then the stored
// account number. An empty text matches any active account through the name test.
bool AccountMatchesText(DataContext& data, AccountKey key, std::string_view text) {
  Record r;
  if (!LoadActiveAccount(data, key, r)) return false;
  const std::string needle = store::LowerText(text);
  if (store::LowerText(r.getText("AcctName")).find(needle) != std::string::npos) return true;
  // The Accounts columns hold decoys once the secure storage is in use, so the
  // connection data is searched where it really lives.
  const store::SecretsRead secrets = store::ReadAccountSecrets(data.db(), KeyText(key));
  const std::string& institution = secrets.values.institution;
  // Empty and "0" both mean no institution, so no lookup is made.
  if (!institution.empty() && institution != "0") {
    Table table(data.db(), "FinancialInstitutions");
    Record fi;
    if (LoadRecord(table, fi, institution) &&
        store::LowerText(fi.getProtected("FIName")).find(needle) != std::string::npos) {
      return true;
    }
  }
  return !secrets.values.accountNumber.empty() &&
         store::LowerText(secrets.values.accountNumber).find(needle) != std::string::npos;
}

// The latest date of a balancing entry becomes LastReconciled, and "0" when there is none. Passing
// true for includeDeleted updates deleted accounts too.
void RecomputeLastReconciled(DataContext& data, AccountKey key) {
  std::string last = store::QueryFirstText(
      data.db(), FormatSql("SELECT MAX(DATE(TransactionDate)) FROM Transactions WHERE Account = %s AND Note = '%Q' "
                           "AND Deleted = 0",
                           {KeyText(key), kBalancingEntryNote}));
  if (last.empty()) last = "0";
  Record r;
  if (LoadActiveAccount(data, key, r, true)) r.setText("LastReconciled", last);
}

// Masks by code point, not by byte, so multibyte characters stay whole. Every character but the
// last four becomes '*': "12345678" gives "****5678", and four characters or fewer come back
// unchanged. The i + 4 < size form avoids the unsigned underflow that size - 4 would give.
std::string MaskAccountNumber(std::string_view number) {
  const std::u32string chars = store::DecodeUtf8(number);
  std::u32string masked = chars;
  for (std::size_t i = 0; i + 4 < masked.size(); ++i) masked[i] = U'*';
  return store::EncodeUtf8(masked);
}

std::vector<AccountTypeChoice> AccountTypeChoices(DataContext& data) {
  std::vector<AccountTypeChoice> types;
  for (Query q(data.db(), "SELECT ID, AccountTypeName, Asset FROM AccountTypes ORDER BY ID"); q.hasRow(); q.next()) {
    types.push_back({q.int32(0), q.text(1), q.int32(2, 1) != 0});
  }
  return types;
}

// Moves the shown current balance by the change in the starting text. With opened starting 100.00,
// current 250.00 and a new starting 120.00, the result is 270.00. If any of the three texts fails
// to parse, the opened current text is returned as is.
std::string CurrentBalanceText(const store::RegionalSettings& regional, const AccountFormView& opened,
                               std::string_view startingText) {
  if (!store::IsValidMoneyText(regional, startingText) || !store::IsValidMoneyText(regional, opened.startingText) ||
      !store::IsValidMoneyText(regional, opened.currentText)) {
    return opened.currentText;
  }
  const Money step = store::ParseMoney(regional, startingText) - store::ParseMoney(regional, opened.startingText);
  return store::FormatMoney(regional, store::ParseMoney(regional, opened.currentText) + step);
}

// Without a key, fills an Add view: all types, the requested type, zero balances and a last import
// date one month back. With a key, returns nullopt for a missing or deleted account, else fills an
// Edit view from the row and the secure values.
std::optional<AccountFormView> OpenAccountForm(DataContext& data, std::optional<AccountKey> key, int32_t requestedType) {
  AccountFormView view;
  const store::RegionalSettings& regional = data.regional();
  const auto allTypes = AccountTypeChoices(data);
  if (!key) {
    view.title = "Add Account";
    view.types = allTypes;
    view.type = requestedType;
    view.startingText = store::FormatMoney(regional, Money());
    view.currentText = view.startingText;
    view.lastImport = store::DateText(store::AddMonths(data.now(), -1));
    view.online = false;
    view.promptPassword = true;
    return view;
  }
  Record r;
  if (!LoadActiveAccount(data, *key, r)) return std::nullopt;
  view.title = "Edit Account";
  view.type = r.getInt("AcctType");
  const bool investment = view.type == kInvestmentAccountType;
  // An investment account is offered only the investment type, and any other account only the
  // other types, so an edit cannot cross between the two.
  for (const AccountTypeChoice& type : allTypes) {
    if ((type.key == kInvestmentAccountType) == investment) view.types.push_back(type);
  }
  view.name = r.getText("AcctName");
  view.description = r.getProtected("AcctDescription");
  view.notes = r.getProtected("AcctNotes");
  const Money starting(r.getInt64("AcctStartingBal"));
  view.startingText = store::FormatMoney(regional, starting);
  view.checkNumber = std::to_string(r.getInt("AcctCurrentCheckNum"));
  view.lastImport = r.getText("LastRetrieved");
  const int online = r.getInt("EnableOnlineAccess");
  store::ReleaseRecord(r);
  // Taken from the transactions, not from the stored AcctCurrentBal column.
  view.currentText = store::FormatMoney(regional, AccountBalanceNow(data, *key));

  const store::SecretsRead secrets = store::ReadAccountSecrets(data.db(), KeyText(*key));
  // A failed secure read does not stop the form; the warning travels in the view, and the fields
  // use whatever secrets.values holds.
  if (!secrets.ok) {
    view.securityWarning = Status::Fail(
        "Error reading online access connection data. We recommend scanning your computer for malware and disk "
        "errors.\nPlease review and save your account online access data.",
        "Security warning");
  }
  view.institution = secrets.values.institution.empty() ? "0" : secrets.values.institution;
  const bool hasInstitution = view.institution != "0";
  // Connection fields are filled only when an institution is set. The number is shown masked, and
  // SaveAccountForm accepts that exact masked text back.
  if (hasInstitution) {
    view.routingNumber = secrets.values.routingNumber;
    view.maskedNumber = MaskAccountNumber(secrets.values.accountNumber);
    view.userId = secrets.values.userId;
    view.password = secrets.values.password;
  }
  // The password is prompted for when a user ID is stored without a password.
  view.promptPassword = !secrets.values.userId.empty() && secrets.values.password.empty();
  // EnableOnlineAccess 1 is on and 2 (as written by SaveAccountForm and ClearOnlineAccess) is off.
  // With 0, access counts as on only when both an institution and an account number are stored.
  view.online = online == 1 || (online == 0 && hasInstitution && !secrets.values.accountNumber.empty());
  return view;
}

// The checks run in this order, and the first failure is returned with the field it names; nothing
// is written until all of them pass.
Status SaveAccountForm(DataContext& data, store::Settings& settings, const AccountForm& form, AccountKey* saved) {
  const store::RegionalSettings& regional = data.regional();
  if (IsBlank(form.name)) {
    return Status::Fail("Please enter a name for this account.", "Account name required", "name");
  }
  if (!store::IsValidMoneyText(regional, form.startingText)) {
    return Status::Fail("Please enter a valid amount for the starting balance.", "", "starting");
  }
  if (!IsDigits(form.checkNumber)) {
    return Status::Fail("Please enter only numbers as the check number.", "", "check_number");
  }
  // The limit counts bytes, which here are all digits.
  if (form.checkNumber.size() > 6) {
    return Status::Fail("Check number should contain no more than six numbers.", "", "check_number");
  }
  // Compared as text against today's DateText, so the order only holds when the form's date uses
  // that same form.
  if (!form.lastImport.empty() && form.lastImport > store::DateText(data.now())) {
    return Status::Fail("Last import date needs to be prior to the current date.", "Last Import Date", "last_import");
  }
  store::SecretsRead stored;
  if (form.key) stored = store::ReadAccountSecrets(data.db(), KeyText(*form.key));
  std::string accountNumber = form.accountNumber;
  // Text containing '*' is read as the masked number the form showed. It must equal the mask of
  // the stored number exactly, and then the stored number is kept. For a new account nothing is
  // stored and the mask is empty, so any '*' fails.
  if (accountNumber.find('*') != std::string::npos) {
    if (accountNumber != MaskAccountNumber(stored.values.accountNumber)) {
      return Status::Fail("Please enter a valid account number.", "", "number");
    }
    accountNumber = stored.values.accountNumber;
  }
  const std::string name = form.name;
  // A match on this same account is not a clash, so saving under the account's own name passes.
  if (const auto existing = FindAccountByName(data, name); existing && (!form.key || *existing != *form.key)) {
    return Status::Fail("Another account name with the same name already exists. Please enter a different name.",
                        "Account name exists", "name");
  }

  AccountValues values;
  values.name = name;
  values.description = form.description;
  values.starting = store::ParseMoney(regional, form.startingText);
  values.current = values.starting;
  // For an edit, the new current balance is the present balance plus the change in starting
  // balance; a new account starts with current equal to starting.
  if (form.key) {
    Record r;
    if (LoadActiveAccount(data, *form.key, r)) {
      // The shown current balance moves with the starting balance.
      const Money oldStarting(r.getInt64("AcctStartingBal"));
      store::ReleaseRecord(r);
      values.current = AccountBalanceNow(data, *form.key) + (values.starting - oldStarting);
    }
  }
  values.checkNumber = store::ParseInt32Prefix(form.checkNumber);
  values.notes = form.notes;
  values.type = form.type;
  values.lastRetrieved = form.lastImport;
  // Only 1 or 2 is written, so a saved account never keeps the inferred state that 0 gives in
  // OpenAccountForm.
  values.onlineAccess = form.online ? 1 : 2;
  values.secrets.institution = form.institution.empty() ? "0" : form.institution;
  values.secrets.routingNumber = form.routingNumber;
  values.secrets.accountNumber = accountNumber;
  values.secrets.userId = form.userId;
  // With promptPassword set, the password is stored empty.
  values.secrets.password = form.promptPassword ? std::string{} : form.password;

  WriteGuard guard(data.db());
  AccountKey key = 0;
  if (form.key) {
    if (!EditAccount(data, *form.key, values)) {
      return Status::FileError(store::WriteFailureMessage(data.db().lastError()));
    }
    key = *form.key;
  } else {
    const auto added = AddAccount(data, values);
    if (!added) return Status::FileError(store::WriteFailureMessage(data.db().lastError()));
    key = *added;
  }
  // The current balance column is refreshed from the transactions before the commit, and the tip
  // setting is written only after a successful commit.
  UpdateCurrentBalance(data, key);
  if (Status committed = guard.commit(); !committed) return committed;
  settings.writeString("Settings", "BubbleTipSetupAccount", "0");
  if (saved) *saved = key;
  return Status::Ok();
}

// Refuses when the selection is as large as or larger than the active account count, so at least
// one account remains. It then asks once, mentioning transactions and budgets only when some
// selected account has them.
Status DeleteAccountsFromList(DataContext& data, const std::vector<AccountKey>& keys, store::Prompter& prompter,
                              store::Progress& progress) {
  const std::string active = store::QueryFirstText(data.db(), "SELECT COUNT(*) FROM Accounts WHERE Deleted = 0");
  if (static_cast<int64_t>(keys.size()) >= store::ParseInt64Prefix(active)) {
    prompter.message("Tallyvane requires one active account", "Tallyvane requires at least one account.",
                     store::Icon::Error);
    return Status::Fail("Tallyvane requires at least one account.", "Tallyvane requires one active account");
  }
  bool transactions = false;
  bool budgets = false;
  for (AccountKey key : keys) {
    transactions = transactions || CountAccountTransactions(data, key) > 0;
    budgets = budgets || store::ParseInt64Prefix(store::QueryFirstText(
                             data.db(), FormatSql("SELECT count(*) as Count FROM BudgetAccounts WHERE AccountID = %d",
                                                  {key}))) > 0;
  }
  std::string extra;
  if (transactions && budgets) {
    extra = "\r\n\r\nDeleting the selected accounts will delete all associated transactions and remove these accounts "
            "from associated budgets.";
  } else if (transactions) {
    extra = "\r\n\r\nDeleting the selected accounts will delete all associated transactions.";
  } else if (budgets) {
    extra = "\r\n\r\nDeleting the selected accounts will remove them from associated budgets.";
  }
  // Any answer other than 0, the index of Delete, declines.
  if (prompter.ask("Delete Accounts",
                   FormatSql("Are you sure that you would like to delete the selected accounts?%s", {extra}),
                   {"Delete", "Cancel"}) != 0) {
    return Status::Declined();
  }
  progress.setTitle("Deleting Accounts");
  WriteGuard guard(data.db());
  long long done = 0;
  // All accounts are deleted under one guard; progress shows accounts done out of the total.
  for (AccountKey key : keys) {
    DeleteAccount(data, key);
    progress.setFraction(++done, static_cast<long long>(keys.size()));
  }
  return guard.commit();
}

// The list query is drained first, and each line's masked number is read from the secure values
// afterwards.
std::vector<AccountListLine> AccountListLines(DataContext& data) {
  std::vector<AccountListLine> lines;
  for (Query q(data.db(), "SELECT a.ID, a.AcctName, t.AccountTypeName FROM Accounts a LEFT JOIN AccountTypes t ON "
                          "t.ID = a.AcctType WHERE a.Deleted = 0 ORDER BY a.ID");
       q.hasRow(); q.next()) {
    lines.push_back({q.int32(0), q.text(1), q.text(2), {}});
  }
  for (AccountListLine& line : lines) {
    line.maskedNumber = MaskAccountNumber(store::ReadAccountSecrets(data.db(), KeyText(line.key)).values.accountNumber);
  }
  return lines;
}

namespace {

std::vector<int32_t> AccountKeys(DataContext& data) {
  std::vector<int32_t> keys;
  for (const AccountListLine& line : AccountListLines(data)) keys.push_back(line.key);
  return keys;
}

}  // namespace

// Keys are reread on every call, so the search sees accounts as they now stand, matched through
// AccountMatchesText.
AccountSearch::Result AccountSearch::find(DataContext& data, std::string_view text) {
  return search_.find(text, AccountKeys(data), [&](int32_t key, const std::string& t) { return AccountMatchesText(data, key, t); });
}

AccountSearch::Result AccountSearch::findNext(DataContext& data) {
  return search_.findNext(AccountKeys(data), [&](int32_t key, const std::string& t) { return AccountMatchesText(data, key, t); });
}

}  // namespace tallyvane::ledger
