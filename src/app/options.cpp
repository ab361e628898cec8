/*
 * Fills the Options sheet from the data context's regional settings, whether the store holds a
 * password, and the "Settings" antivirus-check value. The password box and the two buttons hand
 * the work to PasswordDialogs, then read the store again, so the sheet shows what the dialog
 * actually did. ConfirmOptions saves and reloads the regional options before it writes the
 * antivirus flag. AntivirusReminder turns a query result into a message unless the check is off,
 * which StopAntivirusReminder sets.
 */
#include "app/options.h"

#include "store/secure.h"

namespace tallyvane::app {

OptionsSheet OpenOptionsSheet(store::DataContext& data, const store::Settings& settings) {
  OptionsSheet sheet;
  sheet.regional = data.regional();
  sheet.passwordProtected = store::IsPasswordSet(data.db());
  // An absent value counts as 1, so the check starts on; any nonzero value keeps it on.
  sheet.checkForAntivirus = settings.readInt("Settings", kCheckForAntivirus, 1) != 0;
  return sheet;
}

// Passing whether no password is stored yet lets the change dialog choose its mode; a tick that
// already matches the sheet opens no dialog.
void SetPasswordBox(OptionsSheet& sheet, bool ticked, store::Db& db, PasswordDialogs& dialogs) {
  if (ticked == sheet.passwordProtected) return;
  if (ticked) {
    dialogs.changePassword(!store::IsPasswordSet(db));
  } else {
    dialogs.removePassword();
  }
  // Whatever the dialog did (or did not do) is what the box shows.
  sheet.passwordProtected = store::IsPasswordSet(db);
}

void ChangePasswordButton(OptionsSheet& sheet, store::Db& db, PasswordDialogs& dialogs) {
  // Does nothing while the sheet's passwordButtonsEnabled() is false, and afterwards reads the
  // store again as SetPasswordBox does.
  if (!sheet.passwordButtonsEnabled()) return;
  dialogs.changePassword(!store::IsPasswordSet(db));
  sheet.passwordProtected = store::IsPasswordSet(db);
}

void RemovePasswordButton(OptionsSheet& sheet, store::Db& db, PasswordDialogs& dialogs) {
  if (!sheet.passwordButtonsEnabled()) return;
  dialogs.removePassword();
  sheet.passwordProtected = store::IsPasswordSet(db);
}

store::Status ConfirmOptions(store::DataContext& data, store::Settings& settings, const OptionsSheet& sheet,
                             store::Prompter& prompter) {
  // If the regional save fails or is declined, its Status returns at once and the antivirus flag
  // is not written.
  const store::RegionalSettings current = data.regional();
  if (store::Status saved = store::SaveRegionalOptions(data.db(), current, sheet.regional, prompter); !saved) {
    return saved;
  }
  data.reloadRegionalSettings();
  if (!settings.writeInt("Settings", kCheckForAntivirus, sheet.checkForAntivirus ? 1 : 0)) {
    return store::Status::FileError("The settings file could not be written.");
  }
  return store::Status::Ok();
}

// Reports CannotBeQueried, which AntivirusReminder handles like UpToDate, so no reminder follows
// from it.
AntivirusState QueryAntivirusState() { return AntivirusState::CannotBeQueried; }

std::optional<std::string> AntivirusReminder(const store::Settings& settings,
                                             const std::function<AntivirusState()>& query) {
  // With the check off, `query` is never called.
  if (settings.readInt("Settings", kCheckForAntivirus, 1) == 0) return std::nullopt;
  switch (query()) {
    case AntivirusState::NotInstalled:
      return "Tallyvane has detected that you don't have an antivirus installed. Your personal finance information "
             "will be stored on your local computer. We strongly recommend that you install an antivirus program to "
             "prevent malware.";
    case AntivirusState::Expired:
      return "Tallyvane has detected your antivirus has expired. Your personal finance information will be stored on "
             "your local computer. We strongly recommend to update your antivirus to prevent malware.";
    case AntivirusState::CannotBeQueried:
    case AntivirusState::UpToDate:
      break;
  }
  return std::nullopt;
}

// After this, AntivirusReminder returns nothing without calling its query, and OpenOptionsSheet
// shows the box unticked.
void StopAntivirusReminder(store::Settings& settings) { settings.writeInt("Settings", kCheckForAntivirus, 0); }

}  // namespace tallyvane::app
