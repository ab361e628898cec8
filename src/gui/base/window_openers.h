// The windows one window folder opens from another: the account form's new
// institution, the budget plan's category form, the report window's
// transaction form and budget list, the options sheet's password and account
// forms. The window folders never include each other; they open these through
// the table in their `GuiContext`, which the program fills above them
// (`gui/program_windows.cpp`). Each returns true when it changed the data.
#pragma once

#include <optional>
#include <string>

#include "ledger/entry.h"
#include "ledger/keys.h"

class QWidget;

namespace tallyvane::gui {

struct GuiContext;

struct WindowOpeners {
  bool (*accountForm)(GuiContext& context, QWidget* parent, std::optional<ledger::AccountKey> key, int presetType);
  // False also when the category is gone and the form never opened.
  bool (*categoryForm)(GuiContext& context, QWidget* parent, std::optional<ledger::CategoryKey> key, bool expense);
  bool (*transactionForm)(GuiContext& context, QWidget* parent, ledger::AccountKey account,
                          std::optional<ledger::TransactionKey> key, bool transfer);
  // The form on an entry the caller opened (a report's list keeps its mark).
  bool (*openedTransactionForm)(GuiContext& context, QWidget* parent, const ledger::EntryForm& form);
  bool (*changePassword)(GuiContext& context, QWidget* parent);
  bool (*removePassword)(GuiContext& context, QWidget* parent);
  // The new institution's key in `added` (when given).
  bool (*addInstitution)(GuiContext& context, QWidget* parent, std::string* added);
  void (*mailSettings)(GuiContext& context, QWidget* parent);
  // The new-budget wizard; its budget's key in `created` when one was made.
  bool (*newBudget)(GuiContext& context, QWidget* parent, int32_t* created);
  // The budget report's dialog, preselected on `budget` when given.
  bool (*budgetReport)(GuiContext& context, QWidget* parent, std::optional<int32_t> budget);
};

// The program's own windows.
[[nodiscard]] const WindowOpeners& ProgramWindows();

}  // namespace tallyvane::gui
