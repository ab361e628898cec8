// The window program's decisions that do not depend on a window system:
// which of the main window's commands may run, which hint the start shows,
// when the backup reminder appears, and where the main window is placed on
// the desktop.
#pragma once

#include <ctime>
#include <optional>

#include "store/data_context.h"
#include "store/settings.h"

namespace tallyvane::app {

// The main window's commands whose use depends on what the window shows.
enum class Command {
  Always,  // the commands that may always run
  AddTransaction,
  EditTransaction,
  DeleteTransaction,
  VoidTransaction,
  UnreconcileTransaction,
  SplitTransaction,
  ScheduleTransaction,
  ShowSplits,
  FindTransaction,
  FindNext,
  ReconcileAccount,
  RetrieveTransactions,
  ImportOfx,
  ImportCsv,
  AccountInformation,
  TransferFunds,
  DataLists,  // accounts, categories, payees, schedules, securities, budgets
  ChangePassword,
  RemovePassword,
};

// What the window shows, as far as its commands care: the rows are the
// shown register's, the bank or the investment one.
struct MainWindowState {
  bool dataOpen = false;
  bool accountShown = false;
  bool investmentAccount = false;   // the account shown is an investment one
  bool bankAccountExists = false;   // any account that is not an investment one
  std::size_t selectedRows = 0;     // of the register
  bool currentSelected = false;     // the current row is one of the selected
  bool currentReconciled = false;
  long long registerRows = 0;
  bool findTextKept = false;        // a Find was made that Find Next repeats
  bool passwordSet = false;
};

// Whether `command` may run in `state`.
[[nodiscard]] bool CommandEnabled(Command command, const MainWindowState& state);

inline constexpr std::string_view kAddTransactionHint = "Click here to manually add transactions to your accounts";
inline constexpr std::string_view kRetrieveHint =
    "Click here to download transactions from your financial institution.";
inline constexpr std::string_view kSchedulesWaitingHint =
    "There are scheduled transactions waiting for your attention.";

// What the start shows 500 ms after the window is filled.
enum class StartHint {
  None,
  AddTransaction,     // the book has no live transaction
  DueSchedules,       // a reminding schedule is due
  RetrieveTransactions,
};
// Counts the import hint ("Settings"/"BubbleTipImportCount") when it chooses
// it; a program that cannot retrieve yet neither offers nor counts it.
[[nodiscard]] StartHint ChooseStartHint(store::DataContext& data, store::Settings& settings,
                                        bool retrieveAvailable = true);

// True when more than 30 days passed since "Setting"/"LastBackup"; an absent
// or unset value is first written with `now`.
[[nodiscard]] bool BackupReminderVisible(store::Settings& settings, std::time_t now);

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};
struct WindowPlacement {
  WindowRect rect;
  bool maximized = false;
};
// The main window's placement from "MainWindow": stored size (never below the
// minimum) or, at the first start, 85 % of the desktop (at most 1600 × 1000,
// at least the minimum width and the designed height); stored position or
// centred; only a first placement (no "Height" yet) is pushed inside the
// desktop.
[[nodiscard]] WindowPlacement MainWindowPlacement(const store::Settings& settings, const WindowRect& desktop,
                                                  int minWidth, int minHeight, int designedHeight);
// Stores the normal (not maximized) rectangle and the maximized flag.
void StoreMainWindowPlacement(store::Settings& settings, const WindowPlacement& placement);
// Whether the window has been placed before (a start that is not the first).
[[nodiscard]] bool MainWindowPlacedBefore(const store::Settings& settings);

}  // namespace tallyvane::app
