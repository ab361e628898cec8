/*
 * Lets the user pick which CSV file column feeds each import field of an account, previews the
 * result, then runs the import. CsvFieldModel keeps one optional column index per field and shows
 * it as a two-column table. CsvColumnDelegate edits that choice through a combo box whose item
 * data are the column numbers, with -1 meaning none. CsvMatchDialog reads up to kPreviewReadLines
 * lines of the file once, when it is built. It rebuilds the preview whenever an assignment or the
 * lines-to-skip value changes, and on Import passes both as a CsvMapping to ImportCsvFile.
 */
#include "gui/statements/csv_match_dialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/base/qt_progress.h"
#include "import/csv_reader.h"
#include "ledger/accounts.h"
#include "ledger/balances.h"

namespace tallyvane::gui {
namespace {

// Shown both as the text of an unassigned field and as the combo box's first entry, which carries
// -1; both go through tr, so they translate alike.
constexpr const char* kClickToAssign = "Click to assign";
// The preview reads this many lines from the top, so a few data lines show
// whatever the lines to skip.
constexpr std::size_t kPreviewReadLines = 60;
// At most this many lines appear in the preview, counted from the first line that is not skipped.
constexpr std::size_t kPreviewRows = 8;


// Return or Enter in a cell's list takes the choice at once; left to the
// view, the key would go on to the window's default button.
bool CommitOnReturn(QStyledItemDelegate* delegate, QObject* editor, QEvent* event) {
  // Returns true only when the key was used. Every other event returns false, so the delegate's
  // base filter still handles Tab, Escape and loss of focus.
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  auto* widget = qobject_cast<QWidget*>(editor);
  if (widget == nullptr) return false;
  // commitData comes first so the model holds the choice before closeEditor closes the combo box.
  emit delegate->commitData(widget);
  emit delegate->closeEditor(widget, QAbstractItemDelegate::NoHint);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- fields

CsvFieldModel::CsvFieldModel(std::vector<std::string_view> fields, std::vector<std::string> columns, QObject* parent)
    : QAbstractTableModel(parent), fields_(std::move(fields)), columns_(std::move(columns)), assigned_(fields_.size()) {}

// Child indexes have no rows, so the table stays flat, with one row per field name given to the
// constructor.
int CsvFieldModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(fields_.size()); }

// Column 0 is the field name; column 1 is the file column assigned to it.
int CsvFieldModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

// Builds the one-based label used both in the cell and in the combo box. Column index 2 with
// header text "Amount" reads "3: Amount". An index past the header list gets an empty title, "3:
// ".
QString CsvFieldModel::columnLabel(std::size_t column) const {
  return QObject::tr("%1: %2").arg(column + 1).arg(column < columns_.size() ? Q(columns_[column]) : QString());
}

QVariant CsvFieldModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= fields_.size()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (role == Qt::ToolTipRole && index.column() == 1) return QObject::tr("Click here to add or change your selection");
  // The delegate matches this raw number, or -1 when unassigned, against its combo box item data.
  if (role == Qt::EditRole && index.column() == 1) return assigned_[row] ? static_cast<int>(*assigned_[row]) : -1;
  if (role != Qt::DisplayRole) return {};
  if (index.column() == 0) return Q(fields_[row]);
  if (!assigned_[row]) return QObject::tr(kClickToAssign);
  return columnLabel(*assigned_[row]);
}

QVariant CsvFieldModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QObject::tr("Field") : QObject::tr("CSV file column");
}

// Only column 1 is editable; the field names stay fixed.
Qt::ItemFlags CsvFieldModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.column() == 1) flags |= Qt::ItemIsEditable;
  return flags;
}

// Takes only edit-role values for column 1. Any negative value clears the assignment. A value at
// or past the number of header columns is refused and leaves the old choice. The dataChanged
// signal is what makes the dialog rebuild its preview.
bool CsvFieldModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.column() != 1) return false;
  const auto row = static_cast<std::size_t>(index.row());
  if (row >= assigned_.size()) return false;
  const int column = value.toInt();
  if (column >= static_cast<int>(columns_.size())) return false;
  assigned_[row] = column < 0 ? std::nullopt : std::optional(static_cast<std::size_t>(column));
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

CsvColumnDelegate::CsvColumnDelegate(const CsvFieldModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// A fresh box for each edit: first the -1 entry for unassigned, then one entry per header column
// with its index as item data. setEditorData and setModelData therefore work through item data,
// not positions.
QWidget* CsvColumnDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("column_choice"));
  box->addItem(QObject::tr(kClickToAssign), -1);
  for (std::size_t i = 0; i < model_.fileColumns().size(); ++i) box->addItem(model_.columnLabel(i), static_cast<int>(i));
  return box;
}

void CsvColumnDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(editor);
  // findData gives -1 when the stored column has no entry, and max with 0 then selects the
  // unassigned entry.
  box->setCurrentIndex(std::max(0, box->findData(index.data(Qt::EditRole).toInt())));
}

void CsvColumnDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  // Passes the item data, so choosing the first entry stores -1 and clears the assignment.
  model->setData(index, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
}

bool CsvColumnDelegate::eventFilter(QObject* editor, QEvent* event) {
  return CommitOnReturn(this, editor, event) || QStyledItemDelegate::eventFilter(editor, event);
}

// ---------------------------------------------------------------- window

CsvMatchDialog::CsvMatchDialog(GuiContext& context, QWidget* parent, ledger::AccountKey account,
                               std::filesystem::path path, std::vector<std::string> columns)
    : QDialog(parent), context_(context), account_(account), path_(std::move(path)) {
  setObjectName(QStringLiteral("csvMatch"));
  // The title depends on the account type; the field list built below comes from the same account.
  const bool investment = ledger::IsInvestmentAccount(context.data, account);
  setWindowTitle(investment ? tr("Match Investment Fields") : tr("Match Fields"));
  setSizeGripEnabled(true);

  import::CsvReader reader;
  // A file that fails to open leaves firstLines_ empty. The dialog still opens, and the preview
  // shows headings but no rows.
  if (reader.open(path_).ok()) {
    std::vector<std::string> line;
    while (firstLines_.size() < kPreviewReadLines && reader.nextLine(line)) firstLines_.push_back(line);
    reader.close();
  }

  auto* intro = new QLabel(tr("Choose the column of the CSV file each field is read from. The columns are shown by "
                              "number with the texts of the file's first line."),
                           this);
  intro->setWordWrap(true);
  // The header texts passed in fix how many columns a field may be given, even when preview lines
  // are longer.
  fields_ = new CsvFieldModel(import::CsvFieldNames(context.data, account), std::move(columns), this);
  fieldsView_ = new QTableView(this);
  fieldsView_->setObjectName(QStringLiteral("fields"));
  fieldsView_->setModel(fields_);
  fieldsView_->setItemDelegateForColumn(1, new CsvColumnDelegate(*fields_, fieldsView_));
  // A single click or key press opens the chooser, as the cell's click-to-assign prompt says.
  fieldsView_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  fieldsView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  fieldsView_->setSelectionMode(QAbstractItemView::SingleSelection);
  fieldsView_->verticalHeader()->hide();
  fieldsView_->horizontalHeader()->setStretchLastSection(true);
  fieldsView_->horizontalHeader()->resizeSection(0, fontMetrics().averageCharWidth() * 24);
  fieldsView_->setToolTip(tr("Click here to add or change your selection"));
  const int rowHeight = fieldsView_->verticalHeader()->defaultSectionSize();
  // Tall enough for every field row plus the header row and 4 pixels of frame, so the list needs
  // no scrolling. For example, 10 fields with 30-pixel rows give 30 * 11 + 4 = 334 pixels.
  fieldsView_->setMinimumHeight(rowHeight * (fields_->rowCount() + 1) + 4);
  intro->setBuddy(fieldsView_);

  skip_ = new QSpinBox(this);
  skip_->setObjectName(QStringLiteral("lines_to_skip"));
  skip_->setRange(0, 9999);
  // Defaults to skipping one title line. At 60 or more, the preview has no rows, because only
  // kPreviewReadLines lines were read.
  skip_->setValue(1);
  skip_->setToolTip(tr("The number of lines at the top of the file that are not transactions, such as column titles"));

  preview_ = new QTableView(this);
  preview_->setObjectName(QStringLiteral("preview"));
  // fillPreview casts this model back to QStandardItemModel, so it must stay that type.
  preview_->setModel(new QStandardItemModel(preview_));
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The preview is read-only and takes no focus, so Tab moves only between the fields table, the
  // spin box and the buttons.
  preview_->setFocusPolicy(Qt::NoFocus);
  preview_->verticalHeader()->hide();
  preview_->setWordWrap(false);

  auto* form = new QFormLayout;
  form->addRow(tr("&Lines to skip:"), skip_);
  auto* previewLabel = new QLabel(tr("Preview of the first lines as they will be read:"), this);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("&Import"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("import"));
  // The dialog closes only when runImport says the import is done.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (runImport()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Any change to an assignment or to the skip count rebuilds the preview.
  connect(fields_, &QAbstractItemModel::dataChanged, this, &CsvMatchDialog::fillPreview);
  connect(skip_, &QSpinBox::valueChanged, this, &CsvMatchDialog::fillPreview);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(fieldsView_);
  layout->addLayout(form);
  layout->addWidget(previewLabel);
  layout->addWidget(preview_, 1);
  layout->addWidget(buttons);
  // The first fill, since neither signal has fired yet.
  fillPreview();
  resize(std::max(640, fontMetrics().averageCharWidth() * 96), std::max(640, fontMetrics().height() * 38));
  fieldsView_->setFocus();
  // The current cell is the first field's column cell, so a key press opens its chooser at once.
  fieldsView_->setCurrentIndex(fields_->index(0, 1));
}

QAbstractItemModel* CsvMatchDialog::previewModel() const { return preview_->model(); }

// Goes through setData, so the same range check and preview rebuild apply as for a choice made in
// the table. Here field is the row, column is the file column, and -1 clears it.
void CsvMatchDialog::assign(int field, int column) { fields_->setData(fields_->index(field, 1), column, Qt::EditRole); }

// Setting the value emits valueChanged, which refreshes the preview.
void CsvMatchDialog::setLinesToSkip(int lines) { skip_->setValue(lines); }

import::CsvMapping CsvMatchDialog::mapping() const {
  import::CsvMapping mapping;
  // One optional column index per field, in the order CsvFieldNames gave.
  mapping.columns = fields_->assigned();
  mapping.linesToSkip = static_cast<std::size_t>(skip_->value());
  return mapping;
}

void CsvMatchDialog::fillPreview() {
  auto* model = static_cast<QStandardItemModel*>(preview_->model());
  // clear also drops the headings, so the columns are rebuilt from nothing on every call.
  model->clear();
  QStringList titles;
  std::vector<std::size_t> shown;  // fields with a column, in field order
  for (int f = 0; f < fields_->rowCount(); ++f) {
    if (!fields_->assigned()[static_cast<std::size_t>(f)]) continue;
    shown.push_back(static_cast<std::size_t>(f));
    titles << fields_->index(f, 0).data().toString();
  }
  model->setColumnCount(static_cast<int>(titles.size()));
  model->setHorizontalHeaderLabels(titles);
  const auto skip = static_cast<std::size_t>(skip_->value());
  // A line only reads as many fields as the first line has columns.
  const std::size_t width = fields_->fileColumns().size();
  for (std::size_t line = skip; line < firstLines_.size() && line < skip + kPreviewRows; ++line) {
    QList<QStandardItem*> items;
    for (std::size_t field : shown) {
      const std::size_t column = *fields_->assigned()[field];
      const std::vector<std::string>& values = firstLines_[line];
      // The cell stays blank when the line is shorter than the chosen column, or when the column
      // lies past the header's width.
      const bool present = column < values.size() && column < width;
      items << new QStandardItem(present ? Q(values[column]) : QString());
    }
    // With no field assigned there are no columns, so no rows are added.
    if (!items.isEmpty()) model->appendRow(items);
  }
  // A few short lines: each column as wide as its texts.
  preview_->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
  preview_->horizontalHeader()->setStretchLastSection(true);
}

// Runs the import with the current mapping and keeps the outcome in result_. The return value says
// whether the dialog should close.
bool CsvMatchDialog::runImport() {
  {
    // The progress window lives only inside this block, so it is gone before any balance update or
    // further prompt.
    QtProgress progress(this);
    progress.setTitle("Importing Transactions");
    result_ = import::ImportCsvFile(context_.data, account_, path_, mapping(), context_.prompter, &progress);
  }
  // A cancelled import wrote nothing; the window stays for another try.
  if (result_.status.declined()) return false;
  // Balances are recomputed only when at least one row came in.
  if (result_.imported > 0) ledger::UpdateAllCurrentBalances(context_.data);
  // Unassigned required fields keep the window open to assign them.
  return !(result_.status.title == "Error importing" && result_.imported == 0 && !result_.status.ok());
}

}  // namespace tallyvane::gui
