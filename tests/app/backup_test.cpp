/*
 * Tests backing up the data folder into a dated folder and restoring from one. BackUpData and
 * RestoreData run with a fixed clock, a recording prompter and progress sink, and optional
 * FileFaults hooks: the first member picks a file whose copy fails, and the second runs code when
 * a named step is reached. BackupTest gives each test a fresh data folder. RestoreTest first backs
 * up a "new" state and then turns the live folder "old", so inPlace tells which folder survived.
 * Checks cover form validation, copies taken during a write transaction, cleanup after partial
 * failures, leftover staging folders, the thirty-day reminder, and a child process killed at each
 * restore step.
 */
#include "app/backup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "store/dates.h"
#include "store/db.h"
#include "store/record.h"
#include "support/test_support.h"

namespace tallyvane::app {
namespace {

using tallyvane::testing::FixedClock;
using tallyvane::testing::RecordingPrompter;
using tallyvane::testing::ScopedTimeZone;
using tallyvane::testing::TempDir;
using tallyvane::testing::TestData;

// Progress sink that keeps every title and text and the last fraction; cancelRequested always
// answers false, so no run stops on it.
class RecordingProgress final : public store::Progress {
 public:
  void setTitle(std::string_view title) override { titles.emplace_back(title); }
  void setText(std::string_view text) override { texts.emplace_back(text); }
  // lastDone and lastTotal start at -1 so a test can tell whether any fraction was reported; a
  // finished backup leaves them equal.
  void setFraction(long long done, long long total) override {
    lastDone = done;
    lastTotal = total;
  }
  [[nodiscard]] bool cancelRequested() const override { return false; }
  std::vector<std::string> titles;
  std::vector<std::string> texts;
  long long lastDone = -1;
  long long lastTotal = -1;
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Names in a folder, hidden ones included.
std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  // The error_code overload makes a missing or unreadable folder give an empty set instead of
  // throwing; the failure tests rely on this after a destination has been deleted.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
  return names;
}

// Opens its own connection to the given file, so it reads that file rather than the fixture's open
// context; the id is appended to the SQL as a plain number.
std::string AccountName(const std::filesystem::path& dataFile, int id) {
  store::Db db;
  if (!db.open(dataFile.string())) return "(unreadable)";
  return store::QueryFirstText(db, "SELECT AcctName FROM Accounts WHERE ID = " + std::to_string(id));
}

// A data folder with its data file and one more file, a clock fixed at noon
// on 2026-12-10 in a fixed zone.
class BackupTest : public ::testing::Test {
 protected:
  // zone_ is declared before clock_, so the UTC zone is already in place when the date text
  // "2026-12-10 12:00:00" is turned into the fixed time.
  BackupTest() : zone_("UTC"), clock_(store::DateTextToTime("2026-12-10", "12:00:00")) {
    // An extra file beside the data file shows that a backup copies the whole folder, not just the
    // database.
    Write(data_.paths().dataDir / "notes.txt", "kept as it is");
  }
  // Fills in only the destination folder and leaves the other form fields at their defaults;
  // faults, when given, pass straight through to BackUpData.
  BackupResult backUp(const std::filesystem::path& to, const FileFaults* faults = nullptr) {
    BackupForm form;
    form.folder = to.string();
    return BackUpData(data_.paths(), data_.settings(), clock_, prompter_, progress_, form, faults);
  }
  // The folder name expected for the fixed clock's day; every backup on 2026-12-10 targets this
  // one name.
  [[nodiscard]] std::filesystem::path dated(const TempDir& to) const { return to / "Tallyvane-Backup-2026-12-10"; }

  ScopedTimeZone zone_;
  FixedClock clock_;
  TestData data_;
  RecordingPrompter prompter_;
  RecordingProgress progress_;
};

// Each case sets a path only for the kind that is not selected, so the check goes by the chosen
// kind: the message and field name the empty one, and the error shows as a balloon. A good drive
// backup must then remember both the kind and the drive path.
TEST_F(BackupTest, FormChecksAndRemembersTheDestination) {
  struct Case {
    const char* name;
    BackupForm form;
    const char* message;
    const char* field;
  };
  const Case cases[] = {
      {"folder without a path", {BackupKind::Folder, "", "/mnt/usb"}, "Please select the folder you want to back up to.",
       "folder"},
      {"drive without a path", {BackupKind::Drive, "/srv/backups", ""}, "Please select the drive you want to back up to.",
       "drive"},
  };
  for (const Case& c : cases) {
    const BackupResult result = BackUpData(data_.paths(), data_.settings(), clock_, prompter_, progress_, c.form);
    EXPECT_EQ(result.status.message, c.message) << c.name;
    EXPECT_EQ(result.status.field, c.field) << c.name;
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown.back().kind, "balloon") << c.name;
  }

  TempDir drive;
  const BackupResult result = BackUpData(data_.paths(), data_.settings(), clock_, prompter_, progress_,
                                         {BackupKind::Drive, "", drive.path().string()});
  ASSERT_TRUE(result.status.ok()) << result.status.message;
  const BackupForm reopened = OpenBackupForm(data_.settings());
  EXPECT_EQ(reopened.kind, BackupKind::Drive);
  EXPECT_EQ(reopened.drive, drive.path().string());
  // The Drive kind is stored as option 2 under Backup/Option.
  EXPECT_EQ(data_.settings().readInt("Backup", "Option", -1), 2);
}

TEST_F(BackupTest, CopiesEveryFileIntoTheDatedFolderAndRecordsTheTime) {
  // Journal files beside the data file belong to the live file, not to a
  // snapshot of it; the restore test copy is a temporary.
  Write(data_.paths().dataDir / "tallyvane.vdb-journal", "stale journal");
  // Neither this temporary nor the journal above shows up in the copy, as the expected name set
  // for the dated folder shows.
  Write(data_.paths().restoreTestCopy(), "temporary");
  TempDir to;
  const BackupResult result = backUp(to.path());
  ASSERT_TRUE(result.status.ok()) << result.status.message;
  EXPECT_EQ(result.folder, dated(to));
  // Only the finished dated folder remains at the destination, with no staging folder beside it.
  EXPECT_EQ(Names(to.path()), std::set<std::string>{"Tallyvane-Backup-2026-12-10"});
  EXPECT_EQ(Names(dated(to)), (std::set<std::string>{"notes.txt", "tallyvane.vdb"}));
  EXPECT_EQ(Slurp(dated(to) / "notes.txt"), "kept as it is");
  EXPECT_EQ(AccountName(dated(to) / "tallyvane.vdb", 1), "Checking Account");
  // LastBackup holds the fixed clock's time in seconds.
  EXPECT_EQ(data_.settings().readInt("Setting", "LastBackup", 0), clock_.now());
  EXPECT_EQ(progress_.titles, std::vector<std::string>{"Back up Files"});
  EXPECT_EQ(progress_.lastDone, progress_.lastTotal);
  ASSERT_FALSE(prompter_.shown.empty());
  EXPECT_EQ(prompter_.shown.back().title, "Backup");
  EXPECT_EQ(prompter_.shown.back().text, "The data was backed up successfully.");
}

// BEGIN IMMEDIATE leaves an uncommitted change open on the fixture's connection while the backup
// runs. The copy must still show the committed name "Checking Account", not "Half written".
TEST_F(BackupTest, TakesAConsistentCopyWhileTheProgramWrites) {
  store::Db& db = data_.db();
  ASSERT_TRUE(db.exec("BEGIN IMMEDIATE; UPDATE Accounts SET AcctName = 'Half written' WHERE ID = 1"));
  TempDir to;
  const BackupResult result = backUp(to.path());
  ASSERT_TRUE(db.exec("COMMIT"));
  ASSERT_TRUE(result.status.ok()) << result.status.message;
  EXPECT_EQ(AccountName(dated(to) / "tallyvane.vdb", 1), "Checking Account");
}

// Three destinations that take no new folder: a regular file, a path that does not exist, and
// /proc. Each gives the same message against the folder field. Nothing new appears beside a-file,
// and LastBackup is never written.
TEST_F(BackupTest, RefusesADestinationItCannotWriteTo) {
  TempDir to;
  Write(to / "a-file", "");
  // /proc takes no new files, even from root.
  const std::filesystem::path destinations[] = {to / "a-file", to / "missing", "/proc"};
  for (const auto& destination : destinations) {
    const BackupResult result = backUp(destination);
    EXPECT_EQ(result.status.message, "Cannot write to the destination folder. Please check you have write access.")
        << destination;
    EXPECT_EQ(result.status.field, "folder");
  }
  EXPECT_EQ(Names(to.path()), std::set<std::string>{"a-file"});
  EXPECT_EQ(data_.settings().readString("Setting", "LastBackup"), "");
}

// Two failures in the middle of a copy: a fault that fails tallyvane.vdb, and a step hook that
// deletes the whole destination as that file's copy begins. In both cases nothing partial may stay
// at the destination, LastBackup stays unset, and the error is shown as a message rather than a
// balloon.
TEST_F(BackupTest, AFailurePartWayRemovesWhatItWroteAndRecordsNothing) {
  TempDir to;
  struct Case {
    const char* name;
    FileFaults faults;
  };
  const std::filesystem::path destination = to / "usb";
  const Case cases[] = {
      {"full disk at the second file", {[](const std::filesystem::path& file) { return file == "tallyvane.vdb"; }, {}}},
      {"destination vanishes", {{}, [&](std::string_view step) {
         if (step == "copy tallyvane.vdb") std::filesystem::remove_all(destination);
       }}},
  };
  for (const Case& c : cases) {
    // Created again on each pass because the second case deletes it.
    std::filesystem::create_directories(destination);
    const BackupResult result = backUp(destination, &c.faults);
    EXPECT_FALSE(result.status.ok()) << c.name;
    EXPECT_EQ(result.status.title, "Backup") << c.name;
    EXPECT_NE(result.status.message.find("The data could not be backed up"), std::string::npos) << c.name;
    EXPECT_TRUE(Names(destination).empty()) << c.name;
    EXPECT_EQ(data_.settings().readString("Setting", "LastBackup"), "") << c.name;
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown.back().kind, "message") << c.name;
  }
}

// The first backup succeeds. A second one a minute later, still on 2026-12-10 and so aiming at the
// same folder name, fails at the data file and must leave the first copy and its LastBackup (now -
// 60) untouched. A third, successful run then replaces the folder and records the new time.
TEST_F(BackupTest, ASecondBackupOnTheSameDayReplacesTheFirstOnlyWhenComplete) {
  TempDir to;
  ASSERT_TRUE(backUp(to.path()).status.ok());
  Write(data_.paths().dataDir / "notes.txt", "second version");
  const FileFaults faults{[](const std::filesystem::path& file) { return file == "tallyvane.vdb"; }, {}};
  // Moving the clock 60 seconds shows which run wrote LastBackup, while the date, and so the
  // folder name, stays the same.
  clock_.set(clock_.now() + 60);
  ASSERT_FALSE(backUp(to.path(), &faults).status.ok());
  EXPECT_EQ(Names(to.path()), std::set<std::string>{"Tallyvane-Backup-2026-12-10"});
  EXPECT_EQ(Slurp(dated(to) / "notes.txt"), "kept as it is");
  EXPECT_EQ(data_.settings().readInt("Setting", "LastBackup", 0), clock_.now() - 60);

  ASSERT_TRUE(backUp(to.path()).status.ok());
  EXPECT_EQ(Names(to.path()), std::set<std::string>{"Tallyvane-Backup-2026-12-10"});
  EXPECT_EQ(Slurp(dated(to) / "notes.txt"), "second version");
  EXPECT_EQ(data_.settings().readInt("Setting", "LastBackup", 0), clock_.now());
}

// Settings whose writes all fail, as with a read-only settings file.
class UnwritableSettings final : public store::Settings {
 public:
  // Reads come from an in-memory store that nothing can fill, while writeString and remove always
  // report failure.
  [[nodiscard]] std::string readString(std::string_view section, std::string_view name) const override {
    return values_.readString(section, name);
  }
  // Machine-wide values always read as empty.
  [[nodiscard]] std::string readMachineString(std::string_view, std::string_view) const override { return {}; }
  bool writeString(std::string_view, std::string_view, std::string_view) override { return false; }
  bool remove(std::string_view, std::string_view) override { return false; }

 private:
  store::MemorySettings values_;
};

// The copy completes, but saving LastBackup and the destination fails. The status is a file error
// with its own message, yet result.folder still names the complete dated copy.
TEST_F(BackupTest, SettingsThatCannotBeWrittenMakeTheBackupAFileError) {
  UnwritableSettings settings;
  TempDir to;
  BackupForm form;
  form.folder = to.path().string();
  const BackupResult result = BackUpData(data_.paths(), settings, clock_, prompter_, progress_, form);
  EXPECT_FALSE(result.status.ok());
  EXPECT_TRUE(result.status.fileError());
  EXPECT_EQ(result.status.message,
            "The data was backed up, but the settings file could not be written, so the time of this backup and its "
            "destination were not saved.");
  // The copy itself is whole and where it belongs.
  EXPECT_EQ(result.folder, dated(to));
  EXPECT_EQ(Names(dated(to)), (std::set<std::string>{"notes.txt", "tallyvane.vdb"}));
  ASSERT_FALSE(prompter_.shown.empty());
  EXPECT_EQ(prompter_.shown.back().title, "Backup");
  EXPECT_EQ(prompter_.shown.back().text, result.status.message);
}

// The name an interrupted backup by process `pid` of this computer left.
std::string StagingLeftover(const std::string& day, pid_t pid) {
  // The buffer is zeroed and gethostname is given one byte less than its size, so the name stays
  // terminated even if it is cut short.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::string name(host);
  // Replacing '/' and '.' with '_' keeps the host part one plain name segment. For example, host
  // "box.lan", pid 42 and day 2026-12-10 give ".Tallyvane-Backup-2026-12-10.box_lan-42.part".
  for (char& c : name) {
    if (c == '/' || c == '.') c = '_';
  }
  return ".Tallyvane-Backup-" + day + "." + name + "-" + std::to_string(pid) + ".part";
}

// Forks a child that exits at once and reaps it, returning the pid of a process that has already
// ended.
pid_t DeadProcess() {
  const pid_t pid = fork();
  // _exit leaves the child without running the test framework's exit handlers.
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// Two staging folders carry this host's name: the 2026-12-09 one names an ended pid and must go,
// while the one naming this test's own pid is still running and must stay. Two unnamed ones differ
// only in age: the two-day-old one goes and the one-minute-old one stays. The restore staging
// folder and the test copy's .part file in the data area must be removed, and the data file's
// .part must not reach the copy.
TEST_F(BackupTest, LeftoversOfInterruptedRunsAreClearedAndNeverCopied) {
  TempDir to;
  const std::filesystem::path dataDir = data_.paths().dataDir;
  const std::string abandoned = StagingLeftover("2026-12-09", DeadProcess());
  const std::string running = StagingLeftover("2026-12-10", getpid());
  for (const std::string& name : {abandoned, running, std::string(".Tallyvane-Backup-2026-12-01.part"),
                                  std::string(".Tallyvane-Backup-2026-11-01.part")}) {
    std::filesystem::create_directories(to / name);
    Write(to / name / "tallyvane.vdb", "half");
  }
  // Unnamed leftovers of earlier versions count as abandoned after a day.
  const struct timeval old[2] = {{clock_.now() - 2 * 86400, 0}, {clock_.now() - 2 * 86400, 0}};
  ASSERT_EQ(utimes((to / ".Tallyvane-Backup-2026-11-01.part").c_str(), old), 0);
  // Sixty seconds old, which is under the one-day limit for unnamed leftovers.
  const struct timeval recent[2] = {{clock_.now() - 60, 0}, {clock_.now() - 60, 0}};
  ASSERT_EQ(utimes((to / ".Tallyvane-Backup-2026-12-01.part").c_str(), recent), 0);
  std::filesystem::create_directories(dataDir.string() + ".restore");
  Write(std::filesystem::path(dataDir.string() + ".restore") / "tallyvane.vdb", "half a restore");
  Write(data_.paths().restoreTestCopy().string() + ".part", "half a test copy");
  // This .part file sits inside the data folder; the name set expected for the dated folder shows
  // it is not copied.
  Write(dataDir / "tallyvane.vdb.part", "half a template copy");

  const BackupResult result = backUp(to.path());
  ASSERT_TRUE(result.status.ok()) << result.status.message;
  EXPECT_EQ(Names(to.path()), (std::set<std::string>{"Tallyvane-Backup-2026-12-10", running,
                                                     ".Tallyvane-Backup-2026-12-01.part"}))
      << "a running backup's and another computer's recent staging folders stay";
  EXPECT_EQ(Names(dated(to)), (std::set<std::string>{"notes.txt", "tallyvane.vdb"}));
  EXPECT_FALSE(std::filesystem::exists(dataDir.string() + ".restore"));
  EXPECT_FALSE(std::filesystem::exists(data_.paths().restoreTestCopy().string() + ".part"));
}

// now is 1,800,000,000 and thirty days is 2,592,000 seconds, so 1,797,408,000 is exactly at the
// limit and not due, while one second earlier is due. A missing value or "0" counts as no backup:
// the current time is stored and no reminder is due. recorded is checked both as the returned
// lastBackup and as the value left in settings.
TEST(BackupReminderDue, DueOnlyAfterMoreThanThirtyDays) {
  const std::time_t now = 1'800'000'000;
  struct Case {
    const char* name;
    const char* stored;  // nullptr: absent
    bool due;
    long long recorded;
  };
  const Case cases[] = {
      {"first start", nullptr, false, now},
      {"zero reads as none", "0", false, now},
      {"exactly thirty days", "1797408000", false, 1797408000},
      {"one second more", "1797407999", true, 1797407999},
      {"yesterday", "1799913600", false, 1799913600},
  };
  for (const Case& c : cases) {
    store::MemorySettings settings;
    // In the first-start case nothing is written, so the key is absent.
    if (c.stored != nullptr) settings.writeString("Setting", "LastBackup", c.stored);
    const BackupReminder reminder = BackupReminderDue(settings, now);
    EXPECT_EQ(reminder.due, c.due) << c.name;
    EXPECT_EQ(reminder.lastBackup, c.recorded) << c.name;
    EXPECT_EQ(settings.readInt("Setting", "LastBackup", -1), c.recorded) << c.name;
  }
}

// A data folder whose first account is "Old Account", and a backup folder
// whose first account is "New Account", each with a marker file saying which.
class RestoreTest : public BackupTest {
 protected:
  // Backs up while the data reads "new", then turns the live folder "old" and adds only-old.txt,
  // which the backup lacks. It also clears the prompts and titles that this setup backup produced,
  // so each test sees only its own.
  RestoreTest() {
    store::Db& db = data_.db();
    EXPECT_TRUE(db.exec("UPDATE Accounts SET AcctName = 'New Account' WHERE ID = 1"));
    Write(data_.paths().dataDir / "which.txt", "new");
    EXPECT_TRUE(backUp(backupRoot_.path()).status.ok());
    backup_ = dated(backupRoot_);
    EXPECT_TRUE(db.exec("UPDATE Accounts SET AcctName = 'Old Account' WHERE ID = 1"));
    Write(data_.paths().dataDir / "which.txt", "old");
    Write(data_.paths().dataDir / "only-old.txt", "old");
    prompter_.shown.clear();
    progress_.titles.clear();
  }
  // The folder picker returns `folder` whatever title it is asked with. The open data context is
  // passed so the restore can reopen it on the restored file.
  store::Status restore(const std::filesystem::path& folder, const FileFaults* faults = nullptr) {
    return RestoreData(data_.paths(), clock_, prompter_, progress_,
                       [folder](std::string_view) { return std::optional<std::filesystem::path>(folder); },
                       &data_.context(), faults);
  }
  // Which data folder is in place: "old", "new", or what went wrong.
  std::string inPlace() {
    // The marker file and the first account's name must agree. A mix, or an unreadable file, is
    // reported with both values, so a broken step shows what was found.
    const std::filesystem::path dir = data_.paths().dataDir;
    const std::string which = Slurp(dir / "which.txt");
    const std::string account = AccountName(dir / "tallyvane.vdb", 1);
    if (which == "old" && account == "Old Account") return "old";
    if (which == "new" && account == "New Account") return "new";
    return "marker '" + which + "', account '" + account + "'";
  }

  TempDir backupRoot_;
  std::filesystem::path backup_;
};

TEST_F(RestoreTest, ReplacesTheDataFolderAndReopensTheOpenFile) {
  prompter_.answer("Restore from backup");
  const store::Status restored = restore(backup_);
  ASSERT_TRUE(restored.ok()) << restored.message;
  EXPECT_EQ(inPlace(), "new");
  // only-old.txt disappearing shows the data folder was replaced, not merged with the backup.
  EXPECT_FALSE(std::filesystem::exists(data_.paths().dataDir / "only-old.txt"));
  // The open context reads the restored file.
  EXPECT_EQ(store::QueryFirstText(data_.db(), "SELECT AcctName FROM Accounts WHERE ID = 1"), "New Account");
  // Nothing is left beside the data folder: neither the gathered copy nor the old folder.
  EXPECT_EQ(Names(data_.paths().dataDir.parent_path()), std::set<std::string>{"data"});
  EXPECT_EQ(progress_.titles, std::vector<std::string>{"Restore Files"});
  ASSERT_FALSE(prompter_.shown.empty());
  EXPECT_EQ(prompter_.shown.back().title, "Data Restore Success");
  EXPECT_EQ(prompter_.shown.back().text, "The data was restored successfully.");
}

// Three unusable folders: empty has no data file, damaged holds 8192 bytes of 'x' instead of a
// database, and no-types is the real backup with AccountTypes emptied. Declining the confirmation,
// or answering "No" to the error prompt, must return a declined status and leave the "old" folder
// in place.
TEST_F(RestoreTest, DecliningOrAnUnusableFolderChangesNothing) {
  TempDir bad;
  std::filesystem::create_directories(bad / "empty");
  std::filesystem::create_directories(bad / "damaged");
  Write(bad / "damaged" / "tallyvane.vdb", std::string(8192, 'x'));
  std::filesystem::create_directories(bad / "no-types");
  std::filesystem::copy_file(backup_ / "tallyvane.vdb", bad / "no-types" / "tallyvane.vdb");
  {
    store::Db db;
    ASSERT_TRUE(db.open((bad / "no-types" / "tallyvane.vdb").string()).ok());
    ASSERT_TRUE(db.exec("DELETE FROM AccountTypes"));
  }
  struct Case {
    const char* name;
    std::filesystem::path folder;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"not confirmed", backup_, {"Don't restore"}},
      {"no data file", bad / "empty", {"Restore from backup", "No"}},
      {"damaged data file", bad / "damaged", {"Restore from backup", "No"}},
      {"empty AccountTypes", bad / "no-types", {"Restore from backup", "No"}},
  };
  for (const Case& c : cases) {
    RecordingPrompter prompter;
    for (const std::string& answer : c.answers) prompter.answer(answer);
    const store::Status status =
        RestoreData(data_.paths(), clock_, prompter, progress_,
                    [&](std::string_view) { return std::optional<std::filesystem::path>(c.folder); }, &data_.context());
    EXPECT_TRUE(status.declined()) << c.name;
    EXPECT_EQ(inPlace(), "old") << c.name;
    // Exactly one prompt per scripted answer: the confirmation, then the error offer when the
    // folder is unusable.
    ASSERT_EQ(prompter.shown.size(), c.answers.size()) << c.name;
    if (c.answers.size() == 2) {
      EXPECT_EQ(prompter.shown[1].title, "Error Restoring Data") << c.name;
      EXPECT_EQ(prompter.shown[1].text, "Restore failed. Would you like to pick a different folder?") << c.name;
      EXPECT_EQ(prompter.shown[1].buttons, (std::vector<std::string>{"Pick Folder", "No"})) << c.name;
    }
  }

  // "Pick Folder" asks again; the second pick is restored.
  std::vector<std::filesystem::path> picks = {bad / "empty", backup_};
  std::size_t next = 0;
  std::vector<std::string> titles;
  prompter_.answer("Restore from backup");
  prompter_.answer("Pick Folder");
  const store::Status status = RestoreData(
      data_.paths(), clock_, prompter_, progress_,
      [&](std::string_view title) {
        titles.emplace_back(title);
        return next < picks.size() ? std::optional<std::filesystem::path>(picks[next++]) : std::nullopt;
      },
      &data_.context());
  EXPECT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(titles, (std::vector<std::string>{"Restore Folder Name", "Restore Folder Name"}));
  EXPECT_EQ(inPlace(), "new");
}

// RemoveInterruptedLeftovers first clears a stale restore staging folder and a half-made test
// copy. Then, at the "copied" step of a real restore, calling it again must leave the live staging
// folder (still holding which.txt) alone. The restore still finishes and removes its staging
// folder.
TEST_F(RestoreTest, LeftoversAreClearedAtTheStartButNeverUnderARestore) {
  const std::filesystem::path staging = data_.paths().dataDir.string() + ".restore";
  std::filesystem::create_directories(staging);
  Write(staging / "stale.txt", "from a restore killed before its swap");
  Write(data_.paths().restoreTestCopy().string() + ".part", "half a test copy");
  RemoveInterruptedLeftovers(data_.paths());
  EXPECT_FALSE(std::filesystem::exists(staging));
  EXPECT_FALSE(std::filesystem::exists(data_.paths().restoreTestCopy().string() + ".part"));

  // Another program starting while this restore copies leaves it alone.
  FileFaults faults;
  bool stagingKept = false;
  faults.atStep = [&](std::string_view step) {
    // Only the "copied" step matters here, because at that point the staging folder holds the
    // whole copy.
    if (step != "copied") return;
    RemoveInterruptedLeftovers(data_.paths());
    stagingKept = std::filesystem::exists(staging / "which.txt");
  };
  prompter_.answer("Restore from backup");
  ASSERT_TRUE(restore(backup_, &faults).ok());
  EXPECT_TRUE(stagingKept);
  EXPECT_EQ(inPlace(), "new");
  EXPECT_FALSE(std::filesystem::exists(staging));
}

// The copy of which.txt fails. The user gets the unsuccessful title and message, the data folder
// keeps the same file names, nothing is left beside it, and the open context still reads "Old
// Account".
TEST_F(RestoreTest, AFailedCopyLeavesTheUserWhereTheyStarted) {
  const std::set<std::string> before = Names(data_.paths().dataDir);
  prompter_.answer("Restore from backup");
  const FileFaults faults{[](const std::filesystem::path& file) { return file == "which.txt"; }, {}};
  const store::Status status = restore(backup_, &faults);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message, "There was an error when restoring the data.");
  EXPECT_EQ(status.title, "Data Restore Unsuccessful");
  EXPECT_EQ(inPlace(), "old");
  EXPECT_EQ(Names(data_.paths().dataDir), before);
  EXPECT_EQ(Names(data_.paths().dataDir.parent_path()), std::set<std::string>{"data"});
  EXPECT_EQ(store::QueryFirstText(data_.db(), "SELECT AcctName FROM Accounts WHERE ID = 1"), "Old Account");
}

// The backup being restored sits inside the data folder that is about to be replaced. The old
// folder is moved aside, named after the clock's seconds, and the backup must survive inside it.
TEST_F(RestoreTest, ABackupKeptInsideTheDataFolderIsNotDeletedWithIt) {
  const std::filesystem::path inside = data_.paths().dataDir / "Tallyvane-Backup-2026-12-10";
  std::filesystem::copy(backup_, inside);
  prompter_.answer("Restore from backup");
  ASSERT_TRUE(restore(inside).ok());
  EXPECT_EQ(inPlace(), "new");
  // The old folder went aside, named after the time, with the backup in it.
  const std::filesystem::path aside = data_.paths().dataDir.parent_path() / std::to_string(clock_.now());
  EXPECT_TRUE(std::filesystem::is_regular_file(aside / "Tallyvane-Backup-2026-12-10" / "tallyvane.vdb"));
}

// For each step, a child process runs the restore and kills itself with SIGKILL when the step hook
// reaches that step. The parent then checks that the folder is wholly old or wholly new, and new
// from "swapped" on. The parent's context is closed before the fork and reopened afterwards. The
// child passes no context, so there is nothing for it to reopen.
TEST_F(RestoreTest, AKillAtAnyStepLeavesTheOldOrTheRestoredFolder) {
  const char* steps[] = {"checked",   "staged",  "copy notes.txt", "copy tallyvane.vdb", "copy which.txt",
                         "copied",    "swapped", "set aside",      "done"};
  for (const char* step : steps) {
    const std::string before = inPlace();
    data_.context().close();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RecordingPrompter prompter;
      prompter.answer("Restore from backup");
      RecordingProgress progress;
      const std::string target = step;
      const FileFaults faults{{}, [&](std::string_view at) {
                                if (at == target) ::raise(SIGKILL);
                              }};
      static_cast<void>(RestoreData(
          data_.paths(), clock_, prompter, progress,
          [&](std::string_view) { return std::optional<std::filesystem::path>(backup_); }, nullptr, &faults));
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child reaches _exit(0) only if its step never fired; that exit is not a signal, so this
    // assertion fails.
    ASSERT_TRUE(WIFSIGNALED(status)) << "never reached " << step;
    const std::string after = inPlace();
    EXPECT_TRUE(after == "old" || after == "new") << step << ": " << after;
    // Up to the swap the old folder stays; from it on the restored one is there.
    const bool swapped = std::string_view(step) == "swapped" || std::string_view(step) == "set aside" ||
                         std::string_view(step) == "done";
    // before is always "old", because each pass resets the folder to "old" at its end.
    EXPECT_EQ(after, swapped ? "new" : before) << step;

    // Put the old folder back for the next step; a leftover of the killed
    // run must not get in the way of a restore.
    ASSERT_TRUE(data_.context().openDataContext().ok());
    ASSERT_TRUE(data_.db().exec("UPDATE Accounts SET AcctName = 'Old Account' WHERE ID = 1"));
    Write(data_.paths().dataDir / "which.txt", "old");
  }
  // A final restore must succeed even with whatever the killed runs left behind.
  prompter_.answer("Restore from backup");
  EXPECT_TRUE(restore(backup_).ok());
  EXPECT_EQ(inPlace(), "new");
}

}  // namespace
}  // namespace tallyvane::app
