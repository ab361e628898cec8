/*
 * Tests the record layer against a temporary SQLite file holding one PayAccounts table. A Table
 * names a table on a Db. NewRecord, LoadRecord and their variants bind a Record to a row, and
 * setters mark it dirty only when a value changes. SaveRecord, ReleaseRecord or the end of the
 * record's scope then write it, either as an INSERT or as an UPDATE of the changed columns only.
 * Keys come from a per-table counter in RecordKeys that is made on first use, and WriteGuard,
 * ReadGuard and JoinedWrites wrap the writes in transactions and savepoints.
 */
#include "store/record.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tallyvane::store {
namespace {

using tallyvane::testing::TempDir;

// A small file with one table of the data file's shape and a log of every
// statement SQLite runs, so tests can see what the layer wrote.
class RecordTest : public ::testing::Test {
 protected:
  // Only PayAccounts is made here. RecordKeys appears when a key is first taken, and the rollback
  // test relies on that.
  void SetUp() override {
    ASSERT_TRUE(db_.open((dir_ / "t.vdb").string()).ok());
    ASSERT_TRUE(db_.exec("CREATE TABLE PayAccounts (ID INTEGER PRIMARY KEY, PayName TEXT, Notes TEXT, "
                         "Category INTEGER, Deleted INTEGER)"));
  }

  int Count(const std::string& sql) { return Query(db_, sql).int32(0, -1); }

  TempDir dir_;
  Db db_;
};

TEST_F(RecordTest, FirstKeyCreatesRecordKeysRowThenCounts) {
  Table payees(db_, "PayAccounts");
  EXPECT_EQ(payees.nextKey(), "1");
  // nextKey hands out the stored value and stores one more, as text: once the counter is set to
  // 41, the call gives "41" and leaves "42".
  EXPECT_EQ(QueryFirstText(db_, "SELECT NextKey FROM RecordKeys WHERE ListName = 'PayAccounts'"), "2");
  EXPECT_EQ(payees.nextKey(), "2");
  ASSERT_TRUE(db_.exec("UPDATE RecordKeys SET NextKey = '41' WHERE ListName = 'PayAccounts'"));
  EXPECT_EQ(payees.nextKey(), "41");
  EXPECT_EQ(QueryFirstText(db_, "SELECT NextKey FROM RecordKeys WHERE ListName = 'PayAccounts'"), "42");
  // Each table counts on its own.
  Table other(db_, "Budgets");
  // Budgets does not exist in the file, yet it still gets "1", because the counter is a RecordKeys
  // row named after the table.
  EXPECT_EQ(other.nextKey(), "1");
}

TEST_F(RecordTest, KeysAreNeverReusedAfterDelete) {
  Table payees(db_, "PayAccounts");
  std::string first;
  {
    // The record is written when it leaves this scope, which is why DeleteRow finds its row.
    Record r;
    NewRecord(payees, r);
    r.setText("PayName", "A");
    first = r.key();
  }
  ASSERT_TRUE(DeleteRow(payees, first));
  Record again;
  NewRecord(payees, again);
  // The counter has already moved past the deleted key, so the new record gets a fresh one.
  EXPECT_NE(again.key(), first);
}

TEST_F(RecordTest, InsertWritesAllFieldsUpdateOnlyChanged) {
  Table payees(db_, "PayAccounts");
  Record r;
  NewRecord(payees, r);
  r.setText("PayName", "Grocer");
  r.setText("Notes", "weekly");
  r.setInt("Category", 0);
  r.setFlag("Deleted", false);
  // An INSERT names the key column and every field in the order they were set, with each value
  // quoted as text, so the integer and the flag both appear as '0'.
  EXPECT_EQ(SaveStatementText(r),
            "INSERT INTO PayAccounts (ID, PayName, Notes, Category, Deleted) VALUES ('1', 'Grocer', 'weekly', '0', '0')");
  ASSERT_TRUE(SaveRecord(r));
  // A successful save clears the dirty state and records the key under which the row now exists.
  EXPECT_FALSE(r.isDirty());
  EXPECT_EQ(r.storedKey(), "1");

  Record loaded;
  ASSERT_TRUE(LoadRecord(payees, loaded, "1"));
  loaded.setText("Notes", "monthly");
  // Only the changed column is written, so PayName keeps its stored value, as the reads below
  // confirm.
  EXPECT_EQ(SaveStatementText(loaded), "UPDATE PayAccounts SET Notes = 'monthly' WHERE ID = '1'");
  ReleaseRecord(loaded);
  EXPECT_EQ(QueryFirstText(db_, "SELECT Notes FROM PayAccounts WHERE ID = 1"), "monthly");
  EXPECT_EQ(QueryFirstText(db_, "SELECT PayName FROM PayAccounts WHERE ID = 1"), "Grocer");
}

TEST_F(RecordTest, SettingTheSameValueLeavesRecordClean) {
  ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (7, 'Same', '', 0, 0)"));
  Table payees(db_, "PayAccounts");
  Record r;
  ASSERT_TRUE(LoadRecord(payees, r, "7"));
  r.setText("PayName", "Same");
  r.setInt("Category", 0);
  EXPECT_FALSE(r.isDirty());
  // A trigger would reveal any write at release.
  ASSERT_TRUE(db_.exec("CREATE TRIGGER NoWrites BEFORE UPDATE ON PayAccounts BEGIN SELECT RAISE(ABORT, 'x'); END"));
  // The trigger aborts any UPDATE, and a failed write raises writeFailures, so an unchanged count
  // shows that release wrote nothing.
  const uint64_t failures = db_.writeFailures();
  ReleaseRecord(r);
  EXPECT_EQ(db_.writeFailures(), failures);
}

TEST_F(RecordTest, QuotesPercentBackslashAndUnicodeRoundTrip) {
  Table payees(db_, "PayAccounts");
  // The values carry quotes, percent patterns, backslashes, a newline and multibyte text, so any
  // faulty quoting or format expansion would change what is read back.
  const std::string values[] = {"O'Brien", "100% 'sure'", "C:\\path\\", "Zoë – Ünïcødé ✓ 日本", "line\nbreak", "%s%Q%d"};
  std::vector<std::string> keys;
  for (const std::string& value : values) {
    Record r;
    NewRecord(payees, r);
    r.setText("PayName", value);
    keys.push_back(r.key());
    if (value == "O'Brien") {
      EXPECT_NE(SaveStatementText(r).find("'O''Brien'"), std::string::npos);
    }
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Record r;
    ASSERT_TRUE(LoadRecord(payees, r, keys[i]));
    EXPECT_EQ(r.getString("PayName"), values[i]);
  }
}

TEST_F(RecordTest, DuplicateNameCheckFindsQuotedNamesAndExcludesOwnRow) {
  ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (1, 'O''Brien', '', 0, 0), (2, 'Gone', '', 0, 1)"));
  // The name is spliced into a quoted %s, so it must be escaped. The crafted name on the last line
  // finds nothing instead of matching every row.
  constexpr std::string_view kFormat = "SELECT ID FROM PayAccounts WHERE PayName = '%s' AND Deleted = 0";
  EXPECT_EQ(FindDuplicateName(db_, kFormat, "O'Brien").value_or(""), "1");
  // Passing key "1" as the last argument leaves out row 1, the only match.
  EXPECT_FALSE(FindDuplicateName(db_, kFormat, "O'Brien", std::nullopt, "1").has_value());
  EXPECT_FALSE(FindDuplicateName(db_, kFormat, "Gone").has_value());
  EXPECT_FALSE(FindDuplicateName(db_, kFormat, "o'brien").has_value());  // exact, with case
  EXPECT_FALSE(FindDuplicateName(db_, kFormat, "x' OR '1'='1").has_value());
}

TEST_F(RecordTest, FieldReadsTable) {
  // The columns hold awkward values: text with a numeric prefix, empty text, NULL, and '-7' stored
  // in an INTEGER column.
  ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (3, '12abc', '', NULL, '-7')"));
  Table payees(db_, "PayAccounts");
  Record r;
  ASSERT_TRUE(LoadRecord(payees, r, "3"));
  // Integer reads take the leading digits, so "12abc" gives 12.
  EXPECT_EQ(r.getInt("PayName", 99), 12);
  EXPECT_EQ(r.getInt("Notes", 99), 0);      // empty reads 0
  EXPECT_EQ(r.getInt("Category", 99), 0);   // NULL reads as empty
  EXPECT_EQ(r.getInt("Missing", 99), 99);   // absent gives the default
  EXPECT_EQ(r.getInt("Deleted"), -7);
  EXPECT_TRUE(r.getFlag("Deleted"));
  EXPECT_TRUE(r.getFlag("Missing", true));
  EXPECT_EQ(r.getInt64("Missing"), 0);
  EXPECT_DOUBLE_EQ(r.getReal("Notes"), 0.75);
  EXPECT_EQ(r.getText("Missing", "dflt"), "dflt");
  EXPECT_FALSE(r.hasField("ID"));  // the key column is the record's key
  EXPECT_EQ(r.key(), "3");
}

TEST_F(RecordTest, TextReadsAreCutAt259Characters) {
  Table payees(db_, "PayAccounts");
  std::string longName;
  for (int i = 0; i < 300; ++i) longName += "é";
  {
    Record r;
    NewRecord(payees, r);
    r.setText("PayName", longName);
  }
  Record r;
  ASSERT_TRUE(LoadRecord(payees, r, "1"));
  // Each "é" is two UTF-8 bytes, so cutting at 259 characters gives 518 bytes. The cut counts
  // characters, not bytes, and getString still returns all 300.
  EXPECT_EQ(r.getText("PayName").size(), 259u * 2);
  EXPECT_EQ(r.getString("PayName"), longName);
}

TEST_F(RecordTest, CursorOverEmptyTableIsDoneAtOnce) {
  Table payees(db_, "PayAccounts");
  Record r;
  Cursor cursor(payees, r);
  // An empty table ends the cursor at once and never binds the record.
  EXPECT_TRUE(cursor.done());
  EXPECT_FALSE(r.isBound());
}

TEST_F(RecordTest, CursorSavesEachRowBeforeStepping) {
  ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (1, 'a', '', 0, 0), (2, 'b', '', 0, 0), (3, 'c', '', 0, 0)"));
  Table payees(db_, "PayAccounts");
  Record r;
  int rows = 0;
  // Stepping saves the change made to the current row, so all three rows end with the note.
  for (Cursor cursor(payees, r); !cursor.done(); cursor.next()) {
    r.setText("Notes", "seen");
    ++rows;
  }
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts WHERE Notes = 'seen'"), 3);
}

TEST_F(RecordTest, LoadOrPrepareInsertsUnderTheGivenKey) {
  Table payees(db_, "PayAccounts");
  {
    Record r;
    LoadOrPrepareRecord(payees, r, "55");
    // No row 55 exists, so the record is prepared with an empty stored key and is inserted under
    // 55 when it leaves the scope.
    EXPECT_TRUE(r.storedKey().empty());
    r.setText("PayName", "New");
  }
  EXPECT_TRUE(RowExists(payees, "55"));
  EXPECT_FALSE(RowExists(payees, "56"));
  EXPECT_EQ(QueryFirstText(db_, "SELECT PayName FROM PayAccounts WHERE ID = '55'"), "New");
}

TEST_F(RecordTest, LoadActiveTreatsDeletedAndMissingFlagAsConfigured) {
  ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (1, 'live', '', 0, 0), (2, 'gone', '', 0, 1)"));
  ASSERT_TRUE(db_.exec("CREATE TABLE Plain (ID INTEGER PRIMARY KEY, Name TEXT)"));
  ASSERT_TRUE(db_.exec("INSERT INTO Plain VALUES (1, 'x')"));
  Table payees(db_, "PayAccounts");
  Table plain(db_, "Plain");
  Record r;
  // The fourth argument admits deleted rows. The fifth makes a table without a Deleted column
  // count as having no active rows. So row 2 loads only with the fourth true, Plain's row loads
  // only with the fifth false, and a missing key fails either way.
  EXPECT_TRUE(LoadActiveRecord(payees, r, "1", false, true));
  EXPECT_FALSE(LoadActiveRecord(payees, r, "2", false, true));
  // A refused load still leaves the record bound, with an empty key and no fields.
  EXPECT_TRUE(r.isBound());
  EXPECT_TRUE(r.key().empty());
  EXPECT_EQ(r.fieldCount(), 0u);
  EXPECT_TRUE(LoadActiveRecord(payees, r, "2", true, true));
  EXPECT_FALSE(LoadActiveRecord(plain, r, "1", false, true));
  EXPECT_TRUE(LoadActiveRecord(plain, r, "1", false, false));
  EXPECT_FALSE(LoadActiveRecord(payees, r, "99", true, false));
}

TEST_F(RecordTest, BytesFieldsAreBoundNotQuoted) {
  ASSERT_TRUE(db_.exec("CREATE TABLE Blobs (ID INTEGER PRIMARY KEY, Data BLOB, Name TEXT)"));
  Table blobs(db_, "Blobs");
  // A NUL, a quote and 0xff would break a quoted literal, so bytes go through a bound parameter,
  // shown by the ? in the UPDATE.
  const std::string bytes("\x00\x01'\xff", 4);
  {
    Record r;
    NewRecord(blobs, r);
    r.setBytes("Data", bytes);
    r.setText("Name", "n");
  }
  Record r;
  ASSERT_TRUE(LoadRecord(blobs, r, "1"));
  EXPECT_EQ(r.getBytes("Data").value_or(""), bytes);
  EXPECT_EQ(r.getText("Data", "x"), "");  // a bytes field reads as empty text
  r.setText("Data", "refused");           // text cannot replace bytes
  EXPECT_FALSE(r.isDirty());
  r.setBytes("Data", "new");
  EXPECT_EQ(SaveStatementText(r), "UPDATE Blobs SET Data = ? WHERE ID = '1'");
  ASSERT_TRUE(SaveRecord(r));
  Record again;
  ASSERT_TRUE(LoadRecord(blobs, again, "1"));
  EXPECT_EQ(again.getBytes("Data").value_or(""), "new");
}

TEST_F(RecordTest, ProtectedLegacyValueIsRewrittenOnRelease) {
  ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (1, 'p', 'plain secret', 0, 0)"));
  Table payees(db_, "PayAccounts");
  {
    Record r;
    ASSERT_TRUE(LoadRecord(payees, r, "1"));
    // A protected column that holds plain text is returned as it is and marks the record dirty.
    // The end of the scope then rewrites it in protected form, which starts with '.'.
    EXPECT_EQ(r.getProtected("Notes"), "plain secret");
    EXPECT_TRUE(r.isDirty());
  }
  const std::string stored = QueryFirstText(db_, "SELECT Notes FROM PayAccounts WHERE ID = 1");
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.front(), '.');
  Record r;
  ASSERT_TRUE(LoadRecord(payees, r, "1"));
  EXPECT_EQ(r.getProtected("Notes"), "plain secret");
  EXPECT_FALSE(r.isDirty());  // already protected: nothing to rewrite
}

TEST_F(RecordTest, FailedWriteIsReportedAndGuardRollsBackEveryRow) {
  // A fault injected at the second of three rows.
  ASSERT_TRUE(db_.exec("CREATE TRIGGER Fault BEFORE INSERT ON PayAccounts WHEN NEW.PayName = 'second' "
                       "BEGIN SELECT RAISE(ABORT, 'injected fault'); END"));
  Table payees(db_, "PayAccounts");
  {
    WriteGuard guard(db_);
    for (const char* name : {"first", "second", "third"}) {
      Record r;
      NewRecord(payees, r);
      r.setText("PayName", name);
      // The trigger aborts only the second insert, which reports false, and the other two succeed
      // inside the still-open guard.
      const bool saved = SaveRecord(r);
      EXPECT_EQ(saved, std::string(name) != "second") << name;
      EXPECT_FALSE(r.isDirty());  // cleared whatever the outcome
    }
    // Because a write inside the guard failed, commit fails with the trigger's message and
    // everything since the guard began is undone.
    const Status committed = guard.commit();
    EXPECT_FALSE(committed.ok());
    EXPECT_TRUE(committed.fileError());
    EXPECT_NE(committed.message.find("injected fault"), std::string::npos);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts"), 0);
  // The key counter (and the table made for it) rolled back with the rows.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'RecordKeys'"), 0);
}

TEST_F(RecordTest, NestedGuardsAreSavepoints) {
  Table payees(db_, "PayAccounts");
  {
    // Inside an outer guard the inner one is a savepoint, so its rollback drops only "dropped",
    // and the outer commit keeps "kept".
    WriteGuard outer(db_);
    {
      Record r;
      NewRecord(payees, r);
      r.setText("PayName", "kept");
    }
    {
      WriteGuard inner(db_);
      Record r;
      NewRecord(payees, r);
      r.setText("PayName", "dropped");
      ReleaseRecord(r);
      inner.rollback();
    }
    EXPECT_TRUE(outer.commit().ok());
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts"), 1);
  EXPECT_EQ(QueryFirstText(db_, "SELECT PayName FROM PayAccounts"), "kept");
}

TEST_F(RecordTest, GuardWithoutCommitRollsBack) {
  {
    WriteGuard guard(db_);
    ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (1, 'x', '', 0, 0)"));
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts"), 0);
}

TEST_F(RecordTest, LockedFileFailsPastBusyTimeout) {
  Db other;
  // The second connection waits at most 50 for the lock as its busy timeout. Because db_ holds an
  // exclusive transaction, that connection's commit fails and nothing is written.
  ASSERT_TRUE(other.open((dir_ / "t.vdb").string(), 50).ok());
  ASSERT_TRUE(db_.exec("BEGIN EXCLUSIVE"));
  Table payees(other, "PayAccounts");
  {
    WriteGuard guard(other);
    Record r;
    NewRecord(payees, r);
    r.setText("PayName", "blocked");
    ReleaseRecord(r);
    EXPECT_FALSE(guard.commit().ok());
  }
  ASSERT_TRUE(db_.exec("COMMIT"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts"), 0);
}

TEST_F(RecordTest, ReadGuardHoldsOneViewAndGivesWayToAWrite) {
  Db other;
  ASSERT_TRUE(other.open((dir_ / "t.vdb").string(), 50).ok());
  {
    // The read guard keeps a read transaction open, which stops the other connection's insert from
    // committing.
    ReadGuard reading(db_);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts"), 0);
    // Another connection cannot commit under the reader's lock…
    EXPECT_FALSE(other.exec("INSERT INTO PayAccounts VALUES (1, 'elsewhere', '', 0, 0)"));
    // …and a write of this connection ends the view first, then commits.
    WriteGuard guard(db_);
    ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (2, 'here', '', 0, 0)"));
    ASSERT_TRUE(guard.commit().ok());
  }
  EXPECT_TRUE(other.exec("INSERT INTO PayAccounts VALUES (3, 'after', '', 0, 0)"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts"), 2);
  {
    // Inside a write the guard changes nothing: the write's rollback still
    // takes back its rows.
    WriteGuard guard(db_);
    ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (4, 'undone', '', 0, 0)"));
    ReadGuard reading(db_);
    // The count includes the uncommitted row 4, because the read runs inside the write.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts"), 3);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts"), 2);
}

TEST_F(RecordTest, JoinedWritesLandTogetherAndAnAbandonedOneStopsTheWhole) {
  struct Case {
    const char* name;
    bool abandonSecond;
    int rowsAfter;
  } cases[] = {{"every part committed", false, 3}, {"one part abandoned", true, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(db_.exec("DELETE FROM PayAccounts"));
    {
      WriteGuard outer(db_);
      // While JoinedWrites lives, each part's guard joins the outer write instead of making a
      // savepoint. A part that leaves without commit therefore makes the outer commit fail, and
      // none of the three rows land.
      const JoinedWrites joined(db_);
      for (int i = 1; i <= 3; ++i) {
        WriteGuard part(db_);
        ASSERT_TRUE(db_.exec(FormatSql("INSERT INTO PayAccounts VALUES (%d, 'row', '', 0, 0)", {i})));
        if (c.abandonSecond && i == 2) continue;  // leaves without its commit
        ASSERT_TRUE(part.commit().ok()) << c.name;
      }
      EXPECT_EQ(outer.commit().ok(), !c.abandonSecond) << c.name;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts"), c.rowsAfter) << c.name;
    // After the bulk operation, a nested guard is a savepoint again.
    WriteGuard outer(db_);
    {
      // Without a commit the part rolls back its own row 9, while the outer commit still succeeds.
      WriteGuard part(db_);
      ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (9, 'undone', '', 0, 0)"));
    }
    EXPECT_TRUE(outer.commit().ok()) << c.name;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PayAccounts WHERE ID = 9"), 0) << c.name;
  }
}

TEST_F(RecordTest, BoundLookupMatchesTheQuotedOneForAwkwardNames) {
  for (const char* name : {"O'Brien", "100% \\ off", "Ünïcødé", "", "a' OR '1'='1"}) {
    // Each name is stored through FormatSql and then looked up both ways, and the ?1 lookup must
    // give the same ID as the formatted one, the empty name included.
    ASSERT_TRUE(db_.exec(FormatSql("INSERT INTO PayAccounts (PayName, Deleted) VALUES ('%Q', 0)", {name})));
    EXPECT_EQ(QueryFirstTextBound(db_, "SELECT ID FROM PayAccounts WHERE PayName = ?1", {name}),
              QueryFirstText(db_, FormatSql("SELECT ID FROM PayAccounts WHERE PayName = '%Q'", {name})))
        << name;
  }
  EXPECT_EQ(QueryFirstTextBound(db_, "SELECT ID FROM PayAccounts WHERE PayName = ?1", {"missing"}), "");
}

TEST_F(RecordTest, QueryReadsColumnsAndStopsAtEnd) {
  ASSERT_TRUE(db_.exec("INSERT INTO PayAccounts VALUES (1, 'a', NULL, 5, 0), (2, 'b', '', 6, 0)"));
  Query q(db_, "SELECT PayName, Notes, Category FROM PayAccounts ORDER BY ID");
  ASSERT_EQ(q.columnCount(), 3);
  EXPECT_EQ(q.columnName(2), "Category");
  // Both a NULL value and an out-of-range column give the default passed in.
  EXPECT_EQ(q.text(1, "null"), "null");
  EXPECT_EQ(q.text(5, "out"), "out");
  EXPECT_EQ(q.int32(2), 5);
  q.next();
  EXPECT_EQ(q.text(0), "b");
  q.next();
  // After the last row the query reports no columns, and so does the invalid statement below.
  EXPECT_EQ(q.columnCount(), 0);
  Query bad(db_, "SELECT nonsense FROM nowhere");
  EXPECT_EQ(bad.columnCount(), 0);
}

}  // namespace
}  // namespace tallyvane::store
