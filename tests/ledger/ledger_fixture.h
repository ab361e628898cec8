// A data file from the template with a fixed clock (10 December 2026, noon,
// New York time) and helpers that enter rows the way the form does.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ledger/accounts.h"
#include "ledger/balances.h"
#include "ledger/categories.h"
#include "ledger/entry.h"
#include "ledger/payees.h"
#include "ledger/register.h"
#include "ledger/search.h"
#include "ledger/transactions.h"
#include "store/dates.h"
#include "store/record.h"
#include "store/text.h"
#include "support/test_support.h"

namespace tallyvane::ledger {

class LedgerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so zone_ exists before test_ and clock_ are built. The
  // clock is then installed in the data context, so every "today" and every period the ledger
  // works out starts from noon on 10 December 2026.
  LedgerTest() : zone_("America/New_York"), clock_(store::DateTextToTime("2026-12-10", "12:00:00")) {
    data().setClock(clock_);
  }

  DataContext& data() { return test_.context(); }
  store::Db& db() { return test_.db(); }

  // The template's accounts: 1 Checking (asset), 2 Savings, 3 Credit Card (liability).
  static constexpr AccountKey kChecking = 1;
  static constexpr AccountKey kSavings = 2;
  static constexpr AccountKey kCard = 3;

  // Fills an EntryForm field by field and sends it through EnterTransaction, the same path the
  // form uses. A failed entry records a non-fatal failure with its message and returns key 0, so
  // the test goes on and later checks show what broke.
  TransactionKey Add(AccountKey account, const std::string& amount, const std::string& date,
                     TransactionType type = TransactionType::Purchase, const std::string& payee = {},
                     const std::string& category = {}, AccountKey to = 0) {
    EntryForm form;
    form.account = account;
    form.amountText = amount;
    form.date = date;
    form.type = type;
    form.payee = payee;
    form.category = category;
    form.transferAccount = to;
    // A check needs a number. When none is given, NextCheck supplies one, so the first check in an
    // empty account gets 100.
    if (type == TransactionType::Check && form.number.empty()) form.number = NextCheck(account);
    const EntryResult result = EnterTransaction(data(), form, prompter_);
    EXPECT_TRUE(result.status.ok()) << result.status.message;
    return result.key.value_or(0);
  }

  // Returns 100 plus the count of every Transactions row stored for the account, whatever its type
  // or flags. With two rows already in Checking, the next check is "102".
  std::string NextCheck(AccountKey account) {
    return std::to_string(100 + store::ParseInt32Prefix(store::QueryFirstText(
                                    db(), store::FormatSql("SELECT COUNT(*) FROM Transactions WHERE Account = %d", {account}))));
  }

  // A key that does not load yields a default TransactionRow rather than a failure, so checks on a
  // missing row fail on its fields.
  TransactionRow Row(TransactionKey key) { return LoadTransaction(db(), key).value_or(TransactionRow{}); }

  std::string Text(const std::string& sql) { return store::QueryFirstText(db(), sql); }
  // Parses only the leading digits of the first column of the first row.
  int64_t Number(const std::string& sql) { return store::ParseInt64Prefix(Text(sql)); }

  // Cached (balance, reconciled) of a month; -1 when no row.
  std::pair<int64_t, int64_t> Cache(AccountKey account, int year, int month) {
    // A month's row is found by the key store::MonthKey(year, month) in the TimeStamp column.
    store::Query q(db(), store::FormatSql("SELECT Balance, BalanceReconciled FROM MonthlyBalances WHERE Account = %d "
                                          "AND TimeStamp = %d",
                                          {account, store::MonthKey(year, month)}));
    if (!q.hasRow()) return {-1, -1};
    return {q.int64(0), q.int64(1)};
  }

  // Only the Accounts row changes here. Month caches and the current balance follow later, from
  // entries, RecomputeMonthlyBalances or UpdateCurrentBalance.
  void SetStarting(AccountKey account, int64_t minor) {
    ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Accounts SET AcctStartingBal = '%lld' WHERE ID = %d", {static_cast<long long>(minor), account})));
  }

  // Takes the next ID past the largest one stored (1 in an empty table). It inserts the budget
  // with one category amount and one linked account, and returns that ID so it can be named in
  // over-budget messages.
  int BudgetWith(const std::string& name, CategoryKey category, int64_t amount, AccountKey account = kChecking) {
    const int budget = static_cast<int>(Number("SELECT COALESCE(MAX(ID), 0) + 1 FROM Budgets"));
    EXPECT_TRUE(db().exec(store::FormatSql("INSERT INTO Budgets VALUES (%d, '%Q', 1, 0)", {budget, name})));
    EXPECT_TRUE(db().exec(store::FormatSql("INSERT INTO BudgetCategories (BudgetID, CategoryID, Amount) VALUES (%d, %d, %lld)",
                                           {budget, category, static_cast<long long>(amount)})));
    EXPECT_TRUE(db().exec(store::FormatSql("INSERT INTO BudgetAccounts (BudgetID, AccountID) VALUES (%d, %d)", {budget, account})));
    return budget;
  }

  tallyvane::testing::ScopedTimeZone zone_;
  tallyvane::testing::TestData test_;
  tallyvane::testing::FixedClock clock_;
  tallyvane::testing::RecordingPrompter prompter_;
};

}  // namespace tallyvane::ledger
