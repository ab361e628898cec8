/*
 * Edits the split lines of one transaction in a table. SplitLineModel holds SplitLineInput rows
 * and checks money cells as they are entered. SplitEditor sets the model in a view beside the
 * parent amount, a live allocated total, and add / delete buttons. The editor opens either from a
 * stored transaction, where save writes through SaveSplitLines with the keys of deleted lines, or
 * from an amount and lines handed in, where save only checks them with CheckSplitLines. All four
 * model change signals rerun updateAllocated, so the allocated label follows every change to the
 * lines.
 */
#include "gui/dialogs/split_editor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "ledger/categories.h"
#include "ledger/transactions.h"

namespace tallyvane::gui {
namespace {

// The category cell: any category by its full name, or a name typed in.
class CategoryDelegate final : public QStyledItemDelegate {
 public:
  // The name list is copied into each new combo. NoInsert keeps typed names out of the list, and
  // whatever text the combo holds goes to the model as typed.
  CategoryDelegate(QStringList names, QObject* parent) : QStyledItemDelegate(parent), names_(std::move(names)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(names_);
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Starts from the cell's current text, even when that text is not in the list.
    static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 private:
  QStringList names_;
};

// The "not categorized" name comes first, then each category's full name in the category window's
// order.
QStringList CategoryNames(store::DataContext& data) {
  QStringList names{Q(ledger::kNotCategorized)};
  for (const ledger::CategoryLine& line : ledger::CategoryWindowLines(data)) names << Q(line.fullName);
  return names;
}

}  // namespace

SplitLineModel::SplitLineModel(GuiContext& context, QObject* parent) : QAbstractTableModel(parent), context_(context) {}

// Replaces all lines as one model reset, which sends modelReset to the editor.
void SplitLineModel::setLines(std::vector<ledger::SplitLineInput> lines) {
  beginResetModel();
  lines_ = std::move(lines);
  endResetModel();
}

void SplitLineModel::addLine(ledger::SplitLineInput line) {
  // Appends at the end and announces the single new row to views.
  const int row = static_cast<int>(lines_.size());
  beginInsertRows({}, row, row);
  lines_.push_back(std::move(line));
  endInsertRows();
}

// Rows are removed highest first with duplicates dropped, so each erase leaves the lower row
// numbers still valid; rows out of range are skipped. Only lines with a stored key are reported,
// so unsaved new lines just disappear. Example: rows {1, 3, 1} become {3, 1}, and removing row 3
// first keeps row 1 pointing at the same line.
std::vector<ledger::SplitLineKey> SplitLineModel::removeRows(std::vector<int> rows) {
  std::vector<ledger::SplitLineKey> removed;
  std::sort(rows.begin(), rows.end(), std::greater<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int row : rows) {
    if (row < 0 || row >= rowCount()) continue;
    beginRemoveRows({}, row, row);
    const auto at = lines_.begin() + row;
    if (at->key) removed.push_back(*at->key);
    lines_.erase(at);
    endRemoveRows();
  }
  return removed;
}

// Copies every line except exceptRow and lets ledger::SplitLinesSum add them under the regional
// settings. A row number outside the list leaves nothing out.
store::Money SplitLineModel::sum(int exceptRow) const {
  std::vector<ledger::SplitLineInput> counted;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (static_cast<int>(i) != exceptRow) counted.push_back(lines_[i]);
  }
  return ledger::SplitLinesSum(context_.data.regional(), counted);
}

int SplitLineModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int SplitLineModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SplitLineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const ledger::SplitLineInput& line = lines_[static_cast<std::size_t>(index.row())];
  // The payment and deposit columns are right-aligned and drawn in the money font; the other
  // columns are left-aligned.
  const bool money = index.column() == PaymentColumn || index.column() == DepositColumn;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      switch (index.column()) {
        case CategoryColumn:
          return Q(line.category);
        case NoteColumn:
          return Q(line.note);
        case PaymentColumn:
          return Q(line.payment);
        case DepositColumn:
          return Q(line.deposit);
        default:
          return {};
      }
    case Qt::TextAlignmentRole:
      if (money) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
      if (money) return MoneyFont();
      return {};
    default:
      return {};
  }
}

QVariant SplitLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case CategoryColumn:
      return tr("Category");
    case NoteColumn:
      return tr("Note");
    case PaymentColumn:
      return tr("Payment");
    case DepositColumn:
      return tr("Deposit");
    default:
      return {};
  }
}

// Every valid cell is editable, including Category and Note.
Qt::ItemFlags SplitLineModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool SplitLineModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  ledger::SplitLineInput& line = lines_[static_cast<std::size_t>(index.row())];
  // Money and category text is trimmed; the note below is kept with its spaces.
  const std::string text = S(value.toString().trimmed());
  switch (index.column()) {
    case CategoryColumn:
      line.category = text;
      break;
    case NoteColumn:
      line.note = S(value.toString());
      break;
    case PaymentColumn:
    case DepositColumn: {
      const bool payment = index.column() == PaymentColumn;
      // An empty money cell is accepted and clears just that side. Non-empty text that fails the
      // regional check shows a balloon and returns false, leaving the old text in place.
      if (!text.empty() && !store::IsValidMoneyText(context_.data.regional(), text)) {
        context_.prompter.balloon(payment ? "payment" : "deposit", "",
                                  payment ? "Please enter a valid payment amount." : "Please enter a valid deposit amount.");
        return false;
      }
      // A line is a payment or a deposit, never both.
      (payment ? line.payment : line.deposit) = text;
      if (!text.empty()) (payment ? line.deposit : line.payment).clear();
      // Both money cells are announced because entering one may have cleared the other. Example: a
      // line with payment 5.00 that gets deposit 3.00 ends with deposit 3.00 and an empty payment.
      emit dataChanged(this->index(index.row(), PaymentColumn), this->index(index.row(), DepositColumn));
      return true;
    }
    default:
      return false;
  }
  // Category and note edits end here, and only the edited cell is announced.
  emit dataChanged(index, index);
  return true;
}

SplitEditor::SplitEditor(GuiContext& context, QWidget* parent, ledger::TransactionKey parentKey)
    : FormDialog(context, parent),
      parentKey_(parentKey),
      model_(new SplitLineModel(context, this)),
      view_(new QTableView(this)),
      allocated_(new QLabel(this)) {
  // Loads the parent transaction for its amount. When it is missing, opened_ is false and
  // parentAmount_ keeps its initial value, but the lines are still built from OpenSplitEditor.
  const auto parentRow = ledger::LoadTransaction(context.data.db(), parentKey);
  opened_ = parentRow.has_value();
  if (parentRow) parentAmount_ = parentRow->amount;
  build(ledger::OpenSplitEditor(context.data, parentKey));
}

// For lines not yet stored: there is no parentKey_, so save() only checks them against
// parentAmount.
SplitEditor::SplitEditor(GuiContext& context, QWidget* parent, store::Money parentAmount,
                         std::vector<ledger::SplitLineInput> lines)
    : FormDialog(context, parent),
      parentAmount_(parentAmount),
      opened_(true),
      model_(new SplitLineModel(context, this)),
      view_(new QTableView(this)),
      allocated_(new QLabel(this)) {
  build(std::move(lines));
}

void SplitEditor::build(std::vector<ledger::SplitLineInput> lines) {
  GuiContext& context = context_;
  setWindowTitle(tr("Split Transactions"));
  const store::RegionalSettings& regional = context.data.regional();
  // The amount is shown as a magnitude and its sign picks the label. Example: a parent of -25.00
  // shows 25.00 beside "Payment Amount".
  const store::Money magnitude(std::llabs(parentAmount_.minorUnits()));

  auto* amountLabel = new QLabel(this);
  amountLabel->setObjectName(QStringLiteral("parent_amount"));
  amountLabel->setText(Q(store::FormatMoney(regional, magnitude)));
  amountLabel->setFont(MoneyFont());
  amountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  allocated_->setObjectName(QStringLiteral("allocated"));
  allocated_->setFont(MoneyFont());
  allocated_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* amounts = new QFormLayout;
  amounts->setLabelAlignment(Qt::AlignLeft);
  // A parent amount of zero also gets the payment label.
  amounts->addRow(parentAmount_.minorUnits() <= 0 ? tr("Payment Amount:") : tr("Deposit Amount:"), amountLabel);
  amounts->addRow(tr("Allocated Amount:"), allocated_);

  view_->setObjectName(QStringLiteral("lines"));
  view_->setModel(model_);
  view_->setItemDelegateForColumn(SplitLineModel::CategoryColumn, new CategoryDelegate(CategoryNames(context.data), this));
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setSectionResizeMode(SplitLineModel::CategoryColumn, QHeaderView::Stretch);
  view_->horizontalHeader()->setSectionResizeMode(SplitLineModel::NoteColumn, QHeaderView::Stretch);
  // The money columns are fixed to the width of a sample amount plus padding.
  const int moneyWidth = view_->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000,000.00")) + 16;
  view_->horizontalHeader()->setSectionResizeMode(SplitLineModel::PaymentColumn, QHeaderView::Fixed);
  view_->horizontalHeader()->setSectionResizeMode(SplitLineModel::DepositColumn, QHeaderView::Fixed);
  view_->setColumnWidth(SplitLineModel::PaymentColumn, moneyWidth);
  view_->setColumnWidth(SplitLineModel::DepositColumn, moneyWidth);
  model_->setLines(std::move(lines));

  auto* addButton = new QPushButton(tr("&Add Split"), this);
  addButton->setObjectName(QStringLiteral("add_split"));
  // Not auto-default, so Enter in the table does not add or delete lines.
  addButton->setAutoDefault(false);
  addButton->setToolTip(tr("Add a line holding the amount not yet allocated"));
  auto* deleteButton = new QPushButton(tr("&Delete Split"), this);
  deleteButton->setObjectName(QStringLiteral("delete_split"));
  deleteButton->setAutoDefault(false);
  deleteButton->setToolTip(tr("Remove the selected lines"));
  connect(addButton, &QPushButton::clicked, this, &SplitEditor::addSplit);
  connect(deleteButton, &QPushButton::clicked, this, &SplitEditor::deleteSplits);

  QDialogButtonBox* buttons = formButtons();
  buttons->addButton(addButton, QDialogButtonBox::ActionRole);
  buttons->addButton(deleteButton, QDialogButtonBox::ActionRole);

  auto* top = new QHBoxLayout;
  top->addLayout(amounts);
  top->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(view_, 1);
  layout->addWidget(buttons);
  resize(680, 360);

  // Refusals naming payment, deposit or amount all point at the table, because the lines have no
  // separate fields.
  bindings_.bind("payment", view_);
  bindings_.bind("deposit", view_);
  bindings_.bind("amount", view_);
  // The sum refusal names no field: it belongs at the allocated amount.
  bindings_.bind("", allocated_);

  connect(model_, &QAbstractItemModel::dataChanged, this, &SplitEditor::updateAllocated);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &SplitEditor::updateAllocated);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &SplitEditor::updateAllocated);
  connect(model_, &QAbstractItemModel::modelReset, this, &SplitEditor::updateAllocated);
  // Called directly because setLines ran before these signals were connected.
  updateAllocated();
  view_->setFocus();
  // When there are lines, the first line's category cell starts as the current cell.
  if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, SplitLineModel::CategoryColumn));
}

void SplitEditor::updateAllocated() {
  // Shown with the sign the user thinks in: payments as positive amounts.
  const store::Money sum = model_->sum();
  // Example: a -100.00 payment whose lines sum to -60.00 shows 60.00 allocated; a deposit's sum is
  // shown as it is.
  const store::Money shown = parentAmount_.minorUnits() < 0 ? -sum : sum;
  allocated_->setText(Q(store::FormatMoney(context_.data.regional(), shown)));
}

// The new line comes from ledger::RemainderSplitLine, given the parent amount and the current
// lines. Its category cell opens for editing at once.
void SplitEditor::addSplit() {
  model_->addLine(ledger::RemainderSplitLine(context_.data.regional(), parentAmount_, model_->lines()));
  const QModelIndex added = model_->index(model_->rowCount() - 1, SplitLineModel::CategoryColumn);
  view_->setCurrentIndex(added);
  view_->edit(added);
}

// Deletes the selected rows, or the current row when nothing is selected. Keys of stored lines
// collect in removed_ across presses, for save() to pass on.
void SplitEditor::deleteSplits() {
  std::vector<int> rows;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) rows.push_back(index.row());
  if (rows.empty() && view_->currentIndex().isValid()) rows.push_back(view_->currentIndex().row());
  for (ledger::SplitLineKey key : model_->removeRows(std::move(rows))) removed_.push_back(key);
}

bool SplitEditor::save() {
  // An edit still open belongs to the lines being saved.
  if (QWidget* editor = view_->indexWidget(view_->currentIndex())) {
    // commitData is a slot of QAbstractItemView, called by name to push the editor's text into the
    // model before the lines are read.
    QMetaObject::invokeMethod(view_, "commitData", Q_ARG(QWidget*, editor));
  }
  // With a stored parent, the lines and removed keys are saved; otherwise they are only checked
  // against parentAmount_.
  const store::Status status =
      parentKey_ ? ledger::SaveSplitLines(context_.data, *parentKey_, model_->lines(), removed_)
                 : ledger::CheckSplitLines(context_.data.regional(), parentAmount_, model_->lines());
  return took(status);
}

}  // namespace tallyvane::gui
