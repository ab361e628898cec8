/*
 * Provides the scheduled-transaction side of the schedule GUI. It has a row model for the list,
 * the Schedules kind that connects the shared list window to the planning core, a recurrence box,
 * and ScheduleDialog for adding and editing. The dialog copies a planning::ScheduleForm into its
 * widgets, and gather copies them back into form_ before each core call: on a type change, on a
 * payee choice and on save. The core's SaveSchedule decides whether the form is valid, and took
 * handles a failed status. Dates pass between the widgets and the core as yyyy-MM-dd strings.
 */
#include "gui/planning/schedule_windows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/base/entry_fields.h"
#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/planning/planning_windows.h"
#include "gui/planning/schedule_list_window.h"
#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "store/dates.h"
#include "store/money.h"

namespace tallyvane::gui {

namespace {

// Format of the core's date strings, used in both directions.
constexpr const char* kDateText = "yyyy-MM-dd";
// The type combo's index is cast straight to ledger::TransactionType, so it offers exactly the
// values 0 through 5.
constexpr int kTypeCount = 6;

// Only the first ten characters are parsed, so anything after the date part is ignored. Shorter or
// malformed text gives an invalid QDate.
QDate DateOf(const std::string& text) { return QDate::fromString(Q(text.substr(0, 10)), QLatin1String(kDateText)); }
// An invalid QDate gives an empty string.
std::string DateString(const QDate& date) { return S(date.toString(QLatin1String(kDateText))); }

}  // namespace

// ---------------------------------------------------------------- model

ScheduleModel::ScheduleModel(GuiContext& context, QObject* parent)
    : KeyedRowModel({{tr("Account")},
                     {tr("Payee")},
                     {tr("Category")},
                     {tr("Payment"), CellLook::Money},
                     {tr("Deposit"), CellLook::Money},
                     {tr("Next Date")},
                     {tr("End Date")}},
                    parent),
      context_(context) {}

QVariant ScheduleModel::display(const planning::ScheduleListLine& line, int column) const {
  const store::RegionalSettings& regional = context_.data.regional();
  switch (column) {
    case Account:
      return Q(line.accountName);
    case Payee:
      return Q(line.payee);
    case Category:
      return Q(line.category);
    case Payment:
      return MoneyCell(regional, line.payment);
    case Deposit:
      return MoneyCell(regional, line.deposit);
    case Next:
      return DateCell(regional, line.row.next);
    case End:
      // An empty end date shows as a blank cell instead of being formatted.
      return line.row.end.empty() ? QString() : DateCell(regional, line.row.end);
    default:
      return {};
  }
}

// ---------------------------------------------------------------- list

namespace {

// Forwards each list operation to the planning core, using the context's data. It holds no other
// state.
class Schedules final : public ScheduleKind {
 public:
  explicit Schedules(GuiContext& context) : context_(context) {}

  [[nodiscard]] Texts texts() const override {
    return {"scheduleList",
            Q(planning::kScheduleListTitle),
            Q(planning::kSkipHint),
            QObject::tr("Add a new scheduled transaction"),
            QObject::tr("Change the selected scheduled transaction"),
            QObject::tr("Delete the selected scheduled transactions"),
            Q(planning::kOverdueHint)};
  }
  [[nodiscard]] KeyedTableModel* makeModel(QObject* parent) override { return new ScheduleModel(context_, parent); }
  // Widths are in average-character units. For example, with a unit of 7 the account column is 140
  // pixels and each money and date column is 91.
  void sizeColumns(QHeaderView& header, int unit) const override {
    header.resizeSection(ScheduleModel::Account, unit * 20);
    header.resizeSection(ScheduleModel::Payee, unit * 22);
    header.resizeSection(ScheduleModel::Category, unit * 22);
    for (int column : {ScheduleModel::Payment, ScheduleModel::Deposit, ScheduleModel::Next, ScheduleModel::End}) {
      header.resizeSection(column, unit * 13);
    }
  }
  void fill(KeyedTableModel& model, planning::ScheduleView view, bool overdueOnly) override {
    // The static_cast holds because this kind's makeModel always creates a ScheduleModel, and the
    // window passes that same model back in.
    static_cast<ScheduleModel&>(model).setLines(planning::ScheduleListLines(context_.data, view, overdueOnly));
  }
  [[nodiscard]] bool canPost(const std::vector<Key>& keys) override {
    return planning::CanPostOrSkip(context_.data, keys);
  }
  [[nodiscard]] std::optional<Key> add(QWidget* parent) override {
    // Yields a key only when the dialog reports that it saved.
    return RunScheduleForm<ScheduleDialog>(context_, parent, planning::NewScheduleForm(context_.data));
  }
  [[nodiscard]] Edited edit(QWidget* parent, Key key) override {
    // OpenScheduleForm is empty for a schedule that no longer exists, which EditScheduleForm turns
    // into Gone.
    return EditScheduleForm<ScheduleDialog>(context_, parent, planning::OpenScheduleForm(context_.data, key));
  }
  store::Status remove(const std::vector<Key>& keys) override {
    return planning::DeleteSchedulesFromList(context_.data, keys, context_.prompter);
  }
  store::Status post(QWidget& window, const std::vector<Key>& keys, bool& entered) override {
    const planning::PostResult result = planning::PostScheduledTransactions(context_.data, keys);
    // A failed post returns before entered is written, so it keeps the caller's false.
    if (!result.status) return result.status;
    entered = !result.entered.empty();
    // Refused schedules produce a warning, but the status stays successful. For example, with 3
    // selected and 1 refused, entered is true and the message reports 1.
    if (!result.refused.empty()) {
      context_.prompter.message(S(window.windowTitle()),
                                S(QObject::tr("%n scheduled transaction(s) could not be posted and stay as they were.",
                                              "", static_cast<int>(result.refused.size()))),
                                store::Icon::Warning);
    }
    return result.status;
  }
  store::Status skip(const std::vector<Key>& keys) override {
    return planning::SkipScheduledTransactions(context_.data, keys);
  }

 private:
  GuiContext& context_;
};

}  // namespace

std::unique_ptr<ScheduleKind> TransactionSchedules(GuiContext& context) { return std::make_unique<Schedules>(context); }

// ---------------------------------------------------------------- recurrence

RecurrenceBox::RecurrenceBox(const store::RegionalSettings& regional, QWidget* parent) : QWidget(parent) {
  // The regional format only affects how the dates are displayed. The values going in and out
  // still use kDateText.
  const QString dateFormat = DateFormat(regional);
  auto makeDate = [this, &dateFormat](const char* name) {
    auto* edit = new DateField(this);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(dateFormat);
    return edit;
  };
  next_ = makeDate("next");
  end_ = makeDate("end");
  noEnd_ = new QCheckBox(tr("N&o end date"), this);
  noEnd_->setObjectName(QStringLiteral("noEnd"));
  everyMode_ = new QRadioButton(tr("E&very"), this);
  everyMode_->setObjectName(QStringLiteral("everyMode"));
  dayMode_ = new QRadioButton(tr("Da&y of every month:"), this);
  dayMode_->setObjectName(QStringLiteral("dayMode"));
  auto* modes = new QButtonGroup(this);
  modes->addButton(everyMode_);
  modes->addButton(dayMode_);
  every_ = new QSpinBox(this);
  every_->setObjectName(QStringLiteral("every"));
  // setFields clamps incoming values to this same range.
  every_->setRange(1, planning::kMaxEvery);
  unit_ = new QComboBox(this);
  unit_->setObjectName(QStringLiteral("unit"));
  // Each item stores its PeriodKind as int data. setFields looks items up by that data, and
  // fields() casts it back.
  for (planning::PeriodKind kind : {planning::PeriodKind::Days, planning::PeriodKind::Weeks, planning::PeriodKind::Months}) {
    unit_->addItem(Q(planning::PeriodUnitLabel(kind)), static_cast<int>(kind));
  }
  day_ = new QSpinBox(this);
  day_->setObjectName(QStringLiteral("day"));
  day_->setRange(1, 31);
  reminders_ = new QCheckBox(tr("&Remind me when this transaction is due"), this);
  reminders_->setObjectName(QStringLiteral("reminders"));

  auto* dates = new QGridLayout;
  auto label = [this](const QString& text, QWidget* buddy) { return BuddyLabel(this, text, buddy); };
  dates->addWidget(label(tr("&Next date:"), next_), 0, 0);
  dates->addWidget(next_, 0, 1);
  dates->addWidget(label(tr("En&d date:"), end_), 0, 2);
  dates->addWidget(end_, 0, 3);
  dates->addWidget(noEnd_, 1, 3);
  dates->setColumnStretch(1, 1);
  dates->setColumnStretch(3, 1);
  auto* recurrence = new QGroupBox(tr("Recurrence"), this);
  auto* rec = new QGridLayout(recurrence);
  rec->addWidget(everyMode_, 0, 0);
  rec->addWidget(every_, 0, 1);
  rec->addWidget(unit_, 0, 2);
  rec->addWidget(dayMode_, 1, 0);
  rec->addWidget(day_, 1, 1);
  rec->setColumnStretch(3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(dates);
  layout->addWidget(recurrence);
  layout->addWidget(reminders_);

  connect(noEnd_, &QCheckBox::toggled, end_, [this](bool on) { end_->setEnabled(!on); });
  // Enables only the fields of the chosen mode. In the two-button exclusive group every switch
  // toggles everyMode_, so one connection covers both directions.
  auto modeChanged = [this] {
    every_->setEnabled(everyMode_->isChecked());
    unit_->setEnabled(everyMode_->isChecked());
    day_->setEnabled(dayMode_->isChecked());
  };
  connect(everyMode_, &QRadioButton::toggled, this, modeChanged);
  everyMode_->setChecked(true);
  // Called directly as well, so the enabling is correct even if the setChecked above emits
  // nothing.
  modeChanged();
}

void RecurrenceBox::setFields(const planning::RecurrenceFields& r) {
  next_->setDate(DateOf(r.nextDate));
  // An empty end date falls back to the next date, so the end field always gets a date. The no-end
  // choice travels separately, in noEndDate.
  end_->setDate(DateOf(r.endDate.empty() ? r.nextDate : r.endDate));
  noEnd_->setChecked(r.noEndDate);
  // Set directly because setChecked emits toggled only when the state actually changes.
  end_->setEnabled(!r.noEndDate);
  (r.mode == planning::RecurrenceMode::DayOfMonth ? dayMode_ : everyMode_)->setChecked(true);
  // Out-of-range values are pulled into the widget's range. For example, an every of 0 becomes 1.
  every_->setValue(std::clamp(r.every, 1, planning::kMaxEvery));
  // A unit with no matching item leaves the combo's current choice in place.
  if (const int at = unit_->findData(static_cast<int>(r.unit)); at >= 0) unit_->setCurrentIndex(at);
  day_->setValue(std::clamp(r.day, 1, 31));
  reminders_->setChecked(r.reminders);
}

planning::RecurrenceFields RecurrenceBox::fields() const {
  planning::RecurrenceFields r;
  r.nextDate = DateString(next_->date());
  // The end date is read even when no end is ticked. noEndDate carries that choice to the core.
  r.endDate = DateString(end_->date());
  r.noEndDate = noEnd_->isChecked();
  r.mode = dayMode_->isChecked() ? planning::RecurrenceMode::DayOfMonth : planning::RecurrenceMode::Every;
  r.every = every_->value();
  r.unit = static_cast<planning::PeriodKind>(unit_->currentData().toInt());
  r.day = day_->value();
  r.reminders = reminders_->isChecked();
  return r;
}

// Adds the recurrence widgets to the dialog's bindings under these field names.
void RecurrenceBox::bind(FieldBindings& bindings) {
  bindings.bind("next", next_);
  bindings.bind("end", end_);
  bindings.bind("day", day_);
  bindings.bind("every", every_);
}

// ---------------------------------------------------------------- form

ScheduleDialog::ScheduleDialog(GuiContext& context, QWidget* parent, planning::ScheduleForm form)
    : FormDialog(context, parent), form_(std::move(form)) {
  setObjectName(QStringLiteral("scheduleForm"));
  // A form with a key edits an existing schedule. A form without one adds a new schedule.
  setWindowTitle(form_.key ? tr("Edit Scheduled Transaction") : tr("Add Scheduled Transaction"));

  account_ = new QComboBox(this);
  account_->setObjectName(QStringLiteral("account"));
  transferAccount_ = new QComboBox(this);
  transferAccount_->setObjectName(QStringLiteral("transfer_account"));
  transferAccount_->setEditable(true);
  transferAccount_->setInsertPolicy(QComboBox::NoInsert);
  // The leading blank item, with key 0, stands for no transfer account.
  transferAccount_->addItem(QString(), 0);
  const std::vector<planning::AccountKey> choices = planning::ScheduleAccountChoices(context.data);
  for (const ledger::AccountListLine& line : ledger::AccountListLines(context.data)) {
    // Lists only the accounts the core allows for schedules, in the order of the account list.
    if (std::find(choices.begin(), choices.end(), line.key) == choices.end()) continue;
    account_->addItem(Q(line.name), line.key);
    transferAccount_->addItem(Q(line.name), line.key);
  }
  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("type"));
  for (int i = 0; i < kTypeCount; ++i) {
    type_->addItem(Q(ledger::TransactionTypeLabel(static_cast<ledger::TransactionType>(i))), i);
  }
  payeeLabel_ = new QLabel(this);
  payee_ = new QComboBox(this);
  payee_->setObjectName(QStringLiteral("payee"));
  payee_->setEditable(true);
  payee_->setInsertPolicy(QComboBox::NoInsert);
  FillPayees(*payee_, context.data);
  amount_ = MoneyEdit(this, "amount");
  category_ = new QComboBox(this);
  category_->setObjectName(QStringLiteral("category"));
  subcategory_ = new QComboBox(this);
  subcategory_->setObjectName(QStringLiteral("subcategory"));

  recurrence_ = new RecurrenceBox(context.data.regional(), this);

  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  auto label = [this](const QString& text, QWidget* buddy) { return BuddyLabel(this, text, buddy); };
  grid->addWidget(label(tr("A&ccount:"), account_), 0, 0);
  grid->addWidget(account_, 0, 1);
  grid->addWidget(label(tr("&Type:"), type_), 0, 2);
  grid->addWidget(type_, 0, 3);
  payeeLine().place(*grid, 1);
  grid->addWidget(label(tr("&Amount:"), amount_), 2, 0);
  grid->addWidget(amount_, 2, 1);
  PlaceCategoryLine(*grid, 3, category_, subcategory_);

  QDialogButtonBox* buttons = formButtons();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(recurrence_);
  layout->addWidget(buttons);
  setMinimumWidth(620);

  // Copy the form in.
  if (const int at = account_->findData(form_.account); at >= 0) account_->setCurrentIndex(at);
  type_->setCurrentIndex(static_cast<int>(form_.type));
  // A form transfer account of 0, or one not in the list, selects the blank item.
  if (const int at = transferAccount_->findData(form_.transferAccount); at >= 0 && form_.transferAccount != 0) {
    transferAccount_->setCurrentIndex(at);
  } else {
    transferAccount_->setCurrentIndex(0);
  }
  // Clearing the index first lets the form's payee text show even when it is not in the list.
  payee_->setCurrentIndex(-1);
  payee_->setCurrentText(Q(form_.payee));
  amount_->setText(Q(form_.amountText));
  // The subcategory combo is still empty here, so fillSubcategories takes form_.subcategory.
  fillCategories();
  recurrence_->setFields(form_.recurrence);
  // Runs by hand because the type signal is connected only below, after the copy-in.
  updateTypeFields();

  bindings_.bind("account", account_);
  bindings_.bind("transfer_account", transferAccount_);
  bindings_.bind("payee", payee_);
  bindings_.bind("amount", amount_);
  bindings_.bind("category", category_);
  recurrence_->bind(bindings_);

  // Connected after the copy-in so that filling the widgets does not trigger gather. gather runs
  // first so form_ keeps the current category picks before the list is rebuilt for the new type.
  connect(type_, &QComboBox::currentIndexChanged, this, [this] {
    gather();
    fillCategories();
    updateTypeFields();
  });
  // activated fires only on a user pick, not when the text is set in code.
  connect(payee_, &QComboBox::activated, this, &ScheduleDialog::payeeChosen);
  connect(category_, &QComboBox::currentIndexChanged, this, &ScheduleDialog::fillSubcategories);
  amount_->setFocus();
}

ledger::TransactionType ScheduleDialog::type() const {
  // An empty combo's index of -1 becomes 0.
  return static_cast<ledger::TransactionType>(std::clamp(type_->currentIndex(), 0, kTypeCount - 1));
}

void ScheduleDialog::fillCategories() {
  // Signals are blocked so that clearing and refilling does not trigger fillSubcategories partway
  // through. It is called once, at the end.
  const QSignalBlocker block(category_);
  category_->clear();
  category_->addItem(Q(ledger::kNotCategorized), 0);
  // Deposits list the non-expense categories, and every other type lists the expense ones.
  const bool expense = type() != ledger::TransactionType::Deposit;
  for (const ledger::CategoryLine& line : ledger::TopLevelCategories(context_.data, expense)) {
    // Skips any core entry named like the fixed not-categorized item, so that item is not listed
    // twice.
    if (line.name == ledger::kNotCategorized) continue;
    category_->addItem(Q(line.name), line.key);
  }
  const int at = category_->findData(form_.category);
  // A category that is missing from the new list falls back to not categorized, key 0.
  category_->setCurrentIndex(at >= 0 ? at : 0);
  fillSubcategories();
}

void ScheduleDialog::fillSubcategories() {
  const QSignalBlocker block(subcategory_);
  // Keeps the current pick once the combo has items, and otherwise uses the form's subcategory.
  // For example, after a switch to another category, the old pick is not in the new list, so the
  // combo falls to the blank item.
  const ledger::CategoryKey keep = subcategory_->count() > 0 ? subcategory_->currentData().toInt() : form_.subcategory;
  subcategory_->clear();
  subcategory_->addItem(QString(), 0);
  const ledger::CategoryKey parent = category_->currentData().toInt();
  // Key 0, meaning not categorized, gets only the blank item.
  if (parent > 0) {
    for (const ledger::CategoryLine& line : ledger::Subcategories(context_.data, parent)) {
      subcategory_->addItem(Q(line.name), line.key);
    }
  }
  const int at = subcategory_->findData(keep != 0 ? keep : form_.subcategory);
  subcategory_->setCurrentIndex(at >= 0 ? at : 0);
}

void ScheduleDialog::updateTypeFields() {
  const bool transfer = type() == ledger::TransactionType::Transfer;
  payeeLine().showTransfer(transfer);
  category_->setEnabled(!transfer);
  subcategory_->setEnabled(!transfer);
}

void ScheduleDialog::payeeChosen() {
  gather();
  // The payee is matched case-insensitively. A name that is not in the list, or a payee the core
  // rejects, leaves the fields unchanged.
  const int at = payee_->findText(payee_->currentText(), Qt::MatchFixedString);
  if (at < 0 || !planning::ChooseSchedulePayee(context_.data, form_, payee_->itemData(at).toInt())) return;
  {
    const QSignalBlocker block(category_);
    const int chosen = category_->findData(form_.category);
    category_->setCurrentIndex(chosen >= 0 ? chosen : 0);
  }
  // Emptying the combo makes fillSubcategories take the subcategory the core put into form_, not
  // the old pick.
  subcategory_->clear();
  fillSubcategories();
}

void ScheduleDialog::gather() {
  form_.account = account_->currentData().toInt();
  form_.type = type();
  form_.payee = S(payee_->currentText().trimmed());
  const QString typedAccount = transferAccount_->currentText().trimmed();
  // Typed text that matches no account gives key 0, but the text itself is kept in
  // transferAccountName.
  const int chosen = transferAccount_->findText(typedAccount, Qt::MatchFixedString);
  form_.transferAccount = chosen >= 0 ? transferAccount_->itemData(chosen).toInt() : 0;
  form_.transferAccountName = S(typedAccount);
  form_.amountText = S(amount_->text().trimmed());
  form_.category = category_->currentData().toInt();
  form_.subcategory = subcategory_->currentData().toInt();
  form_.recurrence = recurrence_->fields();
}

bool ScheduleDialog::save() {
  // The date fields are committed first. If that fails, nothing is gathered or saved.
  if (!CommitDateFields(this)) return false;
  gather();
  planning::ScheduleKey saved = 0;
  const store::Status status = planning::SaveSchedule(context_.data, form_, &saved);
  if (!took(status)) return false;
  changed_ = true;
  // When the core returns no key, the form's own key is used. A new schedule then yields 0, which
  // the list treats as saved without a row to select.
  saved_ = saved != 0 ? saved : form_.key.value_or(0);
  return true;
}

// ---------------------------------------------------------------- entry points

bool RunScheduleList(GuiContext& context, QWidget* parent, bool overdueOnly) {
  ScheduleListWindow window(context, parent, overdueOnly);
  window.exec();
  // True only when something in the list window was saved, posted, skipped or deleted.
  return window.changed();
}

bool RunScheduleFromTransaction(GuiContext& context, QWidget* parent, ledger::TransactionKey key) {
  std::optional<planning::ScheduleForm> form = planning::ScheduleFormFromTransaction(context.data, key);
  // No form means no dialog is shown, and nothing changed.
  if (!form) return false;
  ScheduleDialog dialog(context, parent, std::move(*form));
  dialog.exec();
  return dialog.changed();
}

}  // namespace tallyvane::gui
