/*
 * Runs the import commands of the command-line tool end to end, each test on a fresh CliRunner.
 * OFX statements are shown, imported, imported again and held back by a reconciled date, and CSV
 * files are mapped by column title or position. Tests check the exit status (0 success, 1 a
 * declined question, 2 a usage error, 4 an unreadable file). Where data should change, they read
 * the register or the balances back to prove what was committed.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "store/db.h"

namespace tallyvane::cli {
namespace {

using testing::CliRunner;

// Two-transaction SGML statement shared by the OFX tests; its amounts net to -12.50 + 100.00 =
// 87.50, the 8750 balance the imports expect from an account starting at zero.
const char* kStatement =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20200105<TRNAMT>-12.50<FITID>1<NAME>Grocer</STMTTRN>\r\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20200106<TRNAMT>100.00<FITID>2<NAME>Employer</STMTTRN>\r\n"
    "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

TEST(ImportCli, OfxShowThenImportThenImportAgain) {
  CliRunner cli;
  const auto path = cli.file("bank.ofx", kStatement);
  const auto shown = cli.run({"--json", "ofx", "show", path.string()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("\"fitid\":\"2\""), std::string::npos) << shown.out;

  // The category option keys a review row by its number, here row 2, and the register check below
  // proves the category reached the committed transaction.
  const auto first = cli.run({"--json", "import", "ofx", "Checking Account", path.string(), "--category", "2=Food | Groceries"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("\"balance_after\":8750"), std::string::npos) << first.out;
  const auto reg = cli.run({"--json", "register", "Checking Account", "--from", "2020-01-01", "--to", "2020-01-31"});
  EXPECT_NE(reg.out.find("\"category\":\"Food | Groceries\""), std::string::npos) << reg.out;

  // A second import of the same statement must tick no row, so nothing new is committed and the
  // register output stays exactly the same.
  const auto again = cli.run({"--json", "import", "ofx", "Checking Account", path.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("\"ticked\":true"), std::string::npos) << again.out;
  EXPECT_EQ(cli.run({"--json", "register", "Checking Account", "--from", "2020-01-01", "--to", "2020-01-31"}).out, reg.out);
}

TEST(ImportCli, ReviewNamesItsAccountAndAsksBeforeAnAlreadyReconciledStatement) {
  CliRunner cli;
  const auto path = cli.file("bank.ofx", kStatement);
  // A dry run only reports counts; the later register check finding no Grocer shows that neither
  // it nor the declined import committed anything.
  const auto dry = cli.run({"import", "ofx", "Checking Account", path.string(), "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("Into Checking Account: 2 new, 0 likely duplicates\n"), std::string::npos) << dry.out;
  {
    // Marks the account reconciled through the statement's month directly in the database; the
    // enclosing block ends db before the next CLI run opens the same file.
    store::Db db;
    ASSERT_TRUE(db.open((cli.dataDir() / "tallyvane.vdb").string()).ok());
    ASSERT_TRUE(db.exec("UPDATE Accounts SET LastReconciled = '2020-01-31' WHERE AcctName = 'Checking Account'"));
  }
  // With no answer given, the reconciled-statement question counts as declined, giving exit 1 and
  // importing no rows.
  const auto unanswered = cli.run({"import", "ofx", "Checking Account", path.string()});
  EXPECT_EQ(unanswered.status, 1) << unanswered.err;
  EXPECT_NE(unanswered.err.find("Statement Already Reconciled"), std::string::npos) << unanswered.err;
  const std::string januaryOnly = cli.run({"register", "Checking Account", "--from", "2020-01-01", "--to", "2020-01-31"}).out;
  EXPECT_EQ(januaryOnly.find("Grocer"), std::string::npos) << "a declined question imports nothing";

  // Answering with the Import button lets the same file through.
  const auto answered = cli.run({"--answer", "Import", "import", "ofx", "Checking Account", path.string()});
  ASSERT_EQ(answered.status, 0) << answered.err;
  EXPECT_NE(cli.run({"register", "Checking Account", "--from", "2020-01-01", "--to", "2020-01-31"}).out.find("Grocer"),
            std::string::npos);
}

TEST(ImportCli, UnreadableStatementsAndCsvExitFour) {
  CliRunner cli;
  EXPECT_EQ(cli.run({"ofx", "show", "/nonexistent/x.ofx"}).status, 4);
  // The length argument keeps the embedded NUL bytes: 3 control bytes, 7 letters and a trailing
  // NUL make 11.
  const auto binary = cli.file("binary.csv", std::string("\x00\x01\x02garbage\x00", 11));
  const auto result = cli.run({"import", "csv", "Checking Account", binary.string(), "--map", "Amount=1", "--map", "Transaction Date=2"});
  EXPECT_EQ(result.status, 4);
  EXPECT_NE(result.err.find("Error opening file"), std::string::npos) << result.err;
}

TEST(ImportCli, CsvByColumnTitles) {
  CliRunner cli;
  // The first line supplies column titles, so only the -800.00 and 12.00 rows import, giving the
  // -788.00 balance checked below.
  const auto path = cli.file("bank.csv", "When,What,How much\r\n2020-02-01,Rent,-800.00\r\n2020-02-03,Refund,12.00\r\n");
  // A map may name a column by its title or by its number, and both forms can be mixed in one run.
  const auto result = cli.run({"import", "csv", "Checking Account", path.string(), "--map", "Amount=How much", "--map",
                               "Transaction Date=When", "--map", "Payee=2"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("Import Succeeded: CSV file was imported successfully."), std::string::npos) << result.err;
  const auto balances = cli.run({"balances"});
  EXPECT_NE(balances.out.find("Checking Account: -$788.00"), std::string::npos) << balances.out;
  // A title that is absent from the header line is a usage error, exit 2.
  EXPECT_EQ(cli.run({"import", "csv", "Checking Account", path.string(), "--map", "Amount=Nope"}).status, 2);
}

}  // namespace
}  // namespace tallyvane::cli
