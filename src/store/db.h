// A connection to one SQLite file and the scoped write guard that makes every
// user-level operation one transaction. The connection also counts failed
// writes, so that a guard can refuse to commit an operation any of whose rows
// did not reach the file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "store/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tallyvane::store {

inline constexpr int kBusyTimeoutMs = 20000;

class Db {
 public:
  Db() = default;
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  Db(Db&& other) noexcept;
  Db& operator=(Db&& other) noexcept;

  // Opens (creating when missing) the file read-write with the busy timeout.
  // On failure the message says why and the handle stays closed.
  [[nodiscard]] Status open(const std::string& path, int busyTimeoutMs = kBusyTimeoutMs);
  void close();
  [[nodiscard]] bool isOpen() const { return handle_ != nullptr; }
  [[nodiscard]] sqlite3* handle() const { return handle_; }
  [[nodiscard]] const std::string& path() const { return path_; }

  // Runs statement text with sqlite3_exec; a failure is counted as a failed
  // write and its message kept.
  bool exec(const std::string& sql);

  // A prepared statement kept for the life of the connection, reset and with
  // its bindings cleared; for fixed-shape statements that take their values
  // as bound parameters. Callers step it and leave it (never hold it across
  // another call that may use the same text). Null when it cannot be prepared.
  [[nodiscard]] sqlite3_stmt* cachedStatement(const std::string& sql);

  // Runs a fixed statement through the statement cache (no parsing after the
  // first time); failures are counted as exec() counts them.
  bool execCached(const std::string& sql);

  // Bookkeeping of failed writes, read by WriteGuard.
  void noteWriteFailure();
  [[nodiscard]] uint64_t writeFailures() const { return writeFailures_; }
  [[nodiscard]] const std::string& lastError() const { return lastError_; }

 private:
  friend class WriteGuard;
  friend class ReadGuard;
  friend class JoinedWrites;
  // Ends a read snapshot a ReadGuard began, so that a write can begin.
  void endReadSnapshot();
  sqlite3* handle_ = nullptr;
  std::string path_;
  uint64_t writeFailures_ = 0;
  std::string lastError_;
  int guardDepth_ = 0;
  int joinedDepth_ = 0;  // guards deeper than this join the transaction
  bool readSnapshot_ = false;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// One operation's transaction. The outermost guard begins an immediate
// transaction, inner guards become savepoints. Destroying a guard that was not
// committed rolls its part back. commit() refuses, and rolls back, when any
// write inside the guard failed, so a half-done operation never lands.
class WriteGuard {
 public:
  explicit WriteGuard(Db& db);
  ~WriteGuard();
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;

  [[nodiscard]] Status commit();
  void rollback();
  [[nodiscard]] bool active() const { return active_; }

 private:
  Db& db_;
  bool active_ = false;
  bool began_ = false;
  bool joined_ = false;
  int depth_ = 0;
  uint64_t failuresAtStart_ = 0;
};

// Inside a bulk operation that writes all or nothing (an import), the
// operations it runs for each row join its transaction instead of each
// opening a savepoint of its own: a savepoint copies every page it first
// changes, which for thousands of rows costs more than the rows. A joined
// operation that ends without its commit cannot take back its own part, so it
// counts as a failed write and the bulk operation's commit refuses.
class JoinedWrites {
 public:
  explicit JoinedWrites(Db& db);
  ~JoinedWrites();
  JoinedWrites(const JoinedWrites&) = delete;
  JoinedWrites& operator=(const JoinedWrites&) = delete;

 private:
  Db& db_;
  int previous_;
};

// One consistent view of the file for a run of reads: a deferred
// transaction, so SQLite takes and checks its shared lock once instead of at
// every statement. Hold it only over reads that finish without waiting for
// the user (a writer elsewhere waits while it is held). Inside a write it
// does nothing; a write begun inside it ends the snapshot first and runs as
// it would without one.
class ReadGuard {
 public:
  explicit ReadGuard(Db& db);
  ~ReadGuard();
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

 private:
  Db& db_;
  bool began_ = false;
};

// The message shown when the data file refused a write.
[[nodiscard]] std::string WriteFailureMessage(const std::string& detail);

}  // namespace tallyvane::store
