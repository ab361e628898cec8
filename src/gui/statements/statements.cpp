/*
 * Starts statement imports and online retrieval for an account, and shows the window that follows.
 * An OFX file is read into text, opened as an ImportReview and shown in a modal
 * ImportReviewWindow. A CSV file has its first line read as column names and goes to
 * CsvMatchDialog. Retrieval passes a progress window, a password prompt and a review opener
 * through RetrievalPorts and collects whether any step changed data. A drop of one local .ofx,
 * .qfx or .csv file onto a window is caught by an event filter, which runs the import only after
 * the drop has finished.
 */
#include "gui/statements/statements.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <optional>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/base/qt_progress.h"
#include "gui/statements/csv_match_dialog.h"
#include "gui/statements/institution_dialog.h"
#include "gui/statements/review_window.h"
#include "import/csv_import.h"
#include "import/import_review.h"
#include "import/statement_file.h"
#include "ledger/accounts.h"
#include "online/online_settings.h"
#include "online/retrieve.h"

namespace tallyvane::gui {
namespace {

// Returns an empty path when the dialog is cancelled or yields no file; callers treat that as
// nothing to do. The translated filter comes first and "All files (*)" is always offered second.
std::filesystem::path ChooseFile(QWidget* parent, const QString& title, const char* filter, const QString& suffix) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QObject::tr(filter), QObject::tr("All files (*)")});
  dialog.setDefaultSuffix(suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

// A dropped file and the account it goes to, remembered by the drop filter.
class StatementDropFilter final : public QObject {
 public:
  // The filter is parented to the window, so the window owns it. currentAccount is asked at every
  // drag event, so the file goes to the account that is current at drop time.
  StatementDropFilter(QWidget* window, GuiContext& context, std::function<ledger::AccountKey()> currentAccount,
                      std::function<void(bool)> done)
      : QObject(window), window_(window), context_(context), account_(std::move(currentAccount)),
        done_(std::move(done)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only events for the window itself are handled; events for any other object pass through.
    if (watched != window_) return false;
    // Enter and move are both answered, so the cursor shows whether a drop is allowed. A drop is
    // allowed only for one importable local file while a nonzero account is current. Returning
    // true keeps the window from handling the event itself.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* drag = static_cast<QDropEvent*>(event);
      if (!DroppedFile(drag->mimeData()).isEmpty() && account_() != 0) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString file = DroppedFile(drop->mimeData());
      const ledger::AccountKey account = account_();
      // A drop that fails these checks is still consumed, but it is not accepted.
      if (file.isEmpty() || account == 0) return true;
      drop->acceptProposedAction();
      // The import's windows are modal; opening them after the drop lets
      // the drag end first.
      QMetaObject::invokeMethod(
          this,
          [this, file, account] {
            // The file and account were captured by value at drop time, and this lambda runs from
            // the event loop after the drop event has returned.
            const std::filesystem::path path(file.toStdString());
            // Any file that is not OFX is taken as CSV, because DroppedFile already refused the
            // None kind.
            const bool changed = KindOfDroppedFile(file) == DroppedKind::Ofx
                                     ? RunOfxImport(context_, window_, account, path)
                                     : RunCsvImport(context_, window_, account, path);
            // done is optional; it receives whether the import wrote anything.
            if (done_) done_(changed);
          },
          Qt::QueuedConnection);
      return true;
    }
    return false;
  }

 private:
  // Yields the local path only when exactly one URL is dragged, it is a local file and its suffix
  // is known; in every other case, several files included, it yields an empty string.
  static QString DroppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile()) return {};
    const QString file = url.toLocalFile();
    return KindOfDroppedFile(file) == DroppedKind::None ? QString() : file;
  }

  QWidget* window_;
  GuiContext& context_;
  std::function<ledger::AccountKey()> account_;
  std::function<void(bool)> done_;
};

}  // namespace

namespace {

// The window runs modally. The result comes from imported(), not from the dialog's return code, so
// closing the window after a refused commit gives false.
bool ShowImportReview(GuiContext& context, QWidget* parent, import::ImportReview& review) {
  ImportReviewWindow window(context, parent, review);
  window.exec();
  return window.imported();
}

}  // namespace

// Takes statement text that is already in memory; retrieval uses this path.
bool RunImportReview(GuiContext& context, QWidget* parent, ledger::AccountKey account, std::string_view statement) {
  import::ImportReview review = import::ImportReview::Open(context.data, account, statement, context.prompter);
  return ShowImportReview(context, parent, review);
}

bool RunOfxImport(GuiContext& context, QWidget* parent, ledger::AccountKey account, std::filesystem::path file) {
  // The account must take statements before any file is asked for.
  if (!import::TakesStatements(context.data, account)) return false;
  if (file.empty()) {
    file = ChooseFile(parent, QObject::tr("Locate OFX file"), kOfxFilter, QStringLiteral("ofx"));
    if (file.empty()) return false;
  }
  std::optional<import::ImportReview> review;
  {
    // When the file cannot be read, its message is shown and no review opens.
    const import::StatementText text = import::ReadStatementFile(file);
    if (!text.ok) {
      context.prompter.message("Error opening file", text.message, store::Icon::Error);
      return false;
    }
    review.emplace(import::ImportReview::Open(context.data, account, text.text, context.prompter));
  }
  // The file's text is gone once its rows are read; the review holds only those.
  return ShowImportReview(context, parent, *review);
}

bool RunCsvImport(GuiContext& context, QWidget* parent, ledger::AccountKey account, std::filesystem::path file) {
  // Only a zero account key is refused here; no TakesStatements check is made before the CSV path.
  if (account == 0) return false;
  if (file.empty()) {
    file = ChooseFile(parent, QObject::tr("Locate CSV file"), kCsvFilter, QStringLiteral("csv"));
    if (file.empty()) return false;
  }
  store::Status error;
  // Only the first line is read, as column names for the matching dialog. On failure, error
  // carries the title and message that are shown.
  std::optional<std::vector<std::string>> columns = import::CsvColumns(file, &error);
  if (!columns) {
    context.prompter.message(error.title, error.message, store::Icon::Error);
    return false;
  }
  CsvMatchDialog dialog(context, parent, account, file, std::move(*columns));
  dialog.exec();
  // imported() decides the result, whichever button closed the dialog.
  return dialog.imported();
}

// The suffix is compared lower-cased, so "Bank.QFX" counts as OFX; qfx and ofx are treated alike.
DroppedKind KindOfDroppedFile(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QLatin1String("ofx") || suffix == QLatin1String("qfx")) return DroppedKind::Ofx;
  if (suffix == QLatin1String("csv")) return DroppedKind::Csv;
  return DroppedKind::None;
}

bool RunRetrieval(GuiContext& context, QWidget* parent, ledger::AccountKey account,
                  const std::function<bool()>& editAccount) {
  if (!import::TakesStatements(context.data, account)) return false;
  // The review opener and the account editor both capture changed by reference. They are called
  // only inside StartRetrieval, while this frame is alive.
  bool changed = false;
  QtProgress progress(parent);
  // The braced empty members start default-constructed; the ones used are assigned below.
  online::RetrievalPorts ports{context.prompter, progress, {}, {}, {}};
  ports.exchange.caFile = online::ReadOnlineSettings(context.settings).caFile;
  // Input is masked, and cancelling the prompt yields nullopt.
  ports.askPassword = [parent](std::string_view title, std::string_view label) -> std::optional<std::string> {
    QInputDialog prompt(parent);
    prompt.setObjectName(QStringLiteral("retrievePassword"));
    prompt.setWindowTitle(Q(title));
    prompt.setLabelText(Q(label));
    prompt.setTextEchoMode(QLineEdit::Password);
    prompt.setInputMode(QInputDialog::TextInput);
    if (prompt.exec() != QDialog::Accepted) return std::nullopt;
    return S(prompt.textValue());
  };
  ports.openReview = [&](std::string_view statement) {
    // The exchange is over; its window goes before the review opens.
    progress.finish();
    // RunImportReview is written before "|| changed" so the review still runs when changed is
    // already true.
    changed = RunImportReview(context, parent, account, statement) || changed;
  };
  const std::function<bool()> edit = [&] {
    // A missing editAccount counts as not saved.
    const bool saved = editAccount && editAccount();
    changed = changed || saved;
    return saved;
  };
  (void)online::StartRetrieval(context.data, context.settings, account, ports, edit);
  return changed;
}

bool RunAddInstitution(GuiContext& context, QWidget* parent, std::string* added) {
  AddInstitutionDialog dialog(context, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // added is optional, and it is written only after the dialog was accepted.
  if (added != nullptr) *added = dialog.added();
  return true;
}

void AcceptStatementDrops(QWidget* window, GuiContext& context, std::function<ledger::AccountKey()> currentAccount,
                          std::function<void(bool)> done) {
  // Without setAcceptDrops the window gets no drag events at all, so the filter would never see
  // them.
  window->setAcceptDrops(true);
  window->installEventFilter(new StatementDropFilter(window, context, std::move(currentAccount), std::move(done)));
}

}  // namespace tallyvane::gui
