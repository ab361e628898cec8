/*
 * Fills the shared ListWindow with payees and supplies its add, edit, delete and find actions.
 * runAdd and runEdit write the saved payee's key back through their reference argument.
 */
#include "gui/dialogs/payee_window.h"

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/dialogs/payee_dialog.h"
#include "ledger/payees.h"

namespace tallyvane::gui {

PayeeWindow::PayeeWindow(GuiContext& context, QWidget* parent)
    : ListWindow(context, parent, tr("Payees"), {tr("Payee"), tr("Notes")}, tr("Find Payee")) {
  start();
}

void PayeeWindow::refill() {
  std::vector<int32_t> keys;
  std::vector<QStringList> cells;
  for (const ledger::PayeeLine& line : ledger::PayeeWindowLines(context_.data)) {
    keys.push_back(line.key);
    // Notes may run over several lines; the list shows the first.
    cells.push_back({Q(line.name), Q(line.notes).section(QLatin1Char('\n'), 0, 0)});
  }
  // keys and cells are built in step, so each row's key stays paired with its texts.
  model()->setLines(std::move(keys), std::move(cells));
}

bool PayeeWindow::runAdd(int32_t& key) {
  PayeeDialog form(context_, this, std::nullopt);
  if (form.exec() != QDialog::Accepted) return false;
  // A cancelled form returns false and leaves `key` untouched.
  if (form.savedKey()) key = *form.savedKey();
  return true;
}

bool PayeeWindow::runEdit(int32_t& key) {
  PayeeDialog form(context_, this, key);
  // A payee that could not be opened never shows its form.
  if (!form.opened() || form.exec() != QDialog::Accepted) return false;
  // Taking over another payee's name leaves that payee holding it.
  if (form.savedKey()) key = *form.savedKey();
  return true;
}

bool PayeeWindow::runDelete(const std::vector<int32_t>& keys) {
  const store::Status status = ledger::DeletePayeesFromWindow(context_.data, keys, context_.prompter);
  // The status always goes to ShowStatus, and then its ok() is returned.
  ShowStatus(context_.prompter, status);
  return status.ok();
}

// runFindNext passes no text, so search_ carries the last search from one call to the next.
ListWindow::Search PayeeWindow::runFind(const std::string& text) { return search_.find(context_.data, text); }

ListWindow::Search PayeeWindow::runFindNext() { return search_.findNext(context_.data); }

}  // namespace tallyvane::gui
