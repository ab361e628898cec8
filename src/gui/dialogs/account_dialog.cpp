/*
 * Builds the add or edit account form from the view that ledger::OpenAccountForm returns, keeps
 * the online-access fields in step with the institution list, and hands the gathered fields to
 * ledger::SaveAccountForm on OK. The constructor fills every widget from that view and keeps a
 * copy in shown_, which startingEdited feeds back to the core so the current-balance label follows
 * each edit of the starting balance. The institution combo is filled by fillInstitutions, which
 * institutionChosen calls again after an add-new or download entry. updateOnlineFields enables the
 * credential fields only while the group is checked and a real institution is selected.
 */
#include "gui/dialogs/account_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/base/qt_progress.h"
#include "online/directory.h"
#include "online/online_settings.h"
#include "store/money.h"
#include "store/record.h"

namespace tallyvane::gui {
namespace {

constexpr auto kIsoDate = Qt::ISODate;
// Each institution item carries its choice kind under this role, beside its key under
// Qt::UserRole, so institutionChosen can tell add-new and download entries from real institutions
// even though those entries hold an empty key.
constexpr int kChoiceKindRole = Qt::UserRole + 1;

// The stored institution's name, for an account whose institution the
// directory no longer lists.
QString InstitutionName(store::DataContext& data, const std::string& key) {
  // Looks up the stored record by key; when none is found the caption falls back to the raw key,
  // so key "123" shows as "Financial institution 123".
  const auto institution = online::LoadInstitution(data, key, true);
  if (!institution) return QObject::tr("Financial institution %1").arg(Q(key));
  return Q(institution->name);
}

}  // namespace

AccountDialog::AccountDialog(GuiContext& context, QWidget* parent, std::optional<ledger::AccountKey> key, int presetType)
    : FormDialog(context, parent), key_(key) {
  // A presetType of 0 or below is sent as 1; when the core can't open the account, opened_ becomes
  // false and callers skip exec().
  const auto view = ledger::OpenAccountForm(context.data, key, presetType > 0 ? presetType : 1);
  opened_ = view.has_value();
  // An empty view lets every widget below be built in either case, so the member pointers are set
  // even when the dialog goes unused.
  const ledger::AccountFormView shown = view.value_or(ledger::AccountFormView{});
  setWindowTitle(Q(shown.title.empty() ? std::string("Edit Account") : shown.title));
  // The warning is only held here; showOpeningWarning shows it later, once the form is up.
  warning_ = shown.securityWarning;

  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("type"));
  for (const ledger::AccountTypeChoice& choice : shown.types) type_->addItem(Q(choice.name), choice.key);
  // findData returns -1 when the view's type is not among the choices, and the combo then keeps
  // its first item.
  if (const int at = type_->findData(shown.type); at >= 0) type_->setCurrentIndex(at);

  name_ = new QLineEdit(Q(shown.name), this);
  name_->setObjectName(QStringLiteral("name"));
  description_ = new QLineEdit(Q(shown.description), this);
  description_->setObjectName(QStringLiteral("description"));
  starting_ = MoneyEdit(this, "starting", Q(shown.startingText));
  starting_->setToolTip(tr("Enter the balance held by the account prior to the earliest transaction entered or imported "
                           "into Tallyvane."));
  current_ = new QLabel(Q(shown.currentText), this);
  current_->setObjectName(QStringLiteral("current"));
  current_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  current_->setFont(MoneyFont());
  checkNumber_ = new QLineEdit(Q(shown.checkNumber), this);
  checkNumber_->setObjectName(QStringLiteral("check_number"));
  lastImport_ = new DateField(this);
  lastImport_->setObjectName(QStringLiteral("last_import"));
  lastImport_->setCalendarPopup(true);
  lastImport_->setDisplayFormat(DateFormat(context.data.regional()));
  // Only the first ten characters, the yyyy-MM-dd part, are parsed, so a stored stamp with a time
  // still reads; an empty or unreadable value falls back to one month before today.
  QDate importDate = QDate::fromString(Q(shown.lastImport).left(10), kIsoDate);
  if (!importDate.isValid()) importDate = QDate::currentDate().addMonths(-1);
  lastImport_->setDate(importDate);
  notes_ = new QPlainTextEdit(Q(shown.notes), this);
  notes_->setObjectName(QStringLiteral("notes"));
  notes_->setTabChangesFocus(true);
  // Four text lines plus 12 pixels of frame keep the notes box compact in the form.
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 4 + 12);

  online_ = new QGroupBox(tr("&Enable online account access"), this);
  online_->setObjectName(QStringLiteral("online"));
  online_->setCheckable(true);
  online_->setChecked(shown.online);
  institution_ = new QComboBox(online_);
  institution_->setObjectName(QStringLiteral("institution"));
  // An account with no institution selects the "0" placeholder key; the returned flag tells
  // whether the directory is withheld, which decides below whether the credential fields are
  // cleared.
  const bool withheld = fillInstitutions(Q(shown.institution.empty() ? std::string("0") : shown.institution));
  institution_->setToolTip(tr("Select the name of the financial institution with which the account should be "
                              "associated. Alternatively, new financial institution information may be entered by "
                              "using the Add new financial institution selection."));
  routing_ = new QLineEdit(Q(shown.routingNumber), online_);
  routing_->setObjectName(QStringLiteral("routing"));
  routing_->setToolTip(tr("Enter the routing number for your financial institution."));
  maskedNumber_ = Q(shown.maskedNumber);
  number_ = new QLineEdit(maskedNumber_, online_);
  number_->setObjectName(QStringLiteral("number"));
  number_->setToolTip(tr("Enter the account number issued by the financial institution holding the account."));
  userId_ = new QLineEdit(Q(shown.userId), online_);
  userId_->setObjectName(QStringLiteral("user_id"));
  userId_->setToolTip(tr("Enter the user ID issued by the financial institution for accessing the account."));
  password_ = new QLineEdit(Q(shown.password), online_);
  password_->setObjectName(QStringLiteral("password"));
  password_->setEchoMode(QLineEdit::Password);
  password_->setToolTip(tr("Enter the password associated with the above user ID."));
  promptPassword_ = new QCheckBox(tr("&Prompt me for my password when connecting to my bank"), online_);
  promptPassword_->setObjectName(QStringLiteral("prompt_password"));
  promptPassword_->setChecked(shown.promptPassword);
  if (withheld) {
    // The directory was changed outside the program and not restored: no
    // credential of this account is shown or sent from here.
    for (QLineEdit* field : {routing_, number_, userId_, password_}) field->clear();
  }

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  form->addRow(tr("&Type:"), type_);
  form->addRow(tr("&Name:"), name_);
  form->addRow(tr("&Description:"), description_);
  form->addRow(tr("&Starting balance:"), starting_);
  form->addRow(tr("Current balance:"), current_);
  // The stored number is the highest check written so far; a new check
  // proposes the one after it.
  form->addRow(tr("Last &check number:"), checkNumber_);
  checkNumber_->setToolTip(tr("The highest check number written from this account; a new check proposes the next."));
  form->addRow(tr("&Last import date:"), lastImport_);
  form->addRow(tr("N&otes:"), notes_);
  auto* onlineForm = new QFormLayout(online_);
  onlineForm->addRow(tr("&Financial institution:"), institution_);
  onlineForm->addRow(tr("&Routing number:"), routing_);
  onlineForm->addRow(tr("&Account number:"), number_);
  onlineForm->addRow(tr("&User ID:"), userId_);
  onlineForm->addRow(tr("Pass&word:"), password_);
  onlineForm->addRow(promptPassword_);

  QDialogButtonBox* buttons = formButtons();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(online_);
  layout->addWidget(buttons);
  setMinimumWidth(440);

  // These are the core's field names, so a refusal's balloon lands on the matching widget.
  bindings_.bind("name", name_);
  bindings_.bind("starting", starting_);
  bindings_.bind("check_number", checkNumber_);
  bindings_.bind("last_import", lastImport_);
  bindings_.bind("number", number_);

  // Stored after the widgets are built; startingEdited passes this view back with the typed text
  // to recompute the current balance.
  shown_ = shown;
  connect(starting_, &QLineEdit::textEdited, this, &AccountDialog::startingEdited);
  connect(online_, &QGroupBox::toggled, this, &AccountDialog::updateOnlineFields);
  // currentIndexChanged fires on any index change, while activated fires only on a user's pick;
  // fillInstitutions blocks the combo's signals while it refills, so a refill triggers neither.
  connect(institution_, &QComboBox::currentIndexChanged, this, &AccountDialog::updateOnlineFields);
  connect(institution_, &QComboBox::activated, this, &AccountDialog::institutionChosen);
  // Choosing to be prompted empties the password field, and updateOnlineFields then disables it.
  connect(promptPassword_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) password_->clear();
    updateOnlineFields();
  });
  // Run once so the enabled state matches the opening values before the form shows.
  updateOnlineFields();
  name_->setFocus();
}

AccountDialog::~AccountDialog() = default;

void AccountDialog::showOpeningWarning() {
  // Shows the warning at most once; after the reset, later calls do nothing.
  if (!warning_) return;
  context_.prompter.message(warning_->title, warning_->message, store::Icon::Warning);
  warning_.reset();
}

void AccountDialog::startingEdited() {
  // The core recomputes the text from the opening view and the typed starting balance, so the
  // label follows each keystroke without touching the stored account.
  current_->setText(Q(ledger::CurrentBalanceText(context_.data.regional(), shown_, S(starting_->text()))));
}

bool AccountDialog::fillInstitutions(const QString& select) {
  // The directory is read under a progress window parented to this dialog, and the prompter lets
  // the core ask or report while it reads.
  QtProgress progress(this);
  const online::InstitutionChoices choices = online::AccountInstitutionChoices(
      context_.data, online::ReadOnlineSettings(context_.settings), progress, context_.prompter);
  // Blocks the combo's signals for this scope, so clearing and refilling call neither
  // updateOnlineFields nor institutionChosen; callers update the fields themselves.
  const QSignalBlocker quiet(institution_);
  institution_->clear();
  for (const online::InstitutionChoice& choice : choices.choices) {
    QString key;
    // Only the select-one entry gets "0" and institutions get their id; add-new and download
    // entries keep an empty key, so they never match a stored institution key.
    if (choice.kind == online::ChoiceKind::SelectOne) key = QStringLiteral("0");
    if (choice.kind == online::ChoiceKind::Institution) key = Q(choice.id);
    institution_->addItem(Q(choice.label), key);
    institution_->setItemData(institution_->count() - 1, static_cast<int>(choice.kind), kChoiceKindRole);
  }
  int at = institution_->findData(select);
  // A stored institution that the directory no longer lists is appended under its stored name, so
  // the account keeps its choice; nothing is added for no institution ("0" or empty) or while the
  // directory is withheld.
  if (at < 0 && select != QLatin1String("0") && !select.isEmpty() && !choices.directoryWithheld) {
    institution_->addItem(InstitutionName(context_.data, S(select)), select);
    institution_->setItemData(institution_->count() - 1, static_cast<int>(online::ChoiceKind::Institution),
                              kChoiceKindRole);
    at = institution_->count() - 1;
  }
  // When nothing matched, the first item is selected; chosenInstitution_ records the result as the
  // fallback after an add-new or download entry.
  institution_->setCurrentIndex(std::max(0, at));
  chosenInstitution_ = institution_->currentData().toString();
  return choices.directoryWithheld;
}

void AccountDialog::institutionChosen(int index) {
  const auto kind = static_cast<online::ChoiceKind>(institution_->itemData(index, kChoiceKindRole).toInt());
  // Any plain pick, including the select-one entry, simply becomes the remembered choice.
  if (kind != online::ChoiceKind::AddNew && kind != online::ChoiceKind::Download) {
    chosenInstitution_ = institution_->currentData().toString();
    return;
  }
  // The previous real choice, so the combo goes back to it after the action instead of staying on
  // the action entry.
  QString select = chosenInstitution_;
  {
    // The inner scope closes the progress window before the add form opens.
    QtProgress progress(this);
    online::ChooseInstitutionEntry(context_.data, online::ReadOnlineSettings(context_.settings), kind, progress,
                                   context_.prompter);
  }
  if (kind == online::ChoiceKind::AddNew) {
    std::string added;
    // Only a completed add replaces the selection with the new institution's key; a cancelled add
    // falls back to the previous choice.
    if (context_.windows.addInstitution(context_, this, &added)) select = Q(added);
  }
  // The list is read again so an added or downloaded institution appears; updateOnlineFields is
  // called by hand because the refill blocked signals.
  fillInstitutions(select);
  updateOnlineFields();
}

void AccountDialog::updateOnlineFields() {
  // The connection fields mean something only once an institution is chosen.
  const bool chosen = online_->isChecked() && institution_->currentData().toString() != QLatin1String("0");
  for (QWidget* field : {static_cast<QWidget*>(routing_), static_cast<QWidget*>(number_),
                         static_cast<QWidget*>(userId_), static_cast<QWidget*>(promptPassword_)}) {
    field->setEnabled(chosen);
  }
  // The password stays disabled while prompting is chosen, because save() then sends an empty
  // password.
  password_->setEnabled(chosen && !promptPassword_->isChecked());
}

bool AccountDialog::save() {
  // When the date fields can't commit their typed text, the save stops before anything is sent to
  // the core.
  if (!CommitDateFields(this)) return false;
  ledger::AccountForm form;
  form.key = key_;
  form.type = type_->currentData().toInt();
  form.name = S(name_->text());
  form.description = S(description_->text());
  form.startingText = S(starting_->text());
  form.checkNumber = S(checkNumber_->text());
  form.online = online_->isChecked();
  form.institution = S(institution_->currentData().toString());
  form.routingNumber = S(routing_->text());
  form.accountNumber = S(number_->text());
  form.userId = S(userId_->text());
  // With prompting on, no password is saved, whatever the field holds.
  form.password = promptPassword_->isChecked() ? std::string() : S(password_->text());
  form.promptPassword = promptPassword_->isChecked();
  form.lastImport = S(lastImport_->date().toString(kIsoDate));
  form.notes = S(notes_->toPlainText());
  ledger::AccountKey saved = 0;
  const store::Status status = ledger::SaveAccountForm(context_.data, context_.settings, form, &saved);
  // A refused status ends save with false, which keeps the form open with the refusal shown.
  if (!took(status)) return false;
  // The core leaves saved at 0 when it gives no new key, so the opened key is kept; a new account
  // takes the key the core returned.
  saved_ = saved != 0 ? std::optional(saved) : key_;
  return true;
}

}  // namespace tallyvane::gui
