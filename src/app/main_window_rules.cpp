#include "app/main_window_rules.h"

#include <algorithm>

#include "planning/schedules.h"
#include "store/record.h"

namespace tallyvane::app {
namespace {

constexpr std::string_view kWindowSection = "MainWindow";
constexpr long long kBackupReminderSeconds = 2592001;  // 30 days and one second
// The first start's share of the desktop, in per cent, and its largest size.
constexpr int kFirstShare = 85;
constexpr int kFirstMaxWidth = 1600;
constexpr int kFirstMaxHeight = 1000;

}  // namespace

bool CommandEnabled(Command command, const MainWindowState& state) {
  const bool open = state.dataOpen;
  // Transactions are entered here in a bank account's register; an
  // investment account's have their own window.
  const bool bank = open && state.accountShown && !state.investmentAccount;
  // Add, Edit, Delete and Find work on whichever register is shown.
  const bool shown = open && state.accountShown;
  switch (command) {
    case Command::Always:
      return true;
    case Command::AddTransaction:
      return shown;
    case Command::EditTransaction:
      return shown && state.currentSelected;
    case Command::DeleteTransaction:
      return shown && state.selectedRows > 0;
    case Command::FindTransaction:
      return shown && state.registerRows > 0;
    case Command::FindNext:
      return shown && state.registerRows > 0 && state.findTextKept;
    case Command::ShowSplits:
    case Command::ReconcileAccount:
    case Command::RetrieveTransactions:
    case Command::ImportOfx:
      return bank;
    case Command::ScheduleTransaction:
      return bank && state.currentSelected;
    case Command::VoidTransaction:
      return bank && state.selectedRows > 0;
    case Command::UnreconcileTransaction:
      return bank && state.currentSelected && state.currentReconciled;
    case Command::SplitTransaction:
      return bank && state.currentSelected && state.selectedRows == 1;
    case Command::ImportCsv:
    case Command::AccountInformation:
      return open && state.accountShown;
    case Command::TransferFunds:
      return open && state.bankAccountExists;
    case Command::DataLists:
    case Command::ChangePassword:
      return open;
    case Command::RemovePassword:
      return open && state.passwordSet;
  }
  return false;
}

StartHint ChooseStartHint(store::DataContext& data, store::Settings& settings, bool retrieveAvailable) {
  // Only whether any live row exists matters, so stop at the first one rather
  // than counting a book of decades.
  if (store::QueryFirstText(data.db(), "SELECT 1 FROM Transactions WHERE Deleted = 0 LIMIT 1").empty()) {
    return StartHint::AddTransaction;
  }
  if (planning::AnyScheduleNeedsAttention(data)) return StartHint::DueSchedules;
  if (!retrieveAvailable) return StartHint::None;
  const long long count = settings.readInt("Settings", "BubbleTipImportCount", 1);
  if (count >= 1 && count <= 5) {
    settings.writeInt("Settings", "BubbleTipImportCount", count + 1);
    return StartHint::RetrieveTransactions;
  }
  return StartHint::None;
}

bool BackupReminderVisible(store::Settings& settings, std::time_t now) {
  long long last = settings.readInt("Setting", "LastBackup", 0);
  if (last < 1) {
    last = static_cast<long long>(now);
    settings.writeInt("Setting", "LastBackup", last);
  }
  return static_cast<long long>(now) - last >= kBackupReminderSeconds;
}

WindowPlacement MainWindowPlacement(const store::Settings& settings, const WindowRect& desktop, int minWidth,
                                    int minHeight, int designedHeight) {
  WindowPlacement placement;
  WindowRect& rect = placement.rect;
  // A first start takes a good share of the desktop, so the register's
  // payees and categories read whole; the user's own size is kept after.
  const int firstWidth = std::clamp(desktop.width * kFirstShare / 100, minWidth, std::max(minWidth, kFirstMaxWidth));
  const int firstHeight =
      std::clamp(desktop.height * kFirstShare / 100, designedHeight, std::max(designedHeight, kFirstMaxHeight));
  rect.width = std::max(static_cast<int>(settings.readInt(kWindowSection, "Width", firstWidth)), minWidth);
  rect.height = std::max(static_cast<int>(settings.readInt(kWindowSection, "Height", firstHeight)), minHeight);
  rect.x = static_cast<int>(settings.readInt(kWindowSection, "X", desktop.x + (desktop.width - rect.width) / 2));
  rect.y = static_cast<int>(settings.readInt(kWindowSection, "Y", desktop.y + (desktop.height - rect.height) / 2));
  if (settings.readString(kWindowSection, "Height").empty()) {
    // A first placement must be fully visible; a stored one is the user's.
    rect.width = std::min(rect.width, desktop.width);
    rect.height = std::min(rect.height, desktop.height);
    rect.x = std::clamp(rect.x, desktop.x, desktop.x + desktop.width - rect.width);
    rect.y = std::clamp(rect.y, desktop.y, desktop.y + desktop.height - rect.height);
  }
  placement.maximized = settings.readString(kWindowSection, "Maximized") == "1";
  return placement;
}

void StoreMainWindowPlacement(store::Settings& settings, const WindowPlacement& placement) {
  settings.writeInt(kWindowSection, "X", placement.rect.x);
  settings.writeInt(kWindowSection, "Y", placement.rect.y);
  settings.writeInt(kWindowSection, "Width", placement.rect.width);
  settings.writeInt(kWindowSection, "Height", placement.rect.height);
  settings.writeString(kWindowSection, "Maximized", placement.maximized ? "1" : "0");
}

bool MainWindowPlacedBefore(const store::Settings& settings) {
  return !settings.readString(kWindowSection, "X").empty();
}

}  // namespace tallyvane::app
