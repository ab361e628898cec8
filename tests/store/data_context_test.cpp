/*
 * Tests the store layer from the data file up: the template's rows and indexes, first-start
 * provisioning with its one-time migration of protected columns, opening a data context on damaged
 * or older files, and where paths point. Most tests work in a fresh temporary folder through
 * PathsIn, while the template tests use TestData. Provisioning and migration are linked through
 * the UpdatePack setting: provisioning sets it to 4, and once it is 4 a later start leaves the
 * file's values as they are.
 */
#include "store/data_context.h"

#include <gtest/gtest.h>

#include <fstream>

#include "store/protect.h"
#include "store/record.h"
#include "store/settings.h"
#include "support/test_support.h"

namespace tallyvane::store {
namespace {

using tallyvane::testing::PathsIn;
using tallyvane::testing::TempDir;
using tallyvane::testing::TestData;
using tallyvane::testing::UsLocale;

// Reads the first column of the first row as an int, for COUNT and MAX queries.
int Count(Db& db, const std::string& sql) { return Query(db, sql).int32(0, -1); }

TEST(Template, HoldsTheRowsANewUserStartsWith) {
  TestData data;
  Db& db = data.db();
  EXPECT_EQ(QueryFirstText(db, "SELECT AccountTypeName FROM AccountTypes WHERE ID = 4"), "Investment");
  // Every account type's Asset flag is 0 or 1, and the credit card and liability types are the two
  // non-asset types checked by name.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM AccountTypes WHERE Asset NOT IN (0, 1)"), 0);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM AccountTypes WHERE Asset = 0 AND AccountTypeName IN ('Credit Card', 'Liability')"), 2);
  for (const char* name : {"Checking Account", "Savings Account", "Credit Card"}) {
    EXPECT_EQ(Count(db, FormatSql("SELECT COUNT(*) FROM Accounts WHERE AcctName = '%Q' AND Deleted = 0", {name})), 1)
        << name;
  }
  // Every shipped table's counter stands above its highest key.
  for (const char* table : {"Accounts", "AccountTypes", "Categories"}) {
    // A NextKey above MAX(ID) keeps newly issued keys from colliding with the shipped rows.
    const int next = Count(db, FormatSql("SELECT NextKey FROM RecordKeys WHERE ListName = '%s'", {table}));
    const int highest = Count(db, FormatSql("SELECT MAX(ID) FROM %s", {table}));
    EXPECT_GT(next, highest) << table;
  }
  // Two levels: every subcategory's parent is a top-level header of the same kind.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM Categories c JOIN Categories p ON c.Parent = p.ID "
                      "WHERE p.Header != 1 OR p.Parent != 0 OR p.Expense != c.Expense"),
            0);
  // The template must hold income categories as well as expense subcategories.
  EXPECT_GT(Count(db, "SELECT COUNT(*) FROM Categories WHERE Expense = 0"), 0);
  EXPECT_GT(Count(db, "SELECT COUNT(*) FROM Categories WHERE Expense = 1 AND Parent != 0"), 0);
}

TEST(Template, KeysCompareAsIntegersAndLookupsUseIndexes) {
  TestData data;
  Db& db = data.db();
  // The text literal '2' still finds integer ID 2, through SQLite's integer column affinity.
  EXPECT_EQ(QueryFirstText(db, "SELECT AcctName FROM Accounts WHERE ID = '2'"), "Savings Account");
  EXPECT_EQ(QueryFirstText(db, "SELECT COUNT(*) FROM Accounts WHERE Deleted = 0"), "3");
  auto plan = [&](const std::string& sql) {
    Query q(db, "EXPLAIN QUERY PLAN " + sql);
    std::string text;
    // Column 3 of EXPLAIN QUERY PLAN is the detail text, which names the index used.
    for (; q.hasRow(); q.next()) text += q.text(3) + ";";
    return text;
  };
  // The ID lookup must use the rowid and the others an index, so none of them scans its whole
  // table.
  EXPECT_NE(plan("SELECT * FROM Transactions WHERE ID = '5'").find("INTEGER PRIMARY KEY"), std::string::npos);
  EXPECT_NE(plan("SELECT * FROM Misc WHERE ID = 'Options'").find("INDEX"), std::string::npos);
  EXPECT_NE(plan("SELECT * FROM Transactions WHERE Account = 3 AND TransactionDate >= '2020-01-01'").find("INDEX"),
            std::string::npos);
  EXPECT_NE(plan("SELECT * FROM SplitTransactions WHERE TransactionID = 9").find("INDEX"), std::string::npos);
  EXPECT_NE(plan("SELECT * FROM MonthlyBalances WHERE Account = 1 AND TimeStamp = 24000").find("INDEX"),
            std::string::npos);
}

TEST(Provision, CopiesTemplateOnceThenLeavesTheFileAlone) {
  TempDir dir;
  Paths paths = PathsIn(dir.path());
  MemorySettings settings;
  ProvisionResult first = ProvisionDataFileAtStartup(paths, settings);
  ASSERT_TRUE(first.status.ok());
  EXPECT_EQ(first.outcome, ProvisionOutcome::Copied);
  // A copied template counts as current, so UpdatePack is set to 4 at once.
  EXPECT_EQ(settings.readInt("Settings", "UpdatePack"), 4);
  const auto stamp = std::filesystem::last_write_time(paths.dataFile());
  const auto size = std::filesystem::file_size(paths.dataFile());
  // The second call finds the file and must leave its time stamp and size unchanged.
  ProvisionResult second = ProvisionDataFileAtStartup(paths, settings);
  EXPECT_EQ(second.outcome, ProvisionOutcome::Existing);
  EXPECT_EQ(std::filesystem::last_write_time(paths.dataFile()), stamp);
  EXPECT_EQ(std::filesystem::file_size(paths.dataFile()), size);
  // No temporary .part file may remain beside the data file.
  EXPECT_FALSE(std::filesystem::exists(paths.dataFile().string() + ".part"));
}

TEST(Provision, MissingTemplateOpensAnEmptyDatabaseWithDefaults) {
  TempDir dir;
  Paths paths = PathsIn(dir.path());
  paths.templateFile = dir / "nowhere.vdb";
  MemorySettings settings;
  ProvisionResult result = ProvisionDataFileAtStartup(paths, settings);
  ASSERT_TRUE(result.status.ok());
  EXPECT_EQ(result.outcome, ProvisionOutcome::TemplateMissing);
  // The result carries the template path, so the caller can name the missing file.
  EXPECT_EQ(result.templatePath, dir / "nowhere.vdb");
  EXPECT_FALSE(std::filesystem::exists(paths.dataFile()));
  // Without a data file the context still opens, with US regional defaults: a dollar sign and two
  // digits.
  DataContext context(paths, UsLocale());
  ASSERT_TRUE(context.openDataContext().ok());
  EXPECT_EQ(context.regional().currencySymbol, "$");
  EXPECT_EQ(context.regional().currencyDigits, 2);
}

TEST(Provision, UncreatableDataFolderFailsClearly) {
  TempDir dir;
  std::ofstream(dir / "file") << "x";
  Paths paths = PathsIn(dir.path());
  // dataDir lies under a regular file, so it can never be created.
  paths.dataDir = dir / "file" / "sub";
  MemorySettings settings;
  ProvisionResult result = ProvisionDataFileAtStartup(paths, settings);
  EXPECT_FALSE(result.status.ok());
  EXPECT_NE(result.status.message.find("could not be created"), std::string::npos);
}

TEST(Provision, MigrationRewritesPlainProtectedColumnsOnce) {
  TempDir dir;
  Paths paths = PathsIn(dir.path());
  ASSERT_TRUE(EnsureDataDir(paths).ok());
  // Copying the template directly, rather than through provisioning, leaves UpdatePack unset in
  // the fresh settings, so the first provisioning call below runs the migration.
  std::filesystem::copy_file(paths.templateFile, paths.dataFile());
  // Protected values here start with '.', as the migrated ones must after the run.
  const std::string protectedNotes = "." + ProtectText(kDefaultProtectionKey, "already");
  {
    Db db;
    ASSERT_TRUE(db.open(paths.dataFile().string()).ok());
    ASSERT_TRUE(db.exec("UPDATE Accounts SET AcctDescription = 'plain desc', AcctNumber = '12345' WHERE ID = 1"));
    ASSERT_TRUE(db.exec(FormatSql("UPDATE Accounts SET AcctNotes = '%Q' WHERE ID = 2", {protectedNotes})));
    ASSERT_TRUE(db.exec("UPDATE Accounts SET Deleted = 1, RoutingNumber = 'r-plain' WHERE ID = 3"));
    ASSERT_TRUE(db.exec("INSERT INTO FinancialInstitutions (ID, FIName, FIId, FIOrg, FIUrl, Deleted) VALUES "
                        "(1, 'Bank', '', '', 'https://ofx.example', 0)"));
    // Saving row 2 would trip this trigger: it must not be written.
    ASSERT_TRUE(db.exec("CREATE TABLE Saves (ID INTEGER); CREATE TRIGGER Watch AFTER UPDATE ON Accounts "
                        "BEGIN INSERT INTO Saves VALUES (NEW.ID); END"));
  }
  MemorySettings settings;
  // The migration runs inside the provisioning of an existing file.
  ASSERT_EQ(ProvisionDataFileAtStartup(paths, settings).outcome, ProvisionOutcome::Existing);

  Db db;
  ASSERT_TRUE(db.open(paths.dataFile().string()).ok());
  Table accounts(db, "Accounts");
  Record r;
  ASSERT_TRUE(LoadRecord(accounts, r, "1"));
  // The stored text now starts with '.', while getProtected returns the original plain value.
  EXPECT_EQ(r.getString("AcctDescription").front(), '.');
  EXPECT_EQ(r.getProtected("AcctDescription"), "plain desc");
  EXPECT_EQ(r.getProtected("AcctNumber"), "12345");
  ASSERT_TRUE(LoadRecord(accounts, r, "3"));  // deleted rows too
  EXPECT_EQ(r.getProtected("RoutingNumber"), "r-plain");
  EXPECT_EQ(r.getString("RoutingNumber").front(), '.');
  ReleaseRecord(r);
  // The bank's URL column is migrated too.
  EXPECT_EQ(QueryFirstText(db, "SELECT FIUrl FROM FinancialInstitutions WHERE ID = 1").front(), '.');
  // The absence of a Saves row for ID 2 proves that the already protected row was never updated;
  // its text is also unchanged.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM Saves WHERE ID = 2"), 0);
  EXPECT_EQ(QueryFirstText(db, "SELECT AcctNotes FROM Accounts WHERE ID = 2"), protectedNotes);

  // With UpdatePack at 4 a later start touches nothing.
  ASSERT_TRUE(db.exec("UPDATE Accounts SET AcctDescription = 'plain again' WHERE ID = 1"));
  db.close();
  // The settings still hold UpdatePack 4 from the first run, so this plain value survives.
  EXPECT_EQ(ProvisionDataFileAtStartup(paths, settings).outcome, ProvisionOutcome::Existing);
  ASSERT_TRUE(db.open(paths.dataFile().string()).ok());
  EXPECT_EQ(QueryFirstText(db, "SELECT AcctDescription FROM Accounts WHERE ID = 1"), "plain again");
}

TEST(OpenDataContext, DamagedFileIsRefusedWithAMessage) {
  TempDir dir;
  Paths paths = PathsIn(dir.path());
  ASSERT_TRUE(EnsureDataDir(paths).ok());
  // 4096 bytes of one repeated value carry no database header, which makes the file unreadable as
  // a database.
  std::ofstream(paths.dataFile(), std::ios::binary) << std::string(4096, '\x5a');
  DataContext context(paths, UsLocale());
  const Status opened = context.openDataContext();
  EXPECT_FALSE(opened.ok());
  // The failure is marked as a file error, and the database is not left open.
  EXPECT_TRUE(opened.fileError());
  EXPECT_NE(opened.message.find("cannot be read"), std::string::npos);
  EXPECT_FALSE(context.db().isOpen());
}

// A data file made before the by-name indexes (the template's tables alone,
// with rows) gains them at its first open, once, with its rows untouched.
TEST(OpenDataContext, FileMadeBeforeTheNameIndexesGainsThemOnce) {
  TempDir dir;
  Paths paths = PathsIn(dir.path());
  ASSERT_TRUE(EnsureDataDir(paths).ok());
  const char* const names[] = {"TvPayeesByName", "TvCategoriesByName", "TvAccountsByName", "TvSecuritiesByName",
                               "TvBudgetsByName"};
  {
    Db old;
    ASSERT_TRUE(old.open(paths.dataFile().string()).ok());
    Db source;
    ASSERT_TRUE(source.open(TALLYVANE_TEST_TEMPLATE).ok());
    std::vector<std::string> tables;
    // Only the CREATE TABLE statements are copied, so the file has the tables but none of the
    // indexes.
    for (Query q(source, "SELECT sql FROM sqlite_master WHERE type = 'table'"); q.hasRow(); q.next()) {
      tables.push_back(q.string(0));
    }
    for (const std::string& sql : tables) ASSERT_TRUE(old.exec(sql)) << sql << ": " << old.lastError();
    // Rows with duplicate and differently cased names check that the new indexes change no query
    // answers.
    ASSERT_TRUE(old.exec("INSERT INTO PayAccounts VALUES (1, 'Grocer', '', 0, 1), (2, 'Grocer', '', 7, 0), "
                         "(3, 'grocer', '', 0, 0)"));
    ASSERT_TRUE(old.exec("INSERT INTO Categories VALUES (1, 'Food', 1, 0, 0, '', 1, 0), "
                         "(2, 'Groceries', 0, 1, 0, '', 1, 0), (3, 'Groceries', 0, 0, 0, '', 1, 0)"));
    EXPECT_EQ(Count(old, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'Tv%'"), 0);
  }
  auto plan = [](Db& db, const std::string& sql) {
    std::string text;
    for (Query q(db, "EXPLAIN QUERY PLAN " + sql); q.hasRow(); q.next()) text += q.text(3) + ";";
    return text;
  };
  // Opening twice checks that each index is added once and that a second open neither fails nor
  // duplicates it.
  for (int open = 0; open < 2; ++open) {
    DataContext context(paths, UsLocale());
    ASSERT_TRUE(context.openDataContext().ok());
    Db& db = context.db();
    for (const char* name : names) {
      EXPECT_EQ(Count(db, FormatSql("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '%s'", {name})),
                1)
          << name;
    }
    EXPECT_NE(plan(db, "SELECT ID FROM PayAccounts WHERE PayName = 'Grocer' AND Deleted = 0").find("TvPayeesByName"),
              std::string::npos);
    // The categories index must be used for a lookup by name and parent.
    EXPECT_NE(plan(db, "SELECT ID FROM Categories WHERE PayCategory = 'Groceries' and Parent = 1 AND Deleted = 0")
                  .find("TvCategoriesByName (PayCategory=?)"),
              std::string::npos);
    // The same rows answer as before: exact names, and of several rows of
    // one name the first in table order (a subcategory before a later top
    // level one, a deleted payee before a later live one).
    EXPECT_EQ(QueryFirstText(db, "SELECT ID FROM PayAccounts WHERE PayName = 'Grocer' AND Deleted = 0"), "2");
    // Without the Deleted filter, the deleted row 1 comes first. The lowercase 'grocer' row 3
    // never matches.
    EXPECT_EQ(QueryFirstText(db, "SELECT ID FROM PayAccounts WHERE PayName = 'Grocer'"), "1");
    EXPECT_EQ(QueryFirstText(db, "SELECT ID FROM Categories WHERE PayCategory = 'Groceries' AND Deleted = 0"), "2");
    EXPECT_EQ(QueryFirstText(db, "SELECT ID FROM Categories WHERE PayCategory = 'Groceries' and Parent = 1 AND "
                                 "Deleted = 0"),
              "2");
  }
}

TEST(OpenDataContext, NamedDatabasesLiveInTheDataFolder) {
  TempDir dir;
  Paths paths = PathsIn(dir.path());
  // The name matches the main file regardless of case, so it maps to the data file itself. Any
  // other name becomes that name plus .vdb in the data folder.
  EXPECT_EQ(paths.namedDatabase("tallyVANE"), paths.dataFile());
  EXPECT_EQ(paths.namedDatabase("Other"), paths.dataDir / "Other.vdb");
  EXPECT_EQ(paths.restoreTestCopy(), paths.dataDir / "Tallyvane_TestRestore.vdb");
}

TEST(IsDataFile, AcceptsADataFileAndRemovesTheTestCopy) {
  TestData data;
  TempDir backup;
  std::filesystem::copy_file(data.paths().dataFile(), backup / "tallyvane.vdb");
  // A real data file in the backup folder is accepted, and the test copy made to check it is
  // removed.
  EXPECT_TRUE(IsDataFile(data.paths(), backup.path()));
  EXPECT_FALSE(std::filesystem::exists(data.paths().restoreTestCopy()));

  TempDir other;
  {
    Db db;
    ASSERT_TRUE(db.open((other / "tallyvane.vdb").string()).ok());
    // A database holding only a reduced AccountTypes table is not accepted as a data file.
    ASSERT_TRUE(db.exec("CREATE TABLE AccountTypes (ID INTEGER, AccountTypeName TEXT, Asset INTEGER)"));
  }
  EXPECT_FALSE(IsDataFile(data.paths(), other.path()));
  TempDir empty;
  EXPECT_FALSE(IsDataFile(data.paths(), empty.path()));
  std::ofstream(empty / "tallyvane.vdb") << "not a database";
  EXPECT_FALSE(IsDataFile(data.paths(), empty.path()));
  // Every check, accepted or refused, leaves no test copy behind.
  EXPECT_FALSE(std::filesystem::exists(data.paths().restoreTestCopy()));
}

TEST(Paths, OverridesKeepEverythingAwayFromHome) {
  PathOverrides overrides{"/tmp/tv-data", "/tmp/tv-config"};
  const Paths paths = ResolvePaths(overrides, "/opt/tallyvane/bin/tallyvane-cli");
  EXPECT_EQ(paths.dataFile(), std::filesystem::path("/tmp/tv-data/tallyvane.vdb"));
  EXPECT_EQ(paths.settingsFile, std::filesystem::path("/tmp/tv-config/Tallyvane.conf"));
  // The template is found relative to the executable: from its bin folder up one level and into
  // share/tallyvane.
  EXPECT_EQ(paths.templateFile, std::filesystem::path("/opt/tallyvane/share/tallyvane/tallyvane-0.vdb"));
}

}  // namespace
}  // namespace tallyvane::store
