/*
 * Runs the main window: an account panel on the left, and account and period selectors above a
 * stacked register on the right (bank register, investment register or a no-account message).
 * Menus, toolbar, context menu and tray share one set of QActions. buildActions defines each
 * command once with its enabling rule, and updateActions recomputes every enabled state from one
 * app::MainWindowState. account_, investment_, showSplits_ and findText_ hold what is shown.
 * refill() rebuilds selectors, panel, label and register, and commands that report a change call
 * changed() to refill. start() sequences the password, first-run and hint steps through
 * single-shot timers.
 */
#include "gui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLocale>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/first_run.h"
#include "app/main_window_rules.h"
#include "gui/base/balloon.h"
#include "gui/base/date_field.h"
#include "gui/base/form_support.h"
#include "gui/base/qt_progress.h"
#include "gui/dialogs/dialogs.h"
#include "gui/planning/investment_register.h"
#include "gui/planning/planning_windows.h"
#include "gui/register_model.h"
#include "gui/register_view.h"
#include "gui/reports/charts.h"
#include "gui/reports/report_window.h"
#include "gui/settings/settings_windows.h"
#include "gui/statements/statements.h"
#include "ledger/accounts.h"
#include "ledger/balances.h"
#include "ledger/categories.h"
#include "ledger/register.h"
#include "ledger/transactions.h"
#include "planning/investments.h"
#include "store/dates.h"
#include "store/record.h"
#include "store/secure.h"

namespace tallyvane::gui {
namespace {

// Index of the custom entry in ledger::kRegisterPeriods. At this index the dates stay as the user
// set them and no span is computed.
constexpr int kCustomPeriod = 1;
// How often a close asked for during work looks again whether the work ended.
constexpr int kCloseRetryMs = 50;
// Panel item roles: account rows carry their account key, and link rows carry the object name of
// the action they trigger. fillPanel also uses Qt::UserRole + 3 to tag the backup reminder.
constexpr int kAccountKeyRole = Qt::UserRole + 1;
constexpr int kActionRole = Qt::UserRole + 2;
// Dates pass between the widgets and the ledger as yyyy-MM-dd text.
constexpr const char* kDateText = "yyyy-MM-dd";

// Builds the string from pointer and size, so the string_view need not be null-terminated.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QDate DateOf(const std::string& text) { return QDate::fromString(Text(text), QLatin1String(kDateText)); }

std::string DateString(const QDate& date) { return date.toString(QLatin1String(kDateText)).toStdString(); }

// Passed by address to AccountTotals, which is called for both the selector and the panel.
store::Money InvestmentValue(store::DataContext& data, ledger::AccountKey account) {
  return planning::InvestmentAccountValue(data, account);
}

// The register's column widths as the user left them: decimal widths,
// comma-separated, one per column.
constexpr std::string_view kRegisterColumnsKey = "RegisterColumns";

// Any bad part discards the whole list rather than keeping part of it. For example, "120, 80"
// gives {120, 80}, while "120,abc,90" or a width of 0 or over 10000 gives an empty list.
std::vector<int> ParseWidths(const std::string& text) {
  std::vector<int> widths;
  if (text.empty()) return widths;
  for (const QString& part : Text(text).split(QLatin1Char(','))) {
    bool ok = false;
    const int width = part.trimmed().toInt(&ok);
    if (!ok || width <= 0 || width > 10000) return {};
    widths.push_back(width);
  }
  return widths;
}

// Case-insensitive order, so the selector and the panel list accounts alike.
bool LessNoCase(const std::string& a, const std::string& b) {
  return QString::compare(Text(a), Text(b), Qt::CaseInsensitive) < 0;
}

}  // namespace

// Provisions the data file, then opens it. A failed provision is shown as an error, but the open
// is still tried. A template that could not be copied is only a warning, and the empty data file
// is then opened.
void OpenBook(GuiContext& context) {
  store::DataContext& data = context.data;
  const store::ProvisionResult provision = store::ProvisionDataFileAtStartup(data.paths(), context.settings);
  if (!provision.status) {
    context.prompter.message("Tallyvane", provision.status.message, store::Icon::Error);
  } else if (provision.outcome == store::ProvisionOutcome::TemplateMissing ||
             provision.outcome == store::ProvisionOutcome::CopyFailed) {
    context.prompter.message(
        "Tallyvane",
        "The starting data file " + provision.templatePath.string() + " could not be copied; an empty data file is used.",
        store::Icon::Warning);
  }
  if (const store::Status opened = data.openDataContext(); !opened) {
    context.prompter.message("Tallyvane", opened.message, store::Icon::Error);
  }
}

// Actions are built first because the menus, toolbar, register and panel links all use them. The
// drop handler receives lambdas, so it reads the shown account when a statement is dropped and
// refills only on a change.
MainWindow::MainWindow(GuiContext& context, QWidget* parent) : QMainWindow(parent), context_(context) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Tallyvane"));
  setWindowIcon(QIcon(QStringLiteral(":/tallyvane/tallyvane.svg")));
  buildActions();
  buildMenus();
  buildToolBar();
  buildCentre();
  buildTray();
  AcceptStatementDrops(this, context_, [this] { return account_; }, [this](bool didChange) { changed(didChange); });
  // The label is created by buildSelectors but shown at the right of the status bar.
  statusBar()->addPermanentWidget(reconciledLabel_);
  // Sizes in dialog units of the window's font, as the layout was designed.
  const QFontMetrics metrics(font());
  const int unitX = std::max(1, metrics.averageCharWidth());
  const int unitY = metrics.height();
  const QSize laidOut = minimumSizeHint();
  // Four dialog units per average character width and eight per line height. With 7-pixel
  // characters and 13-pixel lines, the 532 by 320 design becomes 931 by 520 pixels, but never less
  // than the layout's own minimum.
  setMinimumSize(std::max(532 * unitX / 4, laidOut.width()), std::max(320 * unitY / 8, laidOut.height()));
  // Gives every action its first enabled state before the window is shown.
  updateActions();
}

// Hides the tray icon so it does not outlive the window.
MainWindow::~MainWindow() {
  if (tray_ != nullptr) tray_->hide();
}

// ---------------------------------------------------------------- building

QAction* MainWindow::makeAction(const char* name, const QString& text, const QString& tip,
                                void (MainWindow::*slot)()) {
  // Parented to the window, so findChild with the object name finds the action later; the panel
  // links and start hints depend on that.
  auto* action = new QAction(text, this);
  action->setObjectName(QLatin1String(name));
  action->setStatusTip(tip);
  action->setToolTip(tip);
  if (slot != nullptr) connect(action, &QAction::triggered, this, slot);
  return action;
}

void MainWindow::buildActions() {
  // Every command of the menus, the toolbar, the panel and the context menu:
  // where it is kept, its object name, caption, tip, what it runs, and its
  // shortcut, and the rule that enables it.
  struct Command {
    // The member that receives the action, so one table fills every action field.
    QAction* MainWindow::*action;
    const char* name;
    app::Command enabling;
    QString text;
    QString tip;
    std::function<void()> run;
    // Defaults: no shortcut, a window-wide shortcut context and the heuristic menu role. The loop
    // applies only values that differ from these.
    QKeySequence shortcut = {};
    Qt::ShortcutContext context = Qt::WindowShortcut;
    QAction::MenuRole role = QAction::TextHeuristicRole;
  };
  // Wraps a member function as a callable for the table.
  auto slot = [this](void (MainWindow::*member)()) -> std::function<void()> {
    return [this, member] { (this->*member)(); };
  };
  // A window that tells whether it changed the data.
  auto window = [this](std::function<bool()> run) -> std::function<void()> {
    // The window's result goes to changed(), which refills only on true.
    return [this, run = std::move(run)] { changed(run()); };
  };
  // Edit and Delete use WidgetShortcut, so Return and Delete act only in widgets the actions are
  // added to, such as the register, and not in the selectors or date fields. Commands marked
  // Always are never disabled by updateActions.
  const Command commands[] = {
      {&MainWindow::addTransaction_, "addTransaction", app::Command::AddTransaction, tr("&Add Transaction"), tr("Add a new transaction"),
       slot(&MainWindow::addTransaction), QKeySequence::New},
      {&MainWindow::editTransaction_, "editTransaction", app::Command::EditTransaction, tr("&Edit Transaction"), tr("Edit the selected transaction"),
       slot(&MainWindow::editTransaction), Qt::Key_Return, Qt::WidgetShortcut},
      {&MainWindow::deleteTransaction_, "deleteTransaction", app::Command::DeleteTransaction, tr("&Delete Transaction"),
       tr("Delete the selected transactions"), slot(&MainWindow::deleteTransactions), QKeySequence::Delete,
       Qt::WidgetShortcut},
      {&MainWindow::voidTransaction_, "voidTransaction", app::Command::VoidTransaction, tr("&Void Transaction"),
       tr("Mark the selected transactions void"), slot(&MainWindow::voidTransactions),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
      {&MainWindow::showSplitsAction_, "showSplits", app::Command::ShowSplits, tr("Show &Split Transactions"),
       tr("Show split transactions line by line"), slot(&MainWindow::toggleSplits)},
      {&MainWindow::findTransaction_, "findTransaction", app::Command::FindTransaction, tr("&Find Transaction..."),
       tr("Find a transaction in the register"), slot(&MainWindow::findTransaction), QKeySequence::Find},
      {&MainWindow::findNext_, "findNext", app::Command::FindNext, tr("Find &Next"), tr("Find the next matching transaction"),
       slot(&MainWindow::findNext), QKeySequence::FindNext},
      {&MainWindow::unreconcile_, "unreconcile", app::Command::UnreconcileTransaction, tr("&Unreconcile Transaction"),
       tr("Unreconcile the selected transaction"), slot(&MainWindow::unreconcileTransaction)},
      {&MainWindow::split_, "splitTransaction", app::Command::SplitTransaction, tr("S&plit Transaction..."), tr("Divide the transaction among categories"),
       slot(&MainWindow::splitTransaction)},
      {&MainWindow::accountInformation_, "accountInformation", app::Command::AccountInformation, tr("Account &Information..."),
       tr("View and change the selected account"), slot(&MainWindow::accountInformation)},
      {&MainWindow::addAccount_, "addAccount", app::Command::DataLists, tr("&Add Account..."), tr("Add a new account"), [this] { addAccount(0); }},
      {&MainWindow::viewAccounts_, "viewAccounts", app::Command::DataLists, tr("&View Accounts..."), tr("List, change and delete accounts"),
       slot(&MainWindow::viewAccounts)},
      {&MainWindow::transferFunds_, "transferFunds", app::Command::TransferFunds, tr("&Transfer Funds..."), tr("Move money between two accounts"),
       slot(&MainWindow::transferFunds)},
      {&MainWindow::categories_, "categories", app::Command::DataLists, tr("&Categories..."), tr("Manage income and expense categories"),
       window([this] { return RunCategoryWindow(context_, this); })},
      {&MainWindow::payees_, "payees", app::Command::DataLists, tr("&Payees..."), tr("Manage payees"),
       window([this] { return RunPayeeWindow(context_, this); })},
      {&MainWindow::addCategory_, "addCategory", app::Command::DataLists, tr("Add &Category..."),
       tr("Add Category"), window([this] { return RunCategoryForm(context_, this, std::nullopt, true); })},
      {&MainWindow::addPayee_, "addPayee", app::Command::DataLists, tr("Add Pa&yee..."), tr("Add Payee"),
       window([this] { return RunPayeeForm(context_, this); })},
      {&MainWindow::changePassword_, "changePassword", app::Command::ChangePassword, tr("&Password..."), tr("Set or change the password of your data"),
       [this] {
         // Followed by updateActions instead of changed(), since no shown data changes but the
         // Add/Change Password caption and the Remove rule depend on the password.
         RunChangePassword(context_, this);
         updateActions();
       }},
      {&MainWindow::removePassword_, "removePassword", app::Command::RemovePassword, tr("Re&move Password..."), tr("Remove the password of your data"),
       [this] {
         RunRemovePassword(context_, this);
         updateActions();
       }},
      {&MainWindow::exit_, "exit", app::Command::Always, tr("E&xit"), tr("Close Tallyvane"), [this] { close(); }, QKeySequence::Quit,
       Qt::WindowShortcut, QAction::QuitRole},
      {&MainWindow::about_, "about", app::Command::Always, tr("&About Tallyvane"), tr("Show the program's version"),
       [this] {
         QMessageBox::about(
             this, tr("About Tallyvane"),
             tr("<b>Tallyvane</b> %1<br>A personal finance manager.").arg(QApplication::applicationVersion()));
       },
       {}, Qt::WindowShortcut, QAction::AboutRole},
      {&MainWindow::retrieve_, "retrieveTransactions", app::Command::RetrieveTransactions, tr("&Retrieve Transactions"),
       tr("Download the account's new transactions from its financial institution"), window([this] {
         // The retrieval receives a way to open this account's form, for use while it runs.
         return RunRetrieval(context_, this, account_, [this] { return RunAccountForm(context_, this, account_); });
       })},
      {&MainWindow::importOfx_, "importOfx", app::Command::ImportOfx, tr("Import from &OFX/QFX file..."),
       tr("Import a statement file into the selected account"),
       window([this] { return RunOfxImport(context_, this, account_); })},
      {&MainWindow::importCsv_, "importCsv", app::Command::ImportCsv, tr("Import from &CSV file..."),
       tr("Import a comma-separated file into the selected account"),
       window([this] { return RunCsvImport(context_, this, account_); })},
      {&MainWindow::reconcile_, "reconcileAccount", app::Command::ReconcileAccount, tr("Re&concile Account..."),
       tr("Compare this account with a bank statement"),
       [this] {
         // Reconciliation runs only while a bank account is shown.
         if (account_ != 0 && !investment_) changed(RunReconciliation(context_, this, account_));
       }},
      {&MainWindow::schedules_, "scheduledTransactions", app::Command::DataLists, tr("&Scheduled Transactions..."),
       tr("Post, skip and manage scheduled transactions"), window([this] {
         // Opened after the start-up reminder, the list shows what is due.
         const bool overdue = dueReminder_;
         // Only the first opening after the start-up reminder shows what is overdue; the flag is
         // cleared before the list runs.
         dueReminder_ = false;
         return RunScheduleList(context_, this, overdue);
       })},
      {&MainWindow::investmentSchedules_, "scheduledInvestments", app::Command::DataLists, tr("Scheduled &Investment Transactions..."),
       tr("Post, skip and manage scheduled investment transactions"),
       window([this] { return RunInvestmentScheduleList(context_, this); })},
      {&MainWindow::securities_, "securities", app::Command::DataLists, tr("S&ecurities..."), tr("Manage the securities you invest in"),
       window([this] { return RunSecurityWindow(context_, this); })},
      {&MainWindow::budgets_, "budgets", app::Command::DataLists, tr("&Budgets..."), tr("Plan monthly income and spending"),
       window([this] { return RunBudgetList(context_, this); })},
      {&MainWindow::reportCategories_, "reportIncomeExpenses", app::Command::Always, tr("&Income/Expenses by Category"),
       tr("Show income and expenses by category for a period"),
       window([this] { return RunCategoryReport(context_, periodMemory_, this); })},
      {&MainWindow::reportPayees_, "reportExpensesByPayee", app::Command::Always, tr("&Expenses by Payee"),
       tr("Show expenses by payee for a period"), window([this] { return RunPayeeReport(context_, periodMemory_, this); })},
      {&MainWindow::reportActivity_, "reportAccountActivity", app::Command::Always, tr("&Account Activity"),
       tr("Show and print the transactions of an account"), window([this] {
         // With no account shown, the report gets no account rather than key 0.
         return RunActivityReport(context_, periodMemory_, this, account_ != 0 ? std::optional(account_) : std::nullopt);
       })},
      {&MainWindow::reportBudget_, "reportBudget", app::Command::Always, tr("&Budget"), tr("Compare a budget with the actual amounts"),
       window([this] { return RunBudgetReport(context_, this); })},
      {&MainWindow::options_, "options", app::Command::Always, tr("&Options..."), tr("Adjust settings and options"),
       window([this] { return RunOptions(context_, this); }), QKeySequence::Preferences, Qt::WindowShortcut,
       QAction::PreferencesRole},
      {&MainWindow::backUp_, "backUpData", app::Command::Always, tr("&Back Up Data..."), tr("Copy your data to a folder or drive"),
       window([this] { return RunBackUpData(context_, this); })},
      {&MainWindow::restore_, "restoreData", app::Command::Always, tr("&Restore Data..."), tr("Replace your data with a backup"),
       window([this] { return RunRestoreData(context_, this); })},
      {&MainWindow::schedule_, "scheduleTransaction", app::Command::ScheduleTransaction, tr("Sc&hedule Transaction..."),
       tr("Make a scheduled transaction from this transaction"),
       [this] {
         // Scheduling needs a current bank register row.
         if (const auto current = currentTransaction(); current && !investment_) {
           changed(RunScheduleFromTransaction(context_, this, *current));
         }
       }},
  };
  // Created without a slot; the table's run is connected next.
  for (const Command& command : commands) {
    QAction* action = makeAction(command.name, command.text, command.tip, nullptr);
    connect(action, &QAction::triggered, this, command.run);
    // Whatever the command opened, the keys go back to the register, not to
    // the date field that last had them.
    connect(action, &QAction::triggered, this, &MainWindow::focusRegister);
    if (!command.shortcut.isEmpty()) action->setShortcut(command.shortcut);
    if (command.context != Qt::WindowShortcut) action->setShortcutContext(command.context);
    if (command.role != QAction::TextHeuristicRole) action->setMenuRole(command.role);
    // Stores the action in the member named by the table row.
    this->*command.action = action;
    // Pairs each action with its rule, for updateActions.
    enabling_.emplace_back(action, command.enabling);
  }
}

// The menus hold the same action objects as the toolbar, panel and context menu, so an action's
// enabled state shows everywhere at once.
void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(addTransaction_);
  file->addAction(editTransaction_);
  file->addAction(deleteTransaction_);
  file->addAction(voidTransaction_);
  file->addAction(showSplitsAction_);
  file->addSeparator();
  file->addAction(findTransaction_);
  file->addAction(findNext_);
  file->addSeparator();
  file->addAction(importOfx_);
  file->addAction(importCsv_);
  file->addSeparator();
  file->addAction(accountInformation_);
  file->addSeparator();
  file->addAction(exit_);

  QMenu* accounts = menuBar()->addMenu(tr("&Accounts"));
  accounts->addAction(addAccount_);
  accounts->addAction(viewAccounts_);
  accounts->addAction(transferFunds_);
  accounts->addSeparator();
  accounts->addAction(retrieve_);
  accounts->addAction(reconcile_);

  QMenu* manage = menuBar()->addMenu(tr("&Manage"));
  manage->addAction(categories_);
  manage->addAction(payees_);
  manage->addSeparator();
  manage->addAction(schedules_);
  manage->addAction(investmentSchedules_);
  manage->addAction(budgets_);
  manage->addAction(securities_);

  QMenu* reports = menuBar()->addMenu(tr("&Reports"));
  reports->addAction(reportCategories_);
  reports->addAction(reportPayees_);
  reports->addAction(reportActivity_);
  reports->addAction(reportBudget_);
  reports->addSeparator();
  // Made here rather than in the table, so it has no enabling rule, stays enabled, does not
  // refill, and does not return focus to the register.
  QAction* netWorth = makeAction("reportNetWorth", tr("&Net Worth"),
                                 tr("Chart assets, liabilities and net worth month by month"), nullptr);
  connect(netWorth, &QAction::triggered, this, [this] { RunNetWorth(context_, this); });
  reports->addAction(netWorth);

  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  tools->addAction(options_);
  tools->addSeparator();
  tools->addAction(backUp_);
  tools->addAction(restore_);
  tools->addSeparator();
  tools->addAction(changePassword_);
  tools->addAction(removePassword_);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(about_);

  // Lets the actions' tool tips show on hover inside the menus.
  for (QMenu* menu : {file, accounts, manage, reports, tools, help}) menu->setToolTipsVisible(true);
}

// Toolbar buttons are separate actions with an icon and a short label; each one triggers its menu
// command.
void MainWindow::buildToolBar() {
  toolBar_ = addToolBar(tr("Main"));
  toolBar_->setObjectName(QStringLiteral("mainToolBar"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolBar_->setMovable(false);
  // Each button runs its menu command and follows its enabled state.
  auto button = [this](const char* name, const QString& label, const QString& hint, QAction* command,
                       QStyle::StandardPixmap icon) {
    auto* tool = new QAction(style()->standardIcon(icon), label, this);
    tool->setObjectName(QLatin1String(name));
    connect(tool, &QAction::triggered, command, &QAction::trigger);
    // Runs on every change of the command, including the setEnabled calls in updateActions, so the
    // button keeps pace with the menu item.
    auto follow = [tool, command, hint] {
      tool->setEnabled(command->isEnabled());
      tool->setToolTip(hint);
      tool->setStatusTip(tool->toolTip());
    };
    connect(command, &QAction::changed, tool, follow);
    // Copies the command's state once now, before any change is signalled.
    follow();
    toolBar_->addAction(tool);
    return tool;
  };
  button("toolTransaction", tr("Transaction"), tr("Add a new transaction"), addTransaction_,
         QStyle::SP_FileDialogNewFolder);
  button("toolEdit", tr("Edit"), tr("Edit transaction"), editTransaction_, QStyle::SP_FileDialogDetailedView);
  button("toolDelete", tr("Delete"), tr("Delete transaction"), deleteTransaction_, QStyle::SP_TrashIcon);
  button("toolRetrieve", tr("Retrieve"), tr("Retrieve transactions"), retrieve_, QStyle::SP_ArrowDown);

  // Its entries are the menu actions themselves, so their rules also enable them here.
  auto* accountMenu = new QMenu(this);
  accountMenu->setToolTipsVisible(true);
  accountMenu->addAction(addAccount_);
  accountMenu->addAction(viewAccounts_);
  accountMenu->addAction(accountInformation_);
  accountMenu->addAction(transferFunds_);
  accountMenu->addAction(reconcile_);
  auto* account = new QToolButton(this);
  account->setObjectName(QStringLiteral("toolAccount"));
  account->setText(tr("Account"));
  account->setToolTip(tr("Manage Accounts"));
  account->setStatusTip(tr("Manage Accounts"));
  account->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
  account->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // InstantPopup opens the menu on any press, because the button has no action of its own.
  account->setPopupMode(QToolButton::InstantPopup);
  account->setMenu(accountMenu);
  toolBar_->addWidget(account);

  button("toolCategory", tr("Category"), tr("Add Category"), addCategory_, QStyle::SP_FileDialogListView);
  button("toolPayee", tr("Payee"), tr("Add Payee"), addPayee_, QStyle::SP_FileDialogContentsView);
  toolBar_->addSeparator();
  button("toolBudget", tr("Budget"), tr("View Budgets"), budgets_, QStyle::SP_FileDialogInfoView);
  toolBar_->addSeparator();
  button("toolOptions", tr("Options"), tr("Adjust settings and options"), options_, QStyle::SP_ComputerIcon);
}

// The panel sits in splitter slot 0 with no stretch, and the register side sits in slot 1 and
// takes any extra width.
void MainWindow::buildCentre() {
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("mainSplitter"));
  splitter->setChildrenCollapsible(false);
  buildPanel(splitter);

  auto* right = new QWidget(splitter);
  auto* layout = new QVBoxLayout(right);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->addLayout(buildSelectors(right));
  layout->addWidget(buildRegisters(right), 1);

  splitter->addWidget(panel_);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  const int charWidth = register_->fontMetrics().averageCharWidth();
  // Starts the panel at about 40 characters wide and the register side at about 120.
  splitter->setSizes({charWidth * 40, charWidth * 120});
  setCentralWidget(splitter);

  buildContextMenu();
  connect(register_, &RegisterView::editRequested, this, &MainWindow::editTransaction);
  // Selection changes, current-row moves and model resets all recompute the enabled commands.
  connect(register_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateActions(); });
  connect(register_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateActions(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { updateActions(); });
  // Queued, so the write and the fillRegister that resets this model run after the model's own
  // call has returned, not inside it.
  connect(model_, &RegisterModel::clearedToggled, this, &MainWindow::setCleared, Qt::QueuedConnection);
  connect(model_, &RegisterModel::categoryChosen, this, &MainWindow::setCategory, Qt::QueuedConnection);

  // activated is emitted only for the user's choice, so fillAccounts setting the index does not
  // call selectAccount.
  connect(accountBox_, &QComboBox::activated, this, [this](int index) {
    selectAccount(accountBox_->itemData(index).toInt());
  });
  connect(periodBox_, &QComboBox::activated, this, &MainWindow::choosePeriod);
  // setDates blocks these signals, so only dates edited by hand reach datesEdited and turn the
  // period custom.
  connect(fromEdit_, &DateField::dateChanged, this, &MainWindow::datesEdited);
  connect(toEdit_, &DateField::dateChanged, this, &MainWindow::datesEdited);

  const std::time_t now = context_.clock.now();
  // The first view spans from one month ago to today, under the custom period.
  setDates(store::DateText(store::AddMonths(now, -1)), store::DateText(now));
  // Tab runs through the selectors and the register, then to the panel.
  setTabOrder(accountBox_, periodBox_);
  setTabOrder(periodBox_, fromEdit_);
  setTabOrder(fromEdit_, toEdit_);
  setTabOrder(toEdit_, register_);
  setTabOrder(register_, panel_);
}

void MainWindow::buildPanel(QWidget* parent) {
  panelModel_ = new QStandardItemModel(this);
  panel_ = new QTreeView(parent);
  panel_->setObjectName(QStringLiteral("accountsPanel"));
  panel_->setModel(panelModel_);
  panel_->setHeaderHidden(true);
  panel_->setRootIsDecorated(false);
  // Groups cannot be collapsed by the user; fillPanel expands them all.
  panel_->setItemsExpandable(false);
  panel_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  panel_->setSelectionMode(QAbstractItemView::SingleSelection);
  panel_->setMouseTracking(true);
  panel_->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
  // Both clicks and keyboard activation go to panelActivated, which ignores disabled items.
  connect(panel_, &QAbstractItemView::clicked, this, &MainWindow::panelActivated);
  connect(panel_, &QAbstractItemView::activated, this, &MainWindow::panelActivated);
}

QLayout* MainWindow::buildSelectors(QWidget* right) {
  auto* bar = new QHBoxLayout;
  accountBox_ = new QComboBox(right);
  accountBox_->setObjectName(QStringLiteral("accountSelector"));
  accountBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  accountBox_->setMinimumContentsLength(18);
  accountBox_->setToolTip(tr("The account whose transactions are shown"));
  auto* accountLabel = new QLabel(tr("A&ccount:"), right);
  accountLabel->setBuddy(accountBox_);
  periodBox_ = new QComboBox(right);
  periodBox_->setObjectName(QStringLiteral("periodSelector"));
  // The index of each entry is what choosePeriod receives and uses to look up the period in
  // kRegisterPeriods.
  for (std::string_view choice : ledger::kRegisterPeriods) periodBox_->addItem(Text(choice));
  periodBox_->setCurrentIndex(kCustomPeriod);
  auto* periodLabel = new QLabel(tr("&Period:"), right);
  periodLabel->setBuddy(periodBox_);
  fromEdit_ = new DateField(right);
  fromEdit_->setObjectName(QStringLiteral("fromDate"));
  fromEdit_->setCalendarPopup(true);
  // Alt+F and Alt+T are the File and Tools menus'; To follows From on Tab.
  auto* fromLabel = new QLabel(tr("Fr&om:"), right);
  fromLabel->setBuddy(fromEdit_);
  toEdit_ = new DateField(right);
  toEdit_->setObjectName(QStringLiteral("toDate"));
  toEdit_->setCalendarPopup(true);
  auto* toLabel = new QLabel(tr("To:"), right);
  toLabel->setBuddy(toEdit_);
  for (DateField* edit : {fromEdit_, toEdit_}) {
    // The same date bounds for both fields.
    edit->setMinimumDate(QDate(1900, 1, 1));
    edit->setMaximumDate(QDate(9999, 12, 31));
  }
  // Created here but placed in the status bar by the constructor.
  reconciledLabel_ = new QLabel(right);
  reconciledLabel_->setObjectName(QStringLiteral("lastReconciled"));
  bar->addWidget(accountLabel);
  bar->addWidget(accountBox_);
  bar->addSpacing(12);
  bar->addWidget(periodLabel);
  bar->addWidget(periodBox_);
  bar->addWidget(fromLabel);
  bar->addWidget(fromEdit_);
  bar->addWidget(toLabel);
  bar->addWidget(toEdit_);
  bar->addStretch(1);
  return bar;
}

QWidget* MainWindow::buildRegisters(QWidget* parent) {
  // Three pages: the bank register, the investment register and the no-account message;
  // fillRegister picks among them.
  registerStack_ = new QStackedWidget(parent);
  model_ = new RegisterModel(this);
  register_ = new RegisterView(registerStack_);
  register_->setObjectName(QStringLiteral("register"));
  register_->setModel(model_);
  // The delegate asks for the choices whenever an editor opens, so each row gets a list ordered
  // for its own type.
  register_->setItemDelegateForColumn(
      RegisterModel::Category,
      new CategoryDelegate([this](const QModelIndex& index) { return categoryChoices(index); }, register_));
  // The figures fit what they show; payee, category and note share the rest.
  register_->horizontalHeader()->setMinimumSectionSize(register_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 3);
  // Weights 3:2:3 share the remaining width among payee, category and note.
  register_->setTextColumns({{RegisterModel::Payee, 3}, {RegisterModel::Category, 2}, {RegisterModel::Note, 3}});
  // Restores the widths saved by closeEvent; an unreadable setting gives an empty list.
  register_->setUserWidths(ParseWidths(context_.settings.readString("MainWindow", kRegisterColumnsKey)));
  // Widths are fitted again whenever rows are replaced or added.
  connect(model_, &QAbstractItemModel::modelReset, register_, &RegisterView::fitColumns);
  connect(model_, &QAbstractItemModel::rowsInserted, register_, &RegisterView::fitColumns);
  // Return and Delete are widget shortcuts, so they work in the register only because the actions
  // are added to it.
  register_->addAction(editTransaction_);
  register_->addAction(deleteTransaction_);
  registerStack_->addWidget(register_);

  investmentRegister_ = new InvestmentRegister(context_, registerStack_);
  // Rows written there move the account's value on the panel.
  connect(investmentRegister_, &InvestmentRegister::changed, this, [this] {
    fillPanel();
    fillRegister();
  });
  // Selecting investments also changes which commands are enabled.
  connect(investmentRegister_->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindow::updateActions);
  registerStack_->addWidget(investmentRegister_);
  emptyRegister_ = new QLabel(tr("There is no account yet. Choose Accounts > Add Account to set one up."),
                              registerStack_);
  emptyRegister_->setObjectName(QStringLiteral("noAccount"));
  emptyRegister_->setAlignment(Qt::AlignCenter);
  emptyRegister_->setWordWrap(true);
  registerStack_->addWidget(emptyRegister_);
  return registerStack_;
}

void MainWindow::buildContextMenu() {
  contextMenu_ = new QMenu(this);
  contextMenu_->setToolTipsVisible(true);
  contextMenu_->addAction(editTransaction_);
  contextMenu_->addAction(deleteTransaction_);
  contextMenu_->addAction(voidTransaction_);
  contextMenu_->addAction(unreconcile_);
  contextMenu_->addSeparator();
  contextMenu_->addAction(split_);
  contextMenu_->addAction(schedule_);
  contextMenu_->addSeparator();
  contextMenu_->addAction(findTransaction_);
  contextMenu_->addAction(findNext_);
  contextMenu_->addAction(showSplitsAction_);
  // The request gives a point in viewport coordinates, so it is mapped from the viewport to place
  // the menu.
  connect(register_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { contextMenu_->popup(register_->viewport()->mapToGlobal(at)); });
}

void MainWindow::buildTray() {
  trayMenu_ = new QMenu(this);
  // The default action is shown in bold and is what opening from the tray runs.
  QAction* open = trayMenu_->addAction(tr("&Open Tallyvane"), this, &MainWindow::showAndActivate);
  open->setObjectName(QStringLiteral("trayOpen"));
  trayMenu_->setDefaultAction(open);
  trayMenu_->addSeparator();
  // Hiding keeps the program running with only the tray icon; Turn Off closes the window, so
  // closeEvent saves the layout.
  QAction* toTray = trayMenu_->addAction(tr("Exit (Close to Tray)"), this, &QWidget::hide);
  toTray->setObjectName(QStringLiteral("trayHide"));
  QAction* off = trayMenu_->addAction(tr("Exit (Turn Off)"), this, &QWidget::close);
  off->setObjectName(QStringLiteral("trayExit"));
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(QStringLiteral("Tallyvane"));
  tray_->setContextMenu(trayMenu_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Both a single click and a double click bring the window back.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showAndActivate();
  });
  // The icon is shown only where a system tray exists.
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
}

// ---------------------------------------------------------------- start

void MainWindow::start() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1280 by 800 desktop is assumed.
  const QRect desktop = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  const QFontMetrics metrics(font());
  // 344 dialog units of height; with 13-pixel lines that is 559 pixels.
  const int designedHeight = 344 * metrics.height() / 8;
  const app::WindowPlacement placement =
      app::MainWindowPlacement(context_.settings, {desktop.x(), desktop.y(), desktop.width(), desktop.height()},
                               minimumWidth(), minimumHeight(), designedHeight);
  // Read before anything runs, because the first-run step itself may change what this reports.
  const bool firstRun = app::FirstRunDue(context_.data, context_.settings);
  // Geometry is set before show, so the window appears where it was left.
  setGeometry(placement.rect.x, placement.rect.y, placement.rect.width, placement.rect.height);
  if (placement.maximized) {
    showMaximized();
  } else {
    show();
  }

  if (context_.data.db().isOpen() && store::IsPasswordSet(context_.data.db())) {
    // A zero delay runs the question once the event loop has shown the window. Everything after it
    // waits for PasswordEvent, which continues with the hints and the security event.
    scheduleEvent(PasswordEvent, 0);
    return;
  }
  refill();
  focusRegister();
  if (!firstRun) {
    runStartHints();
    // The security step comes 5 seconds after start-up.
    scheduleEvent(SecurityEvent, 5000);
  } else {
    scheduleEvent(FirstRunEvent, 0);
  }
}

void MainWindow::scheduleEvent(int event, int delayMs) {
  // Bound to this window, so the timer does not fire after the window is destroyed.
  QTimer::singleShot(delayMs, this, [this, event] { runStartEvent(event); });
}

void MainWindow::runStartEvent(int event) {
  switch (event) {
    case FirstRunEvent:
      RunFirstRun(context_, this);
      refill();
      runStartHints();
      scheduleEvent(SecurityEvent, 5000);
      break;
    case AddHintEvent:
      // Finds the toolbar action by its object name and anchors the balloon to its button; nothing
      // is shown if the toolbar has no widget for it.
      if (QWidget* anchor = toolBar_->widgetForAction(findChild<QAction*>(QStringLiteral("toolTransaction")))) {
        ShowBalloon(anchor, tr("Add Transaction"), Text(app::kAddTransactionHint), BalloonIcon::Information);
      }
      break;
    case RetrieveHintEvent:
      if (QWidget* anchor = toolBar_->widgetForAction(findChild<QAction*>(QStringLiteral("toolRetrieve")))) {
        ShowBalloon(anchor, tr("Retrieve Transactions"), Text(app::kRetrieveHint), BalloonIcon::Information);
      }
      break;
    case DueSchedulesEvent:
      // Remembers the reminder so that the next opening of Scheduled Transactions shows what is
      // due.
      dueReminder_ = true;
      // At the panel's link to the list that holds them.
      ShowBalloon(panel_->viewport(), tr("Scheduled Transactions"), Text(app::kSchedulesWaitingHint),
                  BalloonIcon::Information, panelLinkRect(schedules_));
      break;
    case PasswordEvent:
      // A refused or cancelled password closes the window without loading data.
      if (!RunStartupPassword(context_, this)) {
        close();
        return;
      }
      refill();
      focusRegister();
      runStartHints();
      // After a password, the security step follows in 1 second instead of 5.
      scheduleEvent(SecurityEvent, 1000);
      break;
    case SecurityEvent:
      // The desktop offers no antivirus state to ask for, so the check is
      // skipped as "cannot be queried", whatever "CheckForAntivirus" says.
      break;
    default:
      break;
  }
}

// At most one hint is shown, half a second later. retrieve_->isEnabled() is read as updateActions
// last left it, so this runs after a refill.
void MainWindow::runStartHints() {
  if (!context_.data.db().isOpen()) return;
  switch (app::ChooseStartHint(context_.data, context_.settings, retrieve_->isEnabled())) {
    case app::StartHint::AddTransaction:
      scheduleEvent(AddHintEvent, 500);
      break;
    case app::StartHint::DueSchedules:
      scheduleEvent(DueSchedulesEvent, 500);
      break;
    case app::StartHint::RetrieveTransactions:
      scheduleEvent(RetrieveHintEvent, 500);
      break;
    case app::StartHint::None:
      break;
  }
}

void MainWindow::showAndActivate() {
  if (isMinimized()) {
    // Clears only the minimised flag, so a maximised window comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
  }
  if (!isVisible()) {
    if (windowState() & Qt::WindowMaximized) {
      showMaximized();
    } else {
      show();
    }
  }
  // Raising and activating also bring an already visible window to the front.
  raise();
  activateWindow();
}

void MainWindow::requestClose() {
  // A second request while one is pending does nothing, so only one retry loop runs.
  if (closeRequested_) return;
  closeRequested_ = true;
  closeWhenIdle();
}

void MainWindow::closeWhenIdle() {
  // One window in front at a time, from the top: a menu, then the question,
  // message or form in front, each cancelled as Escape or Cancel would. Work
  // under way is never cut off; the close waits for it to end by itself.
  QWidget* front = QApplication::activePopupWidget();
  if (front == nullptr) front = QApplication::activeModalWidget();
  // Windows that belong to work under way are left alone.
  if (front != nullptr && !PartOfWorkUnderWay(front)) {
    auto* box = qobject_cast<QMessageBox*>(front);
    auto* dialog = qobject_cast<QDialog*>(front);
    // A message box is answered with its escape button, a dialog is rejected, and any other window
    // is closed.
    if (box != nullptr && box->escapeButton() != nullptr) {
      box->escapeButton()->click();
    } else if (dialog != nullptr) {
      dialog->reject();
    } else {
      front->close();
    }
  }
  // A window that was just cancelled still causes a retry, because another window may lie beneath
  // it; windows are cancelled one per pass, every 50 ms.
  if (front != nullptr || WorkUnderWay()) {
    QTimer::singleShot(kCloseRetryMs, this, &MainWindow::closeWhenIdle);
    return;
  }
  // Nothing is in front and nothing runs: the window closes here, and is
  // destroyed by its owner after the event loop, never from inside a
  // dialog's exec() (a dialog on a caller's stack is the window's child).
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // For a maximised window the normal geometry is stored, so restoring gives the size the window
  // had before, together with the maximised flag.
  const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
  app::StoreMainWindowPlacement(context_.settings,
                                {{normal.x(), normal.y(), normal.width(), normal.height()}, isMaximized()});
  // The register's column widths once the user has set his own.
  if (const std::vector<int> widths = register_->userWidths(); !widths.empty()) {
    QStringList texts;
    for (int width : widths) texts << QString::number(width);
    // The result of the write is ignored; a failed write only loses the widths.
    static_cast<void>(context_.settings.writeString("MainWindow", kRegisterColumnsKey, texts.join(QLatin1Char(',')).toStdString()));
  }
  if (tray_ != nullptr) tray_->hide();
  event->accept();
  // Emitted after the event is accepted, so listeners learn that the close went ahead.
  emit closed();
}

// ---------------------------------------------------------------- filling

void MainWindow::applyDateFormat() {
  // The pickers show dates as the register and the forms do.
  const QString format = DateFormat(context_.data.regional());
  for (DateField* edit : {fromEdit_, toEdit_}) edit->setDisplayFormat(format);
}

void MainWindow::refill() {
  applyDateFormat();
  // While this flag is set, choosePeriod does not fill the register; the register is filled once
  // at the end.
  filling_ = true;
  fillAccounts();
  fillPanel();
  fillReconciledLabel();
  filling_ = false;
  fillRegister();
  updateActions();
}

void MainWindow::fillAccounts() {
  accountBox_->clear();
  if (!context_.data.db().isOpen()) {
    // With no open data, no account is shown.
    account_ = 0;
    return;
  }
  ledger::AccountsPanel panel = ledger::AccountTotals(context_.data, &InvestmentValue);
  // Stable, so names that compare equal keep the order the ledger gave.
  std::stable_sort(panel.accounts.begin(), panel.accounts.end(),
                   [](const auto& a, const auto& b) { return LessNoCase(a.name, b.name); });
  int chosen = -1;
  for (const ledger::PanelAccount& account : panel.accounts) {
    accountBox_->addItem(Text(account.name), account.key);
    if (account.key == account_) chosen = accountBox_->count() - 1;
  }
  // The remembered account, or the first when it is gone.
  if (chosen < 0 && accountBox_->count() > 0) chosen = 0;
  accountBox_->setCurrentIndex(chosen);
  const ledger::AccountKey before = account_;
  account_ = chosen >= 0 ? accountBox_->itemData(chosen).toInt() : 0;
  investment_ = account_ != 0 && ledger::IsInvestmentAccount(context_.data, account_);
  // A named period is computed again for the new account, because RegisterPeriod takes the account
  // into account.
  if (account_ != before && periodBox_->currentIndex() != kCustomPeriod) choosePeriod(periodBox_->currentIndex());
}

void MainWindow::fillPanel() {
  // The panel is rebuilt from nothing on every fill.
  panelModel_->clear();
  if (!context_.data.db().isOpen()) return;
  ledger::AccountsPanel panel = ledger::AccountTotals(context_.data, &InvestmentValue);
  std::stable_sort(panel.accounts.begin(), panel.accounts.end(),
                   [](const auto& a, const auto& b) { return LessNoCase(a.name, b.name); });
  const store::RegionalSettings& regional = context_.data.regional();
  QFont headingFont = panel_->font();
  headingFont.setBold(true);

  // Group headings are enabled but not selectable, so panelActivated ignores them.
  auto group = [&](const QString& title) {
    auto* heading = new QStandardItem(title);
    heading->setFlags(Qt::ItemIsEnabled);
    heading->setFont(headingFont);
    panelModel_->appendRow(heading);
    return heading;
  };
  auto link = [&](QStandardItem* parent, const QString& text, QAction* action) {
    auto* item = new QStandardItem(text);
    // A link is disabled while its action is; updateActions keeps this current.
    item->setFlags(action->isEnabled() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    item->setData(action->objectName(), kActionRole);
    item->setToolTip(action->statusTip());
    parent->appendRow(item);
    return item;
  };

  QStandardItem* banking = group(tr("Banking Accounts"));
  QStandardItem* investments = group(tr("Investment Accounts"));
  bool anyBank = false;
  bool anyInvestment = false;
  for (const ledger::PanelAccount& account : panel.accounts) {
    auto* item = new QStandardItem(Text(account.item));
    item->setData(account.key, kAccountKeyRole);
    item->setToolTip(tr("Click to view transactions for %1.").arg(Text(account.name)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Negative balances are shown in red.
    if (account.balance.minorUnits() < 0) item->setForeground(QColor(0xc0, 0x1c, 0x28));
    (account.investment ? investments : banking)->appendRow(item);
    (account.investment ? anyInvestment : anyBank) = true;
  }
  if (!anyBank) {
    // The role data is replaced, so panelActivated opens the account form with its type preset.
    // updateActions finds no action by this name, so the link keeps the flags set here.
    link(banking, tr("Add a new Bank Account"), addAccount_)->setData(QStringLiteral("addBankAccount"), kActionRole);
  }
  if (!anyInvestment) {
    link(investments, tr("Add a new Investment Account"), addAccount_)
        ->setData(QStringLiteral("addInvestmentAccount"), kActionRole);
  }

  QStandardItem* totals = group(tr("Assets/Liabilities"));
  // Both totals are formatted with the data's regional settings.
  for (const QString& text : {tr("Assets: %1").arg(Text(store::FormatMoney(regional, panel.assets))),
                              tr("Liabilities: %1").arg(Text(store::FormatMoney(regional, panel.liabilities)))}) {
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    totals->appendRow(item);
  }

  QStandardItem* reports = group(tr("Reports"));
  link(reports, tr("Income/Expenses By Category"), reportCategories_);
  link(reports, tr("Expenses by Payee"), reportPayees_);
  link(reports, tr("Account Activity"), reportActivity_);
  link(reports, tr("Budget"), reportBudget_);
  link(reports, tr("Back Up Data"), backUp_);

  QStandardItem* actions = group(tr("Actions"));
  // The reminder appears only when BackupReminderVisible says it should. It still triggers
  // backUp_, with an extra tag on another role.
  if (app::BackupReminderVisible(context_.settings, context_.clock.now())) {
    QStandardItem* reminder = link(actions, tr("Back up your data (last backup over 30 days ago)"), backUp_);
    reminder->setData(QStringLiteral("backupReminder"), Qt::UserRole + 3);
  }
  link(actions, tr("Retrieve Transactions"), retrieve_);
  link(actions, tr("Manage Scheduled Transactions"), schedules_);
  link(actions, tr("Manage Scheduled Investment Transactions"), investmentSchedules_);
  link(actions, tr("Reconcile Account"), reconcile_);
  link(actions, tr("Print Transactions"), reportActivity_);
  link(actions, tr("Find Transaction"), findTransaction_);
  // Every group stays open, since the user cannot expand or collapse them.
  panel_->expandAll();
}

void MainWindow::focusRegister() {
  // Does nothing while a modal window is up or the window is hidden, so a dialog opened by a
  // command keeps its focus.
  if (QApplication::activeModalWidget() != nullptr || !isVisible()) return;
  QWidget* target = investment_ ? static_cast<QWidget*>(investmentRegister_->view()) : register_;
  activateWindow();
  target->setFocus(Qt::OtherFocusReason);
}

// Finds the first link whose action name matches, scrolls it into view and returns its rectangle
// in viewport coordinates. Without a match it returns an empty rectangle.
QRect MainWindow::panelLinkRect(const QAction* command) const {
  for (int g = 0; panelModel_ != nullptr && g < panelModel_->rowCount(); ++g) {
    QStandardItem* group = panelModel_->item(g);
    for (int r = 0; r < group->rowCount(); ++r) {
      QStandardItem* item = group->child(r);
      if (item->data(kActionRole).toString() != command->objectName()) continue;
      panel_->scrollTo(item->index());
      return panel_->visualRect(item->index());
    }
  }
  return {};
}

// Shows "-" when no account is shown or the account was never reconciled.
void MainWindow::fillReconciledLabel() {
  std::string text = "-";
  if (account_ != 0) {
    const auto stored = ledger::LoadStoredAccount(context_.data, account_);
    if (stored && stored->everReconciled()) {
      text = store::PrintedDate(context_.data.regional(), stored->lastReconciled);
    }
  }
  reconciledLabel_->setText(tr("Last reconciled: %1").arg(Text(text)));
}

void MainWindow::fillRegister() {
  // With no account, the model is emptied and the message page is shown.
  if (account_ == 0) {
    model_->clear();
    registerStack_->setCurrentWidget(emptyRegister_);
    statusBar()->clearMessage();
    return;
  }
  // The bank model is emptied so it holds no rows while the investment page is in use.
  if (investment_) {
    model_->clear();
    registerStack_->setCurrentWidget(investmentRegister_);
    investmentRegister_->fill(account_, DateString(fromEdit_->date()), DateString(toEdit_->date()));
    const int total = investmentRegister_->model()->rowCount();
    statusBar()->showMessage(total == 1 ? tr("1 investment in this period")
                                        : tr("%1 investments in this period").arg(total));
    return;
  }
  registerStack_->setCurrentWidget(register_);
  // Keep the selection by transaction, not by row, across the refill.
  const std::vector<ledger::TransactionKey> selected = selectedTransactions();
  const std::optional<ledger::TransactionKey> current = currentTransaction();
  // The scroll position is restored only when there was a selection to keep.
  const int scrolled = register_->verticalScrollBar() != nullptr ? register_->verticalScrollBar()->value() : 0;
  // Let go of the old rows first, so two long periods never sit in memory.
  model_->clear();
  // The model takes ownership of the pages object for this account, period and split setting.
  model_->setPages(std::make_unique<ledger::RegisterPages>(context_.data, account_, DateString(fromEdit_->date()),
                                                          DateString(toEdit_->date()), showSplits_),
                   context_.data.regional(), Text(ledger::PaymentColumnTitle(context_.data, account_)));
  QItemSelection selection;
  for (ledger::TransactionKey key : selected) {
    const int row = model_->rowOfKey(key);
    // Selects every column of each row that is still present; rows that left the period drop out.
    if (row >= 0) selection.select(model_->index(row, 0), model_->index(row, RegisterModel::ColumnCount - 1));
  }
  if (current) {
    const int row = model_->rowOfKey(*current);
    if (row >= 0) {
      // NoUpdate moves the current row without touching the selection, which is set next.
      register_->selectionModel()->setCurrentIndex(model_->index(row, RegisterModel::Date),
                                                   QItemSelectionModel::NoUpdate);
    }
  }
  register_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // A refill with a selection keeps the user's place; otherwise the view opens on the last row.
  if (!selected.empty()) {
    register_->verticalScrollBar()->setValue(scrolled);
  } else if (model_->rowCount() > 0) {
    // A fresh view opens on the latest row, selected, as a paper register
    // would, so the keyboard commands act at once.
    const QModelIndex last = model_->index(model_->rowCount() - 1, RegisterModel::Date);
    register_->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    register_->scrollToBottom();
  }
  // The status counts totalRows(), the model's full row total for the period.
  const std::size_t total = model_->totalRows();
  register_->setEmptyText(
      tr("No transactions from %1 to %2.\n\nChoose another period, or Add Transaction (%3) to enter one.")
          .arg(Text(store::PrintedDate(context_.data.regional(), DateString(fromEdit_->date()))),
               Text(store::PrintedDate(context_.data.regional(), DateString(toEdit_->date()))),
               addTransaction_->shortcut().toString(QKeySequence::NativeText)));
  statusBar()->showMessage(total == 1 ? tr("1 transaction in this period")
                                      : tr("%1 transactions in this period").arg(total));
}

// Gathers the register, selection and data state into one app::MainWindowState, then applies each
// action's rule to it.
void MainWindow::updateActions() {
  const bool open = context_.data.db().isOpen();
  const std::vector<ledger::TransactionKey> selected = selectedTransactions();
  const std::optional<ledger::TransactionKey> current = currentTransaction();
  bool currentReconciled = false;
  bool currentSelected = false;
  std::size_t selectedRows = selected.size();
  long long rows = model_->totalRows();
  bool findTextKept = !findText_.empty();
  if (investment_) {
    // The investment register's own rows and Find.
    const std::vector<planning::InvestmentKey> investments = investmentRegister_->selectedKeys();
    selectedRows = investments.size();
    // With investments, a current item means exactly one selected row.
    currentSelected = investments.size() == 1;
    rows = investmentRegister_->model()->rowCount();
    findTextKept = investmentRegister_->findTextKept();
  } else if (current) {
    const int row = register_->currentIndex().row();
    if (const ledger::RegisterRow* line = model_->rowAt(row)) currentReconciled = line->row.reconciled;
    // The current row counts as selected only when it is itself selected, not just focused.
    currentSelected = register_->selectionModel()->isRowSelected(row, {});
  }
  bool anyBank = false;
  // Stops at the first bank account found in the selector.
  for (int i = 0; i < accountBox_->count() && !anyBank; ++i) {
    anyBank = !ledger::IsInvestmentAccount(context_.data, accountBox_->itemData(i).toInt());
  }
  app::MainWindowState state;
  state.dataOpen = open;
  state.accountShown = open && account_ != 0;
  state.investmentAccount = investment_;
  state.bankAccountExists = anyBank;
  state.selectedRows = selectedRows;
  state.currentSelected = currentSelected;
  state.currentReconciled = currentReconciled;
  state.registerRows = rows;
  state.findTextKept = findTextKept;
  state.passwordSet = open && store::IsPasswordSet(context_.data.db());
  for (const auto& [action, rule] : enabling_) action->setEnabled(app::CommandEnabled(rule, state));
  // The captions follow the split view and whether a password is set.
  showSplitsAction_->setText(showSplits_ ? tr("Hide &Split Transactions") : tr("Show &Split Transactions"));
  changePassword_->setText(state.passwordSet ? tr("Change &Password...") : tr("Add &Password..."));
  // The panel's links follow their commands, which may have changed with the account.
  for (int g = 0; panelModel_ != nullptr && g < panelModel_->rowCount(); ++g) {
    QStandardItem* group = panelModel_->item(g);
    for (int r = 0; r < group->rowCount(); ++r) {
      QStandardItem* item = group->child(r);
      const QString name = item->data(kActionRole).toString();
      if (name.isEmpty()) continue;
      if (const auto* action = findChild<QAction*>(name, Qt::FindDirectChildrenOnly)) {
        item->setFlags(action->isEnabled() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
      }
    }
  }
}

// ---------------------------------------------------------------- choosing

void MainWindow::selectAccount(ledger::AccountKey key) {
  store::Record record;
  if (key == 0 || !ledger::LoadActiveAccount(context_.data, key, record)) {
    refill();
    return;
  }
  const bool switched = key != account_;
  account_ = key;
  investment_ = ledger::IsInvestmentAccount(context_.data, key);
  const int at = accountBox_->findData(key);
  if (at >= 0) accountBox_->setCurrentIndex(at);
  // A new account drops the old selection and the find text, so they are not carried over to
  // another account's rows.
  if (switched) {
    register_->clearSelection();
    register_->selectionModel()->clearCurrentIndex();
    findText_.clear();
  }
  // A named period sets dates for this account and fills the register itself; a custom period
  // keeps the dates.
  if (periodBox_->currentIndex() != kCustomPeriod) {
    choosePeriod(periodBox_->currentIndex());
    fillReconciledLabel();
    fillPanel();
    updateActions();
    return;
  }
  fillPanel();
  fillReconciledLabel();
  fillRegister();
  updateActions();
}

void MainWindow::choosePeriod(int index) {
  // An out-of-range index, such as the -1 of an empty combo, is ignored.
  if (index < 0 || index >= static_cast<int>(ledger::kRegisterPeriods.size())) return;
  periodBox_->setCurrentIndex(index);
  if (index != kCustomPeriod && account_ != 0) {
    if (const auto span = ledger::RegisterPeriod(context_.data, ledger::kRegisterPeriods[static_cast<std::size_t>(index)],
                                                 account_)) {
      // When RegisterPeriod gives no span, the dates stay as they are.
      setDates(span->from, span->to);
    }
  }
  // During refill() the register is filled once, at the end.
  if (!filling_) {
    fillRegister();
    updateActions();
  }
}

// Signals are blocked so that datesEdited does not turn the period custom; a string that does not
// parse leaves its field unchanged.
void MainWindow::setDates(const std::string& from, const std::string& to) {
  const QSignalBlocker blockFrom(fromEdit_);
  const QSignalBlocker blockTo(toEdit_);
  const QDate first = DateOf(from);
  const QDate last = DateOf(to);
  if (first.isValid()) fromEdit_->setDate(first);
  if (last.isValid()) toEdit_->setDate(last);
}

void MainWindow::datesEdited() {
  // A date changed by hand makes the period a custom one.
  periodBox_->setCurrentIndex(kCustomPeriod);
  fillRegister();
  updateActions();
}

void MainWindow::panelActivated(const QModelIndex& index) {
  // Disabled links and headings do nothing.
  if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled)) return;
  const QVariant key = index.data(kAccountKeyRole);
  if (key.isValid()) {
    selectAccount(key.toInt());
    return;
  }
  const QString name = index.data(kActionRole).toString();
  if (name == QLatin1String("addBankAccount")) {
    addAccount(0);
  } else if (name == QLatin1String("addInvestmentAccount")) {
    addAccount(ledger::kInvestmentAccountType);
  } else if (!name.isEmpty()) {
    // Triggered only while the action is enabled, matching the link's own flags.
    if (auto* action = findChild<QAction*>(name); action != nullptr && action->isEnabled()) action->trigger();
  }
}

// Each key appears once, in the order the selection model gives the rows.
std::vector<ledger::TransactionKey> MainWindow::selectedTransactions() const {
  std::vector<ledger::TransactionKey> keys;
  if (register_ == nullptr || register_->selectionModel() == nullptr) return keys;
  for (const QModelIndex& index : register_->selectionModel()->selectedRows()) {
    if (const ledger::RegisterRow* line = model_->rowAt(index.row())) {
      if (std::find(keys.begin(), keys.end(), line->row.key) == keys.end()) keys.push_back(line->row.key);
    }
  }
  return keys;
}

// No current row, or a row the model cannot return, means no transaction.
std::optional<ledger::TransactionKey> MainWindow::currentTransaction() const {
  if (register_ == nullptr) return std::nullopt;
  const QModelIndex index = register_->currentIndex();
  if (!index.isValid()) return std::nullopt;
  const ledger::RegisterRow* line = model_->rowAt(index.row());
  if (line == nullptr) return std::nullopt;
  return line->row.key;
}

// A key that is not among the shown rows does nothing.
void MainWindow::selectTransaction(ledger::TransactionKey key) {
  const int row = model_->rowOfKey(key);
  if (row < 0) return;
  const QModelIndex index = model_->index(row, RegisterModel::Date);
  register_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
  register_->scrollTo(index);
}

// The row's own kind comes first: for a deposit the income categories come before the separator,
// and for any other type the expense ones do. Full names are used where they exist.
QStringList MainWindow::categoryChoices(const QModelIndex& index) {
  QStringList first;
  QStringList second;
  const ledger::RegisterRow* line = model_->rowAt(index.row());
  const bool deposit = line != nullptr && line->row.type == static_cast<int>(ledger::TransactionType::Deposit);
  for (const ledger::CategoryLine& category : ledger::CategoryWindowLines(context_.data)) {
    const QString name = Text(category.fullName.empty() ? category.name : category.fullName);
    if (name == QLatin1String("Not categorized")) continue;
    (category.expense != deposit ? first : second).append(name);
  }
  QStringList choices{QStringLiteral("Not categorized")};
  // setCategory later splits a chosen text at its first " | ".
  choices << first << QString::fromLatin1(kCategorySeparator) << second;
  return choices;
}

// ---------------------------------------------------------------- commands

void MainWindow::showStatus(const store::Status& status) {
  // The operations show their own refusals; what is left is a file that
  // refused the write, or a failure nobody has shown yet.
  if (status.ok() || status.declined() || status.message.empty()) return;
  // Any other refusal that has no title is taken as already shown.
  if (status.fileError() || !status.title.empty()) {
    context_.prompter.message(status.title.empty() ? "Tallyvane" : status.title, status.message,
                              store::Icon::Error);
  }
}

void MainWindow::changed(bool didChange) {
  // Only a real change costs a refill.
  if (didChange) refill();
}

// In an investment account, adding goes to the investment register.
void MainWindow::addTransaction() {
  if (investment_) {
    investmentRegister_->addInvestment();
    return;
  }
  if (account_ == 0) return;
  std::optional<ledger::TransactionKey> saved;
  // The new row is looked up after the refill that changed() ran.
  changed(RunTransactionForm(context_, this, account_, std::nullopt, false, &saved));
  // The new row is the one the user goes on with.
  if (saved) selectTransaction(*saved);
}

// A transfer starts from the shown bank account. With none shown, or an investment account shown,
// it starts from the first bank account in the selector's name order, and does nothing when there
// is none.
void MainWindow::transferFunds() {
  ledger::AccountKey account = account_;
  if (account == 0 || investment_) {
    account = 0;
    for (int i = 0; i < accountBox_->count() && account == 0; ++i) {
      const ledger::AccountKey key = accountBox_->itemData(i).toInt();
      if (!ledger::IsInvestmentAccount(context_.data, key)) account = key;
    }
  }
  if (account == 0) return;
  std::optional<ledger::TransactionKey> saved;
  changed(RunTransactionForm(context_, this, account, std::nullopt, true, &saved));
  // The new row is selected only if it lies in the shown account.
  if (saved && account == account_) selectTransaction(*saved);
}

// The form runs on the edit target and on the account of the target's row, which may be different
// from the row shown.
void MainWindow::editTransaction() {
  if (investment_) {
    investmentRegister_->editInvestment();
    return;
  }
  const auto current = currentTransaction();
  if (!current) return;
  // Reconciled rows and balancing entries are refused without a word.
  const auto target = ledger::RegisterEditTarget(context_.data, *current);
  if (!target) return;
  const auto row = ledger::LoadTransaction(context_.data.db(), *target);
  if (!row) return;
  std::optional<ledger::TransactionKey> saved;
  changed(RunTransactionForm(context_, this, row->account, *target, false, &saved));
  // The shown row is selected again, not the saved key.
  if (saved) selectTransaction(*current);
}

// The first selected row is remembered, and after the refill the row now in that place is
// selected, clamped to the last row. With 10 rows, deleting rows 4 and 5 selects the new row 4,
// which was row 6; deleting rows 8 and 9 selects row 7.
void MainWindow::deleteTransactions() {
  if (investment_) {
    investmentRegister_->deleteInvestments();
    return;
  }
  const auto keys = selectedTransactions();
  if (keys.empty()) return;
  int first = model_->rowCount();
  for (const QModelIndex& index : register_->selectionModel()->selectedRows()) first = std::min(first, index.row());
  const store::Status status = ledger::RegisterDelete(context_.data, keys, context_.prompter);
  if (status.fileError()) showStatus(status);
  // Refills whatever the status, so the register shows what is stored.
  refill();
  if (!status.ok()) return;
  // The row after the deleted ones now stands where the first of them was.
  const int next = std::min(first, model_->rowCount() - 1);
  if (const ledger::RegisterRow* line = next >= 0 ? model_->rowAt(next) : nullptr) selectTransaction(line->row.key);
}

void MainWindow::voidTransactions() {
  const auto keys = selectedTransactions();
  // Voiding applies only to the bank register.
  if (keys.empty() || investment_) return;
  const store::Status status = ledger::RegisterVoid(context_.data, keys, context_.prompter);
  if (status.fileError()) showStatus(status);
  refill();
}

void MainWindow::unreconcileTransaction() {
  const auto current = currentTransaction();
  if (!current) return;
  const store::Status status = ledger::RegisterUnreconcile(context_.data, *current, context_.prompter);
  // showStatus shows only file errors and titled failures.
  showStatus(status);
  refill();
}

void MainWindow::splitTransaction() {
  const auto current = currentTransaction();
  if (!current) return;
  const auto target = ledger::RegisterEditTarget(context_.data, *current);
  if (!target) return;
  // The split editor works on the edit target, as Edit does.
  changed(RunSplitEditor(context_, this, *target));
}

void MainWindow::toggleSplits() {
  // The register reloads with split lines shown or hidden, and the menu caption follows.
  showSplits_ = !showSplits_;
  fillRegister();
  updateActions();
}

void MainWindow::findTransaction() {
  if (investment_) {
    investmentRegister_->promptFind();
    return;
  }
  // There is nothing to search in an empty period.
  if (model_->totalRows() == 0) return;
  bool ok = false;
  const QString text = QInputDialog::getText(this, tr("Find a transaction"), tr("Find &what:"), QLineEdit::Normal,
                                             Text(findText_), &ok);
  // A cancelled or blank entry keeps the previous find text.
  if (!ok || text.trimmed().isEmpty()) return;
  findText_ = text.toStdString();
  // Searches the model's period with no starting row.
  const ledger::RegisterFindResult found = ledger::RegisterFind(context_.data, account_, model_->from(), model_->to(), findText_, std::nullopt);
  if (found.key) {
    selectTransaction(*found.key);
  } else {
    context_.prompter.message(found.status.title, found.status.message, store::Icon::Information);
  }
  updateActions();
}

void MainWindow::findNext() {
  if (investment_) {
    investmentRegister_->findNext();
    return;
  }
  // Without earlier find text, Find Next asks for some.
  if (findText_.empty()) {
    findTransaction();
    return;
  }
  // Searches onward from the current row.
  const ledger::RegisterFindResult found =
      ledger::RegisterFind(context_.data, account_, model_->from(), model_->to(), findText_, currentTransaction());
  if (found.key) {
    selectTransaction(*found.key);
  } else {
    context_.prompter.message(found.status.title, found.status.message, store::Icon::Information);
  }
}

void MainWindow::accountInformation() {
  // Needs a shown account.
  if (account_ == 0) return;
  changed(RunAccountForm(context_, this, account_));
}

void MainWindow::addAccount(int presetType) {
  changed(RunAccountForm(context_, this, std::nullopt, presetType));
}

void MainWindow::viewAccounts() {
  bool didChange = false;
  // The list reports through its flag whether anything changed.
  RunAccountList(context_, this, &didChange);
  changed(didChange);
}

void MainWindow::setCleared(ledger::TransactionKey key, bool cleared) {
  // A failed write shows a message; the register is refilled either way to show what is stored.
  if (!ledger::SetTransactionCleared(context_.data, key, cleared)) {
    context_.prompter.message("Edit Transaction", "Cannot open transaction and save changes.", store::Icon::Error);
  }
  fillRegister();
}

void MainWindow::setCategory(ledger::TransactionKey key, const QString& text) {
  // Splits at the first " | ": "Auto | Fuel" gives category "Auto" and subcategory "Fuel", while
  // "Groceries" gives "Groceries" and an empty subcategory.
  const qsizetype bar = text.indexOf(QStringLiteral(" | "));
  const std::string category = (bar < 0 ? text : text.left(bar)).toStdString();
  const std::string subcategory = bar < 0 ? std::string() : text.mid(bar + 3).toStdString();
  showStatus(ledger::RegisterSetCategory(context_.data, key, category, subcategory, context_.prompter));
  fillRegister();
}

}  // namespace tallyvane::gui
