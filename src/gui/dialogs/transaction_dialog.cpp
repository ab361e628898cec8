/*
 * Builds and runs the add and edit transaction form. The constructors obtain a ledger::EntryForm
 * (opened from a stored key, made new for an account, or handed in by the caller), and build()
 * creates the widgets, copies the form into them and only then connects the change signals.
 * Field-leaving rules, run from combo activation and from LeaveWatcher focus filters, match typed
 * names or create categories, subcategories and payees, noting each creation in created_. gather()
 * copies the widgets back into a form that save() and split() pass to enter(); a saved row clears
 * created_, while reject() takes those creations back.
 */
#include "gui/dialogs/transaction_dialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include <QFocusEvent>

#include "gui/base/entry_fields.h"
#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/dialogs/split_editor.h"
#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/payees.h"
#include "ledger/transactions.h"
#include "store/record.h"

namespace tallyvane::gui {
namespace {

// Number of transaction types offered. Each combo index is cast straight to
// ledger::TransactionType, so items 0 to 5 follow that enum's order, and type() clamps the index
// into this range.
constexpr int kTypeCount = 6;
// Offered in this order. build() selects the item whose text equals form_.taxChoice, and gather()
// stores the current item's text, so the entry form receives one of these strings.
const char* const kTaxChoices[] = {"Use Expense Category", "Tax Deductible", "Not Deductible"};

// Editable, but NoInsert keeps Enter from adding the typed text as a new item. The text stays in
// the line edit, where the leave rules match it against the list or create it. The width is sized
// for at least 24 characters.
QComboBox* EditableCombo(QWidget* parent, const QString& name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(24);
  return combo;
}

// Runs `left` when keyboard focus leaves the combo's text, the way a form
// field's "leave" works.
class LeaveWatcher final : public QObject {
 public:
  // Parented to the field, so the field would delete it; the dialog's destructor deletes the
  // watchers before that can happen.
  LeaveWatcher(QWidget* field, std::function<void()> left) : QObject(field), left_(std::move(left)) {
    field->installEventFilter(this);
  }

 protected:
  // Only observes: the event is passed on to the base filter, which returns false, so the combo
  // still handles its own focus-out.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      const auto* focus = static_cast<QFocusEvent*>(event);
      // The combo's own popup, or another window coming up (a balloon, a
      // question), is not leaving the field.
      if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason) left_();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Captures the dialog, so it must not run once the dialog is being taken apart; see the
  // destructor.
  std::function<void()> left_;
};

}  // namespace

// With a key, the stored entry is opened. When that fails, opened_ becomes false and a new form
// for the account is shown instead, so callers check opened(). splitParent_ is read from the
// stored row only for an entry that did open.
TransactionDialog::TransactionDialog(GuiContext& context, QWidget* parent, ledger::AccountKey account,
                                     std::optional<ledger::TransactionKey> key, bool transfer)
    : FormDialog(context, parent) {
  if (key) {
    const auto opened = ledger::OpenEntryForm(context.data, *key);
    opened_ = opened.has_value();
    // value_or builds its argument before the call, so NewEntryForm runs even when the opened form
    // is the one used.
    form_ = opened.value_or(ledger::NewEntryForm(context.data, account, transfer));
    if (opened_) {
      const auto row = ledger::LoadTransaction(context.data.db(), *form_.key);
      splitParent_ = row && row->split;
    }
  } else {
    form_ = ledger::NewEntryForm(context.data, account, transfer);
  }
  build();
}

// A form without a key leaves opened_ at its default of true; with a key, opened_ follows whether
// the stored row still loads.
TransactionDialog::TransactionDialog(GuiContext& context, QWidget* parent, ledger::EntryForm opened)
    : FormDialog(context, parent), form_(std::move(opened)) {
  if (form_.key) {
    const auto row = ledger::LoadTransaction(context.data.db(), *form_.key);
    opened_ = row.has_value();
    splitParent_ = row && row->split;
  }
  build();
}

// Order matters: the widgets are made, laid out and filled from form_ before any change signal is
// connected. Setting the type or account here therefore does not run typeChosen or accountChosen,
// which would replace the stored number and categories.
void TransactionDialog::build() {
  GuiContext& context = context_;
  account_ = new QComboBox(this);
  account_->setObjectName(QStringLiteral("from_account"));
  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("type"));
  // The item data is the type number, but type() reads the combo index itself as the type.
  for (int i = 0; i < kTypeCount; ++i) type_->addItem(Q(ledger::TransactionTypeLabel(static_cast<ledger::TransactionType>(i))), i);
  date_ = new DateField(this);
  date_->setObjectName(QStringLiteral("date"));
  date_->setCalendarPopup(true);
  date_->setDisplayFormat(DateFormat(context.data.regional()));
  number_ = new QLineEdit(this);
  number_->setObjectName(QStringLiteral("number"));
  number_->setMaxLength(20);
  payeeLabel_ = new QLabel(this);
  payee_ = EditableCombo(this, QStringLiteral("payee"));
  transferAccount_ = new QComboBox(this);
  transferAccount_->setObjectName(QStringLiteral("account"));
  category_ = EditableCombo(this, QStringLiteral("category"));
  category_->setToolTip(tr("Select a category or type in a new category"));
  subcategory_ = EditableCombo(this, QStringLiteral("subcategory"));
  note_ = new QLineEdit(this);
  note_->setObjectName(QStringLiteral("note"));
  amount_ = MoneyEdit(this, "amount");
  amount_->setToolTip(tr("Please enter amount. Decimal seperator is '.' (e.g. 10,000.56)"));
  tax_ = new QComboBox(this);
  tax_->setObjectName(QStringLiteral("tax"));
  for (const char* choice : kTaxChoices) tax_->addItem(QString::fromLatin1(choice));

  auto* grid = new QGridLayout;
  // Columns 1 and 3 hold the fields and take the extra width; columns 0 and 2 hold the labels.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  auto label = [this](const QString& text, QWidget* buddy) { return BuddyLabel(this, text, buddy); };
  grid->addWidget(label(tr("A&ccount:"), account_), 0, 0);
  grid->addWidget(account_, 0, 1);
  grid->addWidget(label(tr("&Type:"), type_), 0, 2);
  grid->addWidget(type_, 0, 3);
  grid->addWidget(label(tr("&Date:"), date_), 1, 0);
  grid->addWidget(date_, 1, 1);
  grid->addWidget(label(tr("N&umber:"), number_), 1, 2);
  grid->addWidget(number_, 1, 3);
  // The payee row holds both the payee combo and the transfer account combo. updateTypeFields
  // switches the row to its transfer form for the Transfer type.
  payeeLine().place(*grid, 2);
  PlaceCategoryLine(*grid, 3, category_, subcategory_);
  grid->addWidget(label(tr("N&ote:"), note_), 4, 0);
  grid->addWidget(note_, 4, 1, 1, 3);
  grid->addWidget(label(tr("&Amount:"), amount_), 5, 0);
  grid->addWidget(amount_, 5, 1);
  grid->addWidget(label(tr("Ta&x:"), tax_), 5, 2);
  grid->addWidget(tax_, 5, 3);

  QDialogButtonBox* buttons = formButtons();
  // ActionRole places Split beside OK and Cancel without making it close the dialog. With
  // autoDefault off, Enter in a field still goes to the default button.
  splitButton_ = buttons->addButton(tr("&Split Transaction"), QDialogButtonBox::ActionRole);
  splitButton_->setObjectName(QStringLiteral("split"));
  splitButton_->setToolTip(tr("Divide the amount among several categories"));
  splitButton_->setAutoDefault(false);
  connect(splitButton_, &QPushButton::clicked, this, &TransactionDialog::split);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(6);
  layout->addWidget(buttons);
  setMinimumWidth(620);

  // Tab follows the grid row by row; each step links one field to the next in this list.
  QWidget* const order[] = {account_, type_, date_, number_, payee_, transferAccount_, category_, subcategory_, note_, amount_, tax_};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(order[i - 1], order[i]);
  }

  // Copy the form in.
  fillAccounts();
  // An account that is not listed, such as an investment account, which fillAccounts leaves out,
  // keeps the combo on its first item.
  if (const int at = account_->findData(form_.account); at >= 0) account_->setCurrentIndex(at);
  // Set before typeChosen is connected, so the stored check number is not replaced by a proposed
  // one.
  type_->setCurrentIndex(static_cast<int>(form_.type));
  QDate date = QDate::fromString(Q(form_.date), Qt::ISODate);
  // A date that does not parse as ISO yyyy-MM-dd falls back to today.
  date_->setDate(date.isValid() ? date : QDate::currentDate());
  number_->setText(Q(form_.number));
  // Filled after the account is chosen, so the chosen account is left out of the transfer choices.
  fillTransferAccounts();
  if (const int at = transferAccount_->findData(form_.transferAccount); at >= 0) transferAccount_->setCurrentIndex(at);
  fillPayees();
  payee_->setCurrentText(Q(form_.payee));
  // Marks the loaded payee as handled. Leaving the field unchanged then does not run ChoosePayee,
  // which could replace the loaded category.
  handledPayee_ = payee_->currentText();
  fillCategories();
  // A case-insensitive match selects the listed spelling. An empty category skips the search,
  // which could otherwise match the separator's empty text.
  const int categoryAt = form_.category.empty() ? -1 : category_->findText(Q(form_.category), Qt::MatchFixedString);
  if (categoryAt >= 0) category_->setCurrentIndex(categoryAt);
  else category_->setCurrentText(Q(form_.category));
  fillSubcategories();
  subcategory_->setCurrentText(Q(form_.subcategory));
  note_->setText(Q(form_.note));
  // A new form shows an empty amount for the user to type; an edited one shows its stored text.
  amount_->setText(form_.key ? Q(form_.amountText) : QString());
  tax_->setCurrentText(Q(form_.taxChoice));
  // Shows the payee or the transfer account for the loaded type, and names the chosen account in
  // the title.
  updateTypeFields();
  updateTitle();

  // The lines of a split parent carry its categories.
  category_->setEnabled(!splitParent_);
  subcategory_->setEnabled(!splitParent_);

  // Registers the widgets under field names. "account" names the transfer account combo, not the
  // from-account combo.
  bindings_.bind("date", date_);
  bindings_.bind("number", number_);
  bindings_.bind("account", transferAccount_);
  bindings_.bind("payee", payee_);
  bindings_.bind("category", category_);
  bindings_.bind("subcategory", subcategory_);
  bindings_.bind("amount", amount_);

  connect(type_, &QComboBox::currentIndexChanged, this, &TransactionDialog::typeChosen);
  connect(account_, &QComboBox::currentIndexChanged, this, &TransactionDialog::accountChosen);
  // Choosing from the list runs the payee rule at once, because the watcher ignores focus moving
  // into the combo's own popup.
  connect(payee_, &QComboBox::activated, this, [this] { payeeLeft(); });
  connect(category_, &QComboBox::activated, this, [this] { fillSubcategories(); });
  // Kept so that the destructor can delete them before the fields are destroyed.
  watchers_ = {new LeaveWatcher(category_, [this] { categoryLeft(); }),
               new LeaveWatcher(subcategory_, [this] { subcategoryLeft(); }),
               new LeaveWatcher(payee_, [this] { payeeLeft(); })};
  // The check number is checked when editing of the number field ends.
  connect(number_, &QLineEdit::editingFinished, this, &TransactionDialog::numberLeft);

  (form_.key ? static_cast<QWidget*>(amount_) : static_cast<QWidget*>(date_))->setFocus();
}

TransactionDialog::~TransactionDialog() {
  // The fields lose the focus while the window is taken apart; that is no
  // leaving of a field.
  for (QObject* watcher : watchers_) delete watcher;
}

// Clamping maps an empty combo's -1 to type 0 and keeps any index inside the enum's range.
ledger::TransactionType TransactionDialog::type() const {
  return static_cast<ledger::TransactionType>(std::clamp(type_->currentIndex(), 0, kTypeCount - 1));
}

// Every type but Deposit counts as an expense. This decides the order of category kinds and the
// kind given to categories made from typed names.
bool TransactionDialog::expense() const { return type() != ledger::TransactionType::Deposit; }

// Signals are blocked so that clearing and refilling does not run accountChosen. Investment
// accounts are not offered.
void TransactionDialog::fillAccounts() {
  const QSignalBlocker block(account_);
  account_->clear();
  for (const ledger::AccountListLine& line : ledger::AccountListLines(context_.data)) {
    if (ledger::IsInvestmentAccount(context_.data, line.key)) continue;
    account_->addItem(Q(line.name), line.key);
  }
}

// Rebuilds the transfer choices from the account combo, without the chosen account, behind an
// empty item of key 0. The previous choice is kept when it is still listed. If the from-account is
// switched to the account picked as the transfer, that choice drops out and the combo rests on the
// empty item, because clear() followed by the first addItem makes index 0 current.
void TransactionDialog::fillTransferAccounts() {
  const int32_t keep = transferAccount_->currentData().toInt();
  const int32_t own = account_->currentData().toInt();
  const QSignalBlocker block(transferAccount_);
  transferAccount_->clear();
  transferAccount_->addItem(QString(), 0);
  for (int i = 0; i < account_->count(); ++i) {
    if (account_->itemData(i).toInt() == own) continue;
    transferAccount_->addItem(account_->itemText(i), account_->itemData(i));
  }
  if (const int at = transferAccount_->findData(keep); at >= 0) transferAccount_->setCurrentIndex(at);
}

void TransactionDialog::fillPayees() { FillPayees(*payee_, context_.data); }

void TransactionDialog::fillCategories() {
  // "Not categorized", this kind, a separator, the other kind.
  const QString keep = category_->currentText();
  const QSignalBlocker block(category_);
  category_->clear();
  category_->addItem(Q(ledger::kNotCategorized), 0);
  // For a deposit the income categories come first; for any other type the expense ones do.
  const bool first = expense();
  for (bool kind : {first, !first}) {
    if (kind != first) category_->insertSeparator(category_->count());
    for (const ledger::CategoryLine& line : ledger::TopLevelCategories(context_.data, kind)) {
      if (line.name == ledger::kNotCategorized) continue;
      category_->addItem(Q(line.name), line.key);
    }
  }
  // The typed or chosen text survives the refill: it is matched case-insensitively to an item, or
  // kept as plain text when nothing matches.
  const int at = keep.trimmed().isEmpty() ? -1 : category_->findText(keep, Qt::MatchFixedString);
  if (at >= 0) category_->setCurrentIndex(at);
  else category_->setCurrentText(keep);
}

// Lists the subcategories of the category whose text matches an item. An unknown typed category,
// the separator or "Not categorized" yields key 0 and an empty list. Setting index -1 and then
// restoring the kept text leaves the user's subcategory text in place even when it is not listed.
void TransactionDialog::fillSubcategories() {
  const QString keep = subcategory_->currentText();
  const QSignalBlocker block(subcategory_);
  subcategory_->clear();
  const QString chosen = category_->currentText().trimmed();
  const int at = chosen.isEmpty() ? -1 : category_->findText(chosen, Qt::MatchFixedString);
  const ledger::CategoryKey parent = at >= 0 ? category_->itemData(at).toInt() : 0;
  if (parent > 0) {
    for (const ledger::CategoryLine& line : ledger::Subcategories(context_.data, parent)) {
      subcategory_->addItem(Q(line.name), line.key);
    }
  }
  subcategory_->setCurrentIndex(-1);
  subcategory_->setCurrentText(keep);
}

// Accepts either a top category or a subcategory key. For a subcategory, the parent goes in the
// category combo and the key in the subcategory combo. Refilling first makes a just-created
// category selectable, and a key that is not found selects item 0, "Not categorized".
void TransactionDialog::chooseCategory(ledger::CategoryKey key) {
  const ledger::CategoryKey parent = key > 0 ? ledger::CategoryParent(context_.data, key) : 0;
  const ledger::CategoryKey top = parent != 0 ? parent : key;
  fillCategories();
  const int at = category_->findData(top);
  category_->setCurrentIndex(at >= 0 ? at : 0);
  // Cleared before the refill, which would otherwise keep the old subcategory text.
  subcategory_->setCurrentText(QString());
  fillSubcategories();
  if (parent != 0) {
    const int sub = subcategory_->findData(key);
    if (sub >= 0) subcategory_->setCurrentIndex(sub);
  }
}

// The refill makes a just-created payee selectable. Updating handledPayee_ stops the next leave
// from handling it again.
void TransactionDialog::choosePayee(ledger::PayeeKey key) {
  fillPayees();
  const int at = payee_->findData(key);
  if (at >= 0) payee_->setCurrentIndex(at);
  handledPayee_ = payee_->currentText();
}

// Does nothing for a split parent, whose category fields are disabled. Text that matches an item
// only selects it and refreshes the subcategories. An unknown name goes to CategoryFromTypedName,
// which may ask the user through the prompter and, when it makes a category, makes it of the
// form's kind.
void TransactionDialog::categoryLeft() {
  if (splitParent_) return;
  const QString typed = category_->currentText().trimmed();
  // An empty text would match the separator line.
  const int at = typed.isEmpty() ? -1 : category_->findText(typed, Qt::MatchFixedString);
  if (typed.isEmpty() || at >= 0) {
    if (at >= 0 && at != category_->currentIndex()) category_->setCurrentIndex(at);
    fillSubcategories();
    return;
  }
  const auto chosen = ledger::CategoryFromTypedName(context_.data, S(typed), expense(), &context_.prompter);
  // Nothing was chosen, so the typed text is left as it is.
  if (!chosen) return;
  // changed_ turns true only for a real creation, and created_ records it so that Cancel can take
  // it back.
  changed_ = changed_ || chosen->created;
  created_.note(*chosen);
  chooseCategory(chosen->key);
}

// Follows the same pattern as categoryLeft for the subcategory: a listed or empty name needs
// nothing, and an unknown one is made under the chosen category.
void TransactionDialog::subcategoryLeft() {
  if (splitParent_) return;
  const QString typed = subcategory_->currentText().trimmed();
  if (typed.isEmpty() || subcategory_->findText(typed, Qt::MatchFixedString) >= 0) return;
  const int at = category_->findText(category_->currentText().trimmed(), Qt::MatchFixedString);
  const ledger::CategoryKey parent = at >= 0 ? category_->itemData(at).toInt() : 0;
  // Without a real category the save refuses the subcategory at the category.
  if (parent <= 0) return;
  const auto chosen = ledger::SubcategoryFromTypedName(context_.data, parent, S(typed), expense(), &context_.prompter);
  if (!chosen) return;
  changed_ = changed_ || chosen->created;
  created_.note(*chosen);
  // Cleared so the refill does not keep the typed spelling; the new item is then selected by its
  // key.
  subcategory_->setCurrentText(QString());
  fillSubcategories();
  if (const int sub = subcategory_->findData(chosen->key); sub >= 0) subcategory_->setCurrentIndex(sub);
}

// Runs from both activation and the focus watcher, so handledPayee_ makes a second call with the
// same text do nothing. Transfers carry no payee. A negative key means no payee has that name, and
// PayeeFromTypedName makes one. A key of 0 is selected but gets no remembered category.
void TransactionDialog::payeeLeft() {
  if (type() == ledger::TransactionType::Transfer) return;
  const QString typed = payee_->currentText().trimmed();
  if (typed == handledPayee_) return;
  handledPayee_ = typed;
  if (typed.isEmpty()) return;
  ledger::PayeeKey key = ledger::FindPayeeId(context_.data, S(typed), false);
  if (key < 0) {
    const auto created = ledger::PayeeFromTypedName(context_.data, S(typed));
    if (!created) return;
    changed_ = true;
    created_.notePayee(*created);
    choosePayee(*created);
    return;
  }
  choosePayee(key);
  if (splitParent_ || key == 0) return;
  // The form's payee step decides whether the remembered category replaces
  // what the fields hold (a category the user chose stays).
  form_.category = S(category_->currentText().trimmed());
  form_.subcategory = S(subcategory_->currentText().trimmed());
  // When ChoosePayee returns false, the category fields are left untouched.
  if (!ledger::ChoosePayee(context_.data, form_, key)) return;
  fillCategories();
  const int at = form_.category.empty() ? -1 : category_->findText(Q(form_.category), Qt::MatchFixedString);
  category_->setCurrentIndex(at >= 0 ? at : 0);
  subcategory_->setCurrentText(QString());
  fillSubcategories();
  const int sub = form_.subcategory.empty() ? -1 : subcategory_->findText(Q(form_.subcategory), Qt::MatchFixedString);
  if (sub >= 0) subcategory_->setCurrentIndex(sub);
}

// Only warns: a used check number shows a balloon, but the entry can still be saved. A number
// unchanged from the loaded one is not checked against itself.
void TransactionDialog::numberLeft() {
  if (type() != ledger::TransactionType::Check) return;
  const std::string number = S(number_->text().trimmed());
  if (number.empty() || number == form_.loadedNumber) return;
  if (!ledger::IsCheckNumberUnused(context_.data, account_->currentData().toInt(), number)) {
    context_.prompter.balloon("number", "", "This check number has already been used.");
  }
}

// A check gets a proposed number and any other type clears the number, replacing whatever was
// typed. The categories are refilled because expense() decides which kind comes first.
void TransactionDialog::typeChosen() {
  // A check proposes the number after the account's last one.
  if (type() == ledger::TransactionType::Check) {
    number_->setText(Q(ledger::ProposedCheckNumber(context_.data, account_->currentData().toInt())));
  } else {
    number_->clear();
  }
  fillCategories();
  fillSubcategories();
  updateTypeFields();
}

// Refilling drops the newly chosen account from the transfer choices, and the title then names
// that account.
void TransactionDialog::accountChosen() {
  fillTransferAccounts();
  updateTitle();
}

void TransactionDialog::updateTypeFields() {
  const bool transfer = type() == ledger::TransactionType::Transfer;
  payeeLine().showTransfer(transfer);
}

void TransactionDialog::updateTitle() {
  const QString name = account_->currentText();
  setWindowTitle(form_.key ? tr("Edit Transaction (%1)").arg(name) : tr("Add Transaction (%1)").arg(name));
}

// Starts from form_, so fields without a widget, such as the key and the loaded number, are
// carried over. A transfer sends no payee and a split parent sends no category or subcategory. The
// date goes as ISO text.
ledger::EntryForm TransactionDialog::gather() const {
  ledger::EntryForm form = form_;
  form.account = account_->currentData().toInt();
  form.type = type();
  form.date = S(date_->date().toString(Qt::ISODate));
  form.number = S(number_->text().trimmed());
  form.transferAccount = transferAccount_->currentData().toInt();
  form.payee = form.type == ledger::TransactionType::Transfer ? std::string() : S(payee_->currentText());
  form.category = splitParent_ ? std::string() : S(category_->currentText());
  form.subcategory = splitParent_ ? std::string() : S(subcategory_->currentText());
  form.note = S(note_->text());
  form.amountText = S(amount_->text());
  form.taxChoice = S(tax_->currentText());
  return form;
}

// CommitDateFields runs first, so a date still being typed is taken in before gather() reads it; a
// false result keeps the dialog open.
bool TransactionDialog::save() {
  if (!CommitDateFields(this)) return false;
  ledger::EntryForm form = gather();
  if (splitParent_ && form.key) {
    // A split parent with a new amount needs its lines shared out again;
    // without them the entry keeps the amount the lines add up to.
    store::Money stored;
    const auto row = ledger::LoadTransaction(context_.data.db(), *form.key);
    // CheckEntryForm parses the amount into stored, and the editor opens only when that differs
    // from the stored row's amount. For example, a parent of 100.00 entered again as 120.00 opens
    // the editor, while 100.00 saves without it.
    if (row && ledger::CheckEntryForm(context_.data, form, &stored) && stored != row->amount) {
      SplitEditor editor(context_, this, stored, ledger::OpenSplitEditor(context_.data, *form.key));
      if (editor.exec() == QDialog::Accepted) {
        form.splitLines = editor.lines();
        form.removedSplitLines = editor.removed();
      }
    }
  }
  return enter(form);
}

// File errors get a message, and every refusal moves focus to the refused field.
bool TransactionDialog::enter(const ledger::EntryForm& form) {
  const ledger::EntryResult result = ledger::EnterTransaction(context_.data, form, context_.prompter);
  if (!result.status) {
    if (result.status.fileError()) ShowStatus(context_.prompter, result.status);
    FocusRefusedField(context_.prompter, result.status);
    // A subcategory without a real category is dropped with the refusal.
    if (result.status.field == "category" && !subcategory_->currentText().trimmed().isEmpty()) {
      subcategory_->setCurrentText(QString());
    }
    return false;
  }
  changed_ = true;
  // Storing the key makes a later save update this row instead of adding another, and savedKey()
  // reports it.
  form_.key = result.key;
  // Saved: what the form made is in use by what the user confirmed.
  created_ = {};
  return true;
}

// SplitFromForm checks the form and returns the parent amount and its lines. The editor keeps its
// lines for this form instead of writing them. Its OK saves the form together with the lines and
// closes the dialog; a refusal leaves the dialog open.
void TransactionDialog::split() {
  if (!CommitDateFields(this)) return;
  ledger::EntryForm form = gather();
  const ledger::SplitStart start = ledger::SplitFromForm(context_.data, form, context_.prompter);
  if (!start.status) {
    if (start.status.fileError()) ShowStatus(context_.prompter, start.status);
    FocusRefusedField(context_.prompter, start.status);
    return;
  }
  SplitEditor editor(context_, this, start.parentAmount, start.lines);
  if (editor.exec() != QDialog::Accepted) return;
  form.splitLines = editor.lines();
  form.removedSplitLines = editor.removed();
  if (enter(form)) accept();
}

// created_ is emptied before the dialog closes, so a second reject does not take anything back
// again. A failed take-back is shown, and the dialog closes either way.
void TransactionDialog::reject() {
  if (!created_.empty()) {
    const store::Status taken = ledger::TakeBackCreations(context_.data, created_);
    created_ = {};
    if (!taken) ShowStatus(context_.prompter, taken);
  }
  QDialog::reject();
}

}  // namespace tallyvane::gui
