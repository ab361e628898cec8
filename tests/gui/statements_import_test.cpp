// The statement windows driven through their widgets: a corpus statement
// reviewed, a row unticked and a category changed with the keyboard,
// committed, and reviewed again with everything written marked; the empty
// statement; the CSV field matching by column number; a dropped file.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dialogs_fixture.h"
#include "gui/statements/csv_match_dialog.h"
#include "gui/statements/review_window.h"
#include "gui/statements/statements.h"
#include "import/import_review.h"
#include "import/statement_file.h"
#include "ledger/accounts.h"
#include "ledger/entry.h"
#include "store/dates.h"
#include "store/money.h"
#include "store/sql_format.h"

namespace tallyvane::gui {
namespace {

// TALLYVANE_CORPUS names the corpus for a checkout that is not beside it.
const std::filesystem::path kCorpusChecking =
    std::filesystem::path(std::getenv("TALLYVANE_CORPUS") != nullptr ? std::getenv("TALLYVANE_CORPUS")
                                                                      : TALLYVANE_CORPUS_DIR) /
    "ofx" / "egh__ledger-autosync" / "fixtures" / "checking.ofx";

// Polls every 20 ms through QTest::qWait, which keeps the event loop running so that queued work
// such as a window closing after a commit can finish. It gives up after about 5000 ms and returns
// a final check, so a condition that turns true during the last wait still counts.
template <typename Done>
bool WaitFor(Done done) {
  for (int waited = 0; waited < 5000 && !done(); waited += 20) QTest::qWait(20);
  return done();
}

// The helpers read the database and the window models through DialogTest's data(), Number and
// Text, and dir_ holds every file a test writes, so each test starts from its own empty folder.
class StatementWindowTest : public DialogTest {
 protected:
  // The account key is written into the SQL as a plain number, and rows marked Deleted are left
  // out, so the count matches what an import adds.
  int64_t Count(ledger::AccountKey account) {
    return Number("SELECT COUNT(*) FROM Transactions WHERE Deleted = 0 AND Account = " + std::to_string(account));
  }
  // Reads one model cell under the given role as a std::string. The default display role gives the
  // formatted text the user sees, such as a money amount in the regional style.
  std::string Cell(QAbstractItemModel* model, int row, int column, int role = Qt::DisplayRole) {
    return model->index(row, column).data(role).toString().toStdString();
  }
  // Only Qt::Checked counts as ticked, so an unset or partially checked state reads as unticked.
  bool Ticked(QAbstractItemModel* model, int row) {
    return model->index(row, ReviewRowModel::Tick).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
  }
  // Formats an amount given in minor units with the same regional settings the window uses, so
  // expectations hold in any locale. For example, 3451 is 34.51 and 25075 is 250.75.
  std::string Money(long long minor) { return store::FormatMoney(data().regional(), store::Money(minor)); }
  // Binary mode keeps the "\r\n" endings byte for byte. The temporary stream is flushed and closed
  // at the end of its statement, before the path is returned.
  std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Holds the written files for the fixture's lifetime, including the ones that later tests open
  // by path.
  tallyvane::testing::TempDir dir_;
};

// Drives one corpus statement through the whole review: tick state, keyboard toggling, a category
// change, the commit, and a second review of the same text.
TEST_F(StatementWindowTest, ReviewUntickRecategoriseCommitThenEverythingWrittenIsMarked) {
  // The test skips rather than fails when the corpus is absent, since everything below depends on
  // that file.
  if (!std::filesystem::exists(kCorpusChecking)) GTEST_SKIP() << "no statement corpus";
  const import::StatementText file = import::ReadStatementFile(kCorpusChecking);
  ASSERT_TRUE(file.ok) << file.message;
  // Both values are taken before the review opens, so the later checks measure only what the
  // commit changed.
  const int64_t before = Count(kChecking);
  const std::string currentBefore = Text("SELECT AcctCurrentBal FROM Accounts WHERE ID = 1");

  import::ImportReview review = import::ImportReview::Open(data(), kChecking, file.text, prompter_);
  // The window is built over the review object, and the test later reads `review` again to see the
  // same tick and balance state the window changed.
  ImportReviewWindow window(context_, nullptr, review);
  Show(window);
  QTableView* rows = window.rowsView();
  QAbstractItemModel* model = rows->model();
  // The corpus statement yields three rows, and all of them start ticked.
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(window.windowTitle().toStdString(), "Import Transactions");
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(Ticked(model, r)) << r;
  EXPECT_EQ(Cell(model, 1, ReviewRowModel::Payment), Money(3451));
  EXPECT_EQ(Cell(model, 2, ReviewRowModel::Deposit), Money(1));  // the latest first
  // The text with every row ticked is kept so the next step can prove that unticking changed it.
  const std::string allTicked = window.balanceField()->text().toStdString();
  EXPECT_EQ(allTicked, store::FormatMoney(data().regional(), review.balanceAfterImport()));

  // Space on the second row unticks it, from its tick or any other cell;
  // the balance follows.
  rows->setFocus();
  // The first Space is pressed on the tick cell. The second and third are pressed on the payee
  // cell to show that Space toggles from any column, and the odd count leaves row 1 unticked for
  // the commit.
  rows->setCurrentIndex(model->index(1, ReviewRowModel::Tick));
  QTest::keyClick(rows, Qt::Key_Space);
  EXPECT_FALSE(Ticked(model, 1));
  rows->setCurrentIndex(model->index(1, ReviewRowModel::Payee));
  QTest::keyClick(rows, Qt::Key_Space);
  EXPECT_TRUE(Ticked(model, 1));
  QTest::keyClick(rows, Qt::Key_Space);
  EXPECT_FALSE(Ticked(model, 1));
  // The balance is checked against review.balanceAfterImport() as well as against the old text, so
  // the field tracks the review's own figure and is not just any new value.
  EXPECT_NE(window.balanceField()->text().toStdString(), allTicked);
  EXPECT_EQ(window.balanceField()->text().toStdString(),
            store::FormatMoney(data().regional(), review.balanceAfterImport()));

  // F2 on the third row's category opens the choices in their order.
  rows->setCurrentIndex(model->index(2, ReviewRowModel::Category));
  // F2 is sent to the viewport, where the view handles its edit keys, and it opens the editor on
  // the current index. The editor is then found as a child of the view by its object name.
  QTest::keyClick(rows->viewport(), Qt::Key_F2);
  auto* choice = rows->findChild<QComboBox*>(QStringLiteral("category_choice"));
  ASSERT_NE(choice, nullptr);
  const auto choices = import::ImportReview::CategoryChoices(data());
  // More than two choices are required so that index 2 is a real category and not the "Not
  // categorized" entry at index 0.
  ASSERT_GT(choices.size(), 2u);
  ASSERT_EQ(choice->count(), static_cast<int>(choices.size()));
  EXPECT_EQ(choice->itemText(0).toStdString(), "Not categorized");
  const std::string chosen = choices[2];
  choice->setCurrentIndex(2);
  // Return commits the editor's value into the model, and the cell then shows the chosen text.
  QTest::keyClick(choice, Qt::Key_Return);
  EXPECT_EQ(Cell(model, 2, ReviewRowModel::Category), chosen);

  // The window closes after the commit returns to the event loop, so its closing is polled for and
  // not checked at once.
  Click(window, "import");
  EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); }));
  EXPECT_EQ(window.result(), QDialog::Accepted);
  // Three rows minus the unticked one gives two new transactions.
  EXPECT_EQ(Count(kChecking), before + 2);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions WHERE Deleted = 0 AND Account = 1 AND Cleared = 1 AND "
                   "TransactionDate = '2011-04-05'"),
            0)
      << "the unticked row is not written";
  // The payee is passed through QuoteSql before it goes inside the SQL literal.
  const std::string payee = review.rows()[2].payee;
  // A choice may read "Parent | Child", and only the part after " | " is stored as the payee's
  // category. For example, "Food | Groceries" gives "Groceries", while a choice without the
  // separator is kept whole.
  EXPECT_EQ(Text("SELECT c.PayCategory FROM PayAccounts p JOIN Categories c ON c.ID = p.Category WHERE p.PayName = '" +
                 store::QuoteSql(payee) + "' AND p.Deleted = 0"),
            chosen.substr(chosen.find(" | ") == std::string::npos ? 0 : chosen.find(" | ") + 3))
      << "the payee remembers the row's category";
  // The commit both updates the stored current balance and records a retrieval time on the
  // account.
  EXPECT_NE(Text("SELECT AcctCurrentBal FROM Accounts WHERE ID = 1"), currentBefore);
  EXPECT_FALSE(Text("SELECT LastRetrieved FROM Accounts WHERE ID = 1").empty());

  // The same statement again: the two written rows are marked and show the
  // account's payee and category; the skipped one is still offered.
  import::ImportReview again = import::ImportReview::Open(data(), kChecking, file.text, prompter_);
  ImportReviewWindow second(context_, nullptr, again);
  Show(second);
  QAbstractItemModel* secondModel = second.rowsView()->model();
  ASSERT_EQ(secondModel->rowCount(), 3);
  // Rows 0 and 2 were written and now come up unticked. Row 1 was skipped and is offered ticked
  // again.
  EXPECT_FALSE(Ticked(secondModel, 0));
  EXPECT_TRUE(Ticked(secondModel, 1));
  EXPECT_FALSE(Ticked(secondModel, 2));
  EXPECT_EQ(Cell(secondModel, 2, ReviewRowModel::Category), chosen.substr(chosen.find(" | ") == std::string::npos
                                                                              ? 0
                                                                              : chosen.find(" | ") + 3));
  // This only requires that the existing-transactions view has a model; any row count passes.
  EXPECT_GE(second.existingView()->model()->rowCount(), 0);
  // Unticking the last offered row leaves nothing to import.
  second.rowsView()->model()->setData(secondModel->index(1, ReviewRowModel::Tick), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_FALSE(second.findChild<QPushButton*>(QStringLiteral("import"))->isEnabled());
  // Cancel is followed by the count check, which shows that a closed review adds nothing.
  Click(second, "cancel");
  EXPECT_EQ(Count(kChecking), before + 2) << "closing the review writes nothing";
}

// The statement has an empty BANKTRANLIST. The user is told there are no transactions, and the
// review still opens, showing nothing.
TEST_F(StatementWindowTest, AStatementWithoutTransactionsSaysSoAndOpensEmpty) {
  const std::filesystem::path path = WriteFile(
      "empty.ofx",
      "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>"
      "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n");
  // The result is recorded inside the handler because RunOfxImport blocks on the modal window and
  // only returns once the window is rejected.
  bool emptyAndDisabled = false;
  OnNextModal([&](QWidget* modal) {
    auto* window = dynamic_cast<ImportReviewWindow*>(modal);
    // An ASSERT inside the lambda ends only the lambda, so a failure there still lets the window
    // be left open. The flag stays false and is caught below.
    ASSERT_NE(window, nullptr);
    emptyAndDisabled = window->rowsView()->model()->rowCount() == 0 &&
                       !window->findChild<QPushButton*>(QStringLiteral("import"))->isEnabled();
    window->reject();
  });
  EXPECT_FALSE(RunOfxImport(context_, nullptr, kChecking, path));
  EXPECT_TRUE(emptyAndDisabled);
  // The no-transactions notice is the only question asked, and it offers OK and Help.
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].title, import::kNoTransactionsTitle);
  EXPECT_EQ(prompter_.asked[0].text, import::kNoTransactionsMessage);
  EXPECT_EQ(prompter_.asked[0].buttons, (std::vector<std::string>{"OK", "Help"}));
}

// The amount in this statement is one the commit refuses against store::kMoneyInputLimit, as the
// expected balloon text states.
TEST_F(StatementWindowTest, AnAmountAtTheCapStopsTheCommitAtTheListAndTheReviewStays) {
  const std::string statement =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261105<TRNAMT>-100000000000.00<FITID>1<NAME>Too Much</STMTTRN>\r\n"
      "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
  import::ImportReview review = import::ImportReview::Open(data(), kChecking, statement, prompter_);
  ImportReviewWindow window(context_, nullptr, review);
  Show(window);
  ASSERT_EQ(window.rowsView()->model()->rowCount(), 1);
  const int64_t before = Count(kChecking);
  Click(window, "import");
  EXPECT_TRUE(window.isVisible());
  // Balloon() returns "field|title|text". Here the field is the rows view and the title is empty.
  EXPECT_EQ(Balloon(), "rows||The amount must be less than " + Money(store::kMoneyInputLimit) + ".");
  EXPECT_EQ(Count(kChecking), before);
}

TEST_F(StatementWindowTest, ReviewNamesItsAccountShowsTheStatementBalanceAndAsksBeforeAReconciledStatement) {
  const std::string statement =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261105<TRNAMT>-3.00<FITID>1<NAME>Old bakery</STMTTRN>\r\n"
      "</BANKTRANLIST><LEDGERBAL><BALAMT>250.75<DTASOF>20261130</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1>"
      "</OFX>\r\n";
  // LastReconciled is set to the statement's DTASOF date, 2026-11-30, which makes the statement
  // count as already reconciled.
  ASSERT_TRUE(data().db().exec("UPDATE Accounts SET LastReconciled = '2026-11-30' WHERE ID = 1"));
  import::ImportReview review = import::ImportReview::Open(data(), kChecking, statement, prompter_);
  ImportReviewWindow window(context_, nullptr, review);
  Show(window);
  auto* summary = window.findChild<QLabel*>(QStringLiteral("summary"));
  ASSERT_NE(summary, nullptr);
  // The summary names the account and counts new rows and likely duplicates separately.
  EXPECT_EQ(summary->text().toStdString(), "Into Checking Account: 1 new, 0 likely duplicates");
  auto* statementBalance = window.findChild<QLineEdit*>(QStringLiteral("statement_balance"));
  ASSERT_NE(statementBalance, nullptr);
  // The LEDGERBAL amount 250.75 is shown as 25075 minor units.
  EXPECT_EQ(statementBalance->text().toStdString(), Money(25075));
  // DTPOSTED 20261105 is shown in the regional date form.
  EXPECT_EQ(Cell(window.rowsView()->model(), 0, ReviewRowModel::Date),
            store::PrintedDate(data().regional(), "2026-11-05"));

  const int64_t before = Count(kChecking);
  Click(window, "import");  // unanswered: Cancel
  // No answer is queued for this question, and the prompter's default is treated as Cancel, so the
  // window stays open and nothing is written.
  ASSERT_FALSE(prompter_.asked.empty());
  EXPECT_EQ(prompter_.asked.back().title, "Statement Already Reconciled");
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(Count(kChecking), before);

  // The queued answer is used for the next question, so the second Import goes through.
  prompter_.answer("Import");
  Click(window, "import");
  EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); }));
  EXPECT_EQ(Count(kChecking), before + 1);
}

// The amount-cap refusal writes nothing; the window shows the refused row,
// Space on it unticks it, and Import then writes every other row once.
TEST_F(StatementWindowTest, ImportAgainAfterTheAmountCapRefusalWritesEachRowOnce) {
  // The refused amount sits in the middle row, between two ordinary rows, so the test can check
  // that the rows before and after it are not partly written.
  const std::string statement =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261105<TRNAMT>-3.00<FITID>1<NAME>Before huge</STMTTRN>\r\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261106<TRNAMT>-100000000000.00<FITID>2<NAME>Huge</STMTTRN>\r\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261107<TRNAMT>-4.00<FITID>3<NAME>After huge</STMTTRN>\r\n"
      "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
  import::ImportReview review = import::ImportReview::Open(data(), kChecking, statement, prompter_);
  ImportReviewWindow window(context_, nullptr, review);
  Show(window);
  QTableView* rows = window.rowsView();
  QAbstractItemModel* model = rows->model();
  ASSERT_EQ(model->rowCount(), 3);
  const int64_t before = Count(kChecking);
  Click(window, "import");
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(Balloon(), "rows||The amount must be less than " + Money(store::kMoneyInputLimit) + ".");
  EXPECT_EQ(Count(kChecking), before) << "a refused commit writes no row";
  EXPECT_FALSE(window.imported());
  // The refusal makes the offending row current, so the next Space acts on that row without
  // setCurrentIndex.
  ASSERT_EQ(rows->currentIndex().row(), 1) << "the refused row is the current one";
  EXPECT_EQ(Cell(model, 1, ReviewRowModel::Payee), "Huge");

  rows->setFocus();
  QTest::keyClick(rows, Qt::Key_Space);
  EXPECT_FALSE(Ticked(model, 1));
  Click(window, "import");
  EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); }));
  EXPECT_TRUE(window.imported());
  EXPECT_EQ(Count(kChecking), before + 2);
  // Each of the other two payees appears exactly once, so the refused attempt left no rows that
  // the second commit duplicated.
  for (const char* payee : {"Before huge", "After huge"}) {
    EXPECT_EQ(Number(std::string("SELECT COUNT(*) FROM Transactions t JOIN PayAccounts p ON p.ID = t.PayAccount WHERE "
                                 "t.Deleted = 0 AND p.PayName = '") +
                     payee + "'"),
              1)
        << payee;
  }
}

// "Balance after import" starts from the account's balance as its rows give
// it, also right after a row entered through the transaction form (whose
// save leaves the stored current balance behind), and matches what the
// account holds after the import.
TEST_F(StatementWindowTest, BalanceAfterImportCountsARowEnteredTheSameDay) {
  // The starting and current balances are both set to 761319 minor units, so the expected figure
  // below starts from a known value.
  ASSERT_TRUE(db().exec("UPDATE Accounts SET AcctStartingBal = 761319, AcctCurrentBal = 761319 WHERE ID = 1"));
  ledger::EntryForm form = ledger::NewEntryForm(data(), kChecking);
  form.payee = "Lunch";
  form.amountText = "10.00";
  // A separate prompter keeps any questions from entering the transaction out of prompter_.
  tallyvane::testing::RecordingPrompter quiet;
  ASSERT_TRUE(ledger::EnterTransaction(data(), form, quiet).status.ok());

  const std::string statement =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261209<TRNAMT>-25.00<FITID>1<NAME>Grocer</STMTTRN>\r\n"
      "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
  import::ImportReview review = import::ImportReview::Open(data(), kChecking, statement, prompter_);
  ImportReviewWindow window(context_, nullptr, review);
  Show(window);
  // 761319 - 1000 (Lunch, 10.00) - 2500 (Grocer, 25.00) = 757819 minor units.
  EXPECT_EQ(window.balanceField()->text().toStdString(), Money(761319 - 1000 - 2500));
  Click(window, "import");
  EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); }));
  // The stored balance is compared as formatted text, so it must agree with the window's figure
  // after formatting.
  EXPECT_EQ(Money(Number("SELECT AcctCurrentBal FROM Accounts WHERE ID = 1")), Money(761319 - 1000 - 2500));
}

// A path that does not exist produces one message naming the file, and no review opens.
TEST_F(StatementWindowTest, AnUnreadableStatementFileIsReportedAndNothingOpens) {
  EXPECT_FALSE(RunOfxImport(context_, nullptr, kChecking, dir_ / "missing.ofx"));
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_NE(prompter_.messages[0].text.find("missing.ofx"), std::string::npos);
}

TEST_F(StatementWindowTest, CsvFieldsMatchedByColumnNumberWithPreviewThenImported) {
  // The header repeats "Posted", a blank line separates the two data rows, and the quoted payee
  // contains doubled quote marks.
  const std::filesystem::path path =
      WriteFile("bank.csv", "Posted,Payee,Amount,Posted\r\n2026-11-02,Grocer,-12.50,x\r\n\r\n"
                            "2026-11-03,\"Employer \"\"Inc\"\"\",100.00,y\r\n");
  const int64_t before = Count(kChecking);
  bool refused = false;
  bool previewed = false;
  OnNextModal([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CsvMatchDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    QTableView* fields = dialog->fieldsView();
    // A bank account offers six fields to match, and the first of them is Amount.
    ASSERT_EQ(fields->model()->rowCount(), 6);
    EXPECT_EQ(fields->model()->index(0, 0).data().toString(), QStringLiteral("Amount"));
    EXPECT_EQ(fields->model()->index(0, 1).data().toString(), QStringLiteral("Click to assign"));
    // One line is skipped by default, for the header.
    EXPECT_EQ(dialog->findChild<QSpinBox*>(QStringLiteral("lines_to_skip"))->value(), 1);
    // Nothing assigned yet: the core's refusal, and the window stays.
    Click(*dialog, "import");
    refused = !prompter_.messages.empty() && prompter_.messages.back().title == "Error importing" &&
              dialog->isVisible();

    // The amount from column 3 through the cell's list, by keyboard.
    fields->setFocus();
    fields->setCurrentIndex(fields->model()->index(0, 1));
    QTest::keyClick(fields->viewport(), Qt::Key_F2);
    auto* choice = fields->findChild<QComboBox*>(QStringLiteral("column_choice"));
    ASSERT_NE(choice, nullptr);
    // The list holds "Click to assign" plus one entry per column (four in this file), so the item
    // at index n is column n.
    ASSERT_EQ(choice->count(), 5);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("Click to assign"));
    EXPECT_EQ(choice->itemText(3), QStringLiteral("3: Amount"));
    choice->setCurrentIndex(3);
    QTest::keyClick(choice, Qt::Key_Return);
    EXPECT_EQ(fields->model()->index(0, 1).data().toString(), QStringLiteral("3: Amount"));
    // Two columns share the title "Posted": the choice by number tells them apart.
    dialog->assign(1, 0);
    dialog->assign(2, 1);
    EXPECT_EQ(fields->model()->index(1, 1).data().toString(), QStringLiteral("1: Posted"));
    QAbstractItemModel* preview = dialog->previewModel();
    // The preview has two rows, so the blank line is dropped, and three columns, one per assigned
    // field. The doubled quotes come back as single quotes.
    previewed = preview->rowCount() == 2 && preview->columnCount() == 3 &&
                preview->index(1, 2).data().toString() == QStringLiteral("Employer \"Inc\"") &&
                preview->index(0, 0).data().toString() == QStringLiteral("-12.50");
    Click(*dialog, "import");
  });
  // The second Import inside the handler commits the rows, and RunCsvImport then reports success.
  EXPECT_TRUE(RunCsvImport(context_, nullptr, kChecking, path));
  EXPECT_TRUE(refused);
  EXPECT_TRUE(previewed);
  ASSERT_FALSE(prompter_.messages.empty());
  EXPECT_EQ(prompter_.messages.back().title, "Import Succeeded");
  EXPECT_EQ(Count(kChecking), before + 2);
  // -12.50 is stored as -1250 minor units.
  EXPECT_EQ(Number("SELECT Amount FROM Transactions WHERE Deleted = 0 AND Account = 1 AND TransactionDate = "
                   "'2026-11-02'"),
            -1250);
}

TEST_F(StatementWindowTest, AnInvestmentAccountGetsTheInvestmentFields) {
  ledger::AccountValues values;
  values.name = "Brokerage";
  values.type = ledger::kInvestmentAccountType;
  const auto account = ledger::AddAccount(data(), values);
  ASSERT_TRUE(account);
  const std::filesystem::path path = WriteFile("inv.csv", "Date,Type,Security,Shares,Price\n");
  CsvMatchDialog dialog(context_, nullptr, *account, path, {"Date", "Type", "Security", "Shares", "Price"});
  // An investment account offers eight fields, and the labels are compared exactly as the dialog
  // spells them.
  ASSERT_EQ(dialog.fieldsView()->model()->rowCount(), 8);
  EXPECT_EQ(dialog.fieldsView()->model()->index(0, 0).data().toString(), QStringLiteral("Total Cost"));
  EXPECT_EQ(dialog.fieldsView()->model()->index(6, 0).data().toString(), QStringLiteral("Comission"));
  // Statement files go to bank accounts only.
  EXPECT_FALSE(RunOfxImport(context_, nullptr, *account, path));
  EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(StatementWindowTest, DroppedFilesOpenTheMatchingImport) {
  // Only the extension decides the kind, in any letter case; folders in the path play no part.
  EXPECT_EQ(KindOfDroppedFile(QStringLiteral("/a/b/Statement.QFX")), DroppedKind::Ofx);
  EXPECT_EQ(KindOfDroppedFile(QStringLiteral("x.ofx")), DroppedKind::Ofx);
  EXPECT_EQ(KindOfDroppedFile(QStringLiteral("x.Csv")), DroppedKind::Csv);
  EXPECT_EQ(KindOfDroppedFile(QStringLiteral("x.txt")), DroppedKind::None);

  // A bare widget is enough to receive drops once AcceptStatementDrops has set it up.
  QWidget target;
  target.resize(200, 200);
  ledger::AccountKey selected = kChecking;
  int finished = 0;
  // The selected account is read through the lambda at drop time, so changing `selected` later
  // changes what the next drop does.
  AcceptStatementDrops(&target, context_, [&] { return selected; }, [&](bool) { ++finished; });
  EXPECT_TRUE(target.acceptDrops());
  Show(target);

  // The enter event is sent first and the drop only if it was accepted, following Qt's drag order.
  // The mime data lives on the stack for the whole exchange.
  auto drop = [&](const std::filesystem::path& file) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    const bool accepted = enter.isAccepted();
    if (accepted) {
      QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&target, &dropped);
    }
    return accepted;
  };
  // A .txt file is refused at the enter event, so no drop event is sent for it.
  EXPECT_FALSE(drop(WriteFile("notes.txt", "x")));

  const std::filesystem::path csv = WriteFile("drop.csv", "Date,Amount\n2026-11-02,5.00\n");
  QString opened;
  OnNextModal([&](QWidget* modal) {
    opened = modal->objectName();
    // Rejecting the dialog still ends the import and calls the finished callback.
    static_cast<QDialog*>(modal)->reject();
  });
  ASSERT_TRUE(drop(csv));
  // The count is polled, so a callback that runs after the current event still counts.
  EXPECT_TRUE(WaitFor([&] { return finished == 1; }));
  EXPECT_EQ(opened, QStringLiteral("csvMatch"));

  // Without a selected account nothing is taken.
  selected = 0;
  // A selected account of 0 makes the enter event refuse even a CSV file.
  EXPECT_FALSE(drop(csv));
}

}  // namespace
}  // namespace tallyvane::gui
