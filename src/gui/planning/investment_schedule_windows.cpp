/*
 * Supplies the investment side of the shared scheduled-transaction list: a table model that turns
 * each scheduled investment line into display cells, a ScheduleKind adapter that forwards the list
 * window's fill, add, edit, delete, post and skip requests to planning functions, and the add/edit
 * schedule form. The list window reaches the planning layer only through the adapter that
 * InvestmentSchedules hands out, bound to the same GuiContext. The form copies its
 * InvestmentScheduleForm into widgets when built and copies the widgets back into a fresh form in
 * save, which the planning layer then validates and stores. RunInvestmentScheduleList checks the
 * data before opening the list window at all.
 */
#include "gui/planning/investment_schedule_windows.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/planning/planning_windows.h"
#include "gui/planning/schedule_list_window.h"
#include "gui/planning/schedule_windows.h"
#include "ledger/accounts.h"
#include "planning/securities.h"
#include "store/dates.h"
#include "store/money.h"

namespace tallyvane::gui {

namespace {

// The action combo is filled with indexes 0 to kActionCount - 1, each carrying its own index as
// data, and save casts the current index straight to InvestmentAction, so combo position and enum
// value must stay in step.
constexpr int kActionCount = 7;

}  // namespace

// ---------------------------------------------------------------- model

InvestmentScheduleModel::InvestmentScheduleModel(GuiContext& context, QObject* parent)
    : KeyedRowModel({{tr("Account")},
                     {tr("Action")},
                     {tr("Security")},
                     {tr("Shares"), CellLook::Money},
                     {tr("Price"), CellLook::Money},
                     {tr("Commission"), CellLook::Money},
                     {tr("Cost"), CellLook::Money},
                     {tr("Next Date")},
                     {tr("End Date")}},
                    parent),
      context_(context) {}

// Builds each cell's shown value from the line; money and dates follow the user's regional
// settings, while shares do not.
QVariant InvestmentScheduleModel::display(const planning::InvestmentScheduleLine& line, int column) const {
  const store::RegionalSettings& regional = context_.data.regional();
  switch (column) {
    case Account:
      return Q(line.accountName);
    case Action:
      return Q(line.action);
    case Security:
      return Q(line.security);
    case Shares:
      // Shares are converted to a whole number and printed with English group separators whatever
      // the regional settings, e.g. 1234567 shows as "1,234,567".
      return QLocale(QLocale::English).toString(static_cast<qlonglong>(line.shares));
    case Price:
      return MoneyCell(regional, line.price);
    case Commission:
      return MoneyCell(regional, line.commission);
    case Cost:
      return MoneyCell(regional, line.cost);
    case Next:
      return DateCell(regional, line.row.next);
    case End:
      // An empty end date means the schedule has no end; it shows as a blank cell instead of being
      // passed to DateCell.
      return line.row.end.empty() ? QString() : DateCell(regional, line.row.end);
    // Columns outside the enum give an empty QVariant, which the view shows as nothing.
    default:
      return {};
  }
}

// ---------------------------------------------------------------- list

namespace {

// Adapter the shared schedule list window drives; each override only forwards to a planning call
// over context_.data, so all checks and writes happen there.
class InvestmentScheduleKind final : public ScheduleKind {
 public:
  explicit InvestmentScheduleKind(GuiContext& context) : context_(context) {}

  [[nodiscard]] Texts texts() const override {
    return {"investmentScheduleList",
            Q(planning::kInvestmentScheduleListTitle),
            Q(planning::kInvestmentSkipHint),
            QObject::tr("Add a new investment scheduled transaction"),
            QObject::tr("Change the selected investment scheduled transaction"),
            QObject::tr("Delete the selected investment scheduled transactions"),
            Q(planning::kInvestmentOverdueHint)};
  }
  [[nodiscard]] KeyedTableModel* makeModel(QObject* parent) override {
    return new InvestmentScheduleModel(context_, parent);
  }
  // The static_cast relies on the window handing back the model that makeModel created, which is
  // always an InvestmentScheduleModel.
  void fill(KeyedTableModel& model, planning::ScheduleView view, bool overdueOnly) override {
    static_cast<InvestmentScheduleModel&>(model).setLines(
        planning::InvestmentScheduleLines(context_.data, view, overdueOnly));
  }
  // Posting and skipping share one eligibility check over the selected keys.
  [[nodiscard]] bool canPost(const std::vector<Key>& keys) override {
    return planning::CanPostOrSkipInvestments(context_.data, keys);
  }
  // Add opens the form on the blank form NewInvestmentScheduleForm proposes; edit opens it on the
  // stored schedule loaded by key.
  [[nodiscard]] std::optional<Key> add(QWidget* parent) override {
    return RunScheduleForm<InvestmentScheduleDialog>(context_, parent,
                                                     planning::NewInvestmentScheduleForm(context_.data));
  }
  [[nodiscard]] Edited edit(QWidget* parent, Key key) override {
    return EditScheduleForm<InvestmentScheduleDialog>(context_, parent,
                                                      planning::OpenInvestmentScheduleForm(context_.data, key));
  }
  // Deletion goes through the prompter, so any confirmation is asked by the planning call, not
  // here.
  store::Status remove(const std::vector<Key>& keys) override {
    return planning::DeleteInvestmentSchedulesFromList(context_.data, keys, context_.prompter);
  }
  // The window argument is unused. `entered` becomes true only when posting succeeded and at least
  // one transaction was entered; a success with an empty `entered` list leaves it false.
  store::Status post(QWidget& /*window*/, const std::vector<Key>& keys, bool& entered) override {
    const planning::InvestmentPostResult result = planning::PostScheduledInvestments(context_.data, keys);
    entered = result.status && !result.entered.empty();
    return result.status;
  }
  store::Status skip(const std::vector<Key>& keys) override {
    return planning::SkipScheduledInvestments(context_.data, keys);
  }

 private:
  GuiContext& context_;
};

}  // namespace

// The only way the list window gets this adapter; the caller owns the returned object.
std::unique_ptr<ScheduleKind> InvestmentSchedules(GuiContext& context) {
  return std::make_unique<InvestmentScheduleKind>(context);
}

// ---------------------------------------------------------------- form

InvestmentScheduleDialog::InvestmentScheduleDialog(GuiContext& context, QWidget* parent,
                                                   planning::InvestmentScheduleForm form)
    : FormDialog(context, parent), form_(std::move(form)) {
  setObjectName(QStringLiteral("investmentScheduleForm"));
  // A form that already carries a key is an edit of a stored schedule; one without is a new
  // schedule.
  setWindowTitle(form_.key ? tr("Edit Investment Scheduled Transaction") : tr("Add Investment Scheduled Transaction"));
  account_ = new QComboBox(this);
  account_->setObjectName(QStringLiteral("account"));
  // Accounts whose stored record fails to load are left out of the combo, so a form account may be
  // missing from it; the selection step below then keeps the first entry.
  for (planning::AccountKey key : planning::InvestmentAccounts(context.data)) {
    if (const auto stored = ledger::LoadStoredAccount(context.data, key)) account_->addItem(Q(stored->values.name), key);
  }
  action_ = new QComboBox(this);
  action_->setObjectName(QStringLiteral("action"));
  for (int i = 0; i < kActionCount; ++i) action_->addItem(Q(planning::InvestmentActionLabel(i)), i);
  security_ = new QComboBox(this);
  security_->setObjectName(QStringLiteral("security"));
  // A blank first entry with data 0 stands for no security; save then writes 0 into the form.
  security_->addItem(QString(), 0);
  for (const planning::SecurityLine& line : planning::SecurityListLines(context.data)) {
    security_->addItem(Q(line.name), line.key);
  }
  shares_ = MoneyEdit(this, "shares", Q(form_.sharesText));
  price_ = MoneyEdit(this, "price", Q(form_.priceText));
  commission_ = MoneyEdit(this, "commission", Q(form_.commissionText));
  total_ = MoneyEdit(this, "total", Q(form_.totalText));
  // The tooltip states the rule the planning layer applies to an empty total; this dialog does not
  // compute it.
  total_->setToolTip(tr("Left empty, the total is shares times price plus commission"));
  recurrence_ = new RecurrenceBox(context.data.regional(), this);

  auto* fields = new QFormLayout;
  fields->addRow(tr("A&ccount:"), account_);
  fields->addRow(tr("Ac&tion:"), action_);
  fields->addRow(tr("&Security:"), security_);
  fields->addRow(tr("S&hares:"), shares_);
  fields->addRow(tr("&Price paid:"), price_);
  fields->addRow(tr("Co&mmission:"), commission_);
  fields->addRow(tr("Total cos&t:"), total_);
  QDialogButtonBox* buttons = formButtons();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(recurrence_);
  layout->addWidget(buttons);
  setMinimumWidth(520);

  // findData returns -1 when the form's account or security is not listed, and the combo then
  // keeps its first entry.
  if (const int at = account_->findData(form_.account); at >= 0) account_->setCurrentIndex(at);
  // The enum value is used directly as the combo index, matching how the combo was filled.
  action_->setCurrentIndex(static_cast<int>(form_.action));
  if (const int at = security_->findData(form_.security); at >= 0) security_->setCurrentIndex(at);
  recurrence_->setFields(form_.recurrence);
  bindings_.bind("account", account_);
  bindings_.bind("shares", shares_);
  bindings_.bind("price", price_);
  bindings_.bind("commission", commission_);
  bindings_.bind("total", total_);
  recurrence_->bind(bindings_);
  // Focus starts on shares rather than on the first row of the form.
  shares_->setFocus();
}

// Works on a copy of form_, so a rejected save leaves the original form intact for the next
// attempt.
bool InvestmentScheduleDialog::save() {
  planning::InvestmentScheduleForm form = form_;
  // With an empty account combo currentData is invalid and toInt yields 0.
  form.account = account_->currentData().toInt();
  // The clamp turns -1 (no current item) into 0 and keeps any index inside the action range.
  form.action = static_cast<planning::InvestmentAction>(std::clamp(action_->currentIndex(), 0, kActionCount - 1));
  form.security = security_->currentData().toInt();
  // Amount texts are trimmed and passed on as text; parsing and validation are left to
  // SaveInvestmentSchedule.
  form.sharesText = S(shares_->text().trimmed());
  form.priceText = S(price_->text().trimmed());
  form.commissionText = S(commission_->text().trimmed());
  form.totalText = S(total_->text().trimmed());
  form.recurrence = recurrence_->fields();
  planning::InvestmentScheduleKey saved = 0;
  const store::Status status = planning::SaveInvestmentSchedule(context_.data, form, &saved);
  // When took rejects the status, save returns false and neither changed_ nor saved_ is touched.
  if (!took(status)) return false;
  changed_ = true;
  // Prefers the key the save reported; if it stayed 0, falls back to the form's own key, and to 0
  // for a form with none.
  saved_ = saved != 0 ? saved : form.key.value_or(0);
  return true;
}

// The window opens only when CheckInvestmentScheduleList passes; otherwise its title and message
// are shown as information and false reports no change.
bool RunInvestmentScheduleList(GuiContext& context, QWidget* parent) {
  const store::Status ready = planning::CheckInvestmentScheduleList(context.data);
  if (!ready) {
    context.prompter.message(ready.title, ready.message, store::Icon::Information);
    return false;
  }
  InvestmentScheduleListWindow window(context, parent);
  window.exec();
  // The result is whatever the list window recorded as changed while it was open.
  return window.changed();
}

}  // namespace tallyvane::gui
