// The category and payee windows and their forms: lines as the core orders
// them, add and edit through the forms, delete after the question, find, and
// the payee form's replace question.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>

#include "dialogs_fixture.h"
#include "gui/dialogs/category_dialog.h"
#include "gui/dialogs/category_window.h"
#include "gui/dialogs/payee_dialog.h"
#include "gui/dialogs/payee_window.h"
#include "ledger/categories.h"
#include "ledger/payees.h"

namespace tallyvane::gui {
namespace {

using ListsTest = DialogTest;

// Reads the display text of column 0 at the given row; the first test compares it with each core
// line's full name, so column 0 is where the window shows names.
std::string RowText(ListWindow& window, int row) {
  return window.model()->index(row, 0).data().toString().toStdString();
}

TEST_F(ListsTest, CategoryWindowListsHeadersWithTheirSubcategories) {
  CategoryWindow window(context_, nullptr);
  Show(window);
  // The expected lines come from the same ledger function the window follows, so the test checks
  // count and order without hard-coding the template's categories.
  const auto lines = ledger::CategoryWindowLines(data());
  ASSERT_EQ(window.model()->rowCount(), static_cast<int>(lines.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(RowText(window, static_cast<int>(i)), lines[i].fullName);
    // The kind on top-level lines only.
    const std::string kind = lines[i].parent != 0 ? "" : lines[i].expense ? "Expense" : "Income";
    // Column 1 holds the kind, and only top-level lines show it: any line with a nonzero parent
    // must leave this cell empty.
    EXPECT_EQ(window.model()->index(static_cast<int>(i), 1).data().toString().toStdString(), kind)
        << lines[i].fullName;
  }
  EXPECT_EQ(Field<QPushButton>(window, "find")->text().toStdString(), "Find Category");
  // Type selects all before typing, so "groc" replaces whatever the find field held; after Find
  // the selection must be exactly key 20 and nothing else.
  Type(window.findField(), "groc");
  Click(window, "find");
  EXPECT_EQ(window.selectedKeys(), (std::vector<int32_t>{20}));
}

TEST_F(ListsTest, CategoryFormRefusesAChildWithoutParentAndSavesAHeader) {
  CategoryDialog form(context_, nullptr, std::nullopt);
  Show(form);
  EXPECT_EQ(form.windowTitle().toStdString(), "Add Category");
  Type(Field<QLineEdit>(form, "name"), "Hobbies");
  // The header box is still unchecked, so the category needs a parent; OK raises the balloon at
  // the parent combo and the form stays open with nothing saved.
  Click(form, "ok");
  EXPECT_EQ(Balloon(), "parent|Select a parent|You can`t add non-parent category without setting its parent");
  EXPECT_TRUE(form.isVisible());

  // The parent list holds the headers of the chosen kind only.
  auto* parent = Field<QComboBox>(form, "parent");
  // "Food" is offered and "Income" is not, so the parent list is limited to headers of the current
  // kind, expense by default as the saved Expense = 1 below confirms.
  EXPECT_GE(parent->findText("Food"), 0);
  EXPECT_LT(parent->findText("Income"), 0);
  // Checking the header box makes the category top-level and disables the parent combo, so the
  // second OK passes the parent check.
  QTest::mouseClick(Field<QCheckBox>(form, "header"), Qt::LeftButton);
  EXPECT_FALSE(parent->isEnabled());
  Click(form, "ok");
  ASSERT_EQ(form.result(), QDialog::Accepted) << Balloon();
  // Parent 0 looks the name up among top-level categories; the two queries then confirm the row
  // was stored as an expense header.
  const auto key = ledger::FindCategoryId(data(), "Hobbies", 0);
  ASSERT_TRUE(key);
  EXPECT_EQ(Number("SELECT Header FROM Categories WHERE ID = " + std::to_string(*key)), 1);
  EXPECT_EQ(Number("SELECT Expense FROM Categories WHERE ID = " + std::to_string(*key)), 1);
}

TEST_F(ListsTest, CategoryWindowDeletesAfterTheQuestion) {
  CategoryWindow window(context_, nullptr);
  Show(window);
  window.selectKey(9);  // Auto | Fuel
  // The scripted answers are used in order, one per question; "Cancel" makes the first Delete key
  // ask and then leave the row alone, so Deleted stays 0.
  prompter_.answer("Cancel");
  QTest::keyClick(window.view(), Qt::Key_Delete);
  EXPECT_EQ(Number("SELECT Deleted FROM Categories WHERE ID = 9"), 0);
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].title, "Delete Categories");
  EXPECT_EQ(prompter_.asked[0].text, "Are you sure that you would like to delete the selected categories?");

  // The second answer belongs to the second Delete key: the row is only marked deleted, drops out
  // of the model (rowOfKey gives -1), and the window reports a change.
  prompter_.answer("Delete");
  QTest::keyClick(window.view(), Qt::Key_Delete);
  EXPECT_EQ(Number("SELECT Deleted FROM Categories WHERE ID = 9"), 1);
  EXPECT_EQ(window.model()->rowOfKey(9), -1);
  EXPECT_TRUE(window.changed());
}

TEST_F(ListsTest, PayeeFormAsksBeforeReplacingAPayeeOfTheSameName) {
  // An existing "Acme" makes the form's save meet a name clash; the payee count is taken
  // afterwards so that replacing can be shown to add no row.
  ASSERT_TRUE(ledger::AddPayee(data(), "Acme", "old notes"));
  const int64_t payees = Number("SELECT COUNT(*) FROM PayAccounts");
  PayeeDialog form(context_, nullptr, std::nullopt);
  Show(form);
  Type(Field<QLineEdit>(form, "name"), "Acme");
  Field<QPlainTextEdit>(form, "notes")->setPlainText("new notes");

  // A declined replace is no input error: the form stays open and no balloon appears.
  prompter_.answer("Cancel");
  Click(form, "ok");
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].title, "Add Payee");
  EXPECT_EQ(prompter_.asked[0].text, "The payee exists. Do you want to replace the existing payee?");
  EXPECT_EQ(prompter_.asked[0].buttons, (std::vector<std::string>{"Replace Payee", "Cancel"}));
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(Balloon().empty());

  // Replacing rewrites the existing payee in place: the count is unchanged and the live "Acme" row
  // now carries the new notes.
  prompter_.answer("Replace Payee");
  Click(form, "ok");
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM PayAccounts"), payees);
  EXPECT_EQ(Text("SELECT Notes FROM PayAccounts WHERE PayName = 'Acme' AND Deleted = 0"), "new notes");
}

TEST_F(ListsTest, PayeeWindowHidesTheBalancingPayeeAndDeletesAfterTheQuestion) {
  const auto acme = ledger::AddPayee(data(), "Acme", "");
  ASSERT_TRUE(acme);
  // The balancing payee is added straight through the ledger so the loop below can show the window
  // leaves it out by name.
  ASSERT_TRUE(ledger::AddPayee(data(), std::string(ledger::kBalanceAdjustingEntry), ""));
  PayeeWindow window(context_, nullptr);
  Show(window);
  EXPECT_EQ(Field<QPushButton>(window, "find")->text().toStdString(), "Find Payee");
  for (int row = 0; row < window.model()->rowCount(); ++row) {
    EXPECT_NE(RowText(window, row), ledger::kBalanceAdjustingEntry);
  }
  ASSERT_GE(window.model()->rowOfKey(*acme), 0);

  {
    // The blank form is scoped so it is destroyed before the list window is used again; OK with no
    // name must balloon at the name field.
    PayeeDialog blank(context_, &window, std::nullopt);
    Show(blank);
    Click(blank, "ok");
    EXPECT_EQ(Balloon(), "name|Payee name required|Please enter a name for this payee.");
  }

  // Showing the list again makes it the active window after the child form, so the Delete key
  // below reaches its view.
  Show(window);
  window.view()->setFocus();
  window.selectKey(*acme);
  prompter_.answer("Delete");
  QTest::keyClick(window.view(), Qt::Key_Delete);
  // back() is read rather than index 0 because only the latest question matters; the test requires
  // at least one to have been asked.
  ASSERT_FALSE(prompter_.asked.empty());
  EXPECT_EQ(prompter_.asked.back().title, "Delete payee");
  EXPECT_EQ(window.model()->rowOfKey(*acme), -1);
  EXPECT_EQ(Number("SELECT Deleted FROM PayAccounts WHERE ID = " + std::to_string(*acme)), 1);
}

}  // namespace
}  // namespace tallyvane::gui
