/*
 * Checks a statement form, builds a Reconciliation over one bank account, and tracks which
 * unreconciled register rows are ticked against the statement. ProposeStatement fills the form.
 * PreviewReconciliation and StartReconciliation both check it with CheckStatement and build
 * through ReconciliationAccess; the start path first commits the opening date into LastReconciled.
 * listReconcileCandidates rebuilds the rows and the opening balance. tick, tickRow and
 * editCandidateAmount keep tickedSum_ current, so the summary only adds two figures.
 * finishReconciliation writes the balancing entry, the flags and the corrected amounts under one
 * WriteGuard, then marks the object finished so a second call fails.
 */
#include "planning/reconciliation.h"

#include <unordered_set>
#include <utility>

#include "ledger/balances.h"
#include "ledger/payees.h"
#include "ledger/transactions.h"
#include "store/dates.h"
#include "store/record.h"
#include "store/text.h"

namespace tallyvane::planning {

using ledger::TransactionRow;
using ledger::TransactionType;
using store::FormatSql;
using store::Record;
using store::Table;
using store::WriteGuard;

namespace {

// An empty or "0" LastReconciled both mean never reconciled; callers then fall back to the
// account's first transaction date.
bool NeverReconciled(std::string_view lastReconciled) { return lastReconciled.empty() || lastReconciled == "0"; }

// The account of a statement form: live and a bank account (investment
// accounts hold no ledger rows to reconcile).
bool LoadBankAccount(DataContext& data, AccountKey account, Record& record) {
  // Fails when the account is not active or when its type is the investment type.
  return ledger::LoadActiveAccount(data, account, record) &&
         record.getInt("AcctType") != ledger::kInvestmentAccountType;
}

// Checks run in this order: account, opening date, statement date, closing balance. The first
// failure is returned, and its third argument names the offending field.
Status CheckStatement(DataContext& data, const StatementForm& form) {
  Record account;
  if (!LoadBankAccount(data, form.account, account)) return Status::Fail("Please select an account.", "", "account");
  if (!store::IsValidDateText(form.openingDate)) return Status::Fail("Please enter a valid opening date.", "", "opening");
  if (!store::IsValidDateText(form.statementDate)) {
    return Status::Fail("Please enter a valid statement date.", "", "statement");
  }
  // An unreadable balance would otherwise count as zero and be "balanced"
  // by an entry of the whole register.
  if (!store::IsValidMoneyText(data.regional(), form.closingText)) {
    return Status::Fail("Please enter a valid closing balance.", "", "closing");
  }
  return Status::Ok();
}

}  // namespace

// Builds reconciliations for the two start operations.
struct ReconciliationAccess {
  // The account's direction is fixed here from AccountIsAsset. The closing text is parsed once,
  // only after CheckStatement has accepted it.
  static Reconciliation Make(DataContext& data, const StatementForm& form) {
    return Reconciliation(data, form.account, ledger::AccountIsAsset(data, form.account), form.openingDate,
                          form.statementDate, store::ParseMoney(data.regional(), form.closingText));
  }
};

std::optional<StatementForm> ProposeStatement(DataContext& data, AccountKey account) {
  Record r;
  if (!LoadBankAccount(data, account, r)) return std::nullopt;
  StatementForm form;
  form.account = account;
  form.title = FormatSql("Reconcile Transactions (%s)", {r.getText("AcctName")});
  const std::string today = store::DateText(data.now());
  const std::string last = r.getText("LastReconciled");
  // Only the first ten characters of a stored LastReconciled are kept (the YYYY-MM-DD part), so
  // anything after the date is dropped.
  form.openingDate = NeverReconciled(last) ? ledger::FirstTransactionDate(data, account) : last.substr(0, 10);
  // An account with no transactions gives an empty first date, so the form falls back to today.
  if (form.openingDate.empty()) form.openingDate = today;
  form.statementDate = today;
  return form;
}

// Runs the same checks and builds the same list as StartReconciliation, but writes nothing.
StartResult PreviewReconciliation(DataContext& data, const StatementForm& form) {
  StartResult result;
  result.status = CheckStatement(data, form);
  if (!result.status) return result;
  result.reconciliation = ReconciliationAccess::Make(data, form);
  result.reconciliation->listReconcileCandidates();
  return result;
}

StartResult StartReconciliation(DataContext& data, const StatementForm& form) {
  StartResult result;
  result.status = CheckStatement(data, form);
  if (!result.status) return result;
  {
    // LastReconciled is written in its own committed write, before any candidates exist. If the
    // account does not load as active, nothing is set but the commit still runs.
    WriteGuard guard(data.db());
    {
      Record account;
      if (ledger::LoadActiveAccount(data, form.account, account)) account.setText("LastReconciled", form.openingDate);
    }
    result.status = guard.commit();
    if (!result.status) return result;
  }
  // Built only after a successful commit, so a failed write returns a status with no
  // reconciliation.
  result.reconciliation = ReconciliationAccess::Make(data, form);
  result.reconciliation->listReconcileCandidates();
  return result;
}

void Reconciliation::listReconcileCandidates() {
  DataContext& data = *data_;
  std::string from;
  std::string to = statementDate_;
  // Show-all spans the whole register, from the first to the last transaction date. A register
  // with no rows ends at the statement date.
  if (showAll_) {
    from = ledger::FirstTransactionDate(data, account_);
    to = ledger::LastTransactionDate(data, account_);
    if (to.empty()) to = statementDate_;
  } else {
    // The opening date is what LastReconciled was set to when the
    // reconciliation started.
    from = NeverReconciled(openingDate_) ? ledger::FirstTransactionDate(data, account_) : openingDate_;
  }
  // An account with no transactions gets an empty range start; the statement date stands in for
  // it.
  if (from.empty()) from = statementDate_;

  // Ticked keys are saved before the list is cleared, so rows still in range stay ticked. A ticked
  // row that falls out of range is dropped, and its amount leaves tickedSum_.
  std::unordered_set<TransactionKey> ticked;
  for (const ReconcileCandidate& c : candidates_) {
    if (c.ticked) ticked.insert(c.key);
  }
  candidates_.clear();
  tickedSum_ = Money();

  // Payee and account names repeat across thousands of rows: each is looked
  // up once.
  ledger::RowTexts texts(data);
  Money listedOnOrBeforeOpening;
  ledger::TransactionRange range(data.db(), account_, -1, from, to, true);
  TransactionRow row;
  while (range.next(row)) {
    // Rows that are both cleared and reconciled, and void rows, are not offered. Cleared rows that
    // are not yet reconciled are offered, marked "C".
    if ((row.cleared && row.reconciled) || row.isVoid) continue;
    ReconcileCandidate c;
    c.key = row.key;
    c.split = row.split;
    c.cleared = row.cleared;
    c.date = row.date;
    c.payee = texts.payee(row);
    c.note = row.note;
    // The payment side holds the negated amount, so a stored -50 in the payment column shows as a
    // payment of 50.
    if (row.inPaymentColumn()) {
      c.payment = -row.amount;
    } else {
      c.deposit = row.amount;
    }
    c.ticked = ticked.count(c.key) > 0;
    // tickedSum_ is rebuilt from zero as rows are re-added, so it always matches the ticks in the
    // new list.
    if (c.ticked) tickedSum_ += contribution(c);
    // Compares the date part as text. Each row is added in the account's direction: a +100 row
    // adds 100 for an asset and -100 otherwise.
    if (row.date.substr(0, 10) <= openingDate_) {
      listedOnOrBeforeOpening += asset_ ? row.amount : -row.amount;
    }
    candidates_.push_back(std::move(c));
  }

  // The register's balance at the end of the opening date, less the rows
  // offered here: a row is counted either in the opening balance or, when
  // ticked, in the reconciled balance, never in both.
  Money opening;
  // Uses the running balance of the last transaction on or before the opening date. When there is
  // none, it uses the account's starting balance.
  if (const auto last = ledger::LastTransactionOnOrBefore(data, account_, openingDate_)) {
    opening = ledger::TransactionRunningBalance(data, *last);
  } else {
    Record account;
    if (ledger::LoadActiveAccount(data, account_, account, true)) opening = Money(account.getInt64("AcctStartingBal"));
  }
  // Example: a register balance of 1000 at the opening date, with 200 of listed rows on or before
  // it, gives 800. Ticking those rows brings the reconciled balance back to 1000.
  openingBalance_ = opening - listedOnOrBeforeOpening;
}

// Toggling rebuilds the list at once; ticks carry over for rows still listed.
void Reconciliation::setShowAll(bool on) {
  showAll_ = on;
  listReconcileCandidates();
}

// Linear search by key; the first matching row is ticked.
bool Reconciliation::tick(TransactionKey key, bool ticked) {
  for (std::size_t row = 0; row < candidates_.size(); ++row) {
    if (candidates_[row].key == key) return tickRow(row, ticked);
  }
  return false;
}

bool Reconciliation::tickRow(std::size_t row, bool ticked) {
  if (row >= candidates_.size()) return false;
  ReconcileCandidate& c = candidates_[row];
  // The sum changes only when the tick actually flips, so ticking an already ticked row adds
  // nothing.
  if (c.ticked != ticked) tickedSum_ += ticked ? contribution(c) : -contribution(c);
  c.ticked = ticked;
  return true;
}

// A missing side counts as zero. Example: a payment of 30 contributes -30 for an asset and +30 for
// any other account.
Money Reconciliation::contribution(const ReconcileCandidate& c) const {
  const Money payment = c.payment.value_or(Money());
  const Money deposit = c.deposit.value_or(Money());
  return asset_ ? deposit - payment : payment - deposit;
}

// Example: an opening balance of 800 plus ticked rows of 150 gives a reconciled balance of 950.
Money Reconciliation::computeReconciledBalance() const { return openingBalance_ + tickedSum_; }

ReconcileSummary Reconciliation::summary() const {
  ReconcileSummary s;
  s.openingDate = NeverReconciled(openingDate_) ? "-" : openingDate_;
  s.openingBalance = openingBalance_;
  s.reconciledDate = statementDate_;
  s.reconciledBalance = computeReconciledBalance();
  s.closingBalance = closing_;
  // Example: a closing balance of 500 and a reconciled balance of 480 give a difference of 20;
  // zero means the statement matches.
  s.difference = closing_ - s.reconciledBalance;
  return s;
}

Status Reconciliation::editCandidateAmount(std::size_t row, CandidateColumn column, std::string_view text) {
  // The field name reported with any failure below.
  const std::string field = column == CandidateColumn::Payment ? "payment" : "deposit";
  // An out-of-range row fails with an empty message.
  if (row >= candidates_.size()) return Status::Fail("", "", field);
  ReconcileCandidate& c = candidates_[row];
  if (c.split) return Status::Fail("Cannot change the amount for a split transaction.", "", field);
  std::optional<Money>& cell = column == CandidateColumn::Payment ? c.payment : c.deposit;
  std::optional<Money>& other = column == CandidateColumn::Payment ? c.deposit : c.payment;
  // Only the side that already holds the amount takes a new one.
  if (other) return Status::Fail("", "", field);
  // Unreadable text would read as zero and be written over the stored amount.
  if (!store::IsValidMoneyText(data_->regional(), text)) {
    return Status::Fail("Please enter a valid transaction amount.", "", field);
  }
  // The old contribution is removed before the cell changes and the new one added after, so
  // tickedSum_ stays exact. Example: a ticked asset deposit edited from 40 to 45 nets +5.
  if (c.ticked) tickedSum_ -= contribution(c);
  cell = store::ParseMoney(data_->regional(), text);
  // other is already empty after the check above; the reset keeps exactly one side set.
  other.reset();
  if (c.ticked) tickedSum_ += contribution(c);
  return Status::Ok();
}

FinishResult Reconciliation::finishReconciliation(store::Prompter& prompter) {
  DataContext& data = *data_;
  FinishResult result;
  result.summary = summary();
  // A second call fails with empty texts, but the summary is still filled.
  if (finished_) {
    result.status = Status::Fail("", "", "");
    return result;
  }
  const Money difference = result.summary.difference;
  bool reconcile = true;
  // Only a nonzero difference prompts. Any answer of 2 or more (Cancel, or anything past it)
  // returns without writing. "Finish Later" still saves edited amounts, but adds no entry, sets no
  // flags and leaves LastReconciled alone.
  if (difference.minorUnits() != 0) {
    const std::size_t choice = prompter.ask(
        "Reconcile Transactions",
        FormatSql("The Closing Balance does not match the calculated balance.  Would you like to make a balancing "
                  "entry?\r\nDifference: %s",
                  {store::FormatMoney(data.regional(), difference)}),
        {"Reconcile", "Finish Later", "Cancel"});
    if (choice >= 2) {
      result.status = Status::Declined();
      result.outcome = FinishOutcome::Cancelled;
      return result;
    }
    if (choice == 1) {
      prompter.message("Finish Later", "Changed amounts will be saved but no transactions will be reconciled at this time.",
                       store::Icon::Information);
      reconcile = false;
    }
  }

  // One guard covers every write below. If the commit fails, the returned balancingEntry is
  // cleared and finished_ stays false.
  WriteGuard guard(data.db());
  {
    // The batch is scoped so that it ends before LastReconciled and the current balances are
    // updated.
    ledger::RebalanceBatch batch(data);
    if (reconcile && difference.minorUnits() != 0) {
      ledger::TransactionFields entry;
      entry.account = account_;
      // The entry is in register sign. Example: an asset with a difference of +20 gets a +20
      // deposit; a non-asset gets -20, which is recorded as a purchase.
      entry.amount = asset_ ? difference : -difference;
      entry.note = std::string(ledger::kBalancingEntryNote);
      entry.date = statementDate_;
      entry.taxDeductible = 0;
      entry.cleared = true;
      entry.type = entry.amount.minorUnits() > 0 ? TransactionType::Deposit : TransactionType::Purchase;
      entry.reconciled = true;
      // The entry is created both cleared and reconciled, so later candidate lists skip it.
      result.balancingEntry = ledger::AddTransactionAndRebalance(data, entry);
      if (result.balancingEntry) {
        ledger::SetTransactionPayeeByName(data, *result.balancingEntry, ledger::kBalanceAdjustingEntry);
        // The entry keeps the payee's key; the next balancing entry makes the
        // payee afresh.
        if (const auto row = ledger::LoadTransaction(data.db(), *result.balancingEntry); row && row->payee > 0) {
          ledger::DeletePayee(data, row->payee);
        }
      }
    }
    Table table(data.db(), "Transactions");
    for (const ReconcileCandidate& c : candidates_) {
      if (!c.ticked) continue;
      Record r;
      // Ticked rows that no longer load are skipped.
      if (!store::LoadRecord(table, r, KeyText(c.key))) continue;
      const std::string date = r.getText("TransactionDate");
      // Flags are set only on rows not already both reconciled and cleared; each such row
      // rebalances its day.
      if (reconcile && !(r.getFlag("Reconciled") && r.getFlag("Cleared"))) {
        r.setFlag("Reconciled", true);
        r.setFlag("Cleared", true);
        // The reconciled balance of the cache follows the flag.
        ledger::RebalanceDay(data, account_, date);
      }
      // The stored amount is read before the record is released.
      const Money stored(r.getInt64("Amount"));
      store::ReleaseRecord(r);
      // The shown value goes back to register sign: a payment of 30 becomes -30. A row with
      // neither side keeps its stored amount.
      const Money shown = c.payment ? -*c.payment : c.deposit.value_or(stored);
      // Only amounts that were edited are written.
      if (shown != stored) ledger::SetTransactionAmount(data, c.key, shown);
    }
  }
  // LastReconciled advances only on a real reconcile, and only when the statement date sorts after
  // the opening date as YYYY-MM-DD text.
  if (reconcile && openingDate_ < statementDate_) {
    Record account;
    if (ledger::LoadActiveAccount(data, account_, account)) account.setText("LastReconciled", statementDate_);
  }
  ledger::UpdateAllCurrentBalances(data);
  result.status = guard.commit();
  if (!result.status) {
    result.balancingEntry.reset();
    return result;
  }
  // Set only after a successful commit, so a failed finish can be retried.
  finished_ = true;
  result.outcome = reconcile ? FinishOutcome::Reconciled : FinishOutcome::FinishedLater;
  return result;
}

}  // namespace tallyvane::planning
