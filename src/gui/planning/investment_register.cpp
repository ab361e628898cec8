/*
 * Shows one investment account's rows in a read-only table, with actions to add, edit, delete and
 * find rows, and a form dialog for a single investment. InvestmentModel turns each
 * planning::InvestmentRegisterRow into cells: text columns, share counts, money columns through
 * MoneyOf, and the check state, red colouring for negatives and tool tips. InvestmentRegister
 * keeps the account and date range that fill sets, rebuilds its rows in refill while keeping the
 * selection by key, and enables its actions from the account, selection and last find text. Adding
 * and editing open InvestmentDialog, whose save copies the widgets into a form and passes it to
 * planning::EnterInvestment; after exec the register reads savedKey to refill, select the row and
 * emit changed.
 */
#include "gui/planning/investment_register.h"

#include <QAction>
#include <QBrush>
#include <QComboBox>
#include "gui/base/date_field.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "planning/securities.h"
#include "store/dates.h"
#include "store/money.h"

namespace tallyvane::gui {

namespace {

// One format serves both directions, parsing stored date strings in DateOf and writing the chosen
// date back in DateString, so a date read from the form is saved in the same shape.
constexpr const char* kDateText = "yyyy-MM-dd";
// Number of action choices in the combo box; save clamps the chosen index to the range 0 to 6 with
// it.
constexpr int kActionCount = 7;

// Only the first ten characters are parsed, so any trailing text after the date part is ignored;
// text that doesn't match gives an invalid QDate.
QDate DateOf(const std::string& text) { return QDate::fromString(Q(text.substr(0, 10)), QLatin1String(kDateText)); }
std::string DateString(const QDate& date) { return S(date.toString(QLatin1String(kDateText))); }

}  // namespace

// ---------------------------------------------------------------- model

namespace {

// The money a column shows, if any.
std::optional<store::Money> MoneyOf(const planning::InvestmentRegisterRow& line, int column) {
  // Columns that carry no money, Cleared and the text and share columns among them, give nullopt,
  // which lets display and extra fall through to an empty cell and no colour.
  switch (column) {
    case InvestmentModel::Price:
      // The stored price carries the action's sign; a price per share reads
      // as what was paid or got, and rows without one show none.
      if (line.row.price.minorUnits() == 0) return std::nullopt;
      return line.row.price.minorUnits() < 0 ? -line.row.price : line.row.price;
    case InvestmentModel::Value:
      return line.value;
    case InvestmentModel::Total:
      return line.row.total;
    case InvestmentModel::RunningTotal:
      return line.totalRunning;
    default:
      return std::nullopt;
  }
}

}  // namespace

InvestmentModel::InvestmentModel(GuiContext& context, QObject* parent)
    : KeyedRowModel({{QStringLiteral("C"), CellLook::Mark},
                     {tr("Date")},
                     {tr("Action")},
                     {tr("Security")},
                     {tr("Note")},
                     {tr("Shares"), CellLook::Money},
                     {tr("Total Shares"), CellLook::Money},
                     {tr("Price"), CellLook::Money},
                     {tr("Value"), CellLook::Money},
                     {tr("Total Cost"), CellLook::Money},
                     {tr("Running Total"), CellLook::Money}},
                    parent),
      context_(context) {}

// Text for each cell; share counts are grouped with English digit separators whatever the regional
// settings, so 12500 shares show as "12,500", while dates and money follow the regional settings.
QVariant InvestmentModel::display(const planning::InvestmentRegisterRow& line, int column) const {
  const store::RegionalSettings& regional = context_.data.regional();
  switch (column) {
    case Date:
      return Q(store::PrintedDate(regional, line.row.date));
    case Action:
      return Q(line.action);
    case Security:
      return Q(line.security);
    case Note:
      return Q(line.note);
    case Shares:
      return QLocale(QLocale::English).toString(static_cast<qlonglong>(line.row.shares));
    case RunningShares:
      // A row without a running share count shows an empty cell rather than zero.
      return line.sharesRunning ? QLocale(QLocale::English).toString(static_cast<qlonglong>(*line.sharesRunning))
                                : QString();
    default:
      // Reached by Cleared and by the four money columns; Cleared has no money, so it gets no text
      // and shows only its check state from extra.
      if (const auto amount = MoneyOf(line, column)) return MoneyCell(regional, *amount);
      return {};
  }
}

// Roles other than the display text: the check box on Cleared, red text for negatives, and tool
// tips for the note and cleared columns.
QVariant InvestmentModel::extra(const planning::InvestmentRegisterRow& line, int column, int role) const {
  switch (role) {
    case Qt::CheckStateRole:
      if (column == Cleared) return line.row.cleared ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::ForegroundRole: {
      // A negative Value or Total, say -250.00, is drawn red; Price never is, since MoneyOf
      // already turned a negative stored price positive.
      if (const auto amount = MoneyOf(line, column); amount && amount->minorUnits() < 0) return QBrush(NegativeColor());
      if ((column == Shares && line.row.shares < 0) ||
          (column == RunningShares && line.sharesRunning && *line.sharesRunning < 0)) {
        return QBrush(NegativeColor());
      }
      return {};
    }
    case Qt::ToolTipRole:
      if (column == Note && !line.note.empty()) return Q(line.note);
      if (column == Cleared) return tr("Cleared");
      return {};
    default:
      return {};
  }
}

// Adds tool tips to four headings only; every other role and section returns an empty value so the
// base model's header data stands.
QVariant InvestmentModel::headerExtra(int section, int role) const {
  if (role != Qt::ToolTipRole) return {};
  switch (section) {
    case Cleared:
      return tr("Cleared");
    case RunningShares:
      return tr("Shares held after this row");
    case Value:
      return tr("Shares times price, for purchases and sales");
    case RunningTotal:
      return tr("Total cost of the rows so far");
    default:
      return {};
  }
}

// ---------------------------------------------------------------- register

InvestmentRegister::InvestmentRegister(GuiContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("investmentRegister"));
  model_ = new InvestmentModel(context, this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("investments"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Cells are never edited in place; every change goes through InvestmentDialog.
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  // Rows are six pixels taller than one line of the view's font.
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->setWordWrap(false);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The width of a '0' is the unit for most column widths, so Action gets twelve digits and
  // Security eighteen whatever the font.
  const int digit = view_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  QHeaderView* header = view_->horizontalHeader();
  header->resizeSection(InvestmentModel::Cleared, digit * 4);
  header->resizeSection(InvestmentModel::Date, view_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + digit * 3);
  header->resizeSection(InvestmentModel::Action, digit * 12);
  header->resizeSection(InvestmentModel::Security, digit * 18);
  header->setSectionResizeMode(InvestmentModel::Note, QHeaderView::Stretch);
  header->setMinimumSectionSize(digit * 3);
  // Money columns fit a sample negative amount in the money font plus one digit of room.
  const int money = QFontMetrics(MoneyFont()).horizontalAdvance(QStringLiteral("-$00,000.00")) + digit;
  for (int column : {InvestmentModel::Price, InvestmentModel::Value, InvestmentModel::Total,
                     InvestmentModel::RunningTotal}) {
    header->resizeSection(column, money);
  }
  for (int column : {InvestmentModel::Shares, InvestmentModel::RunningShares}) header->resizeSection(column, digit * 9);
  // No heading is cut short.
  const QFontMetrics headings(header->font());
  // From Shares to the last column, each width grows to its heading plus three digits if that is
  // wider; std::max keeps a width already set above from shrinking.
  for (int column = InvestmentModel::Shares; column < InvestmentModel::ColumnCount; ++column) {
    const int needed = headings.horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString()) + digit * 3;
    header->resizeSection(column, std::max(header->sectionSize(column), needed));
  }

  // Builds each action with the given tip and slot; WidgetWithChildrenShortcut makes its key fire
  // only while the register or one of its children has focus, and addAction puts it on this widget
  // so the key is active at all.
  auto action = [this](const char* name, const QString& text, const QString& tip, void (InvestmentRegister::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(tip);
    a->setStatusTip(tip);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
  };
  add_ = action("addInvestment", tr("&Add Investment..."), tr("Record a purchase, sale or other investment action"),
                &InvestmentRegister::addInvestment);
  // New, Find and Find Next are the main window's keys: its File menu's
  // commands run these when an investment account is shown.
  edit_ = action("editInvestment", tr("&Edit Investment..."), tr("Change the selected investment"),
                 &InvestmentRegister::editInvestment);
  // Return edits the selected row, as a double-click does.
  edit_->setShortcut(Qt::Key_Return);
  delete_ = action("deleteInvestment", tr("&Delete Investment"), tr("Delete the selected investments"),
                   &InvestmentRegister::deleteInvestments);
  delete_->setShortcut(QKeySequence::Delete);
  find_ = action("findInvestment", tr("&Find Investment..."), tr("Find an investment by security or amount"),
                 &InvestmentRegister::promptFind);
  findNext_ = action("findNextInvestment", tr("Find &Next"), tr("Find the next matching investment"),
                     &InvestmentRegister::findNext);
  auto* menu = new QMenu(this);
  menu->setToolTipsVisible(true);
  menu->addAction(add_);
  menu->addAction(edit_);
  menu->addAction(delete_);
  menu->addSeparator();
  menu->addAction(find_);
  menu->addAction(findNext_);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->popup(view_->viewport()->mapToGlobal(at)); });
  connect(view_, &QAbstractItemView::doubleClicked, this, &InvestmentRegister::editInvestment);
  // The selection model is the one setModel created, so this connection must come after setModel.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &InvestmentRegister::updateActions);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // Sets the actions' first enabled states before any account is filled in.
  updateActions();
}

// Find text is kept while only the date range changes, so Find Next still works after a new range,
// and is cleared when the account changes.
void InvestmentRegister::fill(planning::AccountKey account, const std::string& from, const std::string& to) {
  if (account != account_) findText_.clear();
  account_ = account;
  from_ = from;
  to_ = to;
  refill();
}

// Keys rather than row numbers are saved before setLines, because rows shift when the list is
// rebuilt; each kept key still present is selected again.
void InvestmentRegister::refill() {
  const std::vector<planning::InvestmentKey> keep = selectedKeys();
  const std::optional<planning::InvestmentKey> current = currentKey();
  model_->setLines(planning::InvestmentRegisterRows(context_.data, account_, from_, to_));
  for (planning::InvestmentKey key : keep) {
    if (const int row = model_->rowOfKey(key); row >= 0) {
      view_->selectionModel()->select(model_->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  if (current && model_->rowOfKey(*current) >= 0) {
    // The current row is restored without touching the selection, which the loop above has already
    // rebuilt.
    view_->selectionModel()->setCurrentIndex(model_->index(model_->rowOfKey(*current), InvestmentModel::Date),
                                             QItemSelectionModel::NoUpdate);
  } else if (keep.empty() && model_->rowCount() > 0) {
    // As the bank register: the latest row.
    selectKey(model_->lines().back().row.key);
  }
  updateActions();
}

std::vector<planning::InvestmentKey> InvestmentRegister::selectedKeys() const {
  std::vector<planning::InvestmentKey> keys;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    // View rows are used directly as indexes into the model's lines, so the view must show the
    // model's rows in the same order.
    keys.push_back(model_->lines()[static_cast<std::size_t>(index.row())].row.key);
  }
  return keys;
}

std::optional<planning::InvestmentKey> InvestmentRegister::currentKey() const {
  const QModelIndex index = view_->currentIndex();
  // A current index past the last row is treated as no current row.
  if (!index.isValid() || index.row() >= model_->rowCount()) return std::nullopt;
  return model_->lines()[static_cast<std::size_t>(index.row())].row.key;
}

void InvestmentRegister::selectKey(planning::InvestmentKey key) {
  const int row = model_->rowOfKey(key);
  if (row < 0) return;
  const QModelIndex index = model_->index(row, InvestmentModel::Date);
  // Makes the whole row the only selection, with the current cell in the Date column, and scrolls
  // it into view.
  view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(index);
}

// Every action stays off while account_ is zero; edit needs exactly one selected row, delete at
// least one, and Find Next needs rows and an earlier search text.
void InvestmentRegister::updateActions() {
  const bool any = account_ != 0;
  const std::vector<planning::InvestmentKey> keys = selectedKeys();
  add_->setEnabled(any);
  edit_->setEnabled(any && keys.size() == 1);
  delete_->setEnabled(any && !keys.empty());
  find_->setEnabled(any && model_->rowCount() > 0);
  findNext_->setEnabled(any && model_->rowCount() > 0 && !findText_.empty());
}

void InvestmentRegister::addInvestment() {
  if (account_ == 0) return;
  InvestmentDialog dialog(context_, this, planning::NewInvestmentForm(context_.data, account_));
  dialog.exec();
  // The register is left as it was unless the dialog reports a saved key; the rows are rebuilt
  // first because the new row's position is known only after refill.
  if (!dialog.savedKey()) return;
  refill();
  selectKey(*dialog.savedKey());
  emit changed();
}

void InvestmentRegister::editInvestment() {
  const std::vector<planning::InvestmentKey> keys = selectedKeys();
  if (keys.size() != 1) return;
  // With no form for the key, no dialog opens.
  std::optional<planning::InvestmentForm> form = planning::OpenInvestmentForm(context_.data, keys.front());
  if (!form) return;
  InvestmentDialog dialog(context_, this, std::move(*form));
  dialog.exec();
  if (!dialog.savedKey()) return;
  // refill keeps the edited row selected by its key, so no selectKey call is needed here.
  refill();
  emit changed();
}

void InvestmentRegister::deleteInvestments() {
  const store::Status status =
      planning::DeleteInvestmentsFromRegister(context_.data, selectedKeys(), context_.prompter);
  // On failure the status is shown and the rows and selection stay unchanged.
  if (!status) {
    ShowStatus(context_.prompter, status);
    return;
  }
  // Clearing the selection first keeps refill from trying to reselect deleted keys; with nothing
  // kept, refill selects the last row unless the current row survived.
  view_->clearSelection();
  refill();
  emit changed();
}

void InvestmentRegister::promptFind() {
  if (model_->rowCount() == 0) return;
  bool ok = false;
  // The prompt starts from the last search text; cancelling or entering only spaces leaves
  // findText_ and the selection unchanged.
  const QString text = QInputDialog::getText(this, tr("Find an investment"), tr("Find &what:"), QLineEdit::Normal,
                                             Q(findText_), &ok);
  if (!ok || text.trimmed().isEmpty()) return;
  find(S(text));
}

void InvestmentRegister::find(const std::string& text) {
  findText_ = text;
  // A new search runs from the start of the list, with no starting key.
  select(planning::InvestmentFind(context_.data, model_->lines(), findText_, std::nullopt));
}

void InvestmentRegister::findNext() {
  if (findText_.empty()) {
    promptFind();
    return;
  }
  // Find Next searches on from the current row's key; with no text yet it falls back to the
  // prompt.
  select(planning::InvestmentFind(context_.data, model_->lines(), findText_, currentKey()));
}

void InvestmentRegister::select(const planning::InvestmentFindResult& found) {
  if (found.key) {
    selectKey(*found.key);
  } else {
    // A search that finds nothing shows the status title and message as an information box, and
    // the selection stays where it was.
    context_.prompter.message(found.status.title, found.status.message, store::Icon::Information);
  }
  updateActions();
}

// ---------------------------------------------------------------- form

InvestmentDialog::InvestmentDialog(GuiContext& context, QWidget* parent, planning::InvestmentForm form)
    : FormDialog(context, parent), form_(std::move(form)) {
  setObjectName(QStringLiteral("investmentForm"));
  setWindowTitle(Q(planning::InvestmentFormTitle(context.data, form_)));
  date_ = new DateField(DateOf(form_.date), this);
  date_->setObjectName(QStringLiteral("date"));
  date_->setCalendarPopup(true);
  date_->setDisplayFormat(DateFormat(context.data.regional()));
  action_ = new QComboBox(this);
  action_->setObjectName(QStringLiteral("action"));
  // Item i carries i as its data, and the current index is the form's action cast to int, so
  // action values must run 0 to 6 in the label order.
  for (int i = 0; i < kActionCount; ++i) action_->addItem(Q(planning::InvestmentActionLabel(i)), i);
  action_->setCurrentIndex(static_cast<int>(form_.action));
  security_ = new QComboBox(this);
  security_->setObjectName(QStringLiteral("security"));
  security_->setEditable(true);
  // A typed name is not added to the list; save reads it back through currentText.
  security_->setInsertPolicy(QComboBox::NoInsert);
  security_->setToolTip(tr("Choose a security or type the name of a new one"));
  for (const planning::SecurityLine& line : planning::SecurityListLines(context.data)) {
    security_->addItem(Q(line.name), line.key);
  }
  // Clearing the index first keeps the first listed security from being shown when the form's
  // security text is empty or new.
  security_->setCurrentIndex(-1);
  security_->setCurrentText(Q(form_.security));
  note_ = new QLineEdit(Q(form_.note), this);
  note_->setObjectName(QStringLiteral("note"));
  shares_ = MoneyEdit(this, "shares", Q(form_.sharesText));
  price_ = MoneyEdit(this, "price", Q(form_.priceText));
  commission_ = MoneyEdit(this, "commission", Q(form_.commissionText));
  total_ = MoneyEdit(this, "total", Q(form_.totalText));
  total_->setToolTip(tr("Left empty, the total is shares times price plus commission"));

  auto* fields = new QFormLayout;
  fields->addRow(tr("&Date:"), date_);
  fields->addRow(tr("A&ction:"), action_);
  fields->addRow(tr("&Security:"), security_);
  fields->addRow(tr("N&ote:"), note_);
  fields->addRow(tr("S&hares:"), shares_);
  fields->addRow(tr("&Price paid:"), price_);
  fields->addRow(tr("Co&mmission:"), commission_);
  fields->addRow(tr("&Total cost:"), total_);
  QDialogButtonBox* buttons = formButtons();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(buttons);
  setMinimumWidth(420);

  for (auto [name, widget] : {std::pair<const char*, QWidget*>{"date", date_}, {"security", security_},
                              {"shares", shares_}, {"price", price_}, {"commission", commission_},
                              {"total", total_}}) {
    // Each editable field is bound under its own name; the action and note fields get no binding.
    bindings_.bind(name, widget);
  }
  (form_.key ? static_cast<QWidget*>(shares_) : static_cast<QWidget*>(date_))->setFocus();
}

bool InvestmentDialog::save() {
  // Date text that is typed but not yet committed is applied first; if that fails the dialog stays
  // open.
  if (!CommitDateFields(this)) return false;
  // Changes go into a copy, so form_ is untouched when EnterInvestment refuses and the user can
  // correct and retry.
  planning::InvestmentForm form = form_;
  form.date = DateString(date_->date());
  // An index of -1, from no selection, clamps to the first action.
  form.action = static_cast<planning::InvestmentAction>(std::clamp(action_->currentIndex(), 0, kActionCount - 1));
  form.security = S(security_->currentText().trimmed());
  form.note = S(note_->text());
  form.sharesText = S(shares_->text().trimmed());
  form.priceText = S(price_->text().trimmed());
  form.commissionText = S(commission_->text().trimmed());
  form.totalText = S(total_->text().trimmed());
  const planning::InvestmentEntryResult result = planning::EnterInvestment(context_.data, form, context_.prompter);
  if (!result.status) {
    ShowStatus(context_.prompter, result.status);
    return false;
  }
  // A new entry takes the key EnterInvestment returns; an edit keeps the form's existing key.
  saved_ = result.key ? result.key : form.key;
  return true;
}

}  // namespace tallyvane::gui
