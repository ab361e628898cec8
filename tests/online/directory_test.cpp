// The institution directory: fingerprint and seal, tampering from outside,
// the hand-entry checks, the install-time copy, the account form's choices
// and the download from a loopback directory service.
#include <gtest/gtest.h>

#include "online/directory.h"
#include "online/http_fetch.h"
#include "online/online_fixture.h"
#include "store/record.h"
#include "store/sql_format.h"

namespace tallyvane::online {
namespace {

using online::testing::RecordingProgress;
using online::testing::ServerOptions;
using online::testing::TestPki;
using online::testing::TestServer;
using online::testing::WriteAll;
using tallyvane::testing::RecordingPrompter;
using tallyvane::testing::TestData;

// Only the name and URL vary between calls. The fid and org are fixed, and port and ofxVersion are
// left unset, yet a loaded row reads them back as 443 and 22.
Institution Fi(std::string name, std::string url) {
  Institution fi;
  fi.name = std::move(name);
  fi.fid = "1001";
  fi.org = "ORG";
  fi.url = std::move(url);
  return fi;
}

// The Variables row with ID 'HSFIUL' holds the stored fingerprint that the tampering check
// compares against.
std::string StoredFingerprint(store::DataContext& data) {
  return store::QueryFirstText(data.db(), "SELECT Value FROM Variables WHERE ID = 'HSFIUL'");
}

// The fingerprint is read straight from the Variables row 'HSFIUL'. With no institutions it is
// empty, and a missing row with an empty directory is not tampering. The hex literals below are
// exact, so any change to what feeds the fingerprint or how it is computed breaks them.
TEST(Directory, FingerprintIsSha256OverLiveUrlsWithTheSalt) {
  TestData t;
  EXPECT_EQ(DirectoryFingerprint(t.context()), "");
  EXPECT_FALSE(IsDirectoryTampered(t.context())) << "no row and no institutions";
  const std::string a = AddInstitution(t.context(), Fi("Bank A", "https://a.test/ofx"));
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(AddInstitution(t.context(), Fi("Bank B", "https://b.test/ofx")).empty());
  // A row with an empty URL is still accepted and gets an ID, so the directory holds three rows
  // here.
  ASSERT_FALSE(AddInstitution(t.context(), Fi("No URL", "")).empty());
  // This literal was recorded after all three adds, so it covers both URLs and the row without
  // one.
  EXPECT_EQ(StoredFingerprint(t.context()), "3e86ca1a4528582e395f5599330df639d097d5903097835472eef6cd0e3de348");
  EXPECT_FALSE(IsDirectoryTampered(t.context()));

  // Deleting through the program rewrites the stored fingerprint, so the value changes and the
  // seal still matches.
  ASSERT_TRUE(DeleteInstitution(t.context(), a));
  EXPECT_EQ(StoredFingerprint(t.context()), "fca5803f63baa4c763dcaab34ef10d40c450d5d0f7a9acc432f4b1f5d74a0cc7");
  EXPECT_FALSE(IsDirectoryTampered(t.context())) << "a deletion through the program keeps the seal";
}

// Every protected column is read raw through SQL and must begin with "." in storage.
// LoadInstitution returns the plain values.
TEST(Directory, ProtectedColumnsAreStoredEncrypted) {
  TestData t;
  const std::string id = AddInstitution(t.context(), Fi("Bank A", "https://a.test/ofx"));
  for (const char* column : {"FIName", "FIId", "FIOrg", "FIUrl"}) {
    const std::string stored =
        store::QueryFirstText(t.db(), store::FormatSql("SELECT %s FROM FinancialInstitutions WHERE ID = '%Q'", {column, id}));
    EXPECT_EQ(stored.substr(0, 1), ".") << column;
  }
  const auto fi = LoadInstitution(t.context(), id);
  ASSERT_TRUE(fi);
  EXPECT_EQ(fi->name, "Bank A");
  EXPECT_EQ(fi->url, "https://a.test/ofx");
  // Fi never set a port or version, so 443 and 22 come from the add or load path, not from the
  // test.
  EXPECT_EQ(fi->port, 443);
  EXPECT_EQ(fi->ofxVersion, 22);
}

// The name swap copies another row's FIName as stored, already in protected form, and does not
// count as tampering. A plain-text URL written by SQL does count.
TEST(Directory, EditingUrlOutsideTheProgramIsTamperingButNameIsNot) {
  TestData t;
  const std::string id = AddInstitution(t.context(), Fi("Bank A", "https://a.test/ofx"));
  ASSERT_FALSE(AddInstitution(t.context(), Fi("Bank B", "https://b.test/ofx")).empty());
  // OFFSET 1 takes the stored name of a second row. The stored name is encoded text, not "Bank B"
  // itself.
  const std::string protectedOther =
      store::QueryFirstText(t.db(), "SELECT FIName FROM FinancialInstitutions WHERE FIName <> '' LIMIT 1 OFFSET 1");
  ASSERT_TRUE(t.db().exec(
      store::FormatSql("UPDATE FinancialInstitutions SET FIName = '%Q' WHERE ID = '%Q'", {protectedOther, id})));
  EXPECT_FALSE(IsDirectoryTampered(t.context()));
  ASSERT_TRUE(t.db().exec(store::FormatSql("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/' WHERE ID = '%Q'", {id})));
  EXPECT_TRUE(IsDirectoryTampered(t.context()));
  // SealDirectory accepts the directory as it now stands, including the outside URL, so the check
  // passes again.
  ASSERT_TRUE(SealDirectory(t.context()));
  EXPECT_FALSE(IsDirectoryTampered(t.context()));
  // Removing the fingerprint row with institutions listed is tampering too.
  ASSERT_TRUE(t.db().exec("DELETE FROM Variables WHERE ID = 'HSFIUL'"));
  EXPECT_TRUE(IsDirectoryTampered(t.context()));
}

// After a clear, no live rows remain and no fingerprint row remains. As in the first test, an
// empty directory without a row is not tampering.
TEST(Directory, ClearRetiresEveryRowAndDropsTheFingerprint) {
  TestData t;
  ASSERT_FALSE(AddInstitution(t.context(), Fi("Bank A", "https://a.test/ofx")).empty());
  ASSERT_TRUE(ClearDirectory(t.context()));
  EXPECT_TRUE(ListInstitutions(t.context()).empty());
  EXPECT_EQ(store::QueryFirstText(t.db(), "SELECT COUNT(*) FROM Variables WHERE ID = 'HSFIUL'"), "0");
  EXPECT_FALSE(IsDirectoryTampered(t.context()));
}

// A valid URL needs a scheme before "://", a non-empty host and, if a colon follows the host, a
// port made only of digits. Path characters such as space, quote, "#", "%", braces, DEL and "~"
// are refused, while "?", "=" and "&" pass.
TEST(InstitutionUrl, CheckFollowsTheFormRule) {
  struct Case {
    const char* url;
    bool valid;
  } cases[] = {
      {"https://ofx.bank.test/cgi/ofx", true},
      {"https://ofx.bank.test", true},
      {"https://ofx.bank.test:8443/ofx?x=1&y=2", true},
      {"ofx.bank.test/ofx", false},
      {"://host/x", false},
      {"https:///x", false},
      {"https://host:/x", false},
      {"https://host:84a3/x", false},
      {"https://host/a b", false},
      {"https://host/a\"b", false},
      {"https://host/a#b", false},
      {"https://host/a%20b", false},
      {"https://host/a{b}", false},
      {"https://host/a\x7f", false},
      {"https://host/a~b", false},
  };
  // Each URL is reported on failure, so a single broken case is easy to find.
  for (const Case& c : cases) EXPECT_EQ(IsValidInstitutionUrl(c.url), c.valid) << c.url;
}

// The form checks the name before the URL. With both bad, only the name is reported, and each
// failed check shows exactly one balloon.
TEST(InstitutionForm, ChecksInOrderWithBalloonsThenAddsSealed) {
  TestData t;
  RecordingPrompter prompter;
  InstitutionForm form;
  form.url = "bad";
  store::Status status = AddInstitutionByHand(t.context(), prompter, form);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.field, "name");
  // Only one prompt is shown, which confirms the check stops at its first failure.
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].kind, "balloon");
  EXPECT_EQ(prompter.shown[0].title, "Name required");
  EXPECT_EQ(prompter.shown[0].text, "Please enter a name for this Financial Institution.");

  form.name = "My Bank";
  status = AddInstitutionByHand(t.context(), prompter, form);
  EXPECT_EQ(status.field, "url");
  EXPECT_EQ(prompter.shown.back().text, "Please enter a valid URL.");
  // A failed URL check adds nothing, so the directory stays empty until every check passes.
  EXPECT_TRUE(ListInstitutions(t.context()).empty());

  form.url = "https://ofx.mybank.test/ofx";
  // An empty port is stored as 0. This differs from AddInstitution, whose rows read back 443.
  form.port = "";
  form.bankId = "021000021";
  std::string key;
  // The optional last argument receives the new row's key, which is then used to load it back.
  ASSERT_TRUE(AddInstitutionByHand(t.context(), prompter, form, &key).ok());
  const auto fi = LoadInstitution(t.context(), key);
  ASSERT_TRUE(fi);
  EXPECT_EQ(fi->port, 0) << "an empty port reads as 0";
  EXPECT_EQ(fi->bankId, "021000021");
  EXPECT_FALSE(IsDirectoryTampered(t.context()));
}

// Adding by hand to a tampered directory drops the row changed from outside and seals only what
// remains plus the new entry.
TEST(InstitutionForm, HandEntryNeverSealsATamperedDirectory) {
  TestData t;
  RecordingPrompter prompter;
  ASSERT_FALSE(AddInstitution(t.context(), Fi("Bank A", "https://a.test/ofx")).empty());
  ASSERT_TRUE(t.db().exec("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/'"));
  // This is positional initialisation: the test relies on the first member being the name and the
  // fourth the URL.
  InstitutionForm form{"Mine", "", "", "https://mine.test/ofx", "443", ""};
  ASSERT_TRUE(AddInstitutionByHand(t.context(), prompter, form).ok());
  const auto list = ListInstitutions(t.context());
  ASSERT_EQ(list.size(), 1u) << "the changed row is not carried under the new seal";
  EXPECT_EQ(list[0].name, "Mine");
  EXPECT_FALSE(IsDirectoryTampered(t.context()));
}

// On a sealed directory, deleting from the list asks nothing. Once a URL is changed outside, the
// delete offers the restore, and refusing it leaves every row as it was.
TEST(Directory, ListDeleteAsksForTheRestoreWhenTampered) {
  TestData t;
  RecordingPrompter prompter;
  RecordingProgress progress;
  const std::string a = AddInstitution(t.context(), Fi("Bank A", "https://a.test/ofx"));
  const std::string b = AddInstitution(t.context(), Fi("Bank B", "https://b.test/ofx"));
  // The first list argument is empty; only the key of Bank A is passed for deletion.
  ASSERT_TRUE(DeleteInstitutionsFromList(t.context(), {}, {a}, progress, prompter).ok());
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(ListInstitutions(t.context()).size(), 1u);
  EXPECT_FALSE(IsDirectoryTampered(t.context()));

  // "Deleted = 0" limits the outside change to Bank B, the only row still live.
  ASSERT_TRUE(t.db().exec("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/' WHERE Deleted = 0"));
  // No answer is queued on the prompter here, and the test treats that as refusing the restore
  // offer.
  const store::Status declined = DeleteInstitutionsFromList(t.context(), {}, {b}, progress, prompter);
  EXPECT_TRUE(declined.declined());
  EXPECT_EQ(prompter.shown.back().title, "Financial Institution data corrupted");
  EXPECT_EQ(ListInstitutions(t.context()).size(), 1u);
  EXPECT_TRUE(IsDirectoryTampered(t.context())) << "a refused delete does not reseal the changed row";
}

// The source holds four kinds of row: a normal one, one at version 16, a deleted one and a raw
// unprotected insert. Only "Kept" and "Plain" arrive, and the target's own "Old" row is gone.
TEST(Directory, CopyFromTemplateReplacesRowsByItsRules) {
  TestData t;
  TestData source;
  ASSERT_FALSE(AddInstitution(t.context(), Fi("Old", "https://old.test/")).empty());
  ASSERT_FALSE(AddInstitution(source.context(), Fi("Kept", "https://kept.test/")).empty());
  Institution old = Fi("Too old", "https://v1.test/");
  old.ofxVersion = 16;
  ASSERT_FALSE(AddInstitution(source.context(), old).empty());
  const std::string gone = AddInstitution(source.context(), Fi("Deleted", "https://gone.test/"));
  ASSERT_TRUE(DeleteInstitution(source.context(), gone));
  // A plain row written before protection, without a version or a port.
  ASSERT_TRUE(source.db().exec("INSERT INTO FinancialInstitutions (ID, FIName, FIId, FIOrg, FIUrl, BankID, Deleted) "
                               "VALUES (900, 'Plain', '7', 'P', 'https://plain.test/', '', 0)"));
  // The source context is closed before CopyDirectoryFromTemplate opens its data file by path.
  source.context().close();

  ASSERT_TRUE(CopyDirectoryFromTemplate(t.context(), source.paths().dataFile()));
  const auto list = ListInstitutions(t.context());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Kept");
  EXPECT_EQ(list[1].name, "Plain");
  EXPECT_EQ(list[1].url, "https://plain.test/");
  // The raw insert had no port column value, yet it reads back 443 after the copy.
  EXPECT_EQ(list[1].port, 443);
  // The copy alone leaves the fingerprint stale; the explicit SealDirectory below makes it match.
  EXPECT_TRUE(IsDirectoryTampered(t.context())) << "the update seals after the copy";
  ASSERT_TRUE(SealDirectory(t.context()));
  EXPECT_FALSE(IsDirectoryTampered(t.context()));
  // A template path that does not exist makes the copy return false.
  EXPECT_FALSE(CopyDirectoryFromTemplate(t.context(), t.paths().dataDir / "missing.vdb"));
}

// An empty directory offers "Download Financial Institutions" after the two fixed entries. Once
// any institution exists, its name takes that place.
TEST(InstitutionChoices, ListNamesOrOffersTheDownload) {
  TestData t;
  RecordingPrompter prompter;
  RecordingProgress progress;
  const OnlineSettings settings;
  // The lambda asks for the choices afresh on every call, so each check sees the directory's
  // current state.
  auto labels = [&] {
    std::vector<std::string> out;
    for (const auto& c : AccountInstitutionChoices(t.context(), settings, progress, prompter).choices) out.push_back(c.label);
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"Select one", "Add new Financial Institution",
                                                "Download Financial Institutions"}));
  const std::string id = AddInstitution(t.context(), Fi("Bank A", "https://a.test/ofx"));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Select one", "Add new Financial Institution", "Bank A"}));

  // Tampered and the restore declined: nothing is listed and the form is told.
  ASSERT_TRUE(t.db().exec("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/'"));
  // The tampered directory is withheld after the restore is refused, yet three choices are still
  // returned.
  const InstitutionChoices withheld = AccountInstitutionChoices(t.context(), settings, progress, prompter);
  EXPECT_TRUE(withheld.directoryWithheld);
  EXPECT_EQ(withheld.choices.size(), 3u);
  EXPECT_EQ(prompter.shown.back().title, "Financial Institution data corrupted");
  EXPECT_EQ(prompter.shown.back().buttons, (std::vector<std::string>{"Restore Financial Institutions", "Cancel"}));

  // Choosing AddNew on the tampered directory clears it before anything else, which is why the
  // list is empty and no longer tampered.
  ChooseInstitutionEntry(t.context(), settings, ChoiceKind::AddNew, progress, prompter);
  EXPECT_TRUE(ListInstitutions(t.context()).empty()) << "adding by hand to a tampered directory clears it first";
  EXPECT_FALSE(IsDirectoryTampered(t.context()));
}

// ---- Download from a loopback directory service ----

class DirectoryDownload : public ::testing::Test {
 protected:
  // Every download test needs the test CA and server certificates, so a failure here stops the
  // fixture.
  void SetUp() override { ASSERT_TRUE(TestPki::Get().ok()) << "openssl could not make the test certificates"; }

  // Documents are written into docs_, the directory that each test server is pointed at through
  // options.docs.
  void Doc(const std::string& name, const std::string& text) { WriteAll(docs_.path() / name, text); }

  // Three institutionid entries carry ids, but only 101 and 103 get a lookup document, so 102 is
  // fetched and yields nothing. The entry with an empty id and the <other> element are never
  // requested, as the count of four requests shows.
  void StandardDocs() {
    Doc("list.xml",
        "<?xml version=\"1.0\"?>\n<institutionlist>\n"
        "<institutionid id=\"101\" name=\"First Bank\"/>\n"
        "<institutionid id=\"\" name=\"No id\"/>\n"
        "<institutionid id=\"102\" name=\"Missing Bank\"/>\n"
        "<institutionid id=\"103\" name=\"Third Bank\"/>\n"
        "<other id=\"104\"/>\n"
        "</institutionlist>\n");
    Doc("lookup-101.xml",
        "<institution id=\"101\"><name>First Bank</name><fid>5001</fid><org>FIRST</org>"
        "<url>https://ofx.first.test/ofx</url><ofx>ignored</ofx></institution>");
    // The lookup for 103 has no id attribute and no fid, and its name holds an entity, to show how
    // such a document is read.
    Doc("lookup-103.xml", "<institution><name>Third &amp; Co</name><url>https://third.test/</url></institution>");
  }

  // The base URL gains a trailing slash, and the CA file makes the client trust the loopback
  // server's test certificate.
  OnlineSettings Settings(const TestServer& server) const {
    return OnlineSettings{server.base() + "/", TestPki::Get().caFile().string()};
  }

  TestData t_;
  tallyvane::testing::TempDir docs_;
  RecordingPrompter prompter_;
};

// The restore drops the row added by hand and imports the two institutions whose lookups exist. It
// asks nothing and leaves a sealed directory.
TEST_F(DirectoryDownload, RestoreRetiresHandAddedRowsAndSealsTheDownload) {
  StandardDocs();
  ServerOptions options;
  options.docs = docs_.path();
  TestServer server(options);
  ASSERT_TRUE(server.running());
  ASSERT_FALSE(AddInstitution(t_.context(), Fi("By hand", "https://hand.test/")).empty());

  RecordingProgress progress;
  std::vector<std::string> trace;
  const DownloadResult result = RestoreDirectory(t_.context(), Settings(server), progress, prompter_,
                                                 [&](std::string_view line) { trace.emplace_back(line); });
  EXPECT_EQ(result, DownloadResult::Done);
  const auto list = ListInstitutions(t_.context());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "First Bank");
  EXPECT_EQ(list[0].fid, "5001");
  EXPECT_EQ(list[0].org, "FIRST");
  EXPECT_EQ(list[0].url, "https://ofx.first.test/ofx");
  EXPECT_EQ(list[0].port, 443);
  // "&amp;" arrives decoded as "&", and the missing fid stays empty.
  EXPECT_EQ(list[1].name, "Third & Co");
  EXPECT_EQ(list[1].fid, "");
  EXPECT_FALSE(IsDirectoryTampered(t_.context()));
  EXPECT_TRUE(prompter_.shown.empty());

  EXPECT_EQ(progress.titles, (std::vector<std::string>{"Download and Import Financial Institution Data",
                                                       "Downloading data for institution:"}));
  // "Missing Bank" is shown as progress even though its lookup returns nothing, because names are
  // shown before each fetch.
  EXPECT_EQ(progress.texts, (std::vector<std::string>{"Downloading financial institution list...",
                                                      "Parsing financial institution list...", "First Bank",
                                                      "Missing Bank", "Third Bank"}));
  // The final fraction is 3 of 3: the three entries with ids, Missing Bank included.
  EXPECT_EQ(progress.fractions.back(), (std::pair<long long, long long>{3, 3}));
  // Trace lines appear only for the two institutions whose lookups parsed.
  EXPECT_EQ(trace, (std::vector<std::string>{"Institution id 101 -- Parsing data...",
                                             "Institution id 101 -- Importing data...",
                                             "Institution id 103 -- Parsing data...",
                                             "Institution id 103 -- Importing data..."}));
  // Neither working file is left behind in the data directory after the download.
  EXPECT_FALSE(std::filesystem::exists(t_.paths().dataDir / "FIList.xml"));
  EXPECT_FALSE(std::filesystem::exists(t_.paths().dataDir / "FIData.xml"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_TRUE(requests[0].starts_with("GET /api.php?all=yes HTTP/1.1\r\n")) << requests[0];
  // Request 2 is the lookup for 102, so lookups follow the list order: all=yes first, then 101,
  // 102 and 103.
  EXPECT_TRUE(requests[2].starts_with("GET /api.php?lookup=102 HTTP/1.1\r\n")) << requests[2];
}

TEST_F(DirectoryDownload, CancelHalfWayKeepsTheRowsFetchedSoFarSealed) {
  StandardDocs();
  ServerOptions options;
  options.docs = docs_.path();
  TestServer server(options);
  ASSERT_TRUE(server.running());
  // Cancel once the second institution's name was shown, before the third.
  RecordingProgress progress(4);
  EXPECT_EQ(RestoreDirectory(t_.context(), Settings(server), progress, prompter_), DownloadResult::Cancelled);
  const auto list = ListInstitutions(t_.context());
  // Only First Bank had been imported when cancel came. It stays, and the directory is sealed over
  // it.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "First Bank");
  EXPECT_FALSE(IsDirectoryTampered(t_.context()));
}

// Each failure ends with one message. The broken XML case checks only the start of the text,
// because the parser's own detail follows it.
TEST_F(DirectoryDownload, FailuresAreReportedInWords) {
  struct Case {
    const char* name;
    const char* list;  // nullptr: no list document at all
    std::string message;
  } cases[] = {
      {"no list", nullptr, "Financial institution list could not be downloaded."},
      {"broken xml", "<institutionlist><institutionid id=\"1\"></institutionlist>", "XML Parsing Error in list: "},
      {"no institutionlist", "<?xml version=\"1.0\"?><list><institutionid id=\"1\"/></list>",
       "Could not find institutionlist element."},
  };
  for (const Case& c : cases) {
    // Each case gets its own empty docs directory and server, so a missing list.xml really means
    // no list document.
    tallyvane::testing::TempDir docs;
    if (c.list != nullptr) WriteAll(docs.path() / "list.xml", c.list);
    ServerOptions options;
    options.docs = docs.path();
    TestServer server(options);
    ASSERT_TRUE(server.running());
    RecordingPrompter prompter;
    RecordingProgress progress;
    EXPECT_EQ(DownloadDirectory(t_.context(), Settings(server), progress, prompter), DownloadResult::Failed) << c.name;
    ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
    EXPECT_TRUE(prompter.shown[0].text.starts_with(c.message)) << c.name << ": " << prompter.shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(t_.paths().dataDir / "FIList.xml")) << c.name;
  }
}

// With each refused certificate the server never records a request. The message is the fixed
// sentence, a blank line, then the reason constant.
TEST_F(DirectoryDownload, CertificateRefusalIsAFailedDownloadThatSaysWhy) {
  StandardDocs();
  const struct {
    const char* cert;
    std::string_view reason;
  } cases[] = {
      {"untrusted", net::kCertificateUntrusted},
      {"expired", net::kCertificateExpired},
      {"wronghost", net::kCertificateWrongHost},
  };
  for (const auto& c : cases) {
    ServerOptions options;
    options.docs = docs_.path();
    options.cert = c.cert;
    TestServer server(options);
    ASSERT_TRUE(server.running());
    RecordingPrompter prompter;
    RecordingProgress progress;
    EXPECT_EQ(DownloadDirectory(t_.context(), Settings(server), progress, prompter), DownloadResult::Failed) << c.cert;
    EXPECT_TRUE(server.requests().empty()) << c.cert;
    ASSERT_EQ(prompter.shown.size(), 1u) << c.cert;
    EXPECT_EQ(prompter.shown[0].text, "Financial institution list could not be downloaded.\n\n" + std::string(c.reason))
        << c.cert;
  }
}

// CheckDirectoryIntegrity returns false and changes nothing when the restore offer is not taken.
// Once "Restore Financial Institutions" is queued, it runs the restore, and the two downloadable
// institutions remain sealed.
TEST_F(DirectoryDownload, OfferRestoreRunsTheRestoreOnlyWhenAsked) {
  StandardDocs();
  ServerOptions options;
  options.docs = docs_.path();
  TestServer server(options);
  ASSERT_TRUE(server.running());
  ASSERT_FALSE(AddInstitution(t_.context(), Fi("By hand", "https://hand.test/")).empty());
  ASSERT_TRUE(t_.db().exec("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/'"));
  RecordingProgress progress;
  EXPECT_FALSE(CheckDirectoryIntegrity(t_.context(), Settings(server), progress, prompter_));
  EXPECT_TRUE(IsDirectoryTampered(t_.context())) << "Cancel leaves everything unchanged";
  prompter_.answer("Restore Financial Institutions");
  EXPECT_TRUE(CheckDirectoryIntegrity(t_.context(), Settings(server), progress, prompter_));
  EXPECT_FALSE(IsDirectoryTampered(t_.context()));
  EXPECT_EQ(ListInstitutions(t_.context()).size(), 2u);
}

}  // namespace
}  // namespace tallyvane::online
