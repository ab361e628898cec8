// Each window's Alt keys: within one window a letter leads to one place
// only (the labels, buttons, boxes, tabs and menu titles it shows), and
// within one menu to one command.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <functional>
#include <map>
#include <memory>

#include "dialogs_fixture.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/account_list_window.h"
#include "gui/dialogs/category_dialog.h"
#include "gui/dialogs/category_window.h"
#include "gui/dialogs/payee_dialog.h"
#include "gui/dialogs/payee_window.h"
#include "gui/dialogs/transaction_dialog.h"
#include "gui/main_window.h"
#include "gui/planning/budget_windows.h"
#include "gui/planning/schedule_list_window.h"
#include "gui/planning/schedule_windows.h"
#include "gui/planning/security_windows.h"
#include "gui/reports/report_window.h"
#include "gui/settings/settings_windows.h"
#include "gui/statements/institution_dialog.h"
#include "planning/schedules.h"

namespace tallyvane::gui {
namespace {

// The letter after the single '&' of a caption, or 0.
QChar Mnemonic(const QString& text) {
  // Scans each '&' in turn: a doubled "&&" is a literal ampersand, so it is stepped over as one
  // pair. For example, "Save && &Close" skips the pair and returns 'c'. A lone '&' at the very end
  // has no letter after it, so the loop stops and the result is the null QChar.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    // Lowercased so that "&S" and "&s" count as the same Alt key.
    return text[i + 1].toLower();
  }
  return {};
}

// Gathers the captions that share one scope and records every caption whose letter was already
// claimed by an earlier one.
class Letters {
 public:
  void add(const QString& where, const QString& caption) {
    const QChar letter = Mnemonic(caption);
    // Captions with no mnemonic take part in no clash.
    if (letter.isNull()) return;
    // operator[] inserts an empty string for a letter not yet seen, so an empty entry means
    // "unclaimed".
    QString& first = seen_[letter];
    if (first.isEmpty()) {
      first = where + QStringLiteral(" \"") + caption + QLatin1Char('"');
      return;
    }
    // Each later caption is reported against the first holder only, so three captions on one
    // letter give two clash lines.
    clashes_ << QStringLiteral("Alt+%1: %2 and %3 \"%4\"").arg(letter, first, where, caption);
  }
  [[nodiscard]] const QStringList& clashes() const { return clashes_; }

 private:
  std::map<QChar, QString> seen_;
  QStringList clashes_;
};

// What clashes in `window` as it stands: what it shows, and in each of its
// menus.
QStringList Clashes(QWidget& window) {
  // letters covers the whole window (labels, buttons, groups, tabs and menu titles); clashes
  // gathers the per-menu results.
  Letters letters;
  QStringList clashes;
  // isVisibleTo counts a widget as shown if it would be visible once the window is. Pages hidden
  // behind a tab are therefore left out, which is why the test below checks each page in turn.
  auto shown = [&window](const QWidget* widget) { return widget->isVisibleTo(&window); };
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    // A label without a buddy has nowhere to send its key, so only buddied labels are counted.
    if (label->buddy() != nullptr && shown(label)) letters.add(QStringLiteral("label"), label->text());
  }
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    // Buttons whose top-level widget is a QMenu belong to a popup and not to the window's own
    // surface.
    if (shown(button) && qobject_cast<const QMenu*>(button->window()) == nullptr) {
      letters.add(QStringLiteral("button"), button->text());
    }
  }
  for (const QGroupBox* box : window.findChildren<QGroupBox*>()) {
    if (shown(box)) letters.add(QStringLiteral("group"), box->title());
  }
  for (const QTabBar* tabs : window.findChildren<QTabBar*>()) {
    if (!shown(tabs)) continue;
    // Every tab title counts, not only the current one, since all of them stay on screen.
    for (int i = 0; i < tabs->count(); ++i) letters.add(QStringLiteral("tab"), tabs->tabText(i));
  }
  // Only the first QMenuBar found is examined.
  if (const QMenuBar* bar = window.findChild<QMenuBar*>(); bar != nullptr && shown(bar)) {
    for (QAction* top : bar->actions()) {
      // Menu titles share the window's letters, but each menu's items get their own Letters, so
      // one letter used in two different menus is not a clash.
      letters.add(QStringLiteral("menu"), top->text());
      if (top->menu() == nullptr) continue;
      Letters items;
      for (QAction* item : top->menu()->actions()) {
        // Separators carry no caption, and each item is tagged with its menu's title so the report
        // says which menu clashes.
        if (!item->isSeparator()) items.add(top->text() + QStringLiteral(" item"), item->text());
      }
      clashes << items.clashes();
    }
  }
  // Per-menu clashes come first in the result, then the window-wide ones.
  clashes << letters.clashes();
  return clashes;
}

using MnemonicsTest = DialogTest;

TEST_F(MnemonicsTest, EveryLetterOfAWindowLeadsToOnePlace) {
  // A budget must exist so that the budget list and budget report open with content.
  ASSERT_TRUE(planning::CreateBudget(data(), "Home"));
  // Shared by both PeriodWindow entries.
  reports::PeriodMemory memory;
  // Factories build each window only when its turn comes, so one window at a time is alive,
  // checked and closed.
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows = {
      {"main window", [&] { return std::make_unique<MainWindow>(context_); }},
      {"transaction form", [&] { return std::make_unique<TransactionDialog>(context_, nullptr, kChecking, std::nullopt); }},
      {"account form", [&] { return std::make_unique<AccountDialog>(context_, nullptr, kChecking); }},
      {"category form", [&] { return std::make_unique<CategoryDialog>(context_, nullptr, std::nullopt); }},
      {"payee form", [&] { return std::make_unique<PayeeDialog>(context_, nullptr, std::nullopt); }},
      {"accounts", [&] { return std::make_unique<AccountListWindow>(context_, nullptr); }},
      {"categories", [&] { return std::make_unique<CategoryWindow>(context_, nullptr); }},
      {"payees", [&] { return std::make_unique<PayeeWindow>(context_, nullptr); }},
      {"securities", [&] { return std::make_unique<SecurityWindow>(context_, nullptr); }},
      {"budgets", [&] { return std::make_unique<BudgetListWindow>(context_, nullptr); }},
      {"new budget", [&] { return std::make_unique<NewBudgetWizardDialog>(context_, nullptr); }},
      {"budget report", [&] { return std::make_unique<BudgetPeriodWindow>(context_, nullptr); }},
      {"payee report",
       [&] { return std::make_unique<PeriodWindow>(context_, memory, QStringLiteral("Expenses by Payee"), true, false, nullptr); }},
      {"activity report",
       [&] { return std::make_unique<PeriodWindow>(context_, memory, QStringLiteral("Account Activity"), false, true, nullptr); }},
      {"scheduled transactions", [&] { return std::make_unique<ScheduleListWindow>(context_, nullptr); }},
      {"schedule form",
       [&] { return std::make_unique<ScheduleDialog>(context_, nullptr, planning::NewScheduleForm(data())); }},
      {"options", [&] { return std::make_unique<OptionsSheetWindow>(context_, nullptr); }},
      {"mail settings", [&] { return std::make_unique<MailSettingsWindow>(context_, nullptr); }},
      {"backup", [&] { return std::make_unique<BackupWindow>(context_, nullptr); }},
      {"add institution", [&] { return std::make_unique<AddInstitutionDialog>(context_, nullptr); }},
  };
  for (const auto& [name, make] : windows) {
    // Tags every failure inside this iteration with the window's name.
    SCOPED_TRACE(name);
    std::unique_ptr<QWidget> window = make();
    window->show();
    // Lets queued events run before the widgets are inspected.
    QTest::qWait(1);
    // A sheet of tabs: each page, with the tab bar.
    if (auto* tabs = window->findChild<QTabWidget*>()) {
      // Makes each page current in turn so that its widgets count as shown; only the first
      // QTabWidget found is paged through this way.
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // The second Clashes call only builds the failure text; gtest evaluates the streamed
        // message only when the expectation fails.
        EXPECT_TRUE(Clashes(*window).isEmpty()) << "page " << i << ": " << Clashes(*window).join('\n').toStdString();
      }
    } else {
      EXPECT_TRUE(Clashes(*window).isEmpty()) << Clashes(*window).join('\n').toStdString();
    }
    window->close();
  }
}

}  // namespace
}  // namespace tallyvane::gui
