/*
 * Checks the main window's decision rules against inputs built by hand: which commands a
 * MainWindowState enables, which start hint is offered and how its showing count is kept in the
 * settings, when the backup reminder appears, and where the window is placed on start. Each rule
 * is called directly with a MemorySettings or a TestData book, so the test can read back any
 * setting a rule writes. The hint and placement tests call a rule several times in a row and
 * depend on the values the earlier calls left stored.
 */
#include "app/main_window_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "ledger/accounts.h"
#include "ledger/transactions.h"
#include "support/test_support.h"

namespace tallyvane::app {
namespace {

using tallyvane::testing::TestData;

TEST(CommandEnabled, EachCommandFollowsWhatTheWindowShows) {
  using C = Command;
  // The default state has nothing open, so only Always may be enabled. Most states below copy an
  // earlier one and change a field or two, so each expected set reads as a neighbour's set plus or
  // minus the commands those fields govern.
  MainWindowState closed;
  MainWindowState open;
  open.dataOpen = true;
  open.bankAccountExists = true;
  MainWindowState emptyRegister = open;
  emptyRegister.accountShown = true;
  MainWindowState oneSelected = emptyRegister;
  oneSelected.registerRows = 40;
  oneSelected.selectedRows = 1;
  oneSelected.currentSelected = true;
  MainWindowState reconciledOne = oneSelected;
  reconciledOne.currentReconciled = true;
  MainWindowState severalSelected = oneSelected;
  severalSelected.selectedRows = 3;
  severalSelected.findTextKept = true;
  severalSelected.passwordSet = true;
  // Selected rows, but the current row is not one of them.
  MainWindowState currentElsewhere = oneSelected;
  currentElsewhere.currentSelected = false;
  // Built on severalSelected, so it keeps the Find text and the password. Its expected set keeps
  // FindNext and RemovePassword but drops commands such as ShowSplits, ReconcileAccount,
  // ImportOfx, ScheduleTransaction and VoidTransaction.
  MainWindowState investment = severalSelected;
  investment.investmentAccount = true;
  // A data file is open but there is no bank account. That one change removes TransferFunds from
  // the list set.
  MainWindowState onlyInvestments = open;
  onlyInvestments.bankAccountExists = false;

  const std::set<C> always = {C::Always};
  const std::set<C> lists = {C::Always, C::DataLists, C::ChangePassword, C::TransferFunds};
  const std::set<C> account = {C::Always, C::DataLists, C::ChangePassword, C::TransferFunds, C::AddTransaction,
                               C::ShowSplits, C::ReconcileAccount, C::RetrieveTransactions, C::ImportOfx,
                               C::ImportCsv, C::AccountInformation};
  // Takes base by value, so the named sets stay as declared and each call returns an enlarged
  // copy.
  auto with = [](std::set<C> base, std::initializer_list<C> more) {
    base.insert(more);
    return base;
  };
  // One selected row that is also the current row adds every per-row command. SplitTransaction
  // needs exactly one row: the three-row case keeps the other per-row commands but not this one.
  const std::set<C> one = with(account, {C::EditTransaction, C::ScheduleTransaction, C::DeleteTransaction,
                                         C::VoidTransaction, C::SplitTransaction, C::FindTransaction});
  const struct {
    const char* name;
    MainWindowState state;
    std::set<C> enabled;
  } cases[] = {
      {"no data file", closed, always},
      {"no account shown", open, lists},
      {"only investment accounts", onlyInvestments, {C::Always, C::DataLists, C::ChangePassword}},
      {"an empty register", emptyRegister, account},
      {"one row selected", oneSelected, one},
      {"a reconciled row", reconciledOne, with(one, {C::UnreconcileTransaction})},
      {"three rows, a Find made, a password",
       severalSelected,
       with(account, {C::EditTransaction, C::ScheduleTransaction, C::DeleteTransaction, C::VoidTransaction,
                      C::FindTransaction, C::FindNext, C::RemovePassword})},
      {"the current row outside the selection",
       currentElsewhere,
       with(account, {C::DeleteTransaction, C::VoidTransaction, C::FindTransaction})},
      {"an investment account: its own register's rows",
       investment,
       {C::Always, C::DataLists, C::ChangePassword, C::TransferFunds, C::ImportCsv, C::AccountInformation,
        C::RemovePassword, C::AddTransaction, C::EditTransaction, C::DeleteTransaction, C::FindTransaction,
        C::FindNext}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Walks every Command by its integer value, which relies on Always being the first enumerator
    // and RemovePassword the last, with none skipped. A command missing from a case's set must
    // come out disabled, so each set lists everything enabled, not just the additions.
    for (int k = static_cast<int>(C::Always); k <= static_cast<int>(C::RemovePassword); ++k) {
      const auto command = static_cast<C>(k);
      EXPECT_EQ(CommandEnabled(command, c.state), c.enabled.contains(command)) << "command " << k;
    }
  }
}

TEST(ChooseStartHint, EmptyBookAsksForATransactionThenImportHintCountsToFive) {
  TestData data;
  store::MemorySettings& settings = data.settings();
  // With no transactions the add hint wins, and it leaves the import counter unwritten.
  EXPECT_EQ(ChooseStartHint(data.context(), settings), StartHint::AddTransaction);
  EXPECT_TRUE(settings.readString("Settings", "BubbleTipImportCount").empty()) << "the add hint does not count";

  ledger::AccountValues account;
  account.name = "Checking";
  const auto key = ledger::AddAccount(data.context(), account);
  ASSERT_TRUE(key);
  ledger::TransactionFields fields;
  fields.account = *key;
  fields.amount = store::Money(1250);
  fields.date = "2024-03-01";
  ASSERT_TRUE(ledger::AddTransactionAndRebalance(data.context(), fields));

  // A false third argument keeps the import hint from being offered, so with a transaction in the
  // book nothing is shown and the counter stays absent.
  EXPECT_EQ(ChooseStartHint(data.context(), settings, false), StartHint::None);
  EXPECT_TRUE(settings.readString("Settings", "BubbleTipImportCount").empty()) << "not offered, not counted";

  // Absent means 1: shown for counts 1..5, each showing stores the next count.
  for (long long shown = 1; shown <= 5; ++shown) {
    // Trace: absent reads as 1, so the hint shows and 2 is stored; by the fifth showing 6 is
    // stored.
    EXPECT_EQ(ChooseStartHint(data.context(), settings), StartHint::RetrieveTransactions) << shown;
    EXPECT_EQ(settings.readInt("Settings", "BubbleTipImportCount"), shown + 1);
  }
  // At 6 the count is past five, so no hint shows and the stored value stays at 6 rather than
  // climbing.
  EXPECT_EQ(ChooseStartHint(data.context(), settings), StartHint::None);
  EXPECT_EQ(settings.readInt("Settings", "BubbleTipImportCount"), 6);

  settings.writeInt("Settings", "BubbleTipImportCount", 0);
  // A stored 0 is not read as absent, unlike LastBackup below.
  EXPECT_EQ(ChooseStartHint(data.context(), settings), StartHint::None) << "0 switches the hint off";
}

TEST(BackupReminderVisible, WritesNowWhenUnsetAndShowsAfterThirtyDaysAndOneSecond) {
  store::MemorySettings settings;
  const std::time_t now = 1'700'000'000;
  // An unset LastBackup is written with now and the reminder stays hidden, so the thirty days are
  // counted from the first check.
  EXPECT_FALSE(BackupReminderVisible(settings, now));
  EXPECT_EQ(settings.readInt("Setting", "LastBackup"), now);
  EXPECT_FALSE(BackupReminderVisible(settings, now + 2592000));
  // 2592000 seconds is thirty days. The reminder needs strictly more, so exactly thirty days hides
  // it and one second more shows it.
  EXPECT_TRUE(BackupReminderVisible(settings, now + 2592001));

  settings.writeInt("Setting", "LastBackup", 0);
  EXPECT_FALSE(BackupReminderVisible(settings, now)) << "zero counts as never set";
  // A stored zero is rewritten with now, just like an absent value.
  EXPECT_EQ(settings.readInt("Setting", "LastBackup"), now);
}

TEST(MainWindowPlacement, FirstPlacementCentredAndInsideLaterOneKeptAsStored) {
  const WindowRect desktop{0, 0, 1280, 800};
  store::MemorySettings settings;
  // The first start takes 85 % of the desktop, centred.
  WindowPlacement first = MainWindowPlacement(settings, desktop, 900, 560, 640);
  // 1280 × 0.85 = 1088 and 800 × 0.85 = 680; centring gives x = (1280 − 1088) / 2 = 96 and y =
  // (800 − 680) / 2 = 60.
  EXPECT_EQ(first.rect, (WindowRect{96, 60, 1088, 680}));
  EXPECT_FALSE(first.maximized);
  // On a big desktop, no more than 1600 × 1000; on a small one, never below
  // the minimum width and the designed height, but inside the desktop.
  EXPECT_EQ(MainWindowPlacement(settings, {0, 0, 3840, 2160}, 900, 560, 640).rect, (WindowRect{1120, 580, 1600, 1000}));
  // 85 % gives 850 × 595, which is raised to the 900 minimum width and the 640 designed height,
  // then centred at (50, 30).
  EXPECT_EQ(MainWindowPlacement(settings, {0, 0, 1000, 700}, 900, 560, 640).rect, (WindowRect{50, 30, 900, 640}));

  // Only a width stored (no height yet): still a first placement, pushed in.
  settings.writeInt("MainWindow", "Width", 3000);
  settings.writeInt("MainWindow", "X", 500);
  first = MainWindowPlacement(settings, desktop, 900, 560, 640);
  // The stored width of 3000 shrinks to the desktop's 1280, so the stored x of 500 is pushed back
  // to 0. The height is still the first-start 680, at y 60.
  EXPECT_EQ(first.rect, (WindowRect{0, 60, 1280, 680}));

  // Once a height exists, a stored rectangle wider than the desktop stands.
  StoreMainWindowPlacement(settings, {{-40, 30, 3000, 700}, true});
  const WindowPlacement later = MainWindowPlacement(settings, desktop, 900, 560, 640);
  EXPECT_EQ(later.rect, (WindowRect{-40, 30, 3000, 700}));
  EXPECT_TRUE(later.maximized);
  EXPECT_TRUE(MainWindowPlacedBefore(settings));

  // Sizes never go below the minimum.
  StoreMainWindowPlacement(settings, {{10, 10, 100, 100}, false});
  const WindowPlacement small = MainWindowPlacement(settings, desktop, 900, 560, 640);
  // Width 100 rises to 900 and height 100 to 560, while the position is kept. For a stored
  // rectangle the height's lower bound is 560, not the 640 used on first start.
  EXPECT_EQ(small.rect, (WindowRect{10, 10, 900, 560}));
  EXPECT_FALSE(small.maximized);
}

}  // namespace
}  // namespace tallyvane::app
