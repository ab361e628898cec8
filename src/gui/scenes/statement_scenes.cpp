/*
 * Stages screenshot scenes of the statement windows. The caller supplies whenModalOpens and
 * whenMessageShows; each scene arms them, or its own timers, before calling a blocking Run*
 * function, so the timers fire inside that flow's modal loops. The "review" scene first commits
 * part of the statement so the review shows duplicates, and "retrieve" answers the password prompt
 * as it polls.
 */
#include "gui/scenes/statement_scenes.h"

#include <QApplication>
#include <QInputDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gui/base/balloon.h"
#include "gui/base/gui_context.h"
#include "gui/main_window.h"
#include "gui/statements/csv_match_dialog.h"
#include "gui/statements/review_window.h"
#include "gui/statements/statements.h"
#include "import/import_review.h"
#include "import/statement_file.h"
#include "ledger/balances.h"

namespace tallyvane::gui {
namespace {

std::filesystem::path SceneFile(const char* variable) {
  const char* file = std::getenv(variable);
  // An unset variable or a path that does not exist ends the program with code 2.
  if (file == nullptr || !std::filesystem::exists(file)) {
    std::fprintf(stderr, "tallyvane: %s names no file\n", variable);
    std::exit(2);
  }
  return file;
}

}  // namespace

bool RunStatementScene(const QString& scene, MainWindow& window, GuiContext& context, const QString& path,
                       const WhenModalOpensFn& whenModalOpens, const std::function<void(const QString&)>& whenMessageShows) {
  if (scene == QLatin1String("review")) {
    const import::StatementText text = import::ReadStatementFile(SceneFile("TALLYVANE_SCREENSHOT_OFX"));
    const ledger::AccountKey account = window.currentAccount();
    {
      // An earlier import of every third row, so the review marks those.
      import::ImportReview earlier = import::ImportReview::Open(context.data, account, text.text, context.prompter);
      // `i % 3 == 1` ticks rows 1, 4, 7 and so on, so a third of the statement is already in the
      // book when the real review opens.
      for (std::size_t i = 0; i < earlier.rows().size(); ++i) earlier.rows()[i].ticked = i % 3 == 1;
      // The earlier commit runs with no progress window.
      store::NullProgress quiet;
      (void)earlier.commit(quiet, context.prompter);
      // Balances are refreshed so they include the earlier commit before the review opens.
      ledger::UpdateAllCurrentBalances(context.data);
    }
    whenModalOpens(path, [](QWidget* modal) {
      HideBalloon();
      if (auto* review = dynamic_cast<ImportReviewWindow*>(modal)) {
        review->showMaximized();
        // Row 1 is one of the rows committed earlier, so the current cell lands on a marked
        // duplicate.
        review->rowsView()->setCurrentIndex(review->rowsView()->model()->index(1, ReviewRowModel::Category));
      }
    });
    RunImportReview(context, &window, account, text.text);
    return true;
  }
  if (scene == QLatin1String("csv")) {
    const std::filesystem::path file = SceneFile("TALLYVANE_SCREENSHOT_CSV");
    whenModalOpens(path, [](QWidget* modal) {
      HideBalloon();
      if (auto* dialog = dynamic_cast<CsvMatchDialog*>(modal)) {
        dialog->assign(0, 3);  // Amount
        dialog->assign(1, 1);  // Transaction Date
        dialog->assign(2, 2);  // Payee
        dialog->assign(5, 6);  // Transaction Number
        dialog->fieldsView()->setCurrentIndex(dialog->fieldsView()->model()->index(3, 1));
      }
    });
    RunCsvImport(context, &window, window.currentAccount(), file);
    return true;
  }
  if (scene == QLatin1String("retrieve")) {
    // Retrieval from the loopback bank scripts/screenshots sets up: the
    // password prompt answered, the picture taken once the review is up.
    auto* poll = new QTimer(&window);
    // Every 100 ms: an input prompt gets the text "screenshot" and is accepted; anything other
    // than the review is ignored, and once the review is up polling stops and whenModalOpens takes
    // over with its own delay.
    QObject::connect(poll, &QTimer::timeout, [poll, path, whenModalOpens] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
        prompt->setTextValue(QStringLiteral("screenshot"));
        prompt->accept();
        return;
      }
      if (dynamic_cast<ImportReviewWindow*>(modal) == nullptr) return;
      poll->stop();
      whenModalOpens(path, [](QWidget* review) { review->resize(1100, 620); });
    });
    poll->start(100);
    RunRetrieval(context, &window, window.currentAccount(), [] { return false; });
    return true;
  }
  if (scene == QLatin1String("csv-done")) {
    // The same matching, imported: the picture is the closing message.
    const std::filesystem::path file = SceneFile("TALLYVANE_SCREENSHOT_CSV");
    // 900 ms in, the match dialog gets the same assignments as the "csv" scene and its import
    // button is clicked; whenMessageShows then waits for the closing message.
    QTimer::singleShot(900, [] {
      auto* dialog = dynamic_cast<CsvMatchDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialog->assign(0, 3);
      dialog->assign(1, 1);
      dialog->assign(2, 2);
      dialog->assign(5, 6);
      if (auto* button = dialog->findChild<QPushButton*>(QStringLiteral("import"))) button->click();
    });
    whenMessageShows(path);
    RunCsvImport(context, &window, window.currentAccount(), file);
    return true;
  }
  return false;
}

}  // namespace tallyvane::gui
