// A ledger fixture (10 December 2026, New York) with helpers for reports:
// rows as displayed, split and reconciled entries, budgets and investments
// written straight into their tables.
#pragma once

#include <string>
#include <vector>

#include "ledger/ledger_fixture.h"
#include "reports/report.h"

namespace tallyvane::reports {

class ReportsTest : public ledger::LedgerTest {
 protected:
  // Every row's displayed texts joined by "|", for compact expectations.
  static std::vector<std::string> Lines(const Report& report) {
    std::vector<std::string> lines;
    for (const ReportRow& row : report.rows()) {
      std::string line;
      // DisplayedCells is asked for one cell per report column.
      const std::vector<std::string> cells = DisplayedCells(row, report.columns().size());
      // The separator goes only between cells, so a row with cells a, b and c reads "a|b|c".
      for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "|" : "") + cells[i];
      lines.push_back(line);
    }
    return lines;
  }

  ledger::CategoryKey Category(const std::string& fullName) {
    const ledger::CategoryKey key = ledger::FindCategoryByFullName(data(), fullName);
    // A missing name fails the test here, but its key is still returned, so the calling test keeps
    // running.
    EXPECT_GT(key, 0) << fullName;
    return key;
  }

  // Replaces the transaction's lines: {full category name, signed amount text}.
  void Split(ledger::TransactionKey parent, const std::vector<std::pair<std::string, std::string>>& lines) {
    std::vector<ledger::SplitLineInput> inputs;
    for (const auto& [category, amount] : lines) {
      ledger::SplitLineInput input;
      input.category = category;
      // A leading minus marks a payment and is stripped, so "-12.50" becomes payment "12.50". Any
      // other text, including an empty one, goes to the deposit side.
      if (!amount.empty() && amount.front() == '-') {
        input.payment = amount.substr(1);
      } else {
        input.deposit = amount;
      }
      inputs.push_back(input);
    }
    const store::Status saved = ledger::SaveSplitLines(data(), parent, inputs, {});
    // An ASSERT inside a void helper only returns from the helper; the caller carries on unless it
    // checks for fatal failures itself.
    ASSERT_TRUE(saved.ok()) << saved.message;
  }

  void MarkReconciled(ledger::TransactionKey key) {
    // These helpers write the flag column directly, without going through the ledger's own code.
    ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Transactions SET Reconciled = 1 WHERE ID = %d", {key})));
  }
  void MarkVoid(ledger::TransactionKey key) {
    ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Transactions SET Void = 1 WHERE ID = %d", {key})));
  }

  int AddInvestmentAccount(const std::string& name) {
    // The new key is one above the highest existing ID. AcctType 4 is the Investment type in the
    // template's AccountTypes table.
    const int id = static_cast<int>(Number("SELECT MAX(ID) + 1 FROM Accounts"));
    EXPECT_TRUE(db().exec(store::FormatSql(
        "INSERT INTO Accounts (ID, AcctName, AcctStartingBal, AcctType, Deleted) VALUES (%d, '%Q', 0, 4, 0)",
        {id, name})));
    return id;
  }
  int AddSecurity(const std::string& name) {
    // COALESCE makes the first security ID 1 when the table is empty.
    const int id = static_cast<int>(Number("SELECT COALESCE(MAX(ID), 0) + 1 FROM Securities"));
    EXPECT_TRUE(db().exec(store::FormatSql(
        "INSERT INTO Securities (ID, SecurityName, Symbol, Price, Deleted) VALUES (%d, '%Q', '', 0, 0)", {id, name})));
    return id;
  }
  void AddInvestment(int account, const std::string& date, int action, int security, long long shares,
                     long long price) {
    // Only the action, security, shares and price carry values. Amount, commission and total cost
    // are written as 0, and the row is not deleted.
    const int id = static_cast<int>(Number("SELECT COALESCE(MAX(ID), 0) + 1 FROM Investments"));
    EXPECT_TRUE(db().exec(store::FormatSql(
        "INSERT INTO Investments (ID, Account, Amount, Note, TransactionDate, Cleared, InvestmentType, Security, "
        "NumberOfShares, PricePaid, Commission, TotalCost, Deleted) VALUES (%d, %d, 0, '', '%Q', 0, %d, %d, %lld, "
        "%lld, 0, 0, 0)",
        {id, account, date, action, security, shares, price})));
  }
};

}  // namespace tallyvane::reports
