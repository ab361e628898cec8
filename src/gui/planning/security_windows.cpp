/*
 * Shows the securities list and the form that adds or edits one security, sending every read,
 * save, delete and search through the core's planning securities calls. SecurityWindow fills in
 * the ListWindow hooks: refill rebuilds all rows, runAdd and runEdit open a SecurityDialog
 * modally, runDelete passes the chosen keys and the prompter to the core, and runFind and
 * runFindNext convert the core's search results to the list's own type. The dialog keeps the form
 * it loaded, so fields it does not show go back unchanged on save.
 */
#include "gui/planning/security_windows.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/planning/planning_windows.h"
#include "store/money.h"

namespace tallyvane::gui {

namespace {

// Copies just the key and status, so a securities search result can be returned where the list
// window expects its own search type.
ledger::ListSearch::Result Converted(const planning::SecuritySearch::Result& result) { return {result.key, result.status}; }

}  // namespace

SecurityDialog::SecurityDialog(GuiContext& context, QWidget* parent, std::optional<planning::SecurityKey> key)
    : FormDialog(context, parent) {
  setObjectName(QStringLiteral("securityForm"));
  setWindowTitle(key ? tr("Edit Security") : tr("Add Security"));
  // With no key the dialog starts from a default SecurityForm. With a key it loads that security,
  // and opened_ records whether the load worked, so runEdit can avoid showing a form for a
  // security that could not be read.
  if (key) {
    const auto opened = planning::OpenSecurityForm(context.data, *key);
    opened_ = opened.has_value();
    if (opened) form_ = *opened;
  }
  // The three edits start from form_, which is either the loaded security or the default one.
  name_ = new QLineEdit(Q(form_.name), this);
  name_->setObjectName(QStringLiteral("name"));
  symbol_ = new QLineEdit(Q(form_.symbol), this);
  symbol_->setObjectName(QStringLiteral("symbol"));
  price_ = MoneyEdit(this, "price", Q(form_.priceText));
  auto* fields = new QFormLayout;
  fields->addRow(tr("&Name:"), name_);
  fields->addRow(tr("S&ymbol:"), symbol_);
  fields->addRow(tr("&Price:"), price_);
  QDialogButtonBox* buttons = formButtons();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(buttons);
  setMinimumWidth(360);
  // These are the core's field names, tying each edit to the field that a save status may name.
  bindings_.bind("name", name_);
  bindings_.bind("symbol", symbol_);
  bindings_.bind("price", price_);
  name_->setFocus();
}

// Starts from a copy of the loaded form so its key and any fields not on screen carry through,
// then overwrites name, symbol and the trimmed price text. When took() rejects the status it
// returns false and saved_ stays as it was.
bool SecurityDialog::save() {
  planning::SecurityForm form = form_;
  form.name = S(name_->text());
  form.symbol = S(symbol_->text());
  form.priceText = S(price_->text().trimmed());
  planning::SecurityKey saved = 0;
  const store::Status status = planning::SaveSecurity(context_.data, form, &saved);
  if (!took(status)) return false;
  // A new security reports its key through saved. When saved is left at 0, the form's own key is
  // used instead.
  saved_ = saved != 0 ? std::optional(saved) : form.key;
  return true;
}

SecurityWindow::SecurityWindow(GuiContext& context, QWidget* parent)
    : ListWindow(context, parent, tr("Securities"), {tr("Security"), tr("Symbol"), tr("Price")}) {
  setObjectName(QStringLiteral("securityList"));
  start();
}

// Rebuilds the whole list from the core on each call. Keys and cell texts are pushed in step, one
// entry per security, so row i of the model belongs to keys[i]. Prices are formatted with the
// data's regional settings.
void SecurityWindow::refill() {
  std::vector<int32_t> keys;
  std::vector<QStringList> cells;
  for (const planning::SecurityLine& line : planning::SecurityListLines(context_.data)) {
    keys.push_back(line.key);
    cells.push_back({Q(line.name), Q(line.symbol), Q(store::FormatMoney(context_.data.regional(), line.price))});
  }
  model()->setLines(std::move(keys), std::move(cells));
}

// Any accepted dialog counts as a change. key is written only when the dialog has a saved key;
// otherwise the caller's value is left alone.
bool SecurityWindow::runAdd(int32_t& key) {
  SecurityDialog form(context_, this, std::nullopt);
  if (form.exec() != QDialog::Accepted) return false;
  if (form.savedKey()) key = *form.savedKey();
  return true;
}

// When the security cannot be opened the dialog is never shown and false is returned.
bool SecurityWindow::runEdit(int32_t& key) {
  SecurityDialog form(context_, this, key);
  return form.opened() && form.exec() == QDialog::Accepted;
}

// The core asks its own questions through the prompter. The status goes to ShowStatus whatever it
// is, and only an ok status counts as a change.
bool SecurityWindow::runDelete(const std::vector<int32_t>& keys) {
  const store::Status status = planning::DeleteSecuritiesFromList(context_.data, keys, context_.prompter);
  ShowStatus(context_.prompter, status);
  return status.ok();
}

// search_ keeps its state between calls, so a later runFindNext goes on from this find.
ListWindow::Search SecurityWindow::runFind(const std::string& text) {
  return Converted(search_.find(context_.data, text));
}

ListWindow::Search SecurityWindow::runFindNext() { return Converted(search_.findNext(context_.data)); }

// Runs the list modally and returns whether anything in it changed.
bool RunSecurityWindow(GuiContext& context, QWidget* parent) {
  SecurityWindow window(context, parent);
  window.exec();
  return window.changed();
}

}  // namespace tallyvane::gui
