// The investment register in the main window: buying and selling through the
// investment form, the running shares, value and totals, the panel's value,
// delete and find; the securities list and an investment schedule posted.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include "gui/base/date_field.h"
#include <QStandardItemModel>
#include <QTableView>

#include "dialogs_fixture.h"
#include "gui/main_window.h"
#include "gui/planning/investment_register.h"
#include "gui/planning/investment_schedule_windows.h"
#include "gui/planning/planning_windows.h"
#include "gui/planning/schedule_list_window.h"
#include "gui/planning/security_windows.h"
#include "ledger/accounts.h"
#include "planning/securities.h"

namespace tallyvane::gui {
namespace {

class InvestmentRegisterTest : public DialogTest {
 protected:
  // Builds a main window over a new investment account named Brokerage, with a starting balance of
  // 100000 cents ($1,000.00), and shows that account's register. If the account cannot be added,
  // account_ stays 0, which BuyAndSell checks before anything else.
  InvestmentRegisterTest() : window_(context_) {
    prompter_.setParentWidget(&window_);
    ledger::AccountValues values;
    values.name = "Brokerage";
    values.type = ledger::kInvestmentAccountType;
    values.starting = store::Money(100000);
    account_ = ledger::AddAccount(data(), values).value_or(0);
    // The window is refilled after the account is added and before it is selected, so the new
    // account is among those the window lists.
    window_.refill();
    window_.selectAccount(account_);
    // The shown period is set to cover all of 2026, so every entry the tests make in November
    // falls inside it.
    window_.findChild<DateField*>(QStringLiteral("fromDate"))->setDate(QDate(2026, 1, 1));
    window_.findChild<DateField*>(QStringLiteral("toDate"))->setDate(QDate(2026, 12, 31));
  }

  // Fills the investment form when it comes up and confirms it.
  void Enter(const QString& date, int action, const QString& security, const QString& shares, const QString& price,
             const QString& commission, const QString& total) {
    // Stays false if no modal ever opened, which the check after addInvestment catches.
    bool shown = false;
    // The handler has to be registered before addInvestment runs, because that call opens the form
    // modally and does not return until the form closes.
    OnNextModal([&](QWidget* modal) {
      auto* form = qobject_cast<InvestmentDialog*>(modal);
      // A failed ASSERT here returns only from the lambda, so `shown` is left false and the outer
      // EXPECT reports it.
      ASSERT_NE(form, nullptr);
      shown = true;
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Add Investment (Brokerage)"));
      Field<DateField>(*form, "date")->setDate(QDate::fromString(date, Qt::ISODate));
      // Action index 0 produces a "Buy" row; index 1, used for the sale, stores its shares as
      // negative.
      Field<QComboBox>(*form, "action")->setCurrentIndex(action);
      Field<QComboBox>(*form, "security")->setCurrentText(security);
      Type(Field<QLineEdit>(*form, "shares"), shares);
      Type(Field<QLineEdit>(*form, "price"), price);
      Type(Field<QLineEdit>(*form, "commission"), commission);
      // An empty total is left for the form to compute: 10 × 25.00 plus 9.95 commission gives the
      // $259.95 the register shows.
      Type(Field<QLineEdit>(*form, "total"), total);
      Click(*form, "ok");
    });
    window_.investmentRegister()->addInvestment();
    EXPECT_TRUE(shown);
  }

  // Returns the display text of one register cell, as the model formats it.
  QString Cell(int row, int column) {
    return window_.investmentRegister()->model()->index(row, column).data().toString();
  }
  // Walks the panel two levels deep, groups and then their child rows, and collects every child's
  // text. Deeper levels are not visited.
  QStringList PanelTexts() {
    QStringList texts;
    QStandardItemModel* model = window_.panelModel();
    for (int group = 0; group < model->rowCount(); ++group) {
      for (int row = 0; row < model->item(group)->rowCount(); ++row) texts << model->item(group)->child(row)->text();
    }
    return texts;
  }

  MainWindow window_;
  ledger::AccountKey account_ = 0;
};

// The File menu's and the toolbar's transaction commands run the investment
// register's own when an investment account is shown, Ctrl+N included.
TEST_F(InvestmentRegisterTest, TheWindowsTransactionCommandsRunTheInvestmentRegisters) {
  Show(window_);
  auto action = [&](const char* name) { return window_.findChild<QAction*>(QLatin1String(name)); };
  EXPECT_TRUE(action("addTransaction")->isEnabled());
  EXPECT_TRUE(action("toolTransaction")->isEnabled());
  // The edit command needs a selected row, and the register is still empty.
  EXPECT_FALSE(action("editTransaction")->isEnabled()) << "no row yet";
  // The title of the window `run` opens, which is then cancelled.
  auto titleOfNext = [&](const std::function<void()>& run) {
    QString title;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      look.stop();
      title = modal->windowTitle();
      qobject_cast<QDialog*>(modal)->reject();
    });
    look.start(10);
    run();
    return title.toStdString();
  };
  EXPECT_EQ(titleOfNext([&] { action("addTransaction")->trigger(); }), "Add Investment (Brokerage)");
  QTableView* view = window_.investmentRegister()->view();
  // Ctrl+N reaches the view's shortcut only when the main window is active and the view has focus.
  QApplication::setActiveWindow(&window_);
  view->setFocus();
  EXPECT_EQ(titleOfNext([&] { QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier); }), "Add Investment (Brokerage)");

  // One buy is entered and selected so that the row commands below have a row to act on.
  Enter("2026-11-02", 0, "Acme Corp", "10", "25.00", "9.95", "");
  window_.investmentRegister()->selectKey(window_.investmentRegister()->model()->lines()[0].row.key);
  EXPECT_TRUE(action("editTransaction")->isEnabled());
  EXPECT_TRUE(action("deleteTransaction")->isEnabled());
  EXPECT_TRUE(action("findTransaction")->isEnabled());
  // The void command stays off because it belongs to bank registers.
  EXPECT_FALSE(action("voidTransaction")->isEnabled()) << "a bank register's command";
  EXPECT_EQ(titleOfNext([&] { action("editTransaction")->trigger(); }), "Edit Investment (Brokerage)");
  // The answer is queued before the trigger. The delete question is asked, it is answered Cancel,
  // and the row is kept.
  prompter_.answer("Cancel");
  action("deleteTransaction")->trigger();
  ASSERT_FALSE(prompter_.asked.empty());
  EXPECT_EQ(window_.investmentRegister()->model()->rowCount(), 1) << "cancelled";
}

TEST_F(InvestmentRegisterTest, BuyAndSellShowRunningSharesValueAndTotals) {
  ASSERT_NE(account_, 0);
  EXPECT_TRUE(window_.investmentMode());
  EXPECT_EQ(window_.investmentRegister()->model()->rowCount(), 0);

  // The first entry names a security that does not exist yet, so the form creates it.
  Enter("2026-11-02", 0, "Acme Corp", "10", "25.00", "9.95", "");
  // Said at the form's security field, which has closed with the form since.
  EXPECT_EQ(LastBalloon().text, QStringLiteral("A new security was created"));
  // A sale of 4 shares at 30.00 with the total typed in: 4 × 30.00 = 120.00.
  Enter("2026-11-20", 1, "Acme Corp", "4", "30.00", "", "120.00");

  InvestmentModel* model = window_.investmentRegister()->model();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(Cell(0, InvestmentModel::Action), QStringLiteral("Buy"));
  EXPECT_EQ(Cell(0, InvestmentModel::Security), QStringLiteral("Acme Corp"));
  EXPECT_EQ(Cell(0, InvestmentModel::RunningShares), QStringLiteral("10"));
  // The value is 10 shares × $25.00 = $250.00.
  EXPECT_EQ(Cell(0, InvestmentModel::Value), QStringLiteral("$250.00"));
  // A price per share reads as paid, whatever sign the action stores.
  EXPECT_EQ(Cell(0, InvestmentModel::Price), QStringLiteral("$25.00"));
  // Cost plus commission, 250.00 + 9.95, shown negative because a buy takes money out.
  EXPECT_EQ(Cell(0, InvestmentModel::Total), QStringLiteral("-$259.95"));
  EXPECT_EQ(Cell(1, InvestmentModel::Shares), QStringLiteral("-4"));
  // The running shares are 10 bought minus 4 sold, giving 6.
  EXPECT_EQ(Cell(1, InvestmentModel::RunningShares), QStringLiteral("6"));
  EXPECT_EQ(Cell(1, InvestmentModel::Total), QStringLiteral("$120.00"));
  // The running total is -259.95 + 120.00 = -139.95.
  EXPECT_EQ(Cell(1, InvestmentModel::RunningTotal), QStringLiteral("-$139.95"));
  // Only the horizontal bit is tested, so any vertical alignment flags the model adds do not
  // matter.
  EXPECT_EQ(model->index(0, InvestmentModel::Total).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight,
            Qt::AlignRight);
  // The expected panel figure matches the $1,000.00 start minus the running total of -$139.95. On
  // failure, every panel text is printed.
  EXPECT_TRUE(PanelTexts().contains(QStringLiteral("Brokerage: $1,139.95"))) << PanelTexts().join(QLatin1Char(';')).toStdString();

  // Find by security, then delete the sale.
  window_.investmentRegister()->find("acme");
  EXPECT_EQ(window_.investmentRegister()->currentKey(), model->lines()[0].row.key);
  window_.investmentRegister()->findNext();
  EXPECT_EQ(window_.investmentRegister()->currentKey(), model->lines()[1].row.key);
  // A search with no match selects nothing and reports through the prompter instead.
  window_.investmentRegister()->find("nothing like it");
  ASSERT_FALSE(prompter_.messages.empty());
  EXPECT_EQ(prompter_.messages.back().text, "No investment matching \"nothing like it\" were found.");

  // Selects the sale row so that only the sale is deleted.
  window_.investmentRegister()->selectKey(model->lines()[1].row.key);
  prompter_.answer("Delete");
  window_.investmentRegister()->deleteInvestments();
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].title, "Delete Investments");
  EXPECT_EQ(model->rowCount(), 1);
  // With only the buy left, the figure is $1,000.00 minus -$259.95, giving $1,259.95.
  EXPECT_TRUE(PanelTexts().contains(QStringLiteral("Brokerage: $1,259.95")));
}

TEST_F(InvestmentRegisterTest, TheFormRefusesANegativePriceAtItsField) {
  bool refused = false;
  OnNextModal([&](QWidget* modal) {
    auto* form = qobject_cast<InvestmentDialog*>(modal);
    ASSERT_NE(form, nullptr);
    Type(Field<QLineEdit>(*form, "shares"), QStringLiteral("3"));
    Type(Field<QLineEdit>(*form, "price"), QStringLiteral("-2.00"));
    Click(*form, "ok");
    // The form counts as having refused if it is still open after OK was clicked.
    refused = form->isVisible();
    // The balloon is read as "field||text": the name of the field it points at, then its message.
    EXPECT_EQ(Balloon(), "price||Price Paid for Share should be positive.");
    // Rejecting the form lets addInvestment return. The zero row count below shows nothing was
    // saved.
    form->reject();
  });
  window_.investmentRegister()->addInvestment();
  EXPECT_TRUE(refused);
  EXPECT_EQ(window_.investmentRegister()->model()->rowCount(), 0);
}

}  // namespace
}  // namespace tallyvane::gui

namespace tallyvane::gui {
namespace {

class SecurityAndScheduleTest : public DialogTest {};

TEST_F(SecurityAndScheduleTest, SecuritiesAreAddedRefusedAsDuplicatesAndDeleted) {
  SecurityWindow list(context_, nullptr);
  Show(list);
  std::string refusal;
  // Records the balloon text only when the form stays open after OK; otherwise it clears the
  // refusal, so a refusal from an earlier call does not carry over. A refused form is rejected so
  // that addItem can return.
  auto add = [&](const QString& name, const QString& price) {
    bool shown = false;
    OnNextModal([&](QWidget* modal) {
      auto* form = qobject_cast<SecurityDialog*>(modal);
      ASSERT_NE(form, nullptr);
      shown = true;
      Type(Field<QLineEdit>(*form, "name"), name);
      Type(Field<QLineEdit>(*form, "price"), price);
      Click(*form, "ok");
      refusal = form->isVisible() ? Balloon() : std::string();
      if (form->isVisible()) form->reject();
    });
    list.addItem();
    EXPECT_TRUE(shown);
  };
  add(QStringLiteral("Harbor Index Fund"), QStringLiteral("61.25"));
  ASSERT_EQ(list.model()->rowCount(), 1);
  // Column 2 shows the price as money: "61.25" becomes $61.25.
  EXPECT_EQ(list.model()->index(0, 2).data().toString(), QStringLiteral("$61.25"));
  // The same name with a different price is still refused, so the duplicate test goes by name
  // alone.
  add(QStringLiteral("Harbor Index Fund"), QStringLiteral("1"));
  EXPECT_EQ(refusal, "name||A security with this name already exists.");
  EXPECT_EQ(list.model()->rowCount(), 1);

  // Deletion acts on the selection, so the only row is selected by its key first.
  list.selectKey(list.model()->keyAt(0));
  prompter_.answer("Delete");
  list.deleteItems();
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].title, "Delete security");
  EXPECT_EQ(list.model()->rowCount(), 0);
  EXPECT_TRUE(list.changed());
}

TEST_F(SecurityAndScheduleTest, AnInvestmentScheduleIsSavedAndPosted) {
  // Without an investment account the list does not open.
  EXPECT_FALSE(RunInvestmentScheduleList(context_, nullptr));
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages[0].title, "Schedule Investment Transactions");

  ledger::AccountValues values;
  values.name = "Brokerage";
  values.type = ledger::kInvestmentAccountType;
  const auto account = ledger::AddAccount(data(), values);
  ASSERT_TRUE(account);
  // The security's price is 2500 cents, $25.00.
  ASSERT_TRUE(planning::AddSecurity(data(), "Acme Corp", "ACME", store::Money(2500)));

  InvestmentScheduleListWindow list(context_, nullptr);
  Show(list);
  EXPECT_EQ(list.windowTitle(), QStringLiteral("Investment Scheduled Transactions"));
  bool shown = false;
  OnNextModal([&](QWidget* modal) {
    auto* form = qobject_cast<InvestmentScheduleDialog*>(modal);
    ASSERT_NE(form, nullptr);
    shown = true;
    Field<QComboBox>(*form, "security")->setCurrentText(QStringLiteral("Acme Corp"));
    // A non-numeric share count is refused at its field, and the form stays open so the same
    // handler can correct it.
    Type(Field<QLineEdit>(*form, "shares"), QStringLiteral("x"));
    Click(*form, "ok");
    EXPECT_EQ(Balloon(), "shares||Please enter only numbers for shares.");
    Type(Field<QLineEdit>(*form, "shares"), QStringLiteral("10"));
    Type(Field<QLineEdit>(*form, "price"), QStringLiteral("25.00"));
    Field<DateField>(*form, "next")->setDate(QDate(2026, 12, 10));
    Field<QCheckBox>(*form, "noEnd")->setChecked(true);
    Click(*form, "ok");
    // The form is rejected if it is still open, so a refusal cannot leave addSchedule blocked.
    if (form->isVisible()) form->reject();
  });
  list.addSchedule();
  ASSERT_TRUE(shown);
  ASSERT_EQ(list.model()->rowCount(), 1);
  // The cost is 10 shares × $25.00 = $250.00.
  EXPECT_EQ(list.model()->index(0, InvestmentScheduleModel::Cost).data().toString(), QStringLiteral("$250.00"));

  list.selectKey(list.model()->keyAt(0));
  Click(list, "postButton");
  // Posting writes a live investment row of 10 shares, with a total cost of -25000 cents on the
  // schedule's date. The LIKE ignores anything after the date.
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Investments WHERE Deleted = 0 AND NumberOfShares = 10 AND "
                   "TotalCost = -25000 AND TransactionDate LIKE '2026-12-10%'"),
            1);
  // After posting, the next date becomes 12/24/2026, fourteen days after the 12/10 posting.
  EXPECT_EQ(list.model()->index(0, InvestmentScheduleModel::Next).data().toString(), QStringLiteral("12/24/2026"));
}

}  // namespace
}  // namespace tallyvane::gui
