/*
 * Entry points that build each dialog on the stack, run it modally and report whether it changed
 * data. Forms with an opened() check are never shown when it is false. The account form queues its
 * opening warning so that the warning appears once the dialog is running.
 */
#include "gui/dialogs/dialogs.h"

#include <QMetaObject>

#include "gui/base/gui_context.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/account_list_window.h"
#include "gui/dialogs/category_dialog.h"
#include "gui/dialogs/category_window.h"
#include "gui/dialogs/password_dialogs.h"
#include "gui/dialogs/password_prompt.h"
#include "gui/dialogs/password_recovery.h"
#include "gui/dialogs/payee_dialog.h"
#include "gui/dialogs/payee_window.h"
#include "gui/dialogs/split_editor.h"
#include "gui/dialogs/transaction_dialog.h"
#include "store/secure.h"

namespace tallyvane::gui {

bool RunAccountForm(GuiContext& context, QWidget* parent, std::optional<ledger::AccountKey> key, int presetType) {
  AccountDialog form(context, parent, key, presetType);
  if (!form.opened()) return false;
  // Queued on the form, so it runs after exec() has entered the dialog's loop.
  QMetaObject::invokeMethod(&form, [&form] { form.showOpeningWarning(); }, Qt::QueuedConnection);
  return form.exec() == QDialog::Accepted;
}

void RunAccountList(GuiContext& context, QWidget* parent, bool* changed) {
  AccountListWindow window(context, parent);
  window.exec();
  // changed may be null, in which case the result goes unreported.
  if (changed != nullptr) *changed = window.changed();
}

bool RunCategoryWindow(GuiContext& context, QWidget* parent) {
  CategoryWindow window(context, parent);
  window.exec();
  return window.changed();
}

bool RunCategoryForm(GuiContext& context, QWidget* parent, std::optional<ledger::CategoryKey> key, bool expense) {
  CategoryDialog dialog(context, parent, key, expense);
  return dialog.opened() && dialog.exec() == QDialog::Accepted;
}

bool RunPayeeWindow(GuiContext& context, QWidget* parent) {
  PayeeWindow window(context, parent);
  window.exec();
  return window.changed();
}

bool RunPayeeForm(GuiContext& context, QWidget* parent) {
  PayeeDialog dialog(context, parent, std::nullopt);
  return dialog.opened() && dialog.exec() == QDialog::Accepted;
}

bool RunOpenedTransactionForm(GuiContext& context, QWidget* parent, const ledger::EntryForm& opened) {
  TransactionDialog form(context, parent, opened);
  if (!form.opened()) return false;
  // Only changed() decides the result here, not how the dialog closed.
  form.exec();
  return form.changed();
}

bool RunTransactionForm(GuiContext& context, QWidget* parent, ledger::AccountKey account,
                        std::optional<ledger::TransactionKey> key, bool transfer) {
  // Same as the overload below, with no saved-key output.
  return RunTransactionForm(context, parent, account, key, transfer, nullptr);
}

bool RunTransactionForm(GuiContext& context, QWidget* parent, ledger::AccountKey account,
                        std::optional<ledger::TransactionKey> key, bool transfer,
                        std::optional<ledger::TransactionKey>* saved) {
  TransactionDialog form(context, parent, account, key, transfer);
  if (!form.opened()) return false;
  const bool accepted = form.exec() == QDialog::Accepted;
  // The saved key is written only for an accepted form; the return value still comes from
  // changed().
  if (saved != nullptr && accepted) *saved = form.savedKey();
  return form.changed();
}

bool RunSplitEditor(GuiContext& context, QWidget* parent, ledger::TransactionKey parentKey) {
  SplitEditor editor(context, parent, parentKey);
  if (!editor.opened()) return false;
  return editor.exec() == QDialog::Accepted;
}

bool RunStartupPassword(GuiContext& context, QWidget* parent) {
  // With no password set, the program starts without a prompt.
  if (!store::IsPasswordSet(context.data.db())) return true;
  PasswordPrompt prompt(context, parent);
  return prompt.exec() == QDialog::Accepted;
}

bool RunChangePassword(GuiContext& context, QWidget* parent) {
  ChangePasswordDialog dialog(context, parent);
  return dialog.exec() == QDialog::Accepted;
}

bool RunRemovePassword(GuiContext& context, QWidget* parent) {
  RemovePasswordDialog dialog(context, parent);
  return dialog.exec() == QDialog::Accepted;
}

// Only sends the recovery mail; no result goes back to the caller.
void RunPasswordRecovery(GuiContext& context, QWidget* parent) { SendRecoveryMail(context, parent); }

}  // namespace tallyvane::gui
