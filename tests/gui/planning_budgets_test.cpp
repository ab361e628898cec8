// The budget windows driven through their widgets: the new-budget wizard's
// pages and checks, the expenses-over-income warning, the over-budget warning
// of a later entry, the property sheet, rename and delete.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>

#include "dialogs_fixture.h"
#include "gui/dialogs/transaction_dialog.h"
#include "gui/planning/budget_windows.h"
#include "gui/reports/report_window.h"
#include "reports/period.h"

namespace tallyvane::gui {
namespace {

// Adds a helper that fills plan tables by category name rather than by row.
class BudgetWindowTest : public DialogTest {
 protected:
  // Types a monthly amount for the named category into a plan page.
  static void Plan(QTableView* view, const QString& category, const QString& amount) {
    // An ASSERT in a void helper returns from the helper only, not from the calling test.
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    // Matches the exact text in column 0, such as "Food | Groceries", and writes the amount into
    // column 1.
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->index(row, 0).data().toString() == category) {
        // setData returns false when the page refuses the amount.
        EXPECT_TRUE(model->setData(model->index(row, 1), amount)) << category.toStdString();
        return;
      }
    }
    ADD_FAILURE() << "no category " << category.toStdString();
  }
};

TEST_F(BudgetWindowTest, TheWizardChecksItsPagesWarnsAboutOverspendingAndTheBudgetWarnsOnEntry) {
  // "Household" already exists so that the wizard's duplicate-name check is exercised below.
  ASSERT_TRUE(planning::CreateBudget(data(), "Household"));
  NewBudgetWizardDialog wizard(context_, nullptr);
  Show(wizard);
  EXPECT_EQ(wizard.windowTitle(), QStringLiteral("New Budget"));
  // With the name left empty, next() stays on the name page and raises a balloon, which Balloon()
  // reports as "field||message".
  wizard.next();
  EXPECT_EQ(wizard.currentId(), NewBudgetWizardDialog::NamePage);
  EXPECT_EQ(Balloon(), "name||Please enter a name for the budget.");
  Type(Field<QLineEdit>(wizard, "name"), QStringLiteral("Household"));
  wizard.next();
  EXPECT_EQ(Balloon(), "name||The budget name already exists. Please type a different budget name.");
  Type(Field<QLineEdit>(wizard, "name"), QStringLiteral("Family"));
  wizard.next();
  ASSERT_EQ(wizard.currentId(), NewBudgetWizardDialog::AccountsPage);

  // Every account starts ticked; none ticked is refused.
  auto* accounts = Field<QTableView>(wizard, "accounts");
  QAbstractItemModel* list = accounts->model();
  // The fixture data has three accounts.
  ASSERT_EQ(list->rowCount(), 3);
  for (int row = 0; row < list->rowCount(); ++row) {
    EXPECT_EQ(list->index(row, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // All three are unticked, so the next step must refuse to continue.
    list->setData(list->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
  }
  wizard.next();
  EXPECT_EQ(wizard.currentId(), NewBudgetWizardDialog::AccountsPage);
  EXPECT_EQ(Balloon(), "accounts||Please select at least one account to budget.");
  list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole);
  wizard.next();
  ASSERT_EQ(wizard.currentId(), NewBudgetWizardDialog::IncomePage);

  auto* incomes = Field<QTableView>(wizard, "incomes");
  // Income of 100.00 against expenses of 120.00 below triggers the expenses-over-income warning on
  // accept.
  Plan(incomes, QStringLiteral("Income | Salary"), QStringLiteral("100.00"));
  wizard.next();
  ASSERT_EQ(wizard.currentId(), NewBudgetWizardDialog::ExpensePage);
  auto* expenses = Field<QTableView>(wizard, "expenses");
  // A slip is refused in place and the amount stays.
  EXPECT_FALSE(expenses->model()->setData(expenses->model()->index(0, 1), QStringLiteral("lots")));
  EXPECT_EQ(Balloon(), "expenses||Please enter a valid amount.");
  Plan(expenses, QStringLiteral("Food | Groceries"), QStringLiteral("120.00"));
  EXPECT_EQ(wizard.expensePage()->totalLabel()->text(), QStringLiteral("Total expenses every month:  $120.00"));
  // Ticking "warn" is what makes BudgetWarns true and later entries raise the over-budget prompt.
  Field<QCheckBox>(wizard, "warn")->setChecked(true);
  wizard.accept();

  ASSERT_TRUE(wizard.created());
  ASSERT_FALSE(prompter_.messages.empty());
  EXPECT_EQ(prompter_.messages.back().title, "New Budget");
  EXPECT_EQ(prompter_.messages.back().text, "Warning - your monthly expenses have exceeded your monthly income.");
  // Amounts are held in hundredths: 120.00 is stored as 12000.
  EXPECT_EQ(planning::BudgetAmount(data(), *wizard.created(), 20), store::Money(12000));
  EXPECT_TRUE(planning::BudgetWarns(data(), *wizard.created()));

  // Spending over the plan in that category warns as the row is saved.
  prompter_.messages.clear();
  TransactionDialog form(context_, nullptr, kChecking, std::nullopt);
  Show(form);
  Type(Field<QComboBox>(form, "category"), QStringLiteral("Food"));
  Type(Field<QComboBox>(form, "subcategory"), QStringLiteral("Groceries"));
  // One cent over the 120.00 planned for Food | Groceries.
  Type(Field<QLineEdit>(form, "amount"), QStringLiteral("120.01"));
  Click(form, "ok");
  ASSERT_FALSE(prompter_.messages.empty());
  EXPECT_EQ(prompter_.messages.back().title, "Transaction Over Budget");
  // The warning names the budget in quotes.
  EXPECT_NE(prompter_.messages.back().text.find("\"Family\""), std::string::npos);
}

TEST_F(BudgetWindowTest, TheListRenamesEditsAndDeletes) {
  const auto home = planning::CreateBudget(data(), "Home");
  const auto trip = planning::CreateBudget(data(), "Trip");
  ASSERT_TRUE(home && trip);
  // Only Home gets an account.
  ASSERT_TRUE(planning::AddBudgetAccount(data(), *home, kChecking));
  BudgetListWindow list(context_, nullptr);
  Show(list);
  QAbstractItemModel* model = list.view()->model();
  // Rows are sorted by name, so Home is row 0 and Trip is row 1.
  ASSERT_EQ(model->rowCount(), 2);

  // Renaming Trip to an existing name is refused with a prompt.
  EXPECT_FALSE(model->setData(model->index(1, 0), QStringLiteral("Home")));
  ASSERT_FALSE(prompter_.messages.empty());
  EXPECT_EQ(prompter_.messages.back().title, "Rename budget");
  EXPECT_EQ(prompter_.messages.back().text, "Budget name already exists. Please enter a different budget name.");
  // Its own name is taken too.
  prompter_.messages.clear();
  // Keeping the same name also counts as taken, and it raises exactly one message.
  EXPECT_FALSE(model->setData(model->index(1, 0), QStringLiteral("Trip")));
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages.back().text, "Budget name already exists. Please enter a different budget name.");
  // Leading and trailing spaces are trimmed; "Holiday" sorts before "Home" and moves to row 0.
  EXPECT_TRUE(model->setData(model->index(1, 0), QStringLiteral("  Holiday ")));
  // Gives the model time to re-sort.
  QTest::qWait(10);
  EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Holiday")) << "trimmed, and sorted again";

  // The property sheet saves only the tabs that were shown.
  list.selectKey(*home);
  bool edited = false;
  // The callback runs once editBudget opens its modal sheet.
  OnNextModal([&](QWidget* modal) {
    auto* sheet = qobject_cast<BudgetPropertiesDialog*>(modal);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Budget Properties"));
    // Switches to the tab that holds the expenses table, so that tab counts as shown and is saved.
    Field<QTabWidget>(*sheet, "tabs")->setCurrentIndex(2);
    Plan(Field<QTableView>(*sheet, "expenses"), QStringLiteral("Food | Groceries"), QStringLiteral("80.00"));
    Click(*sheet, "ok");
    edited = !sheet->isVisible();
    // If OK did not close the sheet, rejecting it ends the modal run so that editBudget returns.
    if (sheet->isVisible()) sheet->reject();
  });
  list.editBudget();
  EXPECT_TRUE(edited);
  // 80.00 is stored as 8000.
  EXPECT_EQ(planning::BudgetAmount(data(), *home, 20), store::Money(8000));
  // Home has no income planned, so saving the expenses warns.
  EXPECT_EQ(prompter_.messages.back().title, "Edit Budget") << "expenses over no income";

  // The answer is queued before the question is asked.
  prompter_.answer("Delete");
  list.deleteBudgets();
  EXPECT_EQ(prompter_.asked.back().title, "Delete budget");
  // The selected budget (Home) is gone, leaving Trip.
  EXPECT_EQ(model->rowCount(), 1);
  EXPECT_TRUE(list.changed());
}

TEST_F(BudgetWindowTest, ViewReportOpensTheSelectedBudgetsReport) {
  const auto home = planning::CreateBudget(data(), "Home");
  const auto trip = planning::CreateBudget(data(), "Trip");
  ASSERT_TRUE(home && trip);
  BudgetListWindow list(context_, nullptr);
  Show(list);
  auto* button = Field<QPushButton>(list, "reportButton");
  // With no selection, the report button is disabled.
  list.view()->clearSelection();
  EXPECT_FALSE(button->isEnabled()) << "nothing selected";
  list.selectKey(*trip);
  ASSERT_TRUE(button->isEnabled());
  QString shown;
  QStringList sections;
  QStringList labels;
  // Captures what the report dialog shows before rejecting it, since the dialog runs modally
  // inside the click.
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<BudgetPeriodWindow*>(modal);
    ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
    shown = Field<QComboBox>(*dialog, "budget")->currentText();
    auto* section = Field<QComboBox>(*dialog, "section");
    for (int i = 0; i < section->count(); ++i) sections << section->itemText(i);
    for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    dialog->reject();
  });
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(shown, QStringLiteral("Trip"));
  // The section box lists everything, then expenses, then incomes.
  EXPECT_EQ(sections, QStringList({"All", "All Expenses", "All Incomes"}));
  for (const char* label : {"Select &Budget:", "Select &Period:", "Select &Expense/Income:"}) {
    EXPECT_TRUE(labels.contains(QLatin1String(label))) << label;
  }
}

TEST_F(BudgetWindowTest, CreateNewBudgetRunsTheWizardThenTheReportDialogOnIt) {
  // No budget exists, so RunBudgetReport asks; the queued answer chooses to create one.
  prompter_.answer(std::string(reports::kCreateBudgetButton));
  QString shown;
  bool wizardShown = false;
  OnNextModal([&](QWidget* modal) {
    auto* wizard = qobject_cast<NewBudgetWizardDialog*>(modal);
    ASSERT_NE(wizard, nullptr) << modal->metaObject()->className();
    wizardShown = true;
    Type(Field<QLineEdit>(*wizard, "name"), QStringLiteral("Family"));
    while (wizard->currentId() != NewBudgetWizardDialog::ExpensePage) wizard->next();
    // Registered before accept(), because accepting the wizard is what opens the report dialog on
    // the new budget.
    OnNextModal([&](QWidget* next) {
      auto* dialog = qobject_cast<BudgetPeriodWindow*>(next);
      ASSERT_NE(dialog, nullptr) << next->metaObject()->className();
      shown = Field<QComboBox>(*dialog, "budget")->currentText();
      dialog->reject();
    });
    wizard->accept();
  });
  // Returns false here even though the report dialog opened for the new budget.
  EXPECT_FALSE(RunBudgetReport(context_, nullptr));
  // Only the no-budgets question is asked.
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].text, reports::kNoBudgetsQuestion);
  EXPECT_TRUE(wizardShown);
  EXPECT_EQ(shown, QStringLiteral("Family"));
}

// Alt+D beside the warning box once reset the line just entered: the key
// now ticks the box, and Delete of an entered amount asks first.
TEST_F(BudgetWindowTest, NoKeyBesideTheWarningBoxLosesTheLineJustEntered) {
  // No budget exists in this test, so "Family" passes the name check.
  NewBudgetWizardDialog wizard(context_, nullptr);
  Show(wizard);
  wizard.next();
  ASSERT_EQ(wizard.currentId(), NewBudgetWizardDialog::NamePage);
  Type(Field<QLineEdit>(wizard, "name"), QStringLiteral("Family"));
  // Three steps go from the name page through accounts and income to expenses, all with their
  // defaults.
  wizard.next();
  wizard.next();
  wizard.next();
  ASSERT_EQ(wizard.currentId(), NewBudgetWizardDialog::ExpensePage);
  auto* expenses = Field<QTableView>(wizard, "expenses");
  Plan(expenses, QStringLiteral("Housing | Rent"), QStringLiteral("900"));
  QAbstractItemModel* model = expenses->model();
  int rent = -1;
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->index(row, 0).data().toString() == QLatin1String("Housing | Rent")) rent = row;
  }
  ASSERT_GE(rent, 0);
  auto* warn = Field<QCheckBox>(wizard, "warn");
  // The box's state is kept so the click can be shown to toggle it.
  const bool warned = warn->isChecked();
  // Alt+D is the warning box's own key; no button of the page answers it.
  EXPECT_EQ(warn->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
  // Every other button on the expense page is checked so that none answers Alt+D.
  for (QAbstractButton* button : expenses->parentWidget()->findChildren<QAbstractButton*>()) {
    if (button == warn) continue;
    EXPECT_NE(button->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D)) << button->text().toStdString();
  }
  QTest::mouseClick(warn, Qt::LeftButton);
  EXPECT_NE(warn->isChecked(), warned);
  // Ticking the box leaves the just-entered amount untouched.
  EXPECT_EQ(model->index(rent, 1).data().toString(), QStringLiteral("$900.00"));

  // The expense page's own Delete (the income page has one too).
  auto* clear = expenses->parentWidget()->findChild<QPushButton*>(QStringLiteral("clearAmount"));
  ASSERT_NE(clear, nullptr);
  expenses->selectRow(rent);
  // Cancelling the confirmation leaves the amount in place.
  prompter_.answer("Cancel");
  QTest::mouseClick(clear, Qt::LeftButton);
  ASSERT_FALSE(prompter_.asked.empty());
  EXPECT_EQ(prompter_.asked.back().title, "Delete Budget Amounts");
  EXPECT_EQ(model->index(rent, 1).data().toString(), QStringLiteral("$900.00"));
  prompter_.answer("Delete");
  // The row is selected again before the second click.
  expenses->selectRow(rent);
  QTest::mouseClick(clear, Qt::LeftButton);
  // After "Delete" is confirmed, the amount is cleared to zero.
  EXPECT_EQ(model->index(rent, 1).data().toString(), QStringLiteral("$0.00"));
}

}  // namespace
}  // namespace tallyvane::gui
