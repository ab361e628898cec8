/*
 * Shows the transactions read from a statement, so the user can tick which to import, pick their
 * categories and compare them with the account's existing uncleared transactions. ReviewRowModel
 * reads and writes the ImportReview's candidate rows in place. Its ticksChanged signal drives the
 * window's summary, the balance after import and the Import button. ExistingRowModel fetches
 * existing rows from the review in pages and keeps a few recent ones. On Import, commit first has
 * the review confirm the statement, then commit the ticked rows, and on success refreshes all
 * current balances.
 */
#include "gui/statements/review_window.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/base/qt_progress.h"
#include "ledger/balances.h"
#include "store/dates.h"
#include "store/money.h"

namespace tallyvane::gui {
namespace {

// Setup shared by both tables: whole-row selection, alternating colours, no row numbers, and one
// fixed row height.
void SetUpTable(QTableView* view, const char* name) {
  view->setObjectName(QLatin1String(name));
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setAlternatingRowColors(true);
  view->verticalHeader()->hide();
  // Every row has the same height, so a long statement lays out without
  // measuring each row.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The row height is the font's text height plus 6 pixels.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  // The Payee column is set to stretch later, so the last column keeps its set width.
  view->horizontalHeader()->setStretchLastSection(false);
  view->setWordWrap(false);
}


// Return or Enter in a cell's list takes the choice at once; left to the
// view, the key would go on to the window's default button.
bool CommitOnReturn(QStyledItemDelegate* delegate, QObject* editor, QEvent* event) {
  // Returns true only when the key was used. Other events fall through to the base filter, which
  // handles Tab, Escape and loss of focus.
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  auto* widget = qobject_cast<QWidget*>(editor);
  if (widget == nullptr) return false;
  // The choice reaches the model before closeEditor closes the box.
  emit delegate->commitData(widget);
  emit delegate->closeEditor(widget, QAbstractItemDelegate::NoHint);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- candidates

ReviewRowModel::ReviewRowModel(import::ImportReview& review, const store::RegionalSettings& regional, QObject* parent)
    : ColumnTableModel({{tr("Import")},
                        {tr("Date")},
                        {tr("Payee")},
                        {tr("Category")},
                        {tr("Payment"), CellLook::Money},
                        {tr("Deposit"), CellLook::Money}},
                       parent),
      review_(review),
      regional_(regional) {}

int ReviewRowModel::rowCount(const QModelIndex& parent) const {
  // Counts the review's rows directly, with no copy kept in the model.
  return parent.isValid() ? 0 : static_cast<int>(review_.rows().size());
}

QVariant ReviewRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= review_.rows().size()) return {};
  const import::ReviewRow& row = review_.rows()[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::CheckStateRole:
      // Only the Tick column has a check box, and its state is row.ticked itself.
      if (column == Tick) return row.ticked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::DisplayRole:
    // Display and edit give the same text, so the category delegate finds the current category by
    // that text.
    case Qt::EditRole:
      switch (column) {
        case Date:
          return Q(store::PrintedDate(regional_, row.date));
        case Payee:
          return Q(row.payee);
        case Category:
          return Q(row.category);
        case Payment:
          return Q(row.payment);
        case Deposit:
          return Q(row.deposit);
        default:
          return {};
      }
    case Qt::TextAlignmentRole:
    case Qt::FontRole:
      // Alignment and font come from the look given to ColumnTableModel for each column, such as
      // Money for the two amount columns.
      return lookOf(column, role);
    case Qt::ForegroundRole:
      // A row already in the account reads as set aside until it is ticked.
      if (row.matchedBy && !row.ticked) return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
      return {};
    case Qt::ToolTipRole:
      // Only the tick cell of a matched row explains why that row is greyed.
      if (row.matchedBy && column == Tick) return tr("Already in the account: the same date and amount");
      return {};
    default:
      return {};
  }
}

// Tick is checkable and Category editable; every other column is read-only.
Qt::ItemFlags ReviewRowModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.column() == Tick) flags |= Qt::ItemIsUserCheckable;
  if (index.column() == Category) flags |= Qt::ItemIsEditable;
  return flags;
}

// Writes straight into the review's row, so the review sees ticks and categories at once.
bool ReviewRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= review_.rows().size()) return false;
  import::ReviewRow& row = review_.rows()[static_cast<std::size_t>(index.row())];
  if (index.column() == Tick && role == Qt::CheckStateRole) {
    row.ticked = value.value<Qt::CheckState>() == Qt::Checked;
    // A tick can change the whole row's colour, since matched rows grey out when unticked, so
    // every column is refreshed. ticksChanged then lets the window redo its totals.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    emit ticksChanged();
    return true;
  }
  if (index.column() == Category && role == Qt::EditRole) {
    // The text is stored as given; this method does not check it against the choice list.
    row.category = S(value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole});
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- existing

ExistingRowModel::ExistingRowModel(const import::ImportReview& review, const store::RegionalSettings& regional,
                                   QObject* parent)
    : ColumnTableModel({{QObject::tr("Date")},
                        {QObject::tr("Payee")},
                        {QObject::tr("Note")},
                        {QObject::tr("Payment"), CellLook::Money},
                        {QObject::tr("Deposit"), CellLook::Money}},
                       parent),
      review_(review),
      regional_(regional) {}

int ExistingRowModel::rowCount(const QModelIndex& parent) const {
  // The review reports a 64-bit count, capped here at INT32_MAX because Qt row numbers are int.
  return parent.isValid() ? 0 : static_cast<int>(std::min<std::int64_t>(review_.existingCount(), INT32_MAX));
}

// Returns the existing row for a view row, loading its page from the review on first use. pages_
// holds the loaded pages and recent_ their numbers, most recent first. Before a new page loads,
// the least recently used pages are dropped until fewer than kPagesKept remain. With a page size
// of 100, row 250 is offset 50 of page 2. The caches are mutable, so a const read can fill them.
const import::ExistingRow* ExistingRowModel::rowAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  const int number = row / kPageSize;
  auto found = pages_.find(number);
  if (found == pages_.end()) {
    while (pages_.size() >= kPagesKept) {
      pages_.erase(recent_.back());
      recent_.pop_back();
    }
    found = pages_.emplace(number, review_.existingRows(static_cast<std::int64_t>(number) * kPageSize, kPageSize)).first;
  } else {
    // On a hit, the page number moves to the front of recent_.
    recent_.remove(number);
  }
  recent_.push_front(number);
  const auto offset = static_cast<std::size_t>(row % kPageSize);
  // A page the review returned short gives nullptr for rows past its end, and data shows those
  // cells empty.
  return offset < found->second.size() ? &found->second[offset] : nullptr;
}

QVariant ExistingRowModel::data(const QModelIndex& index, int role) const {
  const import::ExistingRow* line = index.isValid() ? rowAt(index.row()) : nullptr;
  if (line == nullptr) return {};
  const import::ExistingRow& row = *line;
  const int column = index.column();
  if (role == Qt::TextAlignmentRole || role == Qt::FontRole) return lookOf(column, role);
  if (role != Qt::DisplayRole) return {};
  switch (column) {
    case Date:
      return Q(store::PrintedDate(regional_, row.date));
    case Payee:
      return Q(row.payee);
    case Note:
      return Q(row.note);
    case Payment:
      return Q(row.payment);
    case Deposit:
      return Q(row.deposit);
    default:
      return {};
  }
}

// ---------------------------------------------------------------- category cell

CategoryChoiceDelegate::CategoryChoiceDelegate(QStringList choices, QObject* parent)
    : QStyledItemDelegate(parent), choices_(std::move(choices)) {}

// One entry per category choice, with up to 20 visible at once.
QWidget* CategoryChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("category_choice"));
  box->addItems(choices_);
  box->setMaxVisibleItems(20);
  return box;
}

void CategoryChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(editor);
  const int at = box->findText(index.data(Qt::EditRole).toString());
  // A category that is not in the list selects the first choice.
  box->setCurrentIndex(at >= 0 ? at : 0);
}

void CategoryChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  // Stores the chosen text, not its index.
  model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}

bool CategoryChoiceDelegate::eventFilter(QObject* editor, QEvent* event) {
  return CommitOnReturn(this, editor, event) || QStyledItemDelegate::eventFilter(editor, event);
}

// ---------------------------------------------------------------- window

ImportReviewWindow::ImportReviewWindow(GuiContext& context, QWidget* parent, import::ImportReview& review)
    : QDialog(parent), context_(context), bindings_(context.prompter, this), review_(review) {
  setObjectName(QStringLiteral("importReview"));
  setWindowTitle(tr("Import Transactions"));
  setSizeGripEnabled(true);

  auto* intro = new QLabel(tr("All selected transactions will be imported as new transactions.\n"
                              "New transactions for import:"),
                           this);
  rowModel_ = new ReviewRowModel(review_, context.data.regional(), this);
  rows_ = new QTableView(this);
  SetUpTable(rows_, "rows");
  rows_->setModel(rowModel_);
  QStringList choices;
  // The category choices are read once, when the window opens.
  for (const std::string& choice : import::ImportReview::CategoryChoices(context.data)) choices << Q(choice);
  rows_->setItemDelegateForColumn(ReviewRowModel::Category, new CategoryChoiceDelegate(choices, rows_));
  // Editing takes a double click, a click on a selected cell or the edit key. A single click only
  // selects, and Space stays free for ticking.
  rows_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::EditKeyPressed);
  intro->setBuddy(rows_);
  // The window watches the table's keys so that Space toggles ticks.
  rows_->installEventFilter(this);
  // A refusal that names "rows" moves focus to this table.
  bindings_.bind("rows", rows_);

  const QFontMetrics metrics(font());
  // Money columns fit a seven-digit negative amount in the money font, plus 16 pixels of padding.
  const int money = QFontMetrics(MoneyFont()).horizontalAdvance(QStringLiteral("-9,999,999.99")) + 16;
  QHeaderView* header = rows_->horizontalHeader();
  header->resizeSection(ReviewRowModel::Tick, metrics.horizontalAdvance(tr("Import")) + 28);
  header->resizeSection(ReviewRowModel::Date, metrics.horizontalAdvance(QStringLiteral("8888-88-88")) + 16);
  // Payee takes whatever width the fixed columns leave.
  header->setSectionResizeMode(ReviewRowModel::Payee, QHeaderView::Stretch);
  header->resizeSection(ReviewRowModel::Category, metrics.averageCharWidth() * 26);
  header->resizeSection(ReviewRowModel::Payment, money);
  header->resizeSection(ReviewRowModel::Deposit, money);

  auto* existingLabel = new QLabel(tr("E&xisting uncleared transactions:"), this);
  existingModel_ = new ExistingRowModel(review_, context.data.regional(), this);
  existing_ = new QTableView(this);
  SetUpTable(existing_, "existing");
  existing_->setModel(existingModel_);
  existing_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  existingLabel->setBuddy(existing_);
  QHeaderView* existingHeader = existing_->horizontalHeader();
  existingHeader->resizeSection(ExistingRowModel::Date, metrics.horizontalAdvance(QStringLiteral("8888-88-88")) + 16);
  existingHeader->setSectionResizeMode(ExistingRowModel::Payee, QHeaderView::Stretch);
  existingHeader->resizeSection(ExistingRowModel::Note, metrics.averageCharWidth() * 26);
  existingHeader->resizeSection(ExistingRowModel::Payment, money);
  existingHeader->resizeSection(ExistingRowModel::Deposit, money);

  // Which account the rows go to, and what they hold, above everything else.
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setTextFormat(Qt::PlainText);

  auto* balanceLabel = new QLabel(tr("Balance after import:"), this);
  // A balance is read, never typed, so it takes no focus.
  auto balanceField = [&](const char* name) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    field->setFont(MoneyFont());
    field->setMinimumWidth(money + 8);
    return field;
  };
  balance_ = balanceField("balance_after");
  balanceLabel->setBuddy(balance_);

  auto* buttons = new QDialogButtonBox(this);
  import_ = buttons->addButton(tr("&Import"), QDialogButtonBox::AcceptRole);
  import_->setObjectName(QStringLiteral("import"));
  import_->setStatusTip(tr("Add the ticked transactions to the account"));
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName(QStringLiteral("cancel"));
  // Only the button's clicked signal is connected, not the box's accepted signal, so the window
  // closes only when commit succeeds.
  connect(import_, &QPushButton::clicked, this, [this] {
    if (commit()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* top = new QWidget(this);
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addWidget(intro);
  topLayout->addWidget(rows_);
  auto* bottom = new QWidget(this);
  auto* bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->addWidget(existingLabel);
  bottomLayout->addWidget(existing_);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(top);
  splitter->addWidget(bottom);
  // The candidates get three parts of the height and the existing rows two; neither pane can be
  // collapsed away.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setChildrenCollapsible(false);

  auto* balanceRow = new QHBoxLayout;
  balanceRow->addStretch(1);
  // The statement's own closing balance, to hold beside the one the import
  // gives.
  if (const auto& statementBalance = review_.statementFacts().ledgerBalance) {
    // This field exists only when the statement reported a closing balance.
    auto* statementLabel = new QLabel(tr("Statement balance:"), this);
    QLineEdit* statement = balanceField("statement_balance");
    statement->setText(Q(store::FormatMoney(context.data.regional(), *statementBalance)));
    statementLabel->setBuddy(statement);
    balanceRow->addWidget(statementLabel);
    balanceRow->addWidget(statement);
    balanceRow->addSpacing(metrics.averageCharWidth() * 3);
  }
  balanceRow->addWidget(balanceLabel);
  balanceRow->addWidget(balance_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(splitter, 1);
  layout->addLayout(balanceRow);
  layout->addWidget(buttons);

  connect(rowModel_, &ReviewRowModel::ticksChanged, this, &ImportReviewWindow::ticksChanged);
  // Fills the summary, balance and button once before any tick changes.
  ticksChanged();
  resize(std::max(760, metrics.averageCharWidth() * 110), std::max(520, metrics.height() * 32));
  rows_->setFocus();
  // With no candidate rows, no current cell is set.
  if (rowModel_->rowCount() > 0) rows_->setCurrentIndex(rowModel_->index(0, ReviewRowModel::Tick));
}

ImportReviewWindow::~ImportReviewWindow() = default;

// Space with no modifier toggles the current row's tick, whichever column the cursor is in. Other
// keys, and Space with a modifier, go on as usual.
bool ImportReviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rows_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = rows_->currentIndex();
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && current.isValid()) {
      // A cell's open editor takes its own keys; this sees the view's only.
      const QModelIndex tick = rowModel_->index(current.row(), ReviewRowModel::Tick);
      const bool ticked = tick.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
      // Goes through setData, so the row repaints and ticksChanged fires just as for a mouse
      // click.
      rowModel_->setData(tick, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Refreshes everything derived from the ticks: the summary line, the balance after import, and the
// Import button.
void ImportReviewWindow::ticksChanged() {
  summary_->setText(tr("Into %1: %2").arg(Q(review_.accountName()), Q(review_.rowSummary())));
  const store::Money balance = review_.balanceAfterImport();
  balance_->setText(Q(store::FormatMoney(context_.data.regional(), balance)));
  QPalette palette = balance_->palette();
  // A negative balance shows in red; otherwise the field uses the window's own text colour.
  palette.setColor(QPalette::Text, balance.minorUnits() < 0 ? QColor(Qt::red) : this->palette().color(QPalette::Text));
  balance_->setPalette(palette);
  // Import is enabled only while at least one row is ticked.
  import_->setEnabled(review_.anyTicked());
}

// Returns true only when the rows were written; false keeps the window open.
bool ImportReviewWindow::commit() {
  if (!review_.anyTicked()) return false;
  // If the statement confirmation is declined, nothing is written.
  if (!review_.confirmStatement(context_.prompter)) return false;
  store::Status status;
  {
    // The progress window closes at the end of this block, before any message or focus move.
    QtProgress progress(this);
    status = review_.commit(progress, context_.prompter);
  }
  if (!status) {
    // Nothing was written: the core refused before the first row, or took
    // every row back. The refused row is shown where the balloon points.
    if (const auto row = review_.refusedRow()) {
      // Makes the refused row current and scrolls to it.
      rows_->setCurrentIndex(rowModel_->index(static_cast<int>(*row), ReviewRowModel::Tick));
      rows_->scrollTo(rows_->currentIndex());
    }
    if (status.fileError()) ShowStatus(context_.prompter, status);
    FocusRefusedField(context_.prompter, status);
    return false;
  }
  // Balances are refreshed and imported_ is set only after a successful commit.
  ledger::UpdateAllCurrentBalances(context_.data);
  imported_ = true;
  return true;
}

}  // namespace tallyvane::gui
