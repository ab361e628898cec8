// Drives install-update, backup, backup due and restore of tallyvane-cli end
// to end.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_runner.h"
#include "store/db.h"
#include "support/test_support.h"

namespace tallyvane::cli {
namespace {

using Result = testing::CliResult;

// Each test gets its own runner and an empty backup destination. Run returns any exit status as it
// comes, while Ok expects 0 and returns standard output.
class BackupCliTest : public ::testing::Test {
 protected:
  Result Run(const std::vector<std::string>& args) { return cli_.run(args); }
  std::string Ok(const std::vector<std::string>& args) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Strips trailing newlines so a printed path can be compared or passed back as an argument.
  static std::string Line(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  testing::CliRunner cli_;
  tallyvane::testing::TempDir destination_;
};

TEST_F(BackupCliTest, InstallUpdateCreatesTheDataFileThenUpgradesIt) {
  // The first run creates the data file from the template and any later run upgrades it. The
  // seeded book holds a Checking Account.
  EXPECT_EQ(Ok({"install-update"}), "created\n");
  EXPECT_EQ(Ok({"install-update"}), "upgraded\n");
  EXPECT_TRUE(Has(Ok({"--json", "account", "list"}), "\"name\":\"Checking Account\""));
}

// The update re-seeds the directory from the installed template and seals it,
// so a directory edited outside the program is trusted again only as shipped.
TEST_F(BackupCliTest, InstallUpdateReseedsAndSealsTheDirectory) {
  ASSERT_EQ(Ok({"install-update"}), "created\n");
  ASSERT_EQ(Run({"fi", "add", "--name", "Mine", "--url", "https://mine.test/"}).status, 0);
  {
    store::Db db;
    // The data folder d sits beside the runner's files. Opening the database directly changes a
    // stored URL outside the program.
    ASSERT_TRUE(db.open((cli_.file("probe", "").parent_path() / "d" / "tallyvane.vdb").string()).ok());
    ASSERT_TRUE(db.exec("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/'"));
  }
  // Uses Run rather than Ok, so only the output is compared, not the exit status.
  EXPECT_EQ(Run({"--json", "fi", "check"}).out, "{\"tampered\":true}\n");
  EXPECT_EQ(Ok({"install-update"}), "upgraded\n");
  EXPECT_EQ(Ok({"--json", "fi", "check"}), "{\"tampered\":false}\n");
  // Re-seeding drops the institution that fi add created.
  EXPECT_FALSE(Has(Ok({"fi", "list"}), "Mine"));
}

TEST_F(BackupCliTest, BackupWritesTheDatedFolderAndRemembersTheDestination) {
  // With no destination given and none remembered, the tool exits with status 1 and asks for a
  // folder.
  const Result unset = Run({"backup"});
  EXPECT_EQ(unset.status, 1);
  EXPECT_TRUE(Has(unset.err, "Please select the folder you want to back up to.")) << unset.err;

  const std::string folder = Line(Ok({"backup", "--to", destination_.path().string()}));
  const std::string prefix = (destination_.path() / "Tallyvane-Backup-").string();
  EXPECT_EQ(folder.compare(0, prefix.size(), prefix), 0) << folder;
  // The folder name is the prefix plus a 10-character dated suffix.
  EXPECT_EQ(folder.size(), prefix.size() + 10) << folder;
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(folder) / "tallyvane.vdb"));
  // Without --to, the remembered destination is used and the same folder path is printed.
  EXPECT_EQ(Line(Ok({"backup"})), folder);

  const std::string due = Ok({"backup", "due"});
  // Right after a backup, no backup is due, and the last backup time is reported.
  EXPECT_TRUE(Has(due, "{\"due\":false,\"last_backup\":")) << due;

  const Result unwritable = Run({"backup", "--to", (destination_.path() / "missing").string()});
  // A destination that does not exist counts as a file error, status 4.
  EXPECT_EQ(unwritable.status, 4);
  EXPECT_TRUE(Has(unwritable.err, "Cannot write to the destination folder. Please check you have write access."))
      << unwritable.err;
}

TEST_F(BackupCliTest, ABackupWhoseSettingsCannotBeWrittenExitsAsAFileError) {
  ASSERT_EQ(Ok({"install-update"}), "created\n");
  // Nothing can take the settings file's place.
  const std::filesystem::path settings = cli_.configDir() / "Tallyvane.conf";
  std::filesystem::remove(settings);
  // A directory holding a subdirectory now sits where the settings file goes, so that file can be
  // neither written nor replaced.
  std::filesystem::create_directories(settings / "blocked");
  const Result r = Run({"backup", "--to", destination_.path().string()});
  EXPECT_EQ(r.status, 4) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "The data was backed up, but the settings file could not be written")) << r.err;
  EXPECT_FALSE(Has(r.err, "The data was backed up successfully.")) << r.err;
  // The copy itself was made.
  std::size_t backups = 0;
  for (const auto& entry : std::filesystem::directory_iterator(destination_.path())) {
    backups += std::filesystem::is_regular_file(entry.path() / "tallyvane.vdb") ? 1 : 0;
  }
  // Exactly one dated folder in the destination holds a data file.
  EXPECT_EQ(backups, 1u);
}

TEST_F(BackupCliTest, RestoreAsksFirstAndRefusesAFolderWithoutData) {
  const std::string folder = Line(Ok({"backup", "--to", destination_.path().string()}));
  Ok({"account", "add", "--name", "Added After Backup"});

  // Without a scripted answer the confirmation is declined: status 1, and the account added after
  // the backup stays.
  const Result unanswered = Run({"restore", "--from", folder});
  EXPECT_EQ(unanswered.status, 1);
  EXPECT_TRUE(Has(unanswered.err, "Confirm Restore")) << unanswered.err;
  EXPECT_TRUE(Has(Ok({"--json", "account", "list"}), "Added After Backup"));

  // Refused, the question to pick another folder comes; "No" ends it, and
  // "Pick Folder" finds no other folder on the command line.
  const Result no = Run({"--answer", "Restore from backup", "restore", "--from", destination_.path().string()});
  EXPECT_EQ(no.status, 1) << no.err;
  EXPECT_TRUE(Has(no.err, "Error Restoring Data: Restore failed. Would you like to pick a different folder?")) << no.err;
  EXPECT_TRUE(Has(Ok({"--json", "account", "list"}), "Added After Backup"));
  // Pick Folder has no folder to choose here, so it also ends with status 1 and leaves the data
  // unchanged.
  const Result pick = Run({"--answer", "Restore from backup", "--answer", "Pick Folder", "restore", "--from",
                           destination_.path().string()});
  EXPECT_EQ(pick.status, 1) << pick.err;
  EXPECT_TRUE(Has(Ok({"--json", "account", "list"}), "Added After Backup"));

  const Result restored = Run({"--answer", "Restore from backup", "restore", "--from", folder});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_TRUE(Has(restored.err, "Data Restore Success: The data was restored successfully.")) << restored.err;
  // A successful restore brings back the backed-up book, so the account added later is gone.
  EXPECT_FALSE(Has(Ok({"--json", "account", "list"}), "Added After Backup"));
}

}  // namespace
}  // namespace tallyvane::cli
