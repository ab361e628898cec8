/*
 * Lists categories with their kind and routes the list window's add, edit, delete and find actions
 * to the category form and the ledger's category operations.
 */
#include "gui/dialogs/category_window.h"

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/dialogs/category_dialog.h"

namespace tallyvane::gui {

CategoryWindow::CategoryWindow(GuiContext& context, QWidget* parent)
    : ListWindow(context, parent, tr("Categories"), {tr("Category"), tr("Kind")}, tr("Find Category")) {
  start();
}

void CategoryWindow::refill() {
  std::vector<int32_t> keys;
  std::vector<QStringList> cells;
  for (const ledger::CategoryLine& line : ledger::CategoryWindowLines(context_.data)) {
    keys.push_back(line.key);
    // The kind is told once, on the top-level line its subcategories follow.
    const bool topLevel = line.parent == 0;
    // Subcategory rows get an empty kind cell.
    cells.push_back({Q(line.fullName), !topLevel ? QString() : line.expense ? tr("Expense") : tr("Income")});
  }
  model()->setLines(std::move(keys), std::move(cells));
}

bool CategoryWindow::runAdd(int32_t& key) {
  // A new category takes the kind of the line the user is on.
  bool expense = true;
  // With nothing selected, a new category is an expense; otherwise it takes the kind of the first
  // selected line.
  if (const std::vector<int32_t> selected = selectedKeys(); !selected.empty()) {
    expense = ledger::IsExpenseCategory(context_.data, selected.front());
  }
  CategoryDialog form(context_, this, std::nullopt, expense);
  if (form.exec() != QDialog::Accepted) return false;
  if (form.savedKey()) key = *form.savedKey();
  return true;
}

bool CategoryWindow::runEdit(int32_t& key) {
  CategoryDialog form(context_, this, key);
  // An edit keeps the same key, so key is left alone; a category that can't be opened counts as
  // unchanged.
  if (!form.opened() || form.exec() != QDialog::Accepted) return false;
  return true;
}

bool CategoryWindow::runDelete(const std::vector<int32_t>& keys) {
  const store::Status status = ledger::DeleteCategoriesFromWindow(context_.data, keys, context_.prompter);
  // The status is handed to ShowStatus whatever its outcome, and the list counts a change only
  // when it is ok.
  ShowStatus(context_.prompter, status);
  return status.ok();
}

ListWindow::Search CategoryWindow::runFind(const std::string& text) { return search_.find(context_.data, text); }

ListWindow::Search CategoryWindow::runFindNext() { return search_.findNext(context_.data); }

}  // namespace tallyvane::gui
