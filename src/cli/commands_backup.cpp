// install-update, backup, backup due, restore.
#include <ostream>

#include "app/backup.h"
#include "app/install_update.h"
#include "cli/cli.h"
#include "cli/common.h"

namespace tallyvane::cli {

namespace {

// Runs without the start's provisioning: the installation makes the data
// file from its own template when there is none.
int InstallUpdate(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("install-update takes no arguments");
  // The reseed object lives on this stack frame, and options holds only its address, so it must
  // outlive the install call.
  app::InstitutionDirectoryReseed reseed;
  app::InstallOptions options;
  options.reseed = &reseed;
  const app::InstallOutcome outcome = app::InstallUpdateDatabase(session.data, session.settings, session.prompter, options);
  // A failed install exits with kExitFile (4) rather than the refusal code.
  if (outcome == app::InstallOutcome::Failed) return kExitFile;
  // Any outcome other than Created or Failed is reported as "upgraded".
  const char* done = outcome == app::InstallOutcome::Created ? "created" : "upgraded";
  if (session.json) {
    session.out << Json::object().set("outcome", done).set("data_file", session.data.paths().dataFile().string()).dump()
                << '\n';
  } else {
    session.out << done << '\n';
  }
  return kExitDone;
}

int Backup(Session& session, Args& args) {
  // Options are read before finishArgs so that they count as consumed.
  const std::optional<std::string> to = args.value("--to");
  const bool drive = args.flag("--drive");
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("backup takes no positional arguments");
  // `--to ""` is rejected instead of being saved as an empty folder.
  if (to && to->empty()) return session.usage("--to needs a folder");

  app::BackupForm form = app::OpenBackupForm(session.settings);
  // The saved backup kind changes only when --drive or --to is given, and --drive wins. `--drive
  // --to E:` gives a drive backup to E:, while `--to D` alone gives a folder backup to D.
  if (drive || to) form.kind = drive ? app::BackupKind::Drive : app::BackupKind::Folder;
  if (to) (drive ? form.drive : form.folder) = *to;
  StderrProgress progress;
  const app::BackupResult result = app::BackUpData(session.data.paths(), session.settings, session.data.clock(),
                                                   session.prompter, progress, form);
  // A failed backup returns the refusal code without printing the status here.
  if (!result.status) return session.refuseQuietly(result.status);
  if (session.json) {
    session.out << Json::object().set("folder", result.folder.string()).dump() << '\n';
  } else {
    session.out << result.folder.string() << '\n';
  }
  return kExitDone;
}

int BackupDue(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("backup due takes no arguments");
  const app::BackupReminder reminder = app::BackupReminderDue(session.settings, session.data.now());
  // The reminder is printed as JSON whether or not the global JSON option is set.
  session.out << Json::object().set("due", reminder.due).set("last_backup", reminder.lastBackup).dump() << '\n';
  return kExitDone;
}

int Restore(Session& session, Args& args) {
  const std::optional<std::string> from = args.value("--from");
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("restore takes no positional arguments");
  // An empty --from is treated the same as no --from.
  if (!from || from->empty()) return session.usage("restore needs --from DIR");
  // The command line names one folder; asked for another, it has none.
  bool picked = false;
  // The first request for a folder gets --from; every later request gets nullopt, so a second pick
  // ends the restore's choice.
  auto pick = [&](std::string_view) -> std::optional<std::filesystem::path> {
    if (picked) return std::nullopt;
    picked = true;
    return std::filesystem::path(*from);
  };
  StderrProgress progress;
  const store::Status restored =
      app::RestoreData(session.data.paths(), session.data.clock(), session.prompter, progress, pick, &session.data);
  // A failed restore returns the refusal code quietly; its message is not repeated here.
  if (!restored) return session.refuseQuietly(restored);
  return kExitDone;
}

}  // namespace

void AddBackupCommands(std::vector<Command>& commands) {
  // install-update is the only command here with needsData false, so it runs before the data file
  // is provisioned.
  commands.push_back({{"install-update"}, "install-update", InstallUpdate, false});
  commands.push_back({{"backup"}, "backup [--to DIR] [--drive]", Backup});
  commands.push_back({{"backup", "due"}, "backup due", BackupDue});
  commands.push_back({{"restore"}, "restore --from DIR", Restore});
}

}  // namespace tallyvane::cli
