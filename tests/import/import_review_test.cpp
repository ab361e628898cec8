/*
 * Tests ImportReview against statement text from Statement and the fixture's checking, card and
 * other accounts. Open parses the statement and lists its rows in reverse order. Each row is
 * ticked for import unless it is matched to an existing uncleared transaction with the same day,
 * the same amount and the same payment or deposit side, and matchedBy records that match.
 * confirmStatement asks its questions before anything is written. commit then writes the ticked
 * rows, payees, remembered categories and the account's retrieval date, or refuses or rolls back
 * everything. The last test checks existingRows paging against a direct SQL listing.
 */
#include "import/import_review.h"

#include <gtest/gtest.h>

#include "ledger/ledger_fixture.h"
#include "store/secure.h"

namespace tallyvane::ledger {
namespace {

// Row n (counting from 1 in the given order) gets FITID n and NAME "Shop n". Because the review
// lists rows in reverse, rows()[0] is the last pair given.
std::string Statement(const std::vector<std::pair<std::string, std::string>>& rows) {
  // date (YYYYMMDD), amount; NAME is "Shop <n>".
  std::string text = "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n";
  int n = 0;
  for (const auto& [date, amount] : rows) {
    ++n;
    text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>" + date + "<TRNAMT>" + amount + "<FITID>" + std::to_string(n) +
            "<NAME>Shop " + std::to_string(n) + "</STMTTRN>\r\n";
  }
  return text + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
}

// Account 40 has AcctType 4 and account 41 is marked Deleted. Neither of them, key 0, nor an
// unknown key 999 takes statements.
TEST_F(LedgerTest, StatementsGoToLiveBankAccountsOnly) {
  ASSERT_TRUE(db().exec(
      "INSERT INTO Accounts (ID, AcctName, AcctStartingBal, AcctType, Deleted) VALUES (40, 'Broker', 0, 4, 0), "
      "(41, 'Closed', 0, 1, 1)"));
  const struct {
    const char* name;
    AccountKey account;
    bool takes;
  } cases[] = {
      {"checking", kChecking, true}, {"credit card", kCard, true}, {"investment", 40, false},
      {"deleted", 41, false},        {"none", 0, false},           {"missing", 999, false},
  };
  for (const auto& c : cases) EXPECT_EQ(import::TakesStatements(data(), c.account), c.takes) << c.name;
}

// The review lists statement rows in reverse document order.
TEST_F(LedgerTest, ReviewMarksDuplicatesByDateAndAmount) {
  // The existing 12.50 purchase on 2026-12-01 is what the statement's first line matches.
  Add(kChecking, "12.50", "2026-12-01", TransactionType::Purchase, "Grocer", "Food | Groceries");
  auto review = import::ImportReview::Open(
      data(), kChecking, Statement({{"20261201", "-12.50"}, {"20261202", "-12.50"}, {"20261203", "30.00"}}), prompter_);
  auto& rows = review.rows();
  // Reversed order: rows[0] is the 30.00 deposit, rows[1] the 12-02 payment and rows[2] the 12-01
  // payment. rows[2] matches the existing purchase and takes its payee and category.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].deposit, "$30.00");
  EXPECT_TRUE(rows[0].ticked);
  EXPECT_TRUE(rows[1].ticked);  // another day
  EXPECT_FALSE(rows[2].ticked);
  EXPECT_EQ(rows[2].payee, "Grocer");
  EXPECT_EQ(rows[2].category, "Groceries");  // the plain name, without its parent
  // The account's balance (the -12.50 already entered) plus the ticked rows
  // only (asset: -12.50 + 30.00), whatever the stored AcctCurrentBal says.
  EXPECT_EQ(review.balanceAfterImport().minorUnits(), -1250 + 1750);
}

TEST_F(LedgerTest, IdenticalRowsEachTakeTheirOwnMatch) {
  // Two identical bus fares already recorded: both identical statement rows are duplicates.
  Add(kChecking, "2.50", "2026-12-01");
  // Two existing fares against three statement rows: rows[0] and rows[1] (the statement's last two
  // lines) each claim a different existing row. That leaves rows[2], the first line, ticked. Each
  // existing transaction matches at most one row.
  Add(kChecking, "2.50", "2026-12-01");
  auto twice = import::ImportReview::Open(data(), kChecking,
                                          Statement({{"20261201", "-2.50"}, {"20261201", "-2.50"}, {"20261201", "-2.50"}}),
                                          prompter_);
  ASSERT_EQ(twice.rows().size(), 3u);
  EXPECT_FALSE(twice.rows()[0].ticked);
  EXPECT_FALSE(twice.rows()[1].ticked);
  EXPECT_TRUE(twice.rows()[2].ticked);
  EXPECT_NE(twice.rows()[0].matchedBy, twice.rows()[1].matchedBy);
}

TEST_F(LedgerTest, OneExistingAgainstTwoCandidatesMarksTheFirst) {
  Add(kChecking, "2.50", "2026-12-01");
  // With one existing fare and two candidates, rows[0] (the statement's last line) takes the match
  // and rows[1] stays ticked.
  auto review =
      import::ImportReview::Open(data(), kChecking, Statement({{"20261201", "-2.50"}, {"20261201", "-2.50"}}), prompter_);
  EXPECT_FALSE(review.rows()[0].ticked);
  EXPECT_TRUE(review.rows()[1].ticked);
}

TEST_F(LedgerTest, MatchingWalksEveryDayAndKeepsPaymentsApartFromDeposits) {
  Add(kChecking, "5.00", "2026-12-01");  // a payment
  Add(kChecking, "5.00", "2026-12-03", TransactionType::Deposit);
  Add(kChecking, "7.00", "2026-12-04");
  // Listed in reverse: rows 0..4 are the statement's last line to its first.
  auto review = import::ImportReview::Open(data(), kChecking,
                                           Statement({{"20261201", "5.00"},
                                                      {"20261201", "-5.00"},
                                                      {"20261202", "-7.00"},
                                                      {"20261203", "5.00"},
                                                      {"20261204", "-7.00"}}),
                                           prompter_);
  // rows[0] (12-04 -7.00) matches the 7.00 payment, rows[1] (12-03 +5.00) matches the deposit and
  // rows[3] (12-01 -5.00) matches the 5.00 payment. rows[2] (12-02 -7.00) finds no 7.00 on its
  // day. rows[4] (12-01 +5.00) does not match the payment of the same amount.
  ASSERT_EQ(review.rows().size(), 5u);
  const bool ticked[] = {false, false, true, false, true};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(review.rows()[i].ticked, ticked[i]) << "row " << i;
}

TEST_F(LedgerTest, ReviewNamesItsAccountAndAsksBeforeAnotherAccountsOrAReconciledStatement) {
  Add(kChecking, "9.00", "2026-11-20");
  // The ACCTID is padded with spaces, and the review reports it trimmed. BALAMT 1234.56 becomes
  // 123456 minor units.
  const std::string statement =
      "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><BANKID>1<ACCTID> 99887766 </BANKACCTFROM>"
      "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261120<TRNAMT>-9.00<FITID>1<NAME>Old</STMTTRN>"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261115<TRNAMT>-4.00<FITID>2<NAME>Older</STMTTRN></BANKTRANLIST>"
      "<LEDGERBAL><BALAMT>1234.56<DTASOF>20261130</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
  {
    auto review = import::ImportReview::Open(data(), kChecking, statement, prompter_);
    EXPECT_EQ(review.accountName(), "Checking Account");
    EXPECT_EQ(review.statementFacts().accountId, "99887766");
    ASSERT_TRUE(review.statementFacts().ledgerBalance.has_value());
    EXPECT_EQ(review.statementFacts().ledgerBalance->minorUnits(), 123456);
    // The -9.00 row on 11-20 matches the existing 9.00 payment; the -4.00 row on 11-15 is new.
    EXPECT_EQ(review.rowSummary(), "1 new, 1 likely duplicate");
    // No number stored and never reconciled: nothing to ask.
    const std::size_t before = prompter_.shown.size();
    EXPECT_TRUE(review.confirmStatement(prompter_).ok());
    EXPECT_EQ(prompter_.shown.size(), before);
  }

  // Stores an account number different from the statement's ACCTID, plus a LastReconciled date,
  // under account ID 1. Both questions then become due.
  store::AccountSecrets secrets;
  secrets.institution = "0";
  secrets.accountNumber = "11112222";
  ASSERT_TRUE(store::WriteAccountSecrets(db(), "1", secrets));
  ASSERT_TRUE(db().exec("UPDATE Accounts SET LastReconciled = '2026-11-30' WHERE ID = 1"));
  auto review = import::ImportReview::Open(data(), kChecking, statement, prompter_);
  struct Case {
    std::vector<std::string> answers;
    bool goesOn;
    std::size_t asked;
  } cases[] = {{{"Import", "Import"}, true, 2}, {{"Cancel"}, false, 1}, {{"Import", "Cancel"}, false, 2}};
  for (const Case& c : cases) {
    for (const std::string& a : c.answers) prompter_.answer(a);
    const std::size_t before = prompter_.shown.size();
    EXPECT_EQ(review.confirmStatement(prompter_).ok(), c.goesOn);
    ASSERT_EQ(prompter_.shown.size() - before, c.asked);
    EXPECT_EQ(prompter_.shown[before].title, "Another Account's Statement");
    EXPECT_NE(prompter_.shown[before].text.find("Checking Account"), std::string::npos);
    if (c.asked == 2) {
      EXPECT_EQ(prompter_.shown[before + 1].title, "Statement Already Reconciled");
    }
  }
}

TEST_F(LedgerTest, ZeroAmountsMatchAndFutureRowsNever) {
  Add(kChecking, "0", "2026-12-02");
  Add(kChecking, "5", "2026-12-20");  // after today: outside the window
  // rows[0] is the 12-20 row and rows[1] the zero-amount 12-02 row. The zero row is matched and
  // unticked, and a zero amount shows in the deposit column.
  auto review = import::ImportReview::Open(data(), kChecking, Statement({{"20261202", "0.00"}, {"20261220", "-5"}}), prompter_);
  EXPECT_TRUE(review.rows()[0].ticked);
  EXPECT_FALSE(review.rows()[1].ticked);
  EXPECT_EQ(review.rows()[1].deposit, "$0.00");
}

TEST_F(LedgerTest, EmptyStatementSaysSo) {
  auto review = import::ImportReview::Open(data(), kChecking, "<OFX></OFX>", prompter_);
  EXPECT_TRUE(review.rows().empty());
  ASSERT_FALSE(prompter_.shown.empty());
  EXPECT_EQ(prompter_.shown.back().title, "Retrieve transactions");
  // With no rows, the review shows the "Retrieve transactions" prompt, and its window starts at
  // the fixture's today.
  EXPECT_EQ(review.windowStart(), "2026-12-10");  // no transactions: today only
}

TEST_F(LedgerTest, CommitWritesClearedRowsLinksPayeesAndRemembersCategories) {
  ASSERT_TRUE(AddPayee(data(), "Shop 1", "").has_value());
  auto review = import::ImportReview::Open(data(), kChecking, Statement({{"20261201", "-10.00"}, {"20261202", "20.00"}}), prompter_);
  ASSERT_EQ(review.rows().size(), 2u);
  // rows[1] is the statement's first line, payee Shop 1. Setting its category makes the commit
  // store it as Shop 1's default category.
  review.rows()[1].category = "Food | Dining Out";  // Shop 1
  store::NullProgress progress;
  ASSERT_TRUE(review.commit(progress, prompter_).ok());
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions WHERE Cleared = 1 AND Deleted = 0"), 2);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM PayAccounts WHERE PayName = 'Shop 2'"), 1);  // created
  const PayeeKey shop1 = FindPayeeId(data(), "Shop 1");
  EXPECT_EQ(PayeeDefaultCategory(data(), shop1)->subcategory, FindCategoryByFullName(data(), "Food | Dining Out"));
  // The commit stamps LastRetrieved with today. AcctCurrentBal becomes -1000 + 2000 = 1000 cents.
  EXPECT_EQ(Text("SELECT LastRetrieved FROM Accounts WHERE ID = 1"), "2026-12-10");
  EXPECT_EQ(Number("SELECT AcctCurrentBal FROM Accounts WHERE ID = 1"), 1000);
  EXPECT_EQ(Text("SELECT Description FROM Transactions WHERE Amount = -1000").front(), '.');

  // Re-importing the same statement marks everything and writes nothing.
  auto again = import::ImportReview::Open(data(), kChecking, Statement({{"20261201", "-10.00"}, {"20261202", "20.00"}}), prompter_);
  EXPECT_FALSE(again.anyTicked());
  EXPECT_EQ(again.nothingToImport(), "Nothing was imported: every transaction of the statement is already in the account.");
}

// A ticked row at the amount cap refuses the whole commit before anything is
// written; with that row unticked, Import writes every other row once.
TEST_F(LedgerTest, CommitAtTheAmountCapWritesNothingAndAgainWritesEachRowOnce) {
  auto review = import::ImportReview::Open(
      data(), kChecking, Statement({{"20261201", "-1.00"}, {"20261202", "-100000000000.00"}, {"20261203", "-2.00"}}),
      prompter_);
  ASSERT_EQ(review.rows().size(), 3u);
  store::NullProgress progress;
  // The cap row is found before any write: no transaction is stored, LastRetrieved stays empty,
  // and refusedRow names index 1.
  const Status status = review.commit(progress, prompter_);
  EXPECT_EQ(status.message, "The amount must be less than $100000,000,000.00.");
  EXPECT_EQ(review.refusedRow(), std::optional<std::size_t>(1));
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions"), 0) << "nothing before the refused row";
  EXPECT_EQ(Text("SELECT LastRetrieved FROM Accounts WHERE ID = 1"), "");

  // With the cap row unticked, the same review commits the other two rows exactly once.
  review.rows()[1].ticked = false;
  ASSERT_TRUE(review.commit(progress, prompter_).ok());
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions"), 2);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions WHERE Amount = -100"), 1);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions WHERE Amount = -200"), 1);
}

// Every statement row the review shows can be stored: a DTPOSTED whose
// fields roll past year 9999 reads as an unreadable date does, and the commit
// writes all five ticked rows.
TEST_F(LedgerTest, EveryTickedRowOfAStatementIsStored) {
  auto review = import::ImportReview::Open(data(), kChecking,
                                           Statement({{"20261201", "-1.00"},
                                                      {"20261202", "-2.00"},
                                                      {"99991399", "-3.00"},
                                                      {"20261203", "-4.00"},
                                                      {"99991231230000.000[-12:X]", "-5.00"}}),
                                           prompter_);
  ASSERT_EQ(review.rows().size(), 5u);
  // rows[2] is the month-13 line and rows[0] the statement's last line, whose time and offset
  // carry it past year 9999. Both get the normalised zero date and stay ticked.
  EXPECT_EQ(review.rows()[2].date, "1999-11-30");
  EXPECT_EQ(review.rows()[0].date, "1999-11-30");
  for (const auto& row : review.rows()) EXPECT_TRUE(row.ticked);
  // The five ticked rows sum to -1 - 2 - 3 - 4 - 5 = -15.00, with no existing balance.
  EXPECT_EQ(review.balanceAfterImport().minorUnits(), -1500);
  store::NullProgress progress;
  ASSERT_TRUE(review.commit(progress, prompter_).ok());
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions WHERE Deleted = 0"), 5);
  EXPECT_EQ(Number("SELECT AcctCurrentBal FROM Accounts WHERE ID = 1"), -1500);

  // A row whose date was lost on the way is named, and nothing is written.
  auto broken = import::ImportReview::Open(data(), kChecking, Statement({{"20261204", "-6.00"}, {"20261205", "-7.00"}}),
                                           prompter_);
  // The message calls rows[0] "row 1", so rows are numbered from one. A date that is not a
  // calendar day refuses the commit before any write, and the count stays at 5.
  broken.rows()[0].date = "10000-04-08";
  const Status refused = broken.commit(progress, prompter_);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.message, "The date 10000-04-08 of row 1 is not a calendar day. Nothing was imported.");
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions WHERE Deleted = 0"), 5);
}

// A big commit reports its progress as it goes, and a cancel takes back
// every row already written.
TEST_F(LedgerTest, CommitProgressesAndACancelStoresNothing) {
  // The same recording Progress as in the CSV tests, which also keeps the last title set.
  class Watching final : public store::Progress {
   public:
    explicit Watching(std::size_t cancelAfter) : cancelAfter_(cancelAfter) {}
    void setTitle(std::string_view text) override { title = text; }
    void setText(std::string_view) override {}
    void setFraction(long long done, long long total) override { fractions.emplace_back(done, total); }
    [[nodiscard]] bool cancelRequested() const override { return cancelAfter_ != 0 && fractions.size() >= cancelAfter_; }
    std::string title;
    std::vector<std::pair<long long, long long>> fractions;

   private:
    std::size_t cancelAfter_;
  };
  std::vector<std::pair<std::string, std::string>> lines;
  // 3000 payments, dated 2026-11-01 to 2026-11-28 with zero-padded days.
  for (int i = 0; i < 3000; ++i) lines.emplace_back("202611" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28), "-1.00");
  auto review = import::ImportReview::Open(data(), kChecking, Statement(lines), prompter_);
  ASSERT_EQ(review.rows().size(), 3000u);

  // A cancel after four reports returns declined. It also takes back the rows, the created "Shop
  // n" payees and the LastRetrieved stamp.
  Watching cancelling(4);
  EXPECT_TRUE(review.commit(cancelling, prompter_).declined());
  EXPECT_EQ(cancelling.title, "Importing Transactions");
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions"), 0) << "the cancel took back the rows written";
  EXPECT_EQ(Number("SELECT COUNT(*) FROM PayAccounts WHERE PayName LIKE 'Shop %'"), 0);
  EXPECT_EQ(Text("SELECT LastRetrieved FROM Accounts WHERE ID = 1"), "");

  Watching watching(0);
  ASSERT_TRUE(review.commit(watching, prompter_).ok());
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions"), 3000);
  ASSERT_GE(watching.fractions.size(), 10u);
  // Every report but the last counts rows against a total of 3000 with strictly rising done
  // values. The final report is {1, 1}.
  for (std::size_t i = 1; i + 1 < watching.fractions.size(); ++i) {
    EXPECT_GT(watching.fractions[i].first, watching.fractions[i - 1].first);
    EXPECT_EQ(watching.fractions[i].second, 3000);
  }
  EXPECT_EQ(watching.fractions.back(), (std::pair<long long, long long>{1, 1}));
}

// One state, one wording: a row whose payee remembers no category, and one
// without a payee, read "Not categorized" as a payee set to none does.
TEST_F(LedgerTest, UncategorizedRowsAllSayNotCategorized) {
  // Shop 1 exists without a category and Shop 2 has no payee yet; both rows must still read the
  // same "Not categorized".
  ASSERT_TRUE(AddPayee(data(), "Shop 1", "").has_value());  // remembers none
  auto review = import::ImportReview::Open(data(), kChecking, Statement({{"20261201", "-1.00"}, {"20261202", "-2.00"}}),
                                           prompter_);
  ASSERT_EQ(review.rows().size(), 2u);
  for (auto& row : review.rows()) {
    EXPECT_EQ(row.category, "Not categorized") << row.payee;
    row.ticked = false;
  }
  EXPECT_EQ(review.nothingToImport(), "Nothing was imported: no transaction is ticked for import.");
}

}  // namespace
}  // namespace tallyvane::ledger

namespace tallyvane::ledger {
namespace {

// The existing list read page by page lists what one read of the window
// lists, from any start; the matching sees only the statement's dates.
TEST_F(LedgerTest, ExistingUnclearedListReadsInPagesAndMatchingKeepsToTheStatementsDates) {
  // 60 transactions over September to November, days 1 to 9. Every fourth (15 of them) is cleared,
  // so 45 stay uncleared, and the 3.00 added below makes 46.
  std::vector<TransactionKey> uncleared;
  for (int i = 0; i < 60; ++i) {
    const std::string date = store::FormatSql("2026-%.2d-%.2d", {9 + i % 3, 1 + i % 9});
    const TransactionKey key = Add(kChecking, std::to_string(1 + i) + ".25", date, TransactionType::Purchase, "Shop");
    if (i % 4 == 0) {
      ASSERT_TRUE(db().exec(store::FormatSql("UPDATE Transactions SET Cleared = 1 WHERE ID = %d", {key})));
    }
  }
  Add(kChecking, "3.00", "2026-11-05");  // the statement's duplicate
  auto review = import::ImportReview::Open(data(), kChecking, Statement({{"20261105", "-3.00"}, {"20261108", "-7.00"}}),
                                           prompter_);
  // The expected list is the account's uncleared, undeleted IDs in date-then-ID order, joined by
  // commas.
  const std::string expected = Text(
      "SELECT group_concat(ID) FROM (SELECT ID FROM Transactions WHERE Account = 1 AND Deleted = 0 AND Cleared = 0 "
      "ORDER BY TransactionDate, ID)");
  ASSERT_EQ(review.existingCount(), 46);
  // Pages of 1, 7 and 100 (one page larger than the list) must all rebuild the same ID list.
  for (const std::int64_t size : {1, 7, 100}) {
    std::string listed;
    for (std::int64_t at = 0; at < review.existingCount(); at += size) {
      for (const import::ExistingRow& row : review.existingRows(at, size)) listed += (listed.empty() ? "" : ",") + std::to_string(row.id);
    }
    EXPECT_EQ(listed, expected) << "pages of " << size;
  }
  // A page far down, asked for first, is the same as walked to.
  std::vector<std::string> ids;
  for (std::size_t from = 0, at = 0; from <= expected.size(); from = at + 1) {
    at = expected.find(',', from);
    if (at == std::string::npos) at = expected.size();
    ids.push_back(expected.substr(from, at - from));
  }
  // A fresh review asked for the page at 40 first must give the same IDs as walking the pages in
  // order. Asking at 46, the count itself, gives an empty page.
  auto fresh = import::ImportReview::Open(data(), kChecking, Statement({{"20261105", "-3.00"}}), prompter_);
  const auto direct = fresh.existingRows(40, 3);
  ASSERT_EQ(direct.size(), 3u);
  EXPECT_EQ(std::to_string(direct[0].id), ids[40]);
  EXPECT_TRUE(fresh.existingRows(46, 3).empty());
  ASSERT_EQ(review.rows().size(), 2u);
  // Only the 11-05 -3.00 row matches; no existing transaction has 7.00 on 11-08. The many other
  // uncleared rows on other days are never matched.
  int duplicates = 0;
  for (const import::ReviewRow& row : review.rows()) duplicates += row.matchedBy ? 1 : 0;
  EXPECT_EQ(duplicates, 1);
}

}  // namespace
}  // namespace tallyvane::ledger
