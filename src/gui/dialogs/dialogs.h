// The ledger's forms and list windows as the main window opens them. Each
// runs modally over `parent` and returns true when it changed the data, so
// the caller refills what it shows.
#pragma once

#include <optional>

#include "ledger/entry.h"
#include "ledger/keys.h"

class QWidget;

namespace tallyvane::gui {

struct GuiContext;

bool RunAccountForm(GuiContext& context, QWidget* parent, std::optional<ledger::AccountKey> key,
                    int presetType = 0);
// The account list; `changed` (when given) tells whether anything was saved or deleted.
void RunAccountList(GuiContext& context, QWidget* parent, bool* changed = nullptr);
bool RunCategoryWindow(GuiContext& context, QWidget* parent);
// The category form alone (for `key`, or a new one); false when it did not open or was cancelled.
bool RunCategoryForm(GuiContext& context, QWidget* parent, std::optional<ledger::CategoryKey> key, bool expense);
bool RunPayeeWindow(GuiContext& context, QWidget* parent);
// The payee form for a new payee; true when one was saved.
bool RunPayeeForm(GuiContext& context, QWidget* parent);
// The transaction form on an entry opened by the caller.
bool RunOpenedTransactionForm(GuiContext& context, QWidget* parent, const ledger::EntryForm& form);
bool RunTransactionForm(GuiContext& context, QWidget* parent, ledger::AccountKey account,
                        std::optional<ledger::TransactionKey> key, bool transfer = false);
// The same; the saved row's key in `saved` when the form was confirmed.
bool RunTransactionForm(GuiContext& context, QWidget* parent, ledger::AccountKey account,
                        std::optional<ledger::TransactionKey> key, bool transfer,
                        std::optional<ledger::TransactionKey>* saved);
bool RunSplitEditor(GuiContext& context, QWidget* parent, ledger::TransactionKey parentKey);
// False: the user gave up or cancelled, and the program ends.
bool RunStartupPassword(GuiContext& context, QWidget* parent);
// Adds a password when none is set.
bool RunChangePassword(GuiContext& context, QWidget* parent);
bool RunRemovePassword(GuiContext& context, QWidget* parent);
void RunPasswordRecovery(GuiContext& context, QWidget* parent);

}  // namespace tallyvane::gui
