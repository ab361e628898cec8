/*
 * Shows built reports and journals in tables, and runs the dialogs that choose a report's period.
 * ReportTableModel shows either a report or a journal, hides columns of zero width, and supplies
 * the fonts, colours and rule styles that RuleDelegate draws; ColumnSizer sizes the columns and
 * remembers widths the person sets. ReportWindow owns its report, offers print, preview, PDF, CSV,
 * email and fax, adds a chart for category and budget reports, and rebuilds after a drill-down
 * that changed data. JournalWindow lists the transactions behind a drill-down and adds, edits or
 * deletes them through the window openers. The Run entry points ask for the period first, then
 * build and show the report through ShowReport.
 */
#include "gui/reports/report_window.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "gui/base/date_field.h"
#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/base/qt_progress.h"
#include "gui/reports/charts.h"
#include "gui/reports/painter_canvas.h"
#include "gui/reports/send_dialogs.h"
#include "reports/activity_report.h"
#include "reports/budget_report.h"
#include "reports/category_report.h"
#include "reports/names.h"
#include "reports/payee_report.h"
#include "reports/report_csv.h"
#include "reports/report_output.h"
#include "store/dates.h"

namespace tallyvane::gui {

namespace {

// One chooser shared by every save in this file. When it is set, ChooseSaveFileFor calls it in
// place of the Qt file dialog.
SaveFileChooser& Chooser() {
  static SaveFileChooser chooser;
  return chooser;
}


// The core's dates are ISO texts such as 2024-03-31; an empty or malformed text gives an invalid
// QDate.
QDate ToDate(const std::string& text) { return QDate::fromString(Q(text), Qt::ISODate); }
std::string FromDate(const QDate& date) { return S(date.toString(Qt::ISODate)); }

// After trimming, both "-12.00" and "(12.00)" count as negative; "12.00-" and "(12.00" do not.
bool IsNegativeAmount(const QString& text) {
  const QString t = text.trimmed();
  return t.startsWith(QLatin1Char('-')) || (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')));
}

// Draws the report's rules under and over the cells that ask for them.
class RuleDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints the cell normally first, then draws its rules over it in the text colour, inset 4
  // pixels from each side.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const auto style = static_cast<reports::CellStyle>(index.data(ReportTableModel::kStyleRole).toInt());
    if (style == reports::CellStyle::None) return;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    const QRect r = option.rect.adjusted(4, 0, -4, 0);
    if (HasAnyRule(style, reports::CellStyle::RuleBelow | reports::CellStyle::DoubleRuleBelow)) {
      painter->drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
    }
    if (HasAnyRule(style, reports::CellStyle::DoubleRuleBelow)) {
      painter->drawLine(r.left(), r.bottom() - 3, r.right(), r.bottom() - 3);
    }
    // A rule above is drawn 1 pixel below the cell's top edge.
    if (HasAnyRule(style, reports::CellStyle::RuleAbove)) painter->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
    painter->restore();
  }
};

// Column widths of (width + 2) average characters; the stretch columns share
// what is left when the list is wider.
// Sizes a report list's columns: each at least its stated width and as wide
// as its widest cell; spare width goes to the stretch columns in proportion
// to their widths; a width the person sets is kept, and remembered in the
// settings under the list's own section, by column position ("Col1", …).
class ColumnSizer final : public QObject {
 public:
  // Parented to the table, so the sizer is destroyed with it.
  ColumnSizer(QTableView* table, const ReportTableModel* model, reports::ColumnSet columns, store::Settings& settings,
              std::string section)
      : QObject(table), table_(table), settings_(settings), section_(std::move(section)) {
    const QFontMetrics metrics = table->fontMetrics();
    // unit is at least 1, so widths cannot collapse to zero when the font reports no average
    // character width.
    const int unit = std::max(1, metrics.averageCharWidth());
    const int padding = 2 * unit;
    // Enough rows to find the widest a column's cells get, without reading
    // every line of a long list.
    const int sampled = std::min(model->rowCount(), kSampledRows);
    for (int i = 0; i < model->columnCount(); ++i) {
      // columns is indexed by source column, because the model shows only the visible ones.
      const reports::ReportColumn& column = columns[static_cast<std::size_t>(model->sourceColumn(i))];
      // Never below what the header lets a section be, or the sums below
      // would not hold.
      int width = std::max((column.width + 2) * unit, table->horizontalHeader()->minimumSectionSize());
      for (int row = 0; row < sampled; ++row) {
        // Example: a column of width 10 with an 8-pixel unit starts at (10 + 2) × 8 = 96 pixels; a
        // cell text 120 pixels wide raises it to 120 + 16 = 136.
        width = std::max(width, metrics.horizontalAdvance(model->index(row, i).data().toString()) + padding);
      }
      base_.push_back(width);
      stretch_.push_back(column.stretch);
    }
    QHeaderView* header = table->horizontalHeader();
    // Every column is interactive and the last one does not stretch, so only layOut and the person
    // set widths.
    header->setStretchLastSection(false);
    for (int i = 0; i < static_cast<int>(base_.size()); ++i) header->setSectionResizeMode(i, QHeaderView::Interactive);
    // Only resizes made by the person are stored. laying_ is true while layOut sets widths, so its
    // own changes are not written to the settings.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int width) {
      if (laying_) return;
      settings_.writeInt(section_, PositionName(section), width);
    });
    viewport_ = table->viewport();
    // The viewport is watched so the columns are laid out again whenever the visible width
    // changes.
    viewport_->installEventFilter(this);
    layOut();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The type first: other events reach here while the table is going.
    if (event->type() == QEvent::Resize && watched == viewport_) layOut();
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr int kSampledRows = 2000;
  // Stored widths above this many pixels are cut down to it.
  static constexpr long long kWidestColumn = 10000;
  static std::string PositionName(int section) { return "Col" + std::to_string(section + 1); }

  // Stored widths win over computed ones and are never stretched. The remaining stretch columns
  // share the spare viewport width in proportion to their base widths.
  void layOut() {
    laying_ = true;
    std::vector<int> widths = base_;
    std::vector<bool> chosen(widths.size(), false);
    int used = 0;
    long long stretchBase = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      // A stored value of 0 or less means the person never set this column.
      const long long stored = settings_.readInt(section_, PositionName(static_cast<int>(i)), 0);
      if (stored > 0) {
        widths[i] = static_cast<int>(std::min<long long>(stored, kWidestColumn));
        chosen[i] = true;
      } else if (stretch_[i]) {
        stretchBase += widths[i];
      }
      used += widths[i];
    }
    // Example: viewport 800 and used 600 give spare 200. Free stretch columns with bases 100 and
    // 200 get 66 and 133, given is 199, and the last gets the leftover 1, so it ends with 200 +
    // 134.
    const int spare = viewport_->width() - used;
    // With no spare width, or no free stretch column, every column keeps its base or stored width.
    if (spare > 0 && stretchBase > 0) {
      int given = 0;
      int last = -1;
      for (std::size_t i = 0; i < widths.size(); ++i) {
        if (!stretch_[i] || chosen[i]) continue;
        const int extra = static_cast<int>(spare * static_cast<long long>(base_[i]) / stretchBase);
        widths[i] += extra;
        given += extra;
        last = static_cast<int>(i);
      }
      // What the division left over goes to the last of them.
      if (last >= 0) widths[static_cast<std::size_t>(last)] += spare - given;
    }
    for (std::size_t i = 0; i < widths.size(); ++i) table_->setColumnWidth(static_cast<int>(i), widths[i]);
    laying_ = false;
  }

  QTableView* table_;
  QWidget* viewport_ = nullptr;
  store::Settings& settings_;
  std::string section_;
  std::vector<int> base_;
  std::vector<bool> stretch_;
  bool laying_ = false;
};

// The table owns the sizer. The settings section is "ReportColumns " plus the list's name, so each
// report and journal keeps its own widths.
void SizeColumns(QTableView* table, const ReportTableModel* model, reports::ColumnSet columns,
                 store::Settings& settings, const std::string& list) {
  new ColumnSizer(table, model, columns, settings, "ReportColumns " + list);
}

// A read-only table that selects whole rows, with no grid and no row numbers, and with every row
// set to the font height plus 6 pixels.
QTableView* MakeTable(QWidget* parent, ReportTableModel* model) {
  auto* table = new QTableView(parent);
  table->setObjectName(QStringLiteral("reportList"));
  table->setModel(model);
  table->setItemDelegate(new RuleDelegate(table));
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setShowGrid(false);
  table->setWordWrap(false);
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->horizontalHeader()->setHighlightSections(false);
  return table;
}

// Enter on a table activates the current row, as a double click does.
class EnterFilter final : public QObject {
 public:
  EnterFilter(QTableView* table, std::function<void(int)> act) : QObject(table), table_(table), act_(std::move(act)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Acts only when there is a current row. In that case the key is consumed; otherwise it goes
      // on to the table as usual.
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && table_->currentIndex().isValid()) {
        act_(table_->currentIndex().row());
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QTableView* table_;
  std::function<void(int)> act_;
};

// Lets the core's drill-down open a journal as a modal JournalWindow and learn whether anything
// was changed in it.
class WindowViewer final : public reports::JournalViewer {
 public:
  WindowViewer(GuiContext& context, QWidget* parent) : context_(context), parent_(parent) {}
  bool show(reports::Journal& journal) override {
    JournalWindow window(context_, journal, parent_);
    window.exec();
    return window.changed();
  }

 private:
  GuiContext& context_;
  QWidget* parent_;
};

}  // namespace

// A chooser that tests false sends saves back to the Qt file dialog.
void SetSaveFileChooser(SaveFileChooser chooser) { Chooser() = std::move(chooser); }

// A bare file name starts in the documents folder, and a name that contains '/' is taken as a
// path. For example, "Chart.png" starts as Chart.png inside the documents folder.
QString ChooseSaveFileFor(QWidget* parent, const QString& title, const QString& fileName, const QString& filter) {
  const QString start = fileName.contains(QLatin1Char('/'))
                            ? fileName
                            : Q((reports::DocumentsFolder() / S(fileName)).string());
  if (Chooser()) return Chooser()(title, start, filter);
  return QFileDialog::getSaveFileName(parent, title, start, filter);
}

// ---------------------------------------------------------------- the model

ReportTableModel::ReportTableModel(QObject* parent)
    : QAbstractTableModel(parent), money_(MoneyFont()), moneyBold_(MoneyFont()) {
  // Right-aligned money cells use MoneyFont; moneyBold_ and bold_ are the bold versions for bold
  // rows.
  moneyBold_.setBold(true);
  bold_.setBold(true);
}

// Only columns wider than 0 are shown, and visible_ maps each shown column to its index in
// columns_. Example: widths 10, 0 and 8 give visible_ = {0, 2}, so shown column 1 is source column
// 2.
void ReportTableModel::setColumns(reports::ColumnSet columns) {
  columns_ = columns;
  visible_.clear();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].width > 0) visible_.push_back(static_cast<int>(i));
  }
}

// Resets the whole model and clears any journal, so report and journal are never shown together;
// nullptr leaves an empty table.
void ReportTableModel::setReport(const reports::Report* report) {
  beginResetModel();
  report_ = report;
  journal_ = nullptr;
  setColumns(report != nullptr ? report->columns() : reports::ColumnSet{});
  endResetModel();
}

void ReportTableModel::setJournal(const reports::Journal* journal) {
  beginResetModel();
  journal_ = journal;
  report_ = nullptr;
  setColumns(journal != nullptr ? journal->columns() : reports::ColumnSet{});
  endResetModel();
}

// With neither a report nor a journal there are no rows.
int ReportTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  if (report_ != nullptr) return static_cast<int>(report_->rows().size());
  if (journal_ != nullptr) return static_cast<int>(journal_->lines().size());
  return 0;
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

// A row out of range gives an empty vector, which drillDown treats as nothing to do. The cells
// cover every source column, hidden ones included.
std::vector<std::string> ReportTableModel::rowCells(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  if (report_ != nullptr) {
    return reports::DisplayedCells(report_->rows()[static_cast<std::size_t>(row)], columns_.size());
  }
  const auto& cells = journal_->lines()[static_cast<std::size_t>(row)].cells;
  return {cells.begin(), cells.end()};
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
  // Indexes outside the current rows or shown columns return an empty QVariant for every role.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const int source = sourceColumn(index.column());
  const reports::ReportColumn& column = columns_[static_cast<std::size_t>(source)];
  switch (role) {
    case Qt::DisplayRole: {
      // The texts of one row are made only for the cells being painted.
      if (report_ != nullptr) {
        const reports::ReportRow& row = report_->rows()[static_cast<std::size_t>(index.row())];
        return Q(reports::DisplayedCells(row, columns_.size())[static_cast<std::size_t>(source)]);
      }
      return Q(journal_->lines()[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(source)]);
    }
    case Qt::TextAlignmentRole:
      switch (column.alignment) {
        case reports::ColumnAlignment::Right:
          return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case reports::ColumnAlignment::Center:
          return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        case reports::ColumnAlignment::Left:
          return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      }
      return {};
    // Right-aligned columns always get the money font, bold on Bold rows. Other columns are bold
    // only on a report's Bold rows, because journal lines have no row kind.
    case Qt::FontRole: {
      const bool bold = report_ != nullptr &&
                        report_->rows()[static_cast<std::size_t>(index.row())].kind == reports::RowKind::Bold;
      if (column.alignment == reports::ColumnAlignment::Right) return bold ? moneyBold_ : money_;
      if (bold) return bold_;
      return {};
    }
    case Qt::ForegroundRole:
      // Red only for right-aligned cells whose displayed text reads as negative; the check reuses
      // the DisplayRole text.
      if (column.alignment == reports::ColumnAlignment::Right && IsNegativeAmount(data(index, Qt::DisplayRole).toString())) {
        return QColor(0xc0, 0x1c, 0x28);
      }
      return {};
    // Rule styles come only from reports. A row's ruleBelow adds a rule under the last shown
    // column alone, and a source column beyond the row's cells has no style.
    case kStyleRole:
      if (report_ != nullptr) {
        const reports::ReportRow& row = report_->rows()[static_cast<std::size_t>(index.row())];
        reports::CellStyle style = static_cast<std::size_t>(source) < row.cells.size()
                                       ? row.cells[static_cast<std::size_t>(source)].style
                                       : reports::CellStyle::None;
        if (row.ruleBelow && index.column() == columnCount() - 1) style |= reports::CellStyle::RuleBelow;
        return static_cast<int>(style);
      }
      return 0;
    default:
      return {};
  }
}

// Headers exist only across the top. Right-aligned columns keep their header on the right and
// every other column puts it on the left.
QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const reports::ReportColumn& column = columns_[static_cast<std::size_t>(sourceColumn(section))];
  if (role == Qt::DisplayRole) return Q(column.title);
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(column.alignment == reports::ColumnAlignment::Right ? Qt::AlignRight | Qt::AlignVCenter
                                                                                     : Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

// ---------------------------------------------------------------- the journal

JournalWindow::JournalWindow(GuiContext& context, reports::Journal& journal, QWidget* parent)
    : QDialog(parent), context_(context), journal_(journal) {
  setObjectName(QStringLiteral("journalWindow"));
  setWindowTitle(Q(journal.windowTitle()));
  // The header and period texts come from the journal once; refill does not change them.
  auto* header = new QLabel(Q(journal.header()), this);
  header->setObjectName(QStringLiteral("journalHeader"));
  QFont big = header->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  header->setFont(big);
  auto* period = new QLabel(Q(journal.periodText()), this);
  model_ = new ReportTableModel(this);
  model_->setJournal(&journal);
  table_ = MakeTable(this, model_);
  table_->setObjectName(QStringLiteral("journalList"));
  // Widths are remembered under the journal's window title.
  SizeColumns(table_, model_, journal.columns(), context_.settings, "Journal " + journal.windowTitle());

  // The commands, each on the toolbar, in the list's context menu and on
  // its key.
  auto command = [this](const char* name, const QString& text, const QString& tip, const QKeySequence& key,
                        void (JournalWindow::*run)(), QStyle::StandardPixmap icon) {
    auto* action = new QAction(style()->standardIcon(icon), text, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(tip);
    action->setStatusTip(tip);
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, run);
    // Added to the dialog so that a shortcut kept at window level, such as Add's, works anywhere
    // in it.
    addAction(action);
    return action;
  };
  QAction* add = command("add", tr("&Add"), tr("Add a new transaction"), QKeySequence::New,
                         &JournalWindow::addTransaction, QStyle::SP_FileIcon);
  edit_ = command("edit", tr("&Edit"), tr("Edit transaction"), QKeySequence(Qt::Key_Return),
                  &JournalWindow::editTransaction, QStyle::SP_FileDialogDetailedView);
  delete_ = command("delete", tr("&Delete"), tr("Delete this transaction"), QKeySequence::Delete,
                    &JournalWindow::deleteTransactions, QStyle::SP_TrashIcon);
  // Return and Delete act on the list, where they are meant.
  for (QAction* action : {edit_, delete_}) {
    action->setShortcutContext(Qt::WidgetShortcut);
    table_->addAction(action);
  }
  auto* tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("journalTools"));
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tools->addActions({add, edit_, delete_});
  auto* menu = new QMenu(this);
  menu->setToolTipsVisible(true);
  menu->addActions({add, edit_, delete_});
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->popup(table_->viewport()->mapToGlobal(at)); });
  auto* close = new QPushButton(tr("&Close"), this);
  close->setObjectName(QStringLiteral("close"));
  // Not auto-default, so Return does not press Close while the list has focus.
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // A double click edits only when the current selection allows editing.
  connect(table_, &QTableView::doubleClicked, this, [this] {
    if (edit_->isEnabled()) editTransaction();
  });
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &JournalWindow::updateButtons);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(tools);
  layout->addWidget(header);
  layout->addWidget(period);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);
  // Example: a header 900 pixels long gives a width of 940; anything under 720 gives 760.
  resize(std::max(760, table_->horizontalHeader()->length() + 40), 480);
  updateButtons();
}

// Keys of the selected rows, in the selection model's order. Row numbers index the journal's lines
// directly, because the model shows them one to one.
std::vector<ledger::TransactionKey> JournalWindow::selected() const {
  std::vector<ledger::TransactionKey> keys;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    keys.push_back(journal_.lines()[static_cast<std::size_t>(index.row())].id);
  }
  return keys;
}

// The journal decides what the selection allows; with nothing selected it gets an empty key list.
void JournalWindow::updateButtons() {
  const auto keys = selected();
  edit_->setEnabled(journal_.canEdit(keys));
  delete_->setEnabled(journal_.canDelete(keys));
}

// Reloads the journal from the data, then resets the model and buttons on its new lines.
void JournalWindow::refill() {
  journal_.fill();
  model_->setJournal(&journal_);
  updateButtons();
}

// Needs at least one live account, and the form opens on the first of them. Only a true return
// from the form counts as a change and refills the list.
void JournalWindow::addTransaction() {
  const auto accounts = reports::LiveAccounts(context_.data);
  if (accounts.empty()) return;
  if (context_.windows.transactionForm(context_, this, accounts.front().id, std::nullopt, false)) {
    changed_ = true;
    refill();
  }
}

// Edits the first selected transaction when the journal allows the selection; an empty form from
// openForEdit ends it.
void JournalWindow::editTransaction() {
  const auto keys = selected();
  if (!journal_.canEdit(keys)) return;
  const auto form = journal_.openForEdit(keys.front());
  if (!form) return;
  if (context_.windows.openedTransactionForm(context_, this, *form)) {
    changed_ = true;
    refill();
  }
}

// Unlike add and edit, this does not call fill; the model is reset on the journal's lines as
// deleteSelected leaves them.
void JournalWindow::deleteTransactions() {
  const auto keys = selected();
  if (!journal_.canDelete(keys)) return;
  const store::Status status = journal_.deleteSelected(keys, context_.prompter);
  ShowStatus(context_.prompter, status);
  model_->setJournal(&journal_);
  updateButtons();
}

// ---------------------------------------------------------------- the report

ReportWindow::ReportWindow(GuiContext& context, std::unique_ptr<reports::Report> report, QWidget* parent)
    : QDialog(parent), context_(context), report_(std::move(report)) {
  setObjectName(QStringLiteral("reportWindow"));
  setWindowTitle(tr("Report: %1").arg(Q(report_->title())));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);

  // Each action is also added to the window, so the Print and Save shortcuts work anywhere in it.
  auto action = [this](const char* name, const QString& text, const QString& tip, void (ReportWindow::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setStatusTip(tip);
    a->setToolTip(tip);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
  };
  QAction* preview = action("printPreview", tr("Print Pre&view"), tr("View the print preview of this report"),
                            &ReportWindow::printPreview);
  QAction* print = action("print", tr("&Print"), tr("Print this report"), &ReportWindow::print);
  print->setShortcut(QKeySequence::Print);
  QAction* pdf = action("saveAsPdf", tr("&Save as PDF"), tr("Save this report as a PDF file"), &ReportWindow::saveAsPdf);
  pdf->setShortcut(QKeySequence::Save);
  QAction* csv = action("saveAsCsv", tr("Save as CSV"), tr("Save this report as a CSV file"), &ReportWindow::saveAsCsv);
  QAction* mail = action("sendEmail", tr("Send to &Email"), tr("Send this report by email"), &ReportWindow::email);
  QAction* faxAction = action("sendFax", tr("Send to &Fax"), tr("Send this report by fax"), &ReportWindow::fax);

  auto* menuBar = new QMenuBar(this);
  QMenu* menu = menuBar->addMenu(tr("&Report"));
  menu->addActions({preview, print, pdf, csv, mail, faxAction});
  menu->setToolTipsVisible(true);

  auto* toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("reportToolBar"));
  toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Toolbar buttons are separate actions that trigger the menu action, taking its tips.
  auto tool = [&](const QString& text, QAction* target, QStyle::StandardPixmap icon) {
    auto* a = toolBar->addAction(style()->standardIcon(icon), text);
    a->setToolTip(target->toolTip());
    a->setStatusTip(target->statusTip());
    connect(a, &QAction::triggered, target, &QAction::trigger);
    return a;
  };
  tool(tr("Preview"), preview, QStyle::SP_FileDialogContentsView);
  // Uses the theme's print icon when there is one, falling back to the style's computer icon.
  tool(tr("Print"), print, QStyle::SP_DialogSaveButton)->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                                                                 style()->standardIcon(QStyle::SP_ComputerIcon)));
  auto* save = new QToolButton(toolBar);
  save->setObjectName(QStringLiteral("toolSave"));
  save->setText(tr("Save"));
  save->setToolTip(tr("Save this report as a CSV or PDF file"));
  save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  save->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Clicking Save opens its menu at once: PDF, CSV and, when there is a chart, PNG.
  save->setPopupMode(QToolButton::InstantPopup);
  auto* saveMenu = new QMenu(save);
  saveMenu->addAction(pdf);
  saveMenu->addAction(csv);
  save->setMenu(saveMenu);
  toolBar->addWidget(save);
  tool(tr("Email"), mail, QStyle::SP_MessageBoxInformation);
  tool(tr("Fax"), faxAction, QStyle::SP_DriveNetIcon);

  auto* title = new QLabel(Q(report_->title()), this);
  title->setObjectName(QStringLiteral("reportTitle"));
  QFont big = title->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.5);
  title->setFont(big);
  period_ = new QLabel(Q(report_->periodText()), this);
  period_->setObjectName(QStringLiteral("reportPeriod"));

  model_ = new ReportTableModel(this);
  model_->setReport(report_.get());
  table_ = MakeTable(this, model_);
  // Column widths are remembered under the report's title.
  SizeColumns(table_, model_, report_->columns(), context_.settings, report_->title());
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { drillDown(index.row()); });
  // Enter drills down into the current row, just as a double click does.
  table_->installEventFilter(new EnterFilter(table_, [this](int row) { drillDown(row); }));

  QWidget* body = table_;
  // Only category and budget reports get a chart. The empty QChart is only a placeholder, which
  // refreshChart replaces at once.
  if (dynamic_cast<const reports::CategoryReport*>(report_.get()) != nullptr ||
      dynamic_cast<const reports::BudgetReport*>(report_.get()) != nullptr) {
    chart_ = new QChartView(new QChart, this);
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumWidth(320);
    refreshChart();
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(table_);
    splitter->addWidget(chart_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    body = splitter;
    // The PNG action exists only when there is a chart, in both the Report menu and the Save
    // button's menu.
    QAction* png = action("saveChart", tr("Save &Chart as PNG..."), tr("Save the chart beside this report as a PNG image"),
                          &ReportWindow::saveChart);
    menu->addSeparator();
    menu->addAction(png);
    saveMenu->addAction(png);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menuBar);
  layout->addWidget(toolBar);
  layout->addWidget(title);
  layout->addWidget(period_);
  layout->addWidget(body, 1);
  // Example: with a chart and a header 900 pixels long the width is max(1080, 1360) = 1360;
  // without a chart and a 500-pixel header it is max(720, 560) = 720.
  resize(std::max(chart_ != nullptr ? 1080 : 720, table_->horizontalHeader()->length() + 60 + (chart_ != nullptr ? 400 : 0)),
         560);
  table_->setFocus();
}

ReportWindow::~ReportWindow() = default;

// The model drops the report before build() so the view reads no rows while they change, then
// shows the new rows and a new chart.
void ReportWindow::rebuild() {
  model_->setReport(nullptr);
  report_->build();
  model_->setReport(report_.get());
  refreshChart();
}

// Sends the full row's cells to the report. Only a true answer rebuilds, and the same row is then
// selected again, or the last row if the list got shorter.
void ReportWindow::drillDown(int row) {
  const std::vector<std::string> cells = model_->rowCells(row);
  if (cells.empty()) return;
  WindowViewer viewer(context_, this);
  if (report_->drillDown(cells, viewer)) {
    rebuild();
    // When the rebuilt report has no rows, line is -1 and nothing is selected.
    const int line = std::min(row, model_->rowCount() - 1);
    if (line >= 0) table_->selectRow(line);
  }
}

void ReportWindow::saveAsCsv() {
  // Suggests the report file name with ".csv" in the documents folder.
  const QString file = ChooseSaveFileFor(this, Q(reports::kCsvDialogTitle), Q(reports::kReportFileName) + QStringLiteral(".csv"),
                                      Q(reports::kCsvFilter) + QStringLiteral(" (*.csv)"));
  if (file.isEmpty()) return;
  // A file that cannot be created is left unwritten without a word.
  (void)reports::WriteReportCsv(*report_, std::filesystem::path(S(file)));
}

// Starts in the remembered PDF folder and remembers the chosen folder before writing. The result
// of the save is not looked at here.
void ReportWindow::saveAsPdf() {
  const std::filesystem::path folder = reports::SavePdfStartFolder(context_.settings);
  const QString start = Q((folder / std::string(reports::kReportFileName)).string() + ".pdf");
  const QString file = ChooseSaveFileFor(this, Q(reports::kSavePdfDialogTitle), start,
                                      Q(reports::kPdfFilter) + QStringLiteral(" (*.pdf)"));
  if (file.isEmpty()) return;
  const std::filesystem::path path(S(file));
  reports::RememberPdfFolder(context_.settings, path);
  QtProgress progress(this);
  (void)reports::SaveReportAsPdf(*report_, path, context_.prompter, progress);
}

void ReportWindow::print() {
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(*report_, printer);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // A page count of 0 from printTo, or the printer's error state, produces the error message.
  if (printTo(printer) == 0 || printer.printerState() == QPrinter::Error) {
    context_.prompter.message("Printing Error", "The report could not be printed.", store::Icon::Error);
  }
}

// The preview paints through printTo each time paintRequested fires, so it shows the same pages,
// chart included, that print() sends.
void ReportWindow::printPreview() {
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(*report_, printer);
  QPrintPreviewDialog preview(&printer, this);
  preview.setObjectName(QStringLiteral("PrintPreview"));
  preview.setWindowTitle(tr("Print Preview: %1").arg(Q(report_->title())));
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* target) { (void)printTo(*target); });
  preview.resize(800, 900);
  preview.exec();
}

// When there is a chart, PrintReport gets a painter for it as the extra page; otherwise ExtraPage
// stays empty. Returns PrintReport's count.
int ReportWindow::printTo(QPrinter& printer) {
  ExtraPage extra;
  if (chart_ != nullptr) {
    extra = [this](QPainter& painter, const QRectF& page) { PaintChart(chart_->chart(), painter, page); };
  }
  return PrintReport(*report_, printer, extra);
}

void ReportWindow::saveChart() {
  if (chart_ != nullptr) SaveChartAs(chart_, this);
}

// Builds a new chart for the current report. setChart does not delete the chart it replaces, so
// the old one is deleted here after the swap.
void ReportWindow::refreshChart() {
  if (chart_ == nullptr) return;
  QChart* fresh = nullptr;
  if (const auto* category = dynamic_cast<const reports::CategoryReport*>(report_.get())) {
    fresh = MakeCategoryChart(*category);
  } else if (const auto* budget = dynamic_cast<const reports::BudgetReport*>(report_.get())) {
    fresh = MakeBudgetChart(*budget);
  }
  if (fresh == nullptr) return;
  QChart* old = chart_->chart();
  chart_->setChart(fresh);
  delete old;
}

// Email and fax dialogs get the report as it now stands, including any rebuild.
void ReportWindow::email() { RunEmailDialog(context_, this, *report_); }

void ReportWindow::fax() { RunFaxDialog(context_, this, *report_); }

// ---------------------------------------------------------------- period dialogs

PeriodWindow::PeriodWindow(GuiContext& context, reports::PeriodMemory& memory, const QString& title,
                           bool expandOption, bool accounts, QWidget* parent, bool transfersOption)
    : QDialog(parent), context_(context), bindings_(context.prompter, this), dialog_(memory, context.clock.now()) {
  // dialog_ is the core's period logic. The widgets only show its choice and dates and pass each
  // change back to it.
  setObjectName(QStringLiteral("periodWindow"));
  setWindowTitle(title);
  choice_ = new QComboBox(this);
  choice_->setObjectName(QStringLiteral("period"));
  // Items follow kPeriodChoiceTexts, so an item's index is its PeriodChoice value.
  for (std::string_view text : reports::kPeriodChoiceTexts) choice_->addItem(Q(text));
  start_ = new DateField(this);
  start_->setObjectName(QStringLiteral("start"));
  end_ = new DateField(this);
  end_->setObjectName(QStringLiteral("end"));
  for (DateField* edit : {start_, end_}) {
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(DateFormat(context.data.regional()));
  }
  bindings_.bind("start", start_);
  bindings_.bind("end", end_);
  auto* form = new QFormLayout;
  if (accounts) {
    account_ = new QComboBox(this);
    account_->setObjectName(QStringLiteral("account"));
    for (const reports::ActivityAccountChoice& choice : reports::ActivityAccountChoices(context.data)) {
      // Each account item carries its id as data, which account() reads back.
      account_->addItem(Q(choice.name), choice.id);
    }
    form->addRow(tr("&Account:"), account_);
  }
  form->addRow(tr("&Period:"), choice_);
  form->addRow(tr("&From:"), start_);
  form->addRow(tr("&To:"), end_);
  if (expandOption) {
    expand_ = new QCheckBox(tr("&Expand by Accounts"), this);
    expand_->setObjectName(QStringLiteral("expandByAccounts"));
    expand_->setChecked(dialog_.expandByAccounts());
    form->addRow(QString(), expand_);
  }
  if (transfersOption) {
    transfers_ = new QCheckBox(Q(reports::kIncludeTransfersOption), this);
    transfers_->setObjectName(QStringLiteral("includeTransfers"));
    transfers_->setChecked(dialog_.includeTransfers());
    form->addRow(QString(), transfers_);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &PeriodWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // The fields are filled once before the change signals are connected.
  showDates();
  connect(choice_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // filling_ marks changes that showDates makes itself, so they are not sent back to the core.
    if (filling_) return;
    // Every change goes to the core, which may move the dates or the choice, and showDates then
    // shows its answer.
    dialog_.choose(static_cast<reports::PeriodChoice>(index));
    showDates();
  });
  connect(start_, &DateField::dateChanged, this, [this](const QDate& date) {
    if (filling_) return;
    dialog_.setStartDate(FromDate(date));
    showDates();
  });
  connect(end_, &DateField::dateChanged, this, [this](const QDate& date) {
    if (filling_) return;
    dialog_.setEndDate(FromDate(date));
    showDates();
  });
  choice_->setFocus();
}

void PeriodWindow::showDates() {
  filling_ = true;
  choice_->setCurrentIndex(static_cast<int>(dialog_.choice()));
  start_->setDate(ToDate(dialog_.dates().startText()));
  end_->setDate(ToDate(dialog_.dates().endText()));
  filling_ = false;
}

// Returns 0 when there is no account box or nothing is chosen in it; RunActivityReport then stops.
ledger::AccountKey PeriodWindow::account() const {
  return account_ != nullptr && account_->currentIndex() >= 0 ? account_->currentData().toInt() : 0;
}

// Dates still being typed are committed first, and a failed commit keeps the dialog open. The
// ticks reach the core before its accept, so its check sees them; a bad status is shown and the
// dialog stays open.
void PeriodWindow::accept() {
  if (!CommitDateFields(this)) return;
  if (expand_ != nullptr) dialog_.setExpandByAccounts(expand_->isChecked());
  if (transfers_ != nullptr) dialog_.setIncludeTransfers(transfers_->isChecked());
  const reports::PeriodDialog::Answer answer = dialog_.accept();
  if (!answer.status) {
    ShowStatus(context_.prompter, answer.status);
    return;
  }
  period_ = answer.period;
  QDialog::accept();
}

BudgetPeriodWindow::BudgetPeriodWindow(GuiContext& context, QWidget* parent, std::optional<int32_t> budget)
    : QDialog(parent),
      context_(context),
      bindings_(context.prompter, this),
      form_(reports::OpenBudgetReportForm(context.data, budget)) {
  setObjectName(QStringLiteral("budgetPeriodWindow"));
  setWindowTitle(Q(reports::kBudgetReportTitle));
  budget_ = new QComboBox(this);
  budget_->setObjectName(QStringLiteral("budget"));
  for (const reports::BudgetChoice& choice : reports::BudgetChoices(context.data)) {
    budget_->addItem(Q(choice.name), choice.id);
    // Selects the budget whose id matches the form's; with no match the first item stays current.
    if (choice.id == form_.budget) budget_->setCurrentIndex(budget_->count() - 1);
  }
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("kind"));
  kind_->addItems({tr("Monthly"), tr("Yearly")});
  kind_->setCurrentIndex(static_cast<int>(form_.kind));
  month_ = new QComboBox(this);
  month_->setObjectName(QStringLiteral("month"));
  // Index 0 is "Select", so index m is month m and 0 means no month chosen.
  month_->addItem(tr("Select"));
  for (int m = 1; m <= 12; ++m) month_->addItem(QLocale::c().standaloneMonthName(m));
  month_->setCurrentIndex(form_.month);
  year_ = new QComboBox(this);
  year_->setObjectName(QStringLiteral("year"));
  section_ = new QComboBox(this);
  section_->setObjectName(QStringLiteral("section"));
  section_->addItems({tr("All"), tr("All Expenses"), tr("All Incomes")});
  section_->setCurrentIndex(static_cast<int>(form_.section));
  fillYears();
  bindings_.bind("year", year_);
  bindings_.bind("month", month_);
  connect(budget_, &QComboBox::currentIndexChanged, this, [this] {
    form_.budget = budget_->currentData().toInt();
    fillYears();
  });
  connect(kind_, &QComboBox::currentIndexChanged, this,
          [this](int index) { month_->setEnabled(index == static_cast<int>(reports::BudgetPeriodKind::Monthly)); });

  auto* form = new QFormLayout;
  form->addRow(tr("Select &Budget:"), budget_);
  form->addRow(tr("Select &Period:"), kind_);
  form->addRow(tr("&Month:"), month_);
  form->addRow(tr("&Year:"), year_);
  form->addRow(tr("Select &Expense/Income:"), section_);
  transfers_ = new QCheckBox(Q(reports::kIncludeTransfersOption), this);
  transfers_->setObjectName(QStringLiteral("includeTransfers"));
  transfers_->setChecked(form_.includeTransfers);
  form->addRow(QString(), transfers_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  connect(buttons, &QDialogButtonBox::accepted, this, &BudgetPeriodWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

// Keeps the year chosen in the box, or form_.year when none is chosen (index 0), if the newly
// chosen budget offers it. Otherwise "Select", with data 0, stays current.
void BudgetPeriodWindow::fillYears() {
  const int keep = year_->currentIndex() > 0 ? year_->currentData().toInt() : form_.year;
  year_->clear();
  year_->addItem(tr("Select"), 0);
  for (int year : reports::BudgetYearChoices(context_.data, form_.budget)) {
    year_->addItem(QString::number(year), year);
    if (year == keep) year_->setCurrentIndex(year_->count() - 1);
  }
}

// Reads every box into form_ before the core checks it. A bad status is shown and the dialog stays
// open.
void BudgetPeriodWindow::accept() {
  form_.budget = budget_->currentData().toInt();
  form_.kind = static_cast<reports::BudgetPeriodKind>(kind_->currentIndex());
  form_.month = month_->currentIndex();
  form_.year = year_->currentData().toInt();
  form_.section = static_cast<reports::BudgetSection>(section_->currentIndex());
  form_.includeTransfers = transfers_->isChecked();
  const reports::BudgetPeriodAnswer answer = reports::CheckBudgetReportForm(form_);
  if (!answer.status) {
    ShowStatus(context_.prompter, answer.status);
    return;
  }
  period_ = answer.period;
  QDialog::accept();
}

// ---------------------------------------------------------------- entry points

bool ShowReport(GuiContext& context, std::unique_ptr<reports::Report> report, QWidget* parent, bool* changed) {
  // changed stays false unless the window reports a change. The report is built under a wait
  // cursor, and when BuildForShowing returns false no window opens and false is returned.
  if (changed != nullptr) *changed = false;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const bool any = reports::BuildForShowing(*report, context.prompter);
  QGuiApplication::restoreOverrideCursor();
  if (!any) return false;
  ReportWindow window(context, std::move(report), parent);
  window.exec();
  if (changed != nullptr) *changed = window.changed();
  return true;
}

bool RunCategoryReport(GuiContext& context, reports::PeriodMemory& memory, QWidget* parent) {
  // No expand option and no account box, but with the transfers option.
  PeriodWindow dialog(context, memory, Q(reports::kCategoryReportTitle), false, false, parent, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  bool changed = false;
  ShowReport(context,
             std::make_unique<reports::CategoryReport>(context.data, dialog.period(), dialog.includeTransfers()),
             parent, &changed);
  return changed;
}

bool RunPayeeReport(GuiContext& context, reports::PeriodMemory& memory, QWidget* parent) {
  // Offers the expand-by-accounts option, without an account box.
  PeriodWindow dialog(context, memory, Q(reports::kPayeeReportTitle), true, false, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  bool changed = false;
  ShowReport(context,
             std::make_unique<reports::PayeeReport>(context.data, dialog.period(), dialog.expandByAccounts()), parent,
             &changed);
  return changed;
}

bool RunActivityReport(GuiContext& context, reports::PeriodMemory& memory, QWidget* parent,
                       std::optional<ledger::AccountKey> account) {
  PeriodWindow dialog(context, memory, QObject::tr("Account Activity"), false, true, parent);
  if (account) {
    // The account box is found by its object name; when the given account is not listed, the box
    // keeps its first item.
    if (auto* box = dialog.findChild<QComboBox*>(QStringLiteral("account"))) {
      const int index = box->findData(*account);
      if (index >= 0) box->setCurrentIndex(index);
    }
  }
  // An account of 0, meaning none chosen, ends this the same way as cancelling.
  if (dialog.exec() != QDialog::Accepted || dialog.account() == 0) return false;
  bool changed = false;
  ShowReport(context, std::make_unique<reports::AccountActivityReport>(context.data, dialog.period(), dialog.account()),
             parent, &changed);
  return changed;
}

bool RunBudgetReport(GuiContext& context, QWidget* parent, std::optional<int32_t> budget) {
  if (!reports::AnyBudgetExists(context.data)) {
    // Saying yes runs the new-budget wizard, and the report goes on with
    // the budget it made.
    if (!reports::AskToCreateBudget(context.prompter)) return false;
    int32_t created = 0;
    // Cancelling the wizard ends the report; otherwise the dialog opens on the budget the wizard
    // made.
    if (!context.windows.newBudget(context, parent, &created)) return false;
    budget = created;
  }
  BudgetPeriodWindow dialog(context, parent, budget);
  if (dialog.exec() != QDialog::Accepted) return false;
  // form is read after exec, so it holds what BudgetPeriodWindow::accept stored.
  const reports::BudgetReportForm& form = dialog.form();
  bool changed = false;
  ShowReport(context,
             std::make_unique<reports::BudgetReport>(context.data, dialog.period(), form.budget, form.section, form.kind,
                                                     form.includeTransfers),
             parent, &changed);
  return changed;
}

}  // namespace tallyvane::gui
