/*
 * Tests account handling on the LedgerTest fixture, whose three active accounts are kChecking,
 * kSavings and kCard. Covered are the messages SaveAccountForm returns for bad forms, the live
 * current-balance preview and name clashes. Also covered are exact storage of odd names, masked
 * account numbers and secrets that must outlive edits and password changes, and the framing of
 * secrets. The rest covers deletion with its effects on transactions, budgets and schedules, the
 * asset-type test and account search with wrap-around.
 */
#include "ledger_fixture.h"
#include "store/secure.h"

namespace tallyvane::ledger {
namespace {

// Builds a form that passes every check. Its last import date, 2026-11-10, is accepted as past,
// while the 2026-12-11 case is refused as future.
AccountForm NewForm(const std::string& name) {
  AccountForm form;
  form.name = name;
  form.type = 1;
  form.startingText = "0";
  form.lastImport = "2026-11-10";
  return form;
}

// Each case breaks one field of base and expects that field's message.
TEST_F(LedgerTest, AccountFormChecksInOrder) {
  store::MemorySettings settings;
  struct Case {
    const char* name;
    AccountForm form;
    const char* message;
  };
  // Takes the form by value and returns the changed copy, so base stays intact for every case and
  // for the successful save below.
  auto with = [](AccountForm form, auto change) {
    change(form);
    return form;
  };
  const AccountForm base = NewForm("Wallet");
  const Case cases[] = {
      {"empty name", with(base, [](AccountForm& f) { f.name = "  "; }), "Please enter a name for this account."},
      {"bad starting", with(base, [](AccountForm& f) { f.startingText = "1,,0"; }),
       "Please enter a valid amount for the starting balance."},
      {"letters in check number", with(base, [](AccountForm& f) { f.checkNumber = "12a"; }),
       "Please enter only numbers as the check number."},
      {"seven digits", with(base, [](AccountForm& f) { f.checkNumber = "1234567"; }),
       "Check number should contain no more than six numbers."},
      {"future import date", with(base, [](AccountForm& f) { f.lastImport = "2026-12-11"; }),
       "Last import date needs to be prior to the current date."},
      {"masked number without a stored one", with(base, [](AccountForm& f) { f.accountNumber = "*****1234"; }),
       "Please enter a valid account number."},
      {"active name taken", with(base, [](AccountForm& f) { f.name = "Savings Account"; }),
       "Another account name with the same name already exists. Please enter a different name."},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveAccountForm(data(), settings, c.form).message, c.message) << c.name;
  // No failed save writes the setup tip setting. The successful save below sets it to "0".
  EXPECT_EQ(settings.readString("Settings", "BubbleTipSetupAccount"), "");

  AccountKey saved = 0;
  ASSERT_TRUE(SaveAccountForm(data(), settings, base, &saved).ok());
  // An empty check number is stored as 0.
  EXPECT_EQ(Number(store::FormatSql("SELECT AcctCurrentCheckNum FROM Accounts WHERE ID = %d", {saved})), 0);
  EXPECT_EQ(settings.readString("Settings", "BubbleTipSetupAccount"), "0");
}

// A starting balance of 10000 minor units shows as $100.00, and the $150.00 purchase raises what
// the card owes to $250.00. The preview shifts the opened current balance by typed minus opened
// starting: 150.00 adds 50 for $300.00, -50 subtracts 150 for $100.00, and 0 subtracts 100 for
// $150.00.
TEST_F(LedgerTest, CurrentBalanceFollowsTheStartingBalanceByTheSameStep) {
  SetStarting(kCard, 10000);
  Add(kCard, "150.00", "2026-12-01", TransactionType::Purchase, {}, "Food | Groceries");
  const auto opened = OpenAccountForm(data(), kCard);
  ASSERT_TRUE(opened);
  ASSERT_EQ(opened->startingText, "$100.00");
  ASSERT_EQ(opened->currentText, "$250.00");  // a card owes what it was charged
  const struct {
    const char* typed;
    const char* current;
  } cases[] = {
      {"100.00", "$250.00"}, {"150.00", "$300.00"}, {"-50", "$100.00"},
      {"0", "$150.00"},      {"12x", "$250.00"},   // not an amount: the opened balance stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CurrentBalanceText(data().regional(), *opened, c.typed), c.current) << c.typed;
  }
  const auto fresh = OpenAccountForm(data(), std::nullopt);
  ASSERT_TRUE(fresh);
  // A new form has no opened balances, so the preview equals the typed starting amount.
  EXPECT_EQ(CurrentBalanceText(data().regional(), *fresh, "25.00"), "$25.00");
}

TEST_F(LedgerTest, AccountNamesDeletedAndOwnAreFree) {
  store::MemorySettings settings;
  store::NullProgress progress;
  prompter_.answer("Delete");
  ASSERT_TRUE(DeleteAccountsFromList(data(), {kSavings}, prompter_, progress).ok());
  AccountKey again = 0;
  EXPECT_TRUE(SaveAccountForm(data(), settings, NewForm("Savings Account"), &again).ok());
  // The name of a deleted account can be reused, and the new account gets its own key.
  EXPECT_NE(again, kSavings);
  auto view = OpenAccountForm(data(), kChecking);
  ASSERT_TRUE(view);
  AccountForm same = NewForm(view->name);
  same.key = kChecking;
  // Saving an account under its own unchanged name is not a clash with itself.
  EXPECT_TRUE(SaveAccountForm(data(), settings, same, nullptr).ok());
}

TEST_F(LedgerTest, NamesWithQuotesAndSqlAreStoredExactly) {
  store::MemorySettings settings;
  for (const std::string& name : std::vector<std::string>{std::string("O'Brien's \"Joint\""), std::string("x'; DROP TABLE Accounts; --"),
                                  std::string("100% Ünïcødé; 日本")}) {
    AccountKey key = 0;
    ASSERT_TRUE(SaveAccountForm(data(), settings, NewForm(name), &key).ok()) << name;
    EXPECT_EQ(FindAccountByName(data(), name).value_or(0), key) << name;
  }
  // Three fixture accounts plus the three saved here make six rows.
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Accounts"), 6);
}

TEST_F(LedgerTest, MaskedAccountNumberRoundTripsAndSecretsSurviveRenameAndPasswordChange) {
  store::MemorySettings settings;
  AccountForm form = NewForm("Brokerage cash");
  form.institution = "7";
  form.accountNumber = "123456789";
  // A 24-character routing number and a 25-character user id sit on either side of the framing
  // switch checked in FramingSwitchesAt25Characters.
  form.routingNumber = std::string(24, '9');
  form.userId = std::string(25, 'u');
  form.password = "s3cret";
  AccountKey key = 0;
  ASSERT_TRUE(SaveAccountForm(data(), settings, form, &key).ok());
  // All but the last four characters become asterisks. A number of four or fewer characters is
  // left as it is.
  EXPECT_EQ(MaskAccountNumber("123456789"), "*****6789");
  EXPECT_EQ(MaskAccountNumber("123"), "123");

  auto view = OpenAccountForm(data(), key);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->maskedNumber, "*****6789");
  EXPECT_FALSE(view->securityWarning);
  // Saved back unchanged (masked) and renamed: the stored number stays.
  AccountForm edit = form;
  edit.key = key;
  edit.name = "Renamed";
  edit.description = "new description changes the key";
  // Saving the mask text back means "unchanged": the stored full number is kept through the rename
  // and the description change.
  edit.accountNumber = view->maskedNumber;
  ASSERT_TRUE(SaveAccountForm(data(), settings, edit).ok());
  auto secrets = store::ReadAccountSecrets(db(), KeyText(key));
  EXPECT_TRUE(secrets.ok);
  EXPECT_EQ(secrets.values.accountNumber, "123456789");
  EXPECT_EQ(secrets.values.routingNumber, std::string(24, '9'));
  EXPECT_EQ(secrets.values.userId, std::string(25, 'u'));
  EXPECT_EQ(secrets.values.password, "s3cret");
  edit.accountNumber = "****9999";
  // A masked text that is not this account's mask cannot stand for a number, so the save is
  // refused.
  EXPECT_EQ(SaveAccountForm(data(), settings, edit).message, "Please enter a valid account number.");

  // After the password change, all secrets must still read back as saved.
  ASSERT_TRUE(store::SetPasswordSettings(db(), {"NewPass1", "hint", "me@example.org"}).ok());
  secrets = store::ReadAccountSecrets(db(), KeyText(key));
  EXPECT_TRUE(secrets.ok);
  EXPECT_EQ(secrets.values.accountNumber, "123456789");
  EXPECT_EQ(secrets.values.password, "s3cret");
  // The old columns hold decoys only.
  store::Record row;
  ASSERT_TRUE(LoadActiveAccount(data(), key, row));
  EXPECT_EQ(row.getProtected("AcctNumber").front(), '\\');
}

TEST_F(LedgerTest, TamperedSecureRowReadsEmptyWithTheSecurityWarning) {
  store::MemorySettings settings;
  AccountForm form = NewForm("Online");
  form.institution = "3";
  form.accountNumber = "5555";
  AccountKey key = 0;
  ASSERT_TRUE(SaveAccountForm(data(), settings, form, &key).ok());
  // Replaces this account's stored secure value in Variables, under ID SSACAN followed by the key,
  // with other text. Opening the form must then warn and show no number.
  ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Variables SET Value = 'QUJDREVGR0g=' WHERE ID = 'SSACAN%d'", {key})));
  const auto view = OpenAccountForm(data(), key);
  ASSERT_TRUE(view && view->securityWarning);
  EXPECT_EQ(view->securityWarning->title, "Security warning");
  EXPECT_EQ(view->maskedNumber, "");
}

// Below 25 characters a secret is framed as "$", a length letter, the secret and one more
// character. From 25 characters on it is "$$" followed by the secret. UnframeSecret gives nullopt
// for text without the "$" frame.
TEST_F(LedgerTest, FramingSwitchesAt25Characters) {
  const std::string framed24 = store::FrameSecret(std::string(24, 'r'));
  EXPECT_EQ(framed24.substr(0, 2), "$Y");  // 'A' + 24
  EXPECT_EQ(framed24.size(), 2u + 24 + 1);
  EXPECT_EQ(store::FrameSecret(std::string(25, 'r')), "$$" + std::string(25, 'r'));
  EXPECT_EQ(store::FrameSecret("").substr(0, 2), "$A");
  EXPECT_EQ(store::UnframeSecret(framed24).value_or("?"), std::string(24, 'r'));
  EXPECT_EQ(store::UnframeSecret("$$" + std::string(30, 'x')).value_or("?"), std::string(30, 'x'));
  EXPECT_FALSE(store::UnframeSecret("plain").has_value());
  EXPECT_EQ(store::UnframeSecret("$!abc").value_or("?"), "");  // length letter below 'A'
}

// Only row c is reconciled, so rows a and b go while c stays. The budgets and the scheduled row,
// which is on account 3 (the card), show what deletion does to other tables.
TEST_F(LedgerTest, DeletingAnAccountKeepsReconciledRowsAndLeavesBudgets) {
  SetStarting(kCard, 5000);
  const TransactionKey a = Add(kCard, "1", "2026-12-01");
  const TransactionKey b = Add(kCard, "2", "2026-12-02", TransactionType::Transfer, {}, {}, kChecking);
  const TransactionKey c = Add(kCard, "3", "2026-12-03");
  ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Transactions SET Reconciled = 1 WHERE ID = %d", {c})));
  BudgetWith("Card budget", 20, 100, kCard);
  BudgetWith("Other budget", 20, 100, kChecking);
  ASSERT_TRUE(db().exec("INSERT INTO ScheduledTransactions (ID, Account, Deleted) VALUES (1, 3, 0)"));

  prompter_.answer("Delete");
  store::NullProgress progress;
  ASSERT_TRUE(DeleteAccountsFromList(data(), {kCard}, prompter_, progress).ok());
  EXPECT_EQ(prompter_.shown.back().text,
            "Are you sure that you would like to delete the selected accounts?\r\n\r\nDeleting the selected accounts "
            "will delete all associated transactions and remove these accounts from associated budgets.");
  EXPECT_TRUE(Row(a).deleted);
  EXPECT_TRUE(Row(b).deleted);
  // Deleting one side of a transfer also deletes its partner in Checking.
  EXPECT_TRUE(Row(Row(b).referencedId).deleted);  // the partner in Checking too
  EXPECT_FALSE(Row(c).deleted);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM BudgetAccounts WHERE AccountID = 3"), 0);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM BudgetAccounts WHERE AccountID = 1"), 1);
  EXPECT_EQ(Number("SELECT Deleted FROM ScheduledTransactions WHERE ID = 1"), 1);
  store::Record row;
  // The extra true lets the load find the row even though it is now flagged Deleted.
  ASSERT_TRUE(LoadActiveAccount(data(), kCard, row, true));
  EXPECT_TRUE(row.getFlag("Deleted"));
  EXPECT_EQ(row.getInt64("AcctStartingBal"), 0);
  // After deletion the user password column holds a 19-character protected value.
  EXPECT_EQ(row.getProtectedBare("AcctUserPass").size(), 19u);
}

TEST_F(LedgerTest, TheLastAccountsCannotAllBeDeleted) {
  store::NullProgress progress;
  // Deleting every active account is refused outright, so nothing is asked and nothing changes.
  const Status status = DeleteAccountsFromList(data(), {kChecking, kSavings, kCard}, prompter_, progress);
  EXPECT_EQ(status.message, "Tallyvane requires at least one account.");
  EXPECT_EQ(status.title, "Tallyvane requires one active account");
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Accounts WHERE Deleted = 0"), 3);
  // Cancelling the question deletes nothing either.
  EXPECT_TRUE(DeleteAccountsFromList(data(), {kChecking}, prompter_, progress).declined());
  // This question lacks the sentence about transactions and budgets that appears when the card,
  // with both, is deleted.
  EXPECT_EQ(prompter_.shown.back().text, "Are you sure that you would like to delete the selected accounts?");
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Accounts WHERE Deleted = 0"), 3);
}

TEST_F(LedgerTest, StartingBalanceEditRebuildsTheCacheNameEditDoesNot) {
  store::MemorySettings settings;
  Add(kChecking, "10.00", "2026-11-05");
  // 7 is a marker: it survives only if the save does not rebuild the monthly cache.
  ASSERT_TRUE(db().exec("UPDATE MonthlyBalances SET Balance = 7"));
  auto view = OpenAccountForm(data(), kChecking);
  AccountForm form = NewForm("Checking Renamed");
  form.key = kChecking;
  form.startingText = view->startingText;
  ASSERT_TRUE(SaveAccountForm(data(), settings, form).ok());
  EXPECT_EQ(Cache(kChecking, 2026, 11).first, 7);
  form.startingText = "100.00";
  ASSERT_TRUE(SaveAccountForm(data(), settings, form).ok());
  // The new starting balance of 10000 minus the 10.00 entry gives 9000 minor units. The rebuilt
  // cache and the stored current balance both show it.
  EXPECT_EQ(Cache(kChecking, 2026, 11).first, 9000);
  EXPECT_EQ(Number("SELECT AcctCurrentBal FROM Accounts WHERE ID = 1"), 9000);
}

// AcctType 0 counts as an asset, like type 1, while type 3 and an unknown key do not.
TEST_F(LedgerTest, AssetTestReadsTypeZeroAsOne) {
  ASSERT_TRUE(db().exec("UPDATE Accounts SET AcctType = 0 WHERE ID = 3"));
  EXPECT_TRUE(IsAssetAccount(data(), kCard));
  ASSERT_TRUE(db().exec("UPDATE Accounts SET AcctType = 3 WHERE ID = 3"));
  EXPECT_FALSE(IsAssetAccount(data(), kCard));
  EXPECT_FALSE(IsAssetAccount(data(), 99));
  const AccountsPanel panel = AccountTotals(data());
  EXPECT_EQ(panel.items.back(), "Liabilities: $0.00");
  // With the card now a liability of zero, the panel lists Checking first and ends with the
  // liabilities total.
  EXPECT_EQ(panel.items.front(), "Checking Account: $0.00");
}

// The search ignores case and blank input. findNext walks from the last match, reports once when
// matches run out, and then starts from the top again.
TEST_F(LedgerTest, AccountFindAndFindNext) {
  AccountSearch search;
  EXPECT_EQ(search.find(data(), "  ").status.message, "Please enter a valid string to search");
  auto result = search.find(data(), "ACCOUNT");
  EXPECT_EQ(result.key.value_or(0), kChecking);
  result = search.findNext(data());
  EXPECT_EQ(result.key.value_or(0), kSavings);
  result = search.findNext(data());
  EXPECT_EQ(result.status.message, "No more accounts matching \"ACCOUNT\" could be found.");
  EXPECT_EQ(search.findNext(data()).key.value_or(0), kChecking);  // from the top again
  EXPECT_EQ(search.find(data(), "zzz").status.message,
            "The string \"zzz\" cannot be found in Account Names, Account Numbers or Financial Institutions.");
}

}  // namespace
}  // namespace tallyvane::ledger
