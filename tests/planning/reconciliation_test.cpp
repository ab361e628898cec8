/*
 * Tests statement reconciliation on a fixture ledger, with money in cents, so Money(50000) is
 * 500.00. ProposeStatement fills a statement form for an account. StartReconciliation, or
 * PreviewReconciliation, which writes nothing, turns that form into a Reconciliation. That
 * object's candidate list, ticks, in-memory amount edits and running summary lead to
 * finishReconciliation. When the closing and ticked balances differ, it asks the fixture's
 * prompter whether to add a balancing entry. Results are read back through fixture helpers for
 * rows, the monthly cache, the account's last reconciled date and whole-database snapshots.
 */
#include "planning/reconciliation.h"

#include "planning_fixture.h"

namespace tallyvane::planning {
namespace {

// Adds a helper that starts a reconciliation from proposed defaults, and a shared statement
// scenario whose row keys land in payment_ and deposit_, which stay 0 until AssetStatement runs.
class ReconciliationTest : public PlanningTest {
 protected:
  // Starts on the statement form's proposals with the given closing balance
  // and statement date.
  Reconciliation Start(AccountKey account, const std::string& closing, const std::string& statementDate = {},
                       const std::string& openingDate = {}) {
    // The proposal supplies every default; only the closing text is always replaced, and an empty
    // date argument keeps the proposed date.
    auto form = ProposeStatement(data(), account);
    EXPECT_TRUE(form.has_value());
    form->closingText = closing;
    if (!statementDate.empty()) form->statementDate = statementDate;
    if (!openingDate.empty()) form->openingDate = openingDate;
    // Starting already stores the opening date as the last reconciled date, so every Start changes
    // the file even if the reconciliation is never finished.
    StartResult started = StartReconciliation(data(), *form);
    EXPECT_TRUE(started.status.ok()) << started.status.message;
    return std::move(*started.reconciliation);
  }

  void TickAll(Reconciliation& r) {
    // Ticks by key in list order; ticking a row that is already ticked counts once, as the
    // reconciled-balance test shows.
    for (const ReconcileCandidate& c : r.candidates()) r.tick(c.key);
  }

  // Checking: starting balance 500.00, a payment of 120.00 and a deposit of 80.00.
  void AssetStatement() {
    SetStarting(kChecking, 50000);
    payment_ = Add(kChecking, "120.00", "2026-11-05", TransactionType::Purchase, "Grocer");
    deposit_ = Add(kChecking, "80.00", "2026-11-20", TransactionType::Deposit, "Employer");
  }

  TransactionKey payment_ = 0;
  TransactionKey deposit_ = 0;
};

TEST_F(ReconciliationTest, StatementFormProposesAndStartWritesTheOpeningDateAtOnce) {
  AssetStatement();
  const auto form = ProposeStatement(data(), kChecking);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->title, "Reconcile Transactions (Checking Account)");
  EXPECT_EQ(form->openingDate, "2026-11-05");  // never reconciled: the first transaction's date
  EXPECT_EQ(form->statementDate, "2026-12-10");

  Reconciliation r = Start(kChecking, "460.00");
  EXPECT_EQ(LastReconciled(kChecking), "2026-11-05");  // abandoning now keeps it
  EXPECT_EQ(ProposeStatement(data(), kChecking)->openingDate, "2026-11-05");
  EXPECT_EQ(r.paymentTitle(), "Payment");
}

// Four rows are set up but only two are offered: the row flagged reconciled directly in SQL and
// the voided row are left out, while a cleared but unreconciled row stays and shows the C mark.
TEST_F(ReconciliationTest, CandidatesShowMarksCellsAndPayeeTextsAndSkipDoneAndVoidRows) {
  SetStarting(kChecking, 50000);
  const TransactionKey transfer = Add(kChecking, "50.00", "2026-11-07", TransactionType::Transfer, {}, {}, kSavings);
  const TransactionKey done = Add(kChecking, "1.00", "2026-11-08");
  const TransactionKey voided = Add(kChecking, "2.00", "2026-11-09");
  const TransactionKey cleared = Add(kChecking, "3.00", "2026-11-10", TransactionType::Deposit, "Employer");
  ASSERT_TRUE(ledger::SetTransactionCleared(data(), done, true));
  // Sets the Reconciled column straight in the table so this already cleared row also counts as
  // done.
  ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Transactions SET Reconciled = 1 WHERE ID = %d", {done})));
  ASSERT_TRUE(ledger::VoidTransaction(data(), voided));
  ASSERT_TRUE(ledger::SetTransactionCleared(data(), cleared, true));

  Reconciliation r = Start(kChecking, "0");
  ASSERT_EQ(r.candidates().size(), 2u);
  const ReconcileCandidate& t = r.candidates()[0];
  EXPECT_EQ(t.key, transfer);
  // A transfer names its direction and partner account as the payee and shows its magnitude, 50.00
  // as 5000, in the payment column, leaving the deposit column empty.
  EXPECT_EQ(t.payee, "Transfer to Savings Account");
  EXPECT_EQ(t.payment, Money(5000));
  EXPECT_FALSE(t.deposit.has_value());
  EXPECT_EQ(t.clearedMark(), "");
  EXPECT_FALSE(t.ticked);
  const ReconcileCandidate& d = r.candidates()[1];
  EXPECT_EQ(d.key, cleared);
  EXPECT_EQ(d.clearedMark(), "C");
  EXPECT_EQ(d.deposit, Money(300));
  EXPECT_FALSE(d.payment.has_value());
}

// The asset-account figures with each answer to the balancing question.
struct AnswerCase {
  const char* name;
  const char* closing;
  const char* answer;  // empty: no question expected
  FinishOutcome outcome;
  // Closing minus the reconciled balance in cents; with 460.00 reconciled, a 470.00 closing gives
  // 1000.
  int64_t difference;
  int64_t entry;  // 0: no balancing entry
  bool reconciled;
  // The last reconciled date expected after finishing, compared as text.
  const char* lastReconciled;
};

// Runs the finish step once per AnswerCase row against the AssetStatement figures.
class AssetAnswerTest : public ReconciliationTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AssetAnswerTest, FinishesByTheAnswer) {
  const AnswerCase& c = GetParam();
  AssetStatement();
  Reconciliation r = Start(kChecking, c.closing);
  // Nothing is ticked yet, so the opening balance is the 500.00 given to SetStarting.
  EXPECT_EQ(r.summary().openingBalance, Money(50000));
  TickAll(r);
  const ReconcileSummary s = r.summary();
  // 500.00 - 120.00 + 80.00 = 460.00 once both rows are ticked, whatever the closing text says.
  EXPECT_EQ(s.reconciledBalance, Money(46000));
  EXPECT_EQ(s.difference, Money(c.difference));
  // An answer is queued only when the differing balances should raise the question; the Balanced
  // case then checks that nothing was shown.
  if (*c.answer != '\0') prompter_.answer(c.answer);

  const FinishResult f = r.finishReconciliation(prompter_);
  ASSERT_TRUE(f.status.ok()) << f.status.message;
  EXPECT_EQ(f.outcome, c.outcome);
  EXPECT_TRUE(r.finished());
  if (*c.answer == '\0') {
    EXPECT_TRUE(prompter_.shown.empty());
  } else {
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown[0].title, "Reconcile Transactions");
    // The difference is formatted with the file's regional settings, so the expected text is built
    // the same way.
    EXPECT_EQ(prompter_.shown[0].text,
              "The Closing Balance does not match the calculated balance.  Would you like to make a balancing "
              "entry?\r\nDifference: " +
                  store::FormatMoney(data().regional(), Money(c.difference)));
    EXPECT_EQ(prompter_.shown[0].buttons, (std::vector<std::string>{"Reconcile", "Finish Later", "Cancel"}));
  }
  // Finish Later leaves both rows neither reconciled nor cleared, while the reconciled cases set
  // both flags together.
  for (TransactionKey key : {payment_, deposit_}) {
    EXPECT_EQ(Row(key).reconciled, c.reconciled);
    EXPECT_EQ(Row(key).cleared, c.reconciled);
  }
  EXPECT_EQ(LastReconciled(kChecking), c.lastReconciled);
  if (c.entry == 0) {
    EXPECT_FALSE(f.balancingEntry.has_value());
  } else {
    ASSERT_TRUE(f.balancingEntry.has_value());
    const ledger::TransactionRow e = Row(*f.balancingEntry);
    EXPECT_EQ(e.amount, Money(c.entry));
    // A positive entry and a negative one are stored with different type codes, matching the
    // BalancingDeposit and BalancingPurchase cases.
    EXPECT_EQ(e.type, c.entry > 0 ? 0 : 4);
    EXPECT_EQ(e.note, ledger::kBalancingEntryNote);
    // The entry is dated on the statement date, is created cleared and reconciled, and has no
    // category.
    EXPECT_EQ(e.date, "2026-12-10");
    EXPECT_TRUE(e.cleared && e.reconciled);
    EXPECT_EQ(e.category, 0);
    // The entry keeps the payee's key while the payee itself is retired.
    EXPECT_EQ(Text(store::FormatSql("SELECT PayName || '/' || Deleted FROM PayAccounts WHERE ID = %d", {e.payee})),
              "Balance Adjusting Entry/1");
    // The entry falls in December, so December's cached reconciled figure is 460.00 plus the
    // entry, e.g. 47000 for the 1000 deposit.
    EXPECT_EQ(Cache(kChecking, 2026, 12).second, 46000 + c.entry);
  }
  // The cache's reconciled balance follows the flags.
  EXPECT_EQ(Cache(kChecking, 2026, 11).second, c.reconciled ? 46000 : 50000);
  // The current balance includes any entry whatever the flags; Finish Later has entry 0, so it
  // stays 46000.
  EXPECT_EQ(Number("SELECT AcctCurrentBal FROM Accounts WHERE ID = 1"), 46000 + c.entry);
}

// Balanced needs no question. The 470.00 and 455.00 closings give +10.00 and -5.00, and Reconcile
// adds a matching entry for each. Finish Later adds none and keeps the last reconciled date at the
// opening date that Start wrote.
INSTANTIATE_TEST_SUITE_P(
    Answers, AssetAnswerTest,
    ::testing::Values(AnswerCase{"Balanced", "460.00", "", FinishOutcome::Reconciled, 0, 0, true, "2026-12-10"},
                      AnswerCase{"BalancingDeposit", "470.00", "Reconcile", FinishOutcome::Reconciled, 1000, 1000,
                                 true, "2026-12-10"},
                      AnswerCase{"BalancingPurchase", "455.00", "Reconcile", FinishOutcome::Reconciled, -500, -500,
                                 true, "2026-12-10"},
                      AnswerCase{"FinishLater", "470.00", "Finish Later", FinishOutcome::FinishedLater, 1000, 0, false,
                                 "2026-11-05"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Cancel reports a declined status, leaves the database snapshot unchanged and keeps the
// reconciliation open, so a later finish answered with Reconcile still works.
TEST_F(ReconciliationTest, CancelLeavesEverythingAndTheReconciliationOpen) {
  AssetStatement();
  Reconciliation r = Start(kChecking, "470.00");
  TickAll(r);
  const std::string before = Snapshot();
  prompter_.answer("Cancel");
  const FinishResult f = r.finishReconciliation(prompter_);
  EXPECT_TRUE(f.status.declined());
  EXPECT_EQ(f.outcome, FinishOutcome::Cancelled);
  EXPECT_FALSE(r.finished());
  EXPECT_EQ(Snapshot(), before);
  // Still open: it can be finished after all.
  prompter_.answer("Reconcile");
  EXPECT_EQ(r.finishReconciliation(prompter_).outcome, FinishOutcome::Reconciled);
}

// On the card a charge raises the balance owed. Opening 0 plus the ticked 120.00 gives 12000, and
// the 130.00 closing leaves 1000. The balancing entry is stored as a -1000 purchase that brings
// the owed balance to 130.00.
TEST_F(ReconciliationTest, CardChargeRaisesTheBalanceAndABalancingPurchaseIsNegative) {
  const TransactionKey charge = Add(kCard, "120.00", "2026-11-12", TransactionType::Purchase, "Shop");
  Reconciliation r = Start(kCard, "130.00");
  EXPECT_EQ(r.paymentTitle(), "Charge");
  EXPECT_EQ(r.summary().openingBalance, Money(0));
  ASSERT_TRUE(r.tick(charge));
  EXPECT_EQ(r.computeReconciledBalance(), Money(12000));
  EXPECT_EQ(r.summary().difference, Money(1000));
  prompter_.answer("Reconcile");
  const FinishResult f = r.finishReconciliation(prompter_);
  ASSERT_TRUE(f.balancingEntry.has_value());
  EXPECT_EQ(Row(*f.balancingEntry).amount, Money(-1000));
  EXPECT_EQ(Row(*f.balancingEntry).type, static_cast<int>(TransactionType::Purchase));
  // The card now owes 130.00, which is what the statement said.
  EXPECT_EQ(Cache(kCard, 2026, 12).second, 13000);
}

TEST_F(ReconciliationTest, FinishLaterWritesCorrectedAmountsToBothSidesOfATransfer) {
  SetStarting(kChecking, 50000);
  const TransactionKey transfer = Add(kChecking, "50.00", "2026-11-07", TransactionType::Transfer, {}, {}, kSavings);
  const TransactionKey partner = Row(transfer).referencedId;
  Reconciliation r = Start(kChecking, "500.00");
  ASSERT_EQ(r.candidates().size(), 1u);
  r.tick(transfer);
  ASSERT_TRUE(r.editCandidateAmount(0, CandidateColumn::Payment, "55.00").ok());
  EXPECT_EQ(r.candidates()[0].payment, Money(5500));
  EXPECT_EQ(Row(transfer).amount, Money(-5000));  // nothing written before finishing
  EXPECT_EQ(r.summary().difference, Money(5500));

  prompter_.answer("Finish Later");
  const FinishResult f = r.finishReconciliation(prompter_);
  EXPECT_EQ(f.outcome, FinishOutcome::FinishedLater);
  // After the Finish Later answer, a second message with that title says what is saved.
  EXPECT_EQ(prompter_.shown.back().title, "Finish Later");
  EXPECT_EQ(prompter_.shown.back().text,
            "Changed amounts will be saved but no transactions will be reconciled at this time.");
  // The corrected magnitude is written with the payment sign on this side and the deposit sign on
  // the partner row.
  EXPECT_EQ(Row(transfer).amount, Money(-5500));
  EXPECT_EQ(Row(partner).amount, Money(5500));
  EXPECT_FALSE(Row(transfer).reconciled);
  // Nothing was reconciled, so the last reconciled date stays at the opening date Start wrote,
  // which is the transfer's date.
  EXPECT_EQ(LastReconciled(kChecking), "2026-11-07");
  // The savings account's November cache picks up the partner's new 55.00.
  EXPECT_EQ(Cache(kSavings, 2026, 11).first, 5500);
}

// Seen from savings, the partner of a checking transfer is a deposit; the 50.00 closing equals the
// ticked total, so finishing asks nothing and both amounts stay as entered.
TEST_F(ReconciliationTest, PositiveTransferSideIsADepositAndKeepsItsAmount) {
  const TransactionKey transfer = Add(kChecking, "50.00", "2026-11-07", TransactionType::Transfer, {}, {}, kSavings);
  const TransactionKey partner = Row(transfer).referencedId;
  Reconciliation r = Start(kSavings, "50.00");
  ASSERT_EQ(r.candidates().size(), 1u);
  EXPECT_EQ(r.candidates()[0].deposit, Money(5000));
  EXPECT_EQ(r.candidates()[0].payee, "Transfer from Checking Account");
  r.tick(partner);
  EXPECT_EQ(r.finishReconciliation(prompter_).outcome, FinishOutcome::Reconciled);
  EXPECT_EQ(Row(partner).amount, Money(5000));
  EXPECT_EQ(Row(transfer).amount, Money(-5000));
  EXPECT_TRUE(Row(partner).reconciled);
}

TEST_F(ReconciliationTest, StatementDateNotAfterTheOpeningDateLeavesLastReconciled) {
  AssetStatement();
  // On the opening date the day's payment is still offered; before it, the
  // span is empty and the payment stays in the opening balance.
  const std::pair<const char*, const char*> statements[] = {{"2026-11-05", "500.00"}, {"2026-11-01", "380.00"}};
  for (const auto& [statement, closing] : statements) {
    SCOPED_TRACE(statement);
    // The opening date is passed explicitly so both statement dates are compared with the same
    // 2026-11-05.
    Reconciliation r = Start(kChecking, closing, statement, "2026-11-05");
    EXPECT_EQ(r.summary().difference, Money(0));
    EXPECT_EQ(r.finishReconciliation(prompter_).outcome, FinishOutcome::Reconciled);
    // Both finish as reconciled, yet the last reconciled date stays at the opening date rather
    // than taking a statement date that is not after it.
    EXPECT_EQ(LastReconciled(kChecking), "2026-11-05");
  }
}

// The first statement, dated 2026-11-05 with closing 380.00, reconciles only the payment.
TEST_F(ReconciliationTest, RowsOnTheOpeningDateCountOnceInASecondStatement) {
  AssetStatement();
  {
    Reconciliation first = Start(kChecking, "380.00", "2026-11-05");
    first.tick(payment_);
    ASSERT_EQ(first.finishReconciliation(prompter_).outcome, FinishOutcome::Reconciled);
  }
  // A row entered later on the last statement's date is in the new list, so
  // it stays out of the opening balance.
  const TransactionKey late = Add(kChecking, "30.00", "2026-11-05");
  // Opening is 500.00 - 120.00 = 380.00, and ticking the late 30.00 row and the 80.00 deposit
  // gives 380.00 - 30.00 + 80.00 = 430.00, the closing.
  Reconciliation second = Start(kChecking, "430.00");
  EXPECT_EQ(second.openingDate(), "2026-11-05");
  EXPECT_EQ(second.summary().openingBalance, Money(38000));
  TickAll(second);
  EXPECT_EQ(second.summary().reconciledBalance, Money(43000));
  EXPECT_EQ(second.summary().difference, Money(0));
  // Casting to void keeps the otherwise unused key from raising an unused variable warning.
  static_cast<void>(late);
}

// The 2026-10-01 row is before the opening date, so it is hidden until show-all. Ticks survive
// both rebuilds by key, and the old row, ticked while shown, drops out again when show-all is
// turned off.
TEST_F(ReconciliationTest, ShowAllWidensTheSpanAndKeepsTicks) {
  AssetStatement();
  const TransactionKey old = Add(kChecking, "7.00", "2026-10-01");
  Reconciliation r = Start(kChecking, "0", "2026-12-10", "2026-11-05");
  ASSERT_EQ(r.candidates().size(), 2u);
  r.tick(deposit_);
  r.setShowAll(true);
  ASSERT_EQ(r.candidates().size(), 3u);
  EXPECT_EQ(r.candidates()[0].key, old);
  // Index 2 is now the deposit, because the older row is listed first.
  EXPECT_TRUE(r.candidates()[2].ticked);
  r.tick(old);
  r.setShowAll(false);
  ASSERT_EQ(r.candidates().size(), 2u);
  EXPECT_TRUE(r.candidates()[1].ticked);
  EXPECT_FALSE(r.candidates()[0].ticked);
}

// The split payment refuses edits with a message, and a deposit row refuses its payment column
// with an empty message. Text that is not money is refused and leaves the amount unchanged.
TEST_F(ReconciliationTest, AmountEditsAreRefusedOnSplitsTheOtherSideAndNonMoney) {
  AssetStatement();
  ASSERT_TRUE(ledger::SaveSplitLines(data(), payment_,
                                     {{std::nullopt, "", "a", "100.00", ""}, {std::nullopt, "", "b", "20.00", ""}}, {})
                  .ok());
  Reconciliation r = Start(kChecking, "0");
  ASSERT_TRUE(r.candidates()[0].split);
  EXPECT_EQ(r.candidates()[0].splitMark(), "1");
  const Status split = r.editCandidateAmount(0, CandidateColumn::Payment, "1.00");
  EXPECT_EQ(split.message, "Cannot change the amount for a split transaction.");
  const Status otherSide = r.editCandidateAmount(1, CandidateColumn::Payment, "1.00");
  EXPECT_FALSE(otherSide.ok());
  EXPECT_TRUE(otherSide.message.empty());
  EXPECT_FALSE(r.editCandidateAmount(1, CandidateColumn::Deposit, "eighty").ok());
  EXPECT_EQ(r.candidates()[1].deposit, Money(8000));
  EXPECT_TRUE(r.editCandidateAmount(1, CandidateColumn::Deposit, "85").ok());
  EXPECT_EQ(r.candidates()[1].deposit, Money(8500));
}

// The reconciled balance is kept as rows change rather than summed again, so
// every way a ticked row changes must move it: tick, untick, a repeated tick,
// a corrected amount, and a rebuilt list that ticks the rows again.
TEST_F(ReconciliationTest, ReconciledBalanceFollowsTicksCorrectionsAndRebuilds) {
  AssetStatement();
  const TransactionKey old = Add(kChecking, "7.00", "2026-10-01");
  Reconciliation r = Start(kChecking, "0", "2026-12-10", "2026-11-05");
  const Money opening = r.summary().openingBalance;
  EXPECT_EQ(r.computeReconciledBalance(), opening);
  // Row 0 is the 120.00 payment and row 1 the 80.00 deposit while the older row is hidden.
  ASSERT_TRUE(r.tickRow(0));
  ASSERT_TRUE(r.tickRow(0));  // ticking twice counts once
  EXPECT_EQ(r.computeReconciledBalance(), opening - Money(12000));
  // The 80.00 deposit moves -120.00 to -40.00. Raising it to 100.00 then gives -20.00, and
  // unticking the payment leaves +100.00.
  ASSERT_TRUE(r.tickRow(1));
  EXPECT_EQ(r.computeReconciledBalance(), opening - Money(4000));
  ASSERT_TRUE(r.editCandidateAmount(1, CandidateColumn::Deposit, "100.00").ok());
  EXPECT_EQ(r.computeReconciledBalance(), opening - Money(2000));
  ASSERT_TRUE(r.tickRow(0, false));
  EXPECT_EQ(r.computeReconciledBalance(), opening + Money(10000));
  // Only two rows are listed, so index 2 is refused.
  EXPECT_FALSE(r.tickRow(2));
  ASSERT_TRUE(r.editCandidateAmount(0, CandidateColumn::Payment, "1.00").ok());  // unticked: no change
  EXPECT_EQ(r.computeReconciledBalance(), opening + Money(10000));

  // Show-all rebuilds the list with the older 7.00 payment and moves the opening balance with the
  // span, so the expectation reads the new opening from the summary.
  r.setShowAll(true);
  r.tick(old);
  const Money wide = r.summary().openingBalance;
  // The rebuilt list reads amounts from the file again: the ticked deposit is 80.00 once more.
  EXPECT_EQ(r.computeReconciledBalance(), wide + Money(8000) - Money(700));
  // The closing was 0, so the difference is simply the negated reconciled balance.
  EXPECT_EQ(r.summary().difference, -r.computeReconciledBalance());
}

// A closing text that does not parse is reported against the closing field before the opening date
// is stored, so the last reconciled date stays "0".
TEST_F(ReconciliationTest, StatementFormRefusesAnUnreadableClosingBalance) {
  AssetStatement();
  auto form = ProposeStatement(data(), kChecking);
  form->closingText = "four hundred";
  const StartResult started = StartReconciliation(data(), *form);
  EXPECT_EQ(started.status.field, "closing");
  EXPECT_EQ(LastReconciled(kChecking), "0");
}

// Preview builds the same candidate list as a start, but unlike Start it leaves the database
// snapshot untouched.
TEST_F(ReconciliationTest, PreviewWritesNothing) {
  AssetStatement();
  const std::string before = Snapshot();
  auto form = ProposeStatement(data(), kChecking);
  form->closingText = "460";
  const StartResult preview = PreviewReconciliation(data(), *form);
  ASSERT_TRUE(preview.status.ok());
  EXPECT_EQ(preview.reconciliation->candidates().size(), 2u);
  EXPECT_EQ(Snapshot(), before);
}

// The 470.00 closing against the ticked 460.00 forces a 10.00 balancing entry dated on the
// statement date.
TEST_F(ReconciliationTest, DeletingTheOnlyBalancingEntryForgetsTheReconciliation) {
  AssetStatement();
  Reconciliation r = Start(kChecking, "470.00");
  TickAll(r);
  prompter_.answer("Reconcile");
  const FinishResult f = r.finishReconciliation(prompter_);
  ASSERT_TRUE(f.balancingEntry.has_value());
  EXPECT_EQ(LastReconciled(kChecking), "2026-12-10");
  // The register deletes it once it is no longer reconciled.
  ASSERT_TRUE(ledger::UnreconcileTransaction(data(), *f.balancingEntry));
  ASSERT_TRUE(ledger::DeleteTransaction(data(), *f.balancingEntry));
  // With its only reconciled row deleted, the account's last reconciled date drops back to "0".
  EXPECT_EQ(LastReconciled(kChecking), "0");

  // The next balancing entry makes its payee afresh.
  Reconciliation again = Start(kChecking, "1.00", "2026-12-10", "2026-11-01");
  prompter_.answer("Reconcile");
  ASSERT_TRUE(again.finishReconciliation(prompter_).balancingEntry.has_value());
  // Two retired payees with that name exist, so the second entry did not reuse the first entry's
  // payee.
  EXPECT_EQ(Number("SELECT COUNT(*) FROM PayAccounts WHERE PayName = 'Balance Adjusting Entry' AND Deleted = 1"), 2);
}

// Six 10.00 payments dated 2026-11-11 to 2026-11-16 are all ticked. After the first is edited to
// 11.00, the reconciled balance is 439.00 against the 450.00 closing, so the question is asked.
TEST_F(ReconciliationTest, FinishingIsAllOrNothing) {
  SetStarting(kChecking, 50000);
  std::vector<TransactionKey> rows;
  for (int i = 1; i <= 6; ++i) rows.push_back(Add(kChecking, "10.00", "2026-11-1" + std::to_string(i)));
  Reconciliation r = Start(kChecking, "450.00");
  TickAll(r);
  ASSERT_TRUE(r.editCandidateAmount(0, CandidateColumn::Payment, "11.00").ok());
  const std::string before = Snapshot();
  // The text is the trigger's timing and condition, so the failure hits only the Reconciled update
  // of the fifth row, midway through finishing.
  Fault(store::FormatSql("BEFORE UPDATE OF Reconciled ON Transactions WHEN OLD.ID = %d", {rows[4]}));
  prompter_.answer("Reconcile");
  const FinishResult f = r.finishReconciliation(prompter_);
  EXPECT_FALSE(f.status.ok());
  // The trigger failure surfaces as a file error, not a declined answer.
  EXPECT_TRUE(f.status.fileError());
  EXPECT_FALSE(r.finished());
  // The flags already set on earlier rows and the 11.00 edit are rolled back with the failing
  // update.
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace tallyvane::planning
