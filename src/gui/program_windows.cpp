// Fills the table through which the window folders open each other's windows.
#include "gui/base/window_openers.h"
#include "gui/dialogs/dialogs.h"
#include "gui/planning/planning_windows.h"
#include "gui/reports/report_window.h"
#include "gui/settings/settings_windows.h"
#include "gui/statements/statements.h"

namespace tallyvane::gui {

// Builds the table on the first call and hands the same one to every caller. Each entry points at
// the function that runs one window.
const WindowOpeners& ProgramWindows() {
  // Designated initializers are used, so any opener not named here keeps its default value.
  static const WindowOpeners windows{
      .accountForm = &RunAccountForm,
      .categoryForm = &RunCategoryForm,
      .transactionForm = &RunTransactionForm,
      .openedTransactionForm = &RunOpenedTransactionForm,
      .changePassword = &RunChangePassword,
      .removePassword = &RunRemovePassword,
      .addInstitution = &RunAddInstitution,
      .mailSettings = &RunMailSettings,
      .newBudget = &RunNewBudget,
      .budgetReport = &RunBudgetReport,
  };
  return windows;
}

}  // namespace tallyvane::gui
