// The online commands end to end: settings, the directory by hand and from a
// loopback directory service, tampering seen by fi check, and a retrieval
// from the loopback OFX server printed and committed as import ofx does.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "online/online_fixture.h"
#include "store/db.h"

namespace tallyvane::cli {
namespace {

using online::testing::ServerOptions;
using online::testing::TestPki;
using online::testing::TestServer;
using online::testing::WriteAll;
using testing::CliRunner;

void Tamper(CliRunner& cli) {
  store::Db db;
  ASSERT_TRUE(db.open((cli.file("probe", "").parent_path() / "d" / "tallyvane.vdb").string()).ok());
  ASSERT_TRUE(db.exec("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/'"));
}

TEST(OnlineCli, SettingsAndTheDirectoryByHand) {
  CliRunner cli;
  // The directory address is only stored here, and nothing in this test connects to it; online
  // show must echo both settings verbatim.
  ASSERT_EQ(cli.run({"online", "set", "--directory", "https://127.0.0.1:9/dir/", "--ca-file", "/tmp/ca.pem"}).status, 0);
  EXPECT_EQ(cli.run({"--json", "online", "show"}).out,
            "{\"directory\":\"https://127.0.0.1:9/dir/\",\"ca_file\":\"/tmp/ca.pem\"}\n");

  // fi add refuses with exit 1 rather than a usage error when the name is missing or the URL
  // contains a space.
  const auto unnamed = cli.run({"fi", "add", "--url", "https://ofx.bank.test/"});
  EXPECT_EQ(unnamed.status, 1);
  EXPECT_NE(unnamed.err.find("Name required: Please enter a name for this Financial Institution."), std::string::npos)
      << unnamed.err;
  const auto badUrl = cli.run({"fi", "add", "--name", "Bank", "--url", "https://ofx.bank.test/a b"});
  EXPECT_EQ(badUrl.status, 1);
  EXPECT_NE(badUrl.err.find("Please enter a valid URL."), std::string::npos) << badUrl.err;

  // fi add prints the new id, and list fills in ofx_version 22 even though no version was given.
  const auto added = cli.run({"fi", "add", "--name", "Bank", "--url", "https://ofx.bank.test/", "--fid", "77",
                              "--org", "BK", "--bank-id", "021000021", "--port", "443"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "1\n");
  EXPECT_EQ(cli.run({"--json", "fi", "list"}).out,
            "[{\"id\":1,\"name\":\"Bank\",\"fid\":\"77\",\"org\":\"BK\",\"url\":\"https://ofx.bank.test/\","
            "\"bank_id\":\"021000021\",\"port\":443,\"ofx_version\":22}]\n");
  // Hand-added institutions never count as tampering, either before or after a delete.
  EXPECT_EQ(cli.run({"--json", "fi", "check"}).out, "{\"tampered\":false}\n");
  // Ids are given with a leading #, and an id that does not exist is a usage error.
  EXPECT_EQ(cli.run({"fi", "delete", "#5"}).status, 2);
  ASSERT_EQ(cli.run({"fi", "delete", "#1"}).status, 0);
  EXPECT_EQ(cli.run({"--json", "fi", "list"}).out, "[]\n");
  EXPECT_EQ(cli.run({"--json", "fi", "check"}).out, "{\"tampered\":false}\n");
}

TEST(OnlineCli, RestoreFromTheDirectoryServiceAndTheTamperCheck) {
  ASSERT_TRUE(TestPki::Get().ok());
  tallyvane::testing::TempDir docs;
  // The directory lists two institutions, but only id 7 has a lookup document, and restore's
  // progress messages name institution 7.
  WriteAll(docs.path() / "list.xml",
           "<institutionlist><institutionid id=\"7\" name=\"Seven Bank\"/><institutionid id=\"8\" name=\"Eight\"/>"
           "</institutionlist>");
  WriteAll(docs.path() / "lookup-7.xml",
           "<institution><name>Seven Bank</name><fid>7</fid><org>SVN</org><url>https://seven.test/ofx</url></institution>");
  ServerOptions options;
  options.docs = docs.path();
  TestServer server(options);
  ASSERT_TRUE(server.running());
  CliRunner cli;
  // The CA file from TestPki is stored with the directory address so that retrievals from the
  // loopback server can go through.
  ASSERT_EQ(cli.run({"online", "set", "--directory", server.base() + "/", "--ca-file", TestPki::Get().caFile().string()})
                .status,
            0);
  // Restore runs with a hand-added institution already stored, and still prints 1.
  ASSERT_EQ(cli.run({"fi", "add", "--name", "Mine", "--url", "https://mine.test/"}).status, 0);
  const auto restored = cli.run({"fi", "restore"});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(restored.out, "1\n");
  EXPECT_NE(restored.err.find("Downloading financial institution list..."), std::string::npos) << restored.err;
  EXPECT_NE(restored.err.find("Institution id 7 -- Importing data..."), std::string::npos) << restored.err;

  Tamper(cli);
  // After tampering, a check with no answer declines the offered restore, giving exit 1, tampered
  // true and the corruption message.
  const auto declined = cli.run({"--json", "fi", "check"});
  EXPECT_EQ(declined.status, 1);
  EXPECT_EQ(declined.out, "{\"tampered\":true}\n");
  EXPECT_NE(declined.err.find("Financial Institution data corrupted"), std::string::npos) << declined.err;
  // Answering with the restore button repairs the data, so a fresh check afterwards is clean.
  const auto accepted = cli.run({"--json", "--answer", "Restore Financial Institutions", "fi", "check"});
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  EXPECT_EQ(cli.run({"--json", "fi", "check"}).out, "{\"tampered\":false}\n");
}

TEST(OnlineCli, RetrieveShowsAndCommitsTheReviewWithoutPrintingCredentials) {
  ASSERT_TRUE(TestPki::Get().ok());
  ServerOptions options;
  // The canned reply carries a sign-on status of code 0 and the same two transactions as the
  // import tests, so retrieve results match what import ofx gives.
  options.response =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
      "</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20200105<TRNAMT>-12.50<FITID>1<NAME>Grocer</STMTTRN>\r\n"
      "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20200106<TRNAMT>100.00<FITID>2<NAME>Employer</STMTTRN>\r\n"
      "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
  TestServer server(options);
  ASSERT_TRUE(server.running());
  CliRunner cli;
  ASSERT_EQ(cli.run({"online", "set", "--ca-file", TestPki::Get().caFile().string()}).status, 0);
  ASSERT_EQ(cli.run({"fi", "add", "--name", "Loop", "--url", server.base() + "/ofx"}).status, 0);

  // An account with no online setup fails before any request is sent.
  const auto unset = cli.run({"retrieve", "Checking Account"});
  EXPECT_EQ(unset.status, 1);
  EXPECT_NE(unset.err.find("Financial institution needs to be set up"), std::string::npos) << unset.err;

  // --prompt-password stores no password, so the next retrieve must ask for one; with no answer it
  // exits 1 and the server's request list stays empty.
  const auto edited = cli.run({"account", "edit", "Checking Account", "--online", "--fi", "1", "--routing", "021000021",
                               "--number", "55501234", "--user-id", "jdoe", "--prompt-password"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  const auto noPassword = cli.run({"retrieve", "Checking Account"});
  EXPECT_EQ(noPassword.status, 1);
  EXPECT_NE(noPassword.err.find("Retrieve Transactions: Enter the password to access your bank account:"),
            std::string::npos)
      << noPassword.err;
  EXPECT_TRUE(server.requests().empty());

  const std::string secret = "Zq9-very-secret";
  // The dry run still contacts the server, as one of the two requests counted below, and shows the
  // same 8750 balance as import ofx.
  const auto dry = cli.run({"--json", "retrieve", "Checking Account", "--user-pass", secret, "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("\"balance_after\":8750"), std::string::npos) << dry.out;
  // Unticking row 2 drops the Grocer debit, so only the Employer credit reaches the register.
  const auto committed = cli.run({"--json", "retrieve", "Checking Account", "--user-pass", secret, "--untick", "2"});  // rows list the last transaction first
  ASSERT_EQ(committed.status, 0) << committed.err;
  const auto reg = cli.run({"--json", "register", "Checking Account", "--from", "2020-01-01", "--to", "2020-01-31"});
  EXPECT_EQ(reg.out.find("Grocer"), std::string::npos) << reg.out;
  EXPECT_NE(reg.out.find("Employer"), std::string::npos) << reg.out;

  // Exactly two requests arrive, the dry run and the commit, and the second carries the password
  // in its USERPASS element.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find("<USERPASS>" + secret + "\r\n"), std::string::npos);
  // Neither the password nor the user id may appear on either output stream of any run that used
  // or asked for them.
  for (const auto* result : {&dry, &committed, &noPassword}) {
    EXPECT_EQ(result->out.find(secret), std::string::npos);
    EXPECT_EQ(result->err.find(secret), std::string::npos);
    EXPECT_EQ(result->err.find("jdoe"), std::string::npos);
  }
}

}  // namespace
}  // namespace tallyvane::cli
