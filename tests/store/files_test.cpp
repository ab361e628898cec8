/*
 * Exercises the store's file helpers: the doubling retry schedule, chunked copies with cancellable
 * progress, database snapshots taken beside a live writer, lock detection and folder swaps.
 * Failure cases check that an existing target keeps its old bytes and that no ".part" file is left
 * behind. LockingChild forks a second process, so lock checks meet a lock held elsewhere and not
 * one held by this process's own connections.
 */
#include "store/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "store/data_context.h"
#include "store/db.h"
#include "store/record.h"
#include "support/test_support.h"

namespace tallyvane::store {
namespace {

using tallyvane::testing::TempDir;
using tallyvane::testing::TestData;

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives -1 when the file will not open and, through int32's default, when no count comes back, so
// a broken copy cannot pass as an empty table.
int CountMarkers(const std::filesystem::path& file) {
  Db db;
  if (!db.open(file.string())) return -1;
  return Query(db, "SELECT COUNT(*) FROM Marker").int32(0, -1);
}

TEST(RetryWhileBusy, WaitsDoubleWhileBelowWhatRemainsOfTheBudget) {
  struct Case {
    const char* name;
    RetrySchedule schedule;
    int busyAttempts;  // -1: always busy
    Attempt last;
    std::vector<int> waits;
    bool done;
  };
  // Each wait doubles while it is below what the budget has left. With {8, 1000}, the waits
  // 8+16+32+64+128+256 sum to 504 and leave 496, and the next wait of 512 is not below that, so
  // waiting stops after six. With {24, 3000}, the six waits sum to 1512 and leave 1488 against a
  // next wait of 1536.
  const Case cases[] = {
      {"install copy, always busy", {8, 1000}, -1, Attempt::Busy, {8, 16, 32, 64, 128, 256}, false},
      {"restore move, always busy", {24, 3000}, -1, Attempt::Busy, {24, 48, 96, 192, 384, 768}, false},
      {"busy twice, then done", {8, 1000}, 2, Attempt::Done, {8, 16}, true},
      {"busy once, then another failure", {8, 1000}, 1, Attempt::Failed, {8}, false},
      {"done at once", {8, 1000}, 0, Attempt::Done, {}, true},
  };
  for (const Case& c : cases) {
    int attempts = 0;
    std::vector<int> waits;
    // Calls are counted. With busyAttempts 1, the first call sees 0 < 1 and is Busy, and the
    // second returns the case's last outcome. With -1, every call is Busy. Waits are recorded, not
    // slept.
    const bool done = RetryWhileBusy(
        [&] { return c.busyAttempts < 0 || attempts++ < c.busyAttempts ? Attempt::Busy : c.last; }, c.schedule,
        [&](int ms) { waits.push_back(ms); });
    EXPECT_EQ(waits, c.waits) << c.name;
    EXPECT_EQ(done, c.done) << c.name;
  }
}

TEST(CopyFileDurably, CopiesEveryByteAndLeavesTheTargetAloneOnFailure) {
  TempDir dir;
  std::string bytes(9u << 20, '\0');  // more than one copy chunk
  // Each byte depends on its position, so a chunk that is dropped or written at the wrong offset
  // changes the copy.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) % 251);
  std::ofstream(dir / "source", std::ios::binary) << bytes;
  std::error_code error;
  std::uintmax_t reported = 0;
  ASSERT_TRUE(CopyFileDurably(dir / "source", dir / "copy", error, [&](std::uintmax_t done) {
    reported = done;
    return true;
  })) << error.message();
  EXPECT_EQ(Slurp(dir / "copy"), bytes);
  EXPECT_EQ(reported, bytes.size());

  std::ofstream(dir / "kept", std::ios::binary) << "earlier";
  EXPECT_FALSE(CopyFileDurably(dir / "missing", dir / "kept", error));
  // A progress callback that returns false cancels the copy: the call fails with
  // operation_canceled, the old target stays, and the partial file is removed.
  EXPECT_FALSE(CopyFileDurably(dir / "source", dir / "kept", error, [](std::uintmax_t) { return false; }));
  EXPECT_EQ(error, std::errc::operation_canceled);
  EXPECT_EQ(Slurp(dir / "kept"), "earlier");
  EXPECT_FALSE(std::filesystem::exists(dir / "kept.part"));
}

TEST(SnapshotDatabase, CopiesWhatIsCommittedWhileAnotherConnectionWrites) {
  TempDir dir;
  Db writer;
  ASSERT_TRUE(writer.open((dir / "live.vdb").string()).ok());
  ASSERT_TRUE(writer.exec("CREATE TABLE Marker (N INTEGER); INSERT INTO Marker VALUES (1)"));
  // Row 2 sits in an open write transaction, so the first snapshot must hold only the committed
  // row 1, and the second snapshot, taken after COMMIT, must hold both.
  ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE; INSERT INTO Marker VALUES (2)"));

  std::string error;
  ASSERT_TRUE(SnapshotDatabase(dir / "live.vdb", dir / "copy.vdb", 0, error)) << error;
  EXPECT_EQ(CountMarkers(dir / "copy.vdb"), 1);
  ASSERT_TRUE(writer.exec("COMMIT"));
  ASSERT_TRUE(SnapshotDatabase(dir / "live.vdb", dir / "copy.vdb", 0, error)) << error;
  EXPECT_EQ(CountMarkers(dir / "copy.vdb"), 2);
}

TEST(SnapshotDatabase, CopiesRowsStillInAWriteAheadLogAndReportsEveryByte) {
  TempDir dir;
  Db writer;
  ASSERT_TRUE(writer.open((dir / "live.vdb").string()).ok());
  // With automatic checkpoints off, the rows stay in the -wal file, so the snapshot has to take
  // them from the log.
  ASSERT_TRUE(writer.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0"));
  ASSERT_TRUE(writer.exec("CREATE TABLE Marker (N INTEGER); INSERT INTO Marker VALUES (1), (2), (3)"));
  ASSERT_TRUE(std::filesystem::file_size(dir / "live.vdb-wal") > 0);

  std::string error;
  ASSERT_TRUE(SnapshotDatabase(dir / "live.vdb", dir / "copy.vdb", 0, error)) << error;
  EXPECT_EQ(CountMarkers(dir / "copy.vdb"), 3);

  // A plain journal: the bytes are copied whole, with progress to the end,
  // beside a writer of this process that holds its transaction open.
  ASSERT_TRUE(writer.exec("PRAGMA journal_mode = DELETE"));
  ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE; INSERT INTO Marker VALUES (4)"));
  std::uintmax_t reported = 0;
  ASSERT_TRUE(SnapshotDatabase(dir / "live.vdb", dir / "plain.vdb", 0, error, [&](std::uintmax_t done) {
    reported = done;
    return true;
  })) << error;
  // In rollback-journal mode the final progress value is the main file's size. Row 4 is still
  // uncommitted and stays out of the copy.
  EXPECT_EQ(reported, std::filesystem::file_size(dir / "live.vdb"));
  EXPECT_EQ(CountMarkers(dir / "plain.vdb"), 3);
  ASSERT_TRUE(writer.exec("COMMIT"));
  EXPECT_EQ(CountMarkers(dir / "live.vdb"), 4);

  EXPECT_FALSE(SnapshotDatabase(dir / "live.vdb", dir / "cancelled.vdb", 0, error, [](std::uintmax_t) { return false; }));
  EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.vdb"));
  EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.vdb.part"));
}

TEST(SnapshotDatabase, RefusesAFileThatIsNoDatabaseAndKeepsTheTarget) {
  TempDir dir;
  std::ofstream(dir / "junk.vdb") << std::string(4096, 'x');
  std::ofstream(dir / "target.vdb") << "earlier";
  std::string error;
  EXPECT_FALSE(SnapshotDatabase(dir / "junk.vdb", dir / "target.vdb", 0, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(SnapshotDatabase(dir / "missing.vdb", dir / "target.vdb", 0, error));
  EXPECT_EQ(Slurp(dir / "target.vdb"), "earlier");
  EXPECT_FALSE(std::filesystem::exists(dir / "target.vdb.part"));
}

// A child process that holds the file under `begin` until it is killed.
class LockingChild {
 public:
  // The parent blocks on the pipe until the child answers, so tests never race it. If pipe or fork
  // fails, no 'y' arrives and held() stays false.
  LockingChild(const std::filesystem::path& file, const char* begin) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      Db db;
      // The trailing SELECT makes the child actually read the file, so even a deferred BEGIN holds
      // its lock before the child answers.
      const bool held = db.open(file.string()).ok() && db.exec(begin) && db.exec("SELECT COUNT(*) FROM sqlite_master");
      const char answer = held ? 'y' : 'n';
      if (::write(fds[1], &answer, 1) != 1) ::_exit(1);
      // pause returns after any handled signal, so the loop keeps the child and its lock alive
      // until SIGKILL.
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char answer = 'n';
    held_ = ::read(fds[0], &answer, 1) == 1 && answer == 'y';
    ::close(fds[0]);
  }
  ~LockingChild() { release(); }
  // Killing the child drops its locks, and waitpid reaps it so they are gone when release returns.
  // Setting pid_ to -1 turns the destructor's later call into a no-op.
  void release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  [[nodiscard]] bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(IsDataFile, RefusesAFileAnotherProcessHoldsLocked) {
  TestData data;
  TempDir backup;
  std::filesystem::copy_file(data.paths().dataFile(), backup / "tallyvane.vdb");
  // The immediate and exclusive transactions hold write locks, while the plain BEGIN with a SELECT
  // holds only a read lock, and that must still count as locked.
  for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE", "BEGIN; SELECT COUNT(*) FROM AccountTypes"}) {
    LockingChild child(backup / "tallyvane.vdb", begin);
    ASSERT_TRUE(child.held()) << begin;
    EXPECT_TRUE(IsLockedByAnotherProcess(backup / "tallyvane.vdb")) << begin;
    EXPECT_FALSE(IsDataFile(data.paths(), backup.path())) << begin;
    child.release();
    EXPECT_FALSE(IsLockedByAnotherProcess(backup / "tallyvane.vdb")) << begin;
    EXPECT_TRUE(IsDataFile(data.paths(), backup.path())) << begin;
  }
  EXPECT_FALSE(std::filesystem::exists(data.paths().restoreTestCopy()));
}

TEST(ExchangePaths, SwapsTwoFoldersInOneStep) {
  TempDir dir;
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  std::ofstream(dir / "a" / "name") << "a";
  std::ofstream(dir / "b" / "name") << "b";
  std::error_code error;
  bool atomic = false;
  ASSERT_TRUE(ExchangePaths(dir / "a", dir / "b", error, &atomic)) << error.message();
  EXPECT_EQ(Slurp(dir / "a" / "name"), "b");
  EXPECT_EQ(Slurp(dir / "b" / "name"), "a");
  EXPECT_FALSE(ExchangePaths(dir / "a", dir / "missing", error));
  EXPECT_EQ(Slurp(dir / "a" / "name"), "b");
}

}  // namespace
}  // namespace tallyvane::store
