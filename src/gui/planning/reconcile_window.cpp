/*
 * Runs a statement reconciliation in two modal steps: StatementDialog collects the opening and
 * statement dates and the closing balance and starts a planning::Reconciliation, then
 * ReconcileWindow shows that reconciliation's candidate transactions for ticking and amount
 * correction. ReconcileModel reads and writes the Reconciliation held by the window by reference,
 * so the window's member must live as long as the model. Every tick or accepted amount edit
 * changes the Reconciliation and emits figuresChanged, which the window answers by reading the
 * summary back into its figure labels. Finish hands the ticked rows to the Reconciliation and
 * closes the window only when that succeeds.
 */
#include "gui/planning/reconcile_window.h"

#include <QBrush>
#include <QCheckBox>
#include "gui/base/date_field.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/planning/planning_windows.h"
#include "store/dates.h"
#include "store/money.h"

namespace tallyvane::gui {

namespace {

// Date texts are exchanged with the planning layer in this ISO form.
constexpr const char* kDateText = "yyyy-MM-dd";

// Only the first ten characters are parsed, so text with anything after the date part still reads;
// a shorter or malformed text yields an invalid QDate.
QDate DateOf(const std::string& text) { return QDate::fromString(Q(text.substr(0, 10)), QLatin1String(kDateText)); }
std::string DateString(const QDate& date) { return S(date.toString(QLatin1String(kDateText))); }

// Also resets the text colour for non-negative amounts, so a label whose figure goes from negative
// back to positive loses the negative colour.
void ShowMoney(QLabel* label, const store::RegionalSettings& regional, store::Money amount) {
  label->setText(Q(store::FormatMoney(regional, amount)));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, amount.minorUnits() < 0 ? NegativeColor() : QPalette().color(QPalette::WindowText));
  label->setPalette(palette);
}

}  // namespace

// ---------------------------------------------------------------- model

ReconcileModel::ReconcileModel(GuiContext& context, planning::Reconciliation& reconciliation, QObject* parent)
    : ColumnTableModel({{QString(), CellLook::Mark},
                        {QStringLiteral("S"), CellLook::Mark},
                        {QStringLiteral("C"), CellLook::Mark},
                        {tr("Date")},
                        {tr("Payee")},
                        {tr("Note")},
                        {QString(), CellLook::Money},
                        {tr("Deposit"), CellLook::Money}},
                       parent),
      context_(context),
      reconciliation_(reconciliation) {}

// A full reset makes views ask rowCount again after the candidate list itself changed (e.g.
// show-all toggled), and the figures are refreshed to match.
void ReconcileModel::reload() {
  beginResetModel();
  endResetModel();
  emit figuresChanged();
}

// Rows outside the table, such as -1 from an invalid current index on an empty table, are ignored.
// Toggling goes through setData, so a tick by click or Space emits the same signals as any other.
void ReconcileModel::toggle(int row) {
  if (row < 0 || row >= rowCount()) return;
  const bool ticked = reconciliation_.candidates()[static_cast<std::size_t>(row)].ticked;
  setData(index(row, Tick), ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// A flat table: only the invisible root has rows, one per candidate.
int ReconcileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(reconciliation_.candidates().size());
}

QVariant ReconcileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const planning::ReconcileCandidate& c = reconciliation_.candidates()[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  // The amount is picked once: the Payment column reads the payment, every other column the
  // deposit, and it is used only for the two amount columns and their colour.
  const std::optional<store::Money>& amount = column == Payment ? c.payment : c.deposit;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      switch (column) {
        case Split:
          return Q(c.splitMark());
        case Cleared:
          return Q(c.clearedMark());
        case Date:
          return Q(store::PrintedDate(context_.data.regional(), c.date));
        case Payee:
          return Q(c.payee);
        case Note:
          return Q(c.note);
        case Payment:
        case Deposit:
          // A missing amount shows as a blank cell rather than zero.
          return amount ? Q(store::FormatMoney(context_.data.regional(), *amount)) : QString();
        default:
          return {};
      }
    case Qt::CheckStateRole:
      if (column == Tick) return c.ticked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
    case Qt::FontRole:
      return lookOf(column, role);
    case Qt::ForegroundRole:
      // Negative amounts in the amount columns are drawn in the negative colour; this test relies
      // on those two columns being the last ones.
      if (column >= Payment && amount && amount->minorUnits() < 0) return QBrush(NegativeColor());
      return {};
    case Qt::ToolTipRole:
      if (column == Split && c.split) return tr("Split transaction");
      if (column == Cleared && c.cleared) return tr("Cleared");
      if (column == Note && !c.note.empty()) return Q(c.note);
      return {};
    default:
      return {};
  }
}

// Handles two cases: a check-state change in the tick column, which ticks or unticks the
// candidate, and an edited text in an amount column, which is sent to the Reconciliation as a
// correction.
bool ReconcileModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount()) return false;
  const auto row = static_cast<std::size_t>(index.row());
  if (role == Qt::CheckStateRole && index.column() == Tick) {
    reconciliation_.tickRow(row, value.toInt() == Qt::Checked);
    // The whole row is repainted because ticking can change more than the tick cell.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    emit figuresChanged();
    return true;
  }
  // Any other role or column is refused.
  if (role != Qt::EditRole || (index.column() != Payment && index.column() != Deposit)) return false;
  // Leaving the cell as it was shown is no correction.
  if (value.toString() == data(index, Qt::DisplayRole).toString()) return false;
  const store::Status status = reconciliation_.editCandidateAmount(
      row, index.column() == Payment ? planning::CandidateColumn::Payment : planning::CandidateColumn::Deposit,
      S(value.toString().trimmed()));
  // A failure with an empty message rejects the edit silently; otherwise the message is shown and
  // the cell keeps its old value.
  if (!status) {
    if (!status.message.empty()) ShowStatus(context_.prompter, status);
    return false;
  }
  // Only the two amount cells are repainted after a correction.
  emit dataChanged(this->index(index.row(), Payment), this->index(index.row(), Deposit));
  emit figuresChanged();
  return true;
}

Qt::ItemFlags ReconcileModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // The tick column is not user-checkable for the delegate: the window ticks
  // on any click in that column and on Space, and a second toggle by the
  // delegate would undo it.
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the amount columns can open an editor; every other column is just selectable.
  if (index.column() == Payment || index.column() == Deposit) flags |= Qt::ItemIsEditable;
  return flags;
}

QString ReconcileModel::headerText(int section) const {
  // The payment column's title comes from the Reconciliation, which is why its header is empty in
  // the constructor.
  return section == Payment ? Q(reconciliation_.paymentTitle()) : ColumnTableModel::headerText(section);
}

// Only tooltips are added: the tick column and the S and C columns get explanations, since their
// titles are blank or a single letter.
QVariant ReconcileModel::headerExtra(int section, int role) const {
  if (role != Qt::ToolTipRole) return {};
  if (section == Tick) return tr("Ticked: on the statement");
  if (section == Split) return tr("Split transaction");
  if (section == Cleared) return tr("Cleared");
  return {};
}

// ---------------------------------------------------------------- statement form

StatementDialog::StatementDialog(GuiContext& context, QWidget* parent, const planning::StatementForm& form)
    : QDialog(parent), context_(context), bindings_(context.prompter, this), form_(form) {
  setObjectName(QStringLiteral("statementForm"));
  setWindowTitle(Q(form.title));
  // Each date field starts from the form's stored text; a text that does not parse gives an
  // invalid date.
  auto makeDate = [this](const char* name, const std::string& text) {
    auto* edit = new DateField(DateOf(text), this);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(DateFormat(context_.data.regional()));
    return edit;
  };
  opening_ = makeDate("opening", form.openingDate);
  statement_ = makeDate("statement", form.statementDate);
  closing_ = MoneyEdit(this, "closing", Q(form.closingText));
  auto* fields = new QFormLayout;
  fields->addRow(tr("&Opening date:"), opening_);
  fields->addRow(tr("&Statement date:"), statement_);
  fields->addRow(tr("&Closing balance:"), closing_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  connect(buttons, &QDialogButtonBox::accepted, this, &StatementDialog::confirm);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Enter the dates and the closing balance of your statement."), this));
  layout->addLayout(fields);
  layout->addWidget(buttons);
  bindings_.bind("opening", opening_);
  bindings_.bind("statement", statement_);
  bindings_.bind("closing", closing_);
  // Focus starts on the closing balance, the field the user most often fills in.
  closing_->setFocus();
}

// Returns at once when CommitDateFields reports false, leaving the dialog open.
void StatementDialog::confirm() {
  if (!CommitDateFields(this)) return;
  planning::StatementForm form = form_;
  form.openingDate = DateString(opening_->date());
  form.statementDate = DateString(statement_->date());
  form.closingText = S(closing_->text().trimmed());
  planning::StartResult result = planning::StartReconciliation(context_.data, form);
  // A status that passed but came with no reconciliation also keeps the dialog open, showing that
  // status.
  if (!result.status || !result.reconciliation) {
    ShowStatus(context_.prompter, result.status);
    return;
  }
  // RunReconciliation reads `started` after exec, so it is set before accept.
  started = std::move(result.reconciliation);
  accept();
}

// ---------------------------------------------------------------- window

ReconcileWindow::ReconcileWindow(GuiContext& context, QWidget* parent, planning::Reconciliation reconciliation)
    : QDialog(parent), context_(context), bindings_(context.prompter, this), reconciliation_(std::move(reconciliation)) {
  setObjectName(QStringLiteral("reconcileWindow"));
  setWindowTitle(Q(planning::kReconcileWindowTitle));
  setSizeGripEnabled(true);

  model_ = new ReconcileModel(context, reconciliation_, this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("candidates"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Only double-click or the platform edit key opens an amount editor; Space is kept for ticking
  // through the event filter.
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->setWordWrap(false);
  // The filter lets the window catch Space on the table before the view handles it.
  view_->installEventFilter(this);
  QHeaderView* header = view_->horizontalHeader();
  const int unit = view_->fontMetrics().averageCharWidth();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->resizeSection(ReconcileModel::Tick, unit * 4);
  header->resizeSection(ReconcileModel::Split, unit * 3);
  header->resizeSection(ReconcileModel::Cleared, unit * 3);
  // The date column is sized to a sample date string plus padding rather than to a count of
  // characters.
  header->resizeSection(ReconcileModel::Date, view_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + unit * 3);
  header->resizeSection(ReconcileModel::Payee, unit * 28);
  header->resizeSection(ReconcileModel::Payment, unit * 14);
  header->resizeSection(ReconcileModel::Deposit, unit * 14);
  header->setSectionResizeMode(ReconcileModel::Note, QHeaderView::Stretch);
  // A click anywhere in the tick column ticks, not only on the box.
  connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.column() == ReconcileModel::Tick) model_->toggle(index.row());
  });
  connect(model_, &ReconcileModel::figuresChanged, this, &ReconcileWindow::refreshFigures);

  showAll_ = new QCheckBox(Q(planning::kShowAllUnreconciled), this);
  showAll_->setObjectName(QStringLiteral("showAll"));
  // Showing all unreconciled transactions changes the candidate list, so the model is reset rather
  // than just repainted.
  connect(showAll_, &QCheckBox::toggled, this, [this](bool on) {
    reconciliation_.setShowAll(on);
    model_->reload();
  });

  auto figure = [this](const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
  };
  openingDate_ = figure("openingDate");
  openingBalance_ = figure("openingBalance");
  reconciledDate_ = figure("reconciledDate");
  reconciledBalance_ = figure("reconciledBalance");
  closingBalance_ = figure("closingBalance");
  difference_ = figure("difference");
  // The four money figures share the money font and a minimum width so their amounts line up in
  // the grid.
  for (QLabel* money : {openingBalance_, reconciledBalance_, closingBalance_, difference_}) {
    money->setFont(MoneyFont());
    money->setMinimumWidth(unit * 16);
  }
  QFont strong = difference_->font();
  strong.setBold(true);
  difference_->setFont(strong);
  auto* figures = new QGridLayout;
  figures->addWidget(new QLabel(tr("Opening Date:"), this), 0, 0);
  figures->addWidget(openingDate_, 0, 1);
  figures->addWidget(new QLabel(tr("Opening Balance:"), this), 0, 3);
  figures->addWidget(openingBalance_, 0, 4);
  figures->addWidget(new QLabel(tr("Reconciled Date:"), this), 1, 0);
  figures->addWidget(reconciledDate_, 1, 1);
  figures->addWidget(new QLabel(tr("Reconciled Balance:"), this), 1, 3);
  figures->addWidget(reconciledBalance_, 1, 4);
  figures->addWidget(new QLabel(tr("Closing Balance:"), this), 2, 3);
  figures->addWidget(closingBalance_, 2, 4);
  figures->addWidget(new QLabel(tr("Difference:"), this), 3, 3);
  figures->addWidget(difference_, 3, 4);
  figures->setColumnMinimumWidth(2, unit * 4);
  figures->setColumnStretch(5, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* finish = buttons->addButton(tr("&Finish"), QDialogButtonBox::AcceptRole);
  finish->setObjectName(QStringLiteral("finish"));
  finish->setToolTip(tr("Reconcile the ticked transactions"));
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setToolTip(tr("Leave without reconciling; nothing more is saved"));
  // Neither button is auto-default, so Return in the table or an amount editor does not press
  // Finish or Cancel.
  finish->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(finish, &QPushButton::clicked, this, &ReconcileWindow::finish);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* hint = new QLabel(tr("Tick the transactions that appear on your statement (click or Space); "
                             "double-click an amount to correct it."),
                          this);
  hint->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(view_, 1);
  layout->addWidget(showAll_);
  layout->addLayout(figures);
  layout->addWidget(buttons);

  // Both amount field names point at the table, since amounts are edited in its cells.
  bindings_.bind("payment", view_);
  bindings_.bind("deposit", view_);
  resize(unit * 110, view_->fontMetrics().height() * 34);
  // Fills the figure labels once before any tick or edit emits figuresChanged.
  refreshFigures();
  // Placing the current index on the first row lets Space tick at once; on an empty table it stays
  // invalid and toggle ignores row -1.
  if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, ReconcileModel::Tick));
  view_->setFocus();
}

// Reads the Reconciliation's summary and writes the dates and the four balances into their labels.
void ReconcileWindow::refreshFigures() {
  const store::RegionalSettings& regional = context_.data.regional();
  const planning::ReconcileSummary s = reconciliation_.summary();
  // A "-" opening date is shown as it is instead of being formatted as a date.
  openingDate_->setText(s.openingDate == "-" ? QStringLiteral("-") : Q(store::PrintedDate(regional, s.openingDate)));
  reconciledDate_->setText(Q(store::PrintedDate(regional, s.reconciledDate)));
  ShowMoney(openingBalance_, regional, s.openingBalance);
  ShowMoney(reconciledBalance_, regional, s.reconciledBalance);
  ShowMoney(closingBalance_, regional, s.closingBalance);
  ShowMoney(difference_, regional, s.difference);
}

bool ReconcileWindow::eventFilter(QObject* watched, QEvent* event) {
  // Space ticks the current row whichever cell is current; an open cell
  // editor takes its own keys.
  if (watched == view_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    // Returning true stops the view from also handling Space.
    model_->toggle(view_->currentIndex().row());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The prompter is passed in so finishing can ask the user before writing.
void ReconcileWindow::finish() {
  const planning::FinishResult result = reconciliation_.finishReconciliation(context_.prompter);
  if (!result.status) {
    // "Cancel" keeps the window open as it is.
    ShowStatus(context_.prompter, result.status);
    return;
  }
  accept();
}

// Returns false when no statement can be proposed for the account or the statement dialog is
// cancelled or starts nothing.
bool RunReconciliation(GuiContext& context, QWidget* parent, ledger::AccountKey account) {
  const std::optional<planning::StatementForm> form = planning::ProposeStatement(context.data, account);
  if (!form) return false;
  std::optional<planning::Reconciliation> started;
  {
    StatementDialog statement(context, parent, *form);
    if (statement.exec() != QDialog::Accepted || !statement.started) return false;
    started = std::move(statement.started);
  }
  // The Reconciliation is moved into the window, which owns it for as long as its model reads it.
  ReconcileWindow window(context, parent, std::move(*started));
  window.exec();
  return true;
}

}  // namespace tallyvane::gui
