// Every window flow that shows progress, run with the program's own message
// boxes: each question and closing message is looked at for longer than a
// progress window waits before it shows, must then be the active window with
// nothing over it, and is answered by a click on its button; the operation is
// then found done.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/backup.h"
#include "dialogs_fixture.h"
#include "gui/base/qt_progress.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/account_list_window.h"
#include "gui/settings/settings_windows.h"
#include "gui/statements/csv_match_dialog.h"
#include "gui/statements/review_window.h"
#include "gui/statements/statements.h"
#include "online/directory.h"
#include "online/online_fixture.h"
#include "online/online_settings.h"
#include "online/retrieve.h"
#include "store/files.h"
#include "store/secure.h"

namespace tallyvane::gui {
namespace {

// Longer than a progress window waits before it shows itself.
constexpr int kLookMs = 700;

// Scans every top-level widget and reports whether any QProgressDialog among them is visible; a
// progress window still waiting out its show delay is not visible yet, which is why callers first
// wait kLookMs.
bool ProgressShowing() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QProgressDialog*>(window) != nullptr && window->isVisible()) return true;
  }
  return false;
}

// Strips every '&' mnemonic marker, so a button captioned "&Delete" compares equal to the step
// text "Delete".
QString Plain(QString caption) { return caption.remove(QLatin1Char('&')); }

// Answers the message boxes of a flow in order, as a person does. Whatever
// goes wrong is written down, and a box that cannot be answered is closed as
// Escape would, so a fault fails the test rather than hanging it.
class BoxScript {
 public:
  // One expected box: the window title it must carry and the caption, without mnemonic markers, of
  // the button to click on it.
  struct Step {
    std::string title;
    std::string button;
  };
  // Polling starts at construction and runs every 5 ms whenever the event loop does, including
  // inside a flow's modal loops. The script must therefore be built before the flow that opens its
  // boxes is started.
  BoxScript(std::initializer_list<Step> steps) : steps_(steps) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(5);
  }
  // True once every step has been matched by a box with its title. A matched step counts even if
  // problems were recorded for it, so callers check problems as well.
  [[nodiscard]] bool done() const { return next_ == steps_.size(); }
  // One readable line per fault found; empty when every box arrived in order, stood on top and
  // closed from its button.
  std::vector<std::string> problems;

 private:
  // Returns the first visible QMessageBox in Qt's list of top-level widgets, or null when none
  // shows.
  static QMessageBox* VisibleBox() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
  }

  // A box is handled only on a later tick that still finds the same box. For one appearing at 0
  // ms, ticks every 5 ms keep looking until the first tick at or after 700 ms, which checks and
  // answers it.
  void tick() {
    QMessageBox* box = VisibleBox();
    if (box == nullptr) return;
    // A new or replaced box restarts the look period.
    if (box != current_) {
      current_ = box;
      seen_.start();
      return;
    }
    if (seen_.elapsed() < kLookMs) return;
    // Forgetting the box means one still showing after this tick is treated as a fresh sighting
    // and waited on again before anything else is done with it.
    current_ = nullptr;
    const std::string title = box->windowTitle().toStdString();
    // Past the last step, or under the wrong title: the box is noted and closed as Escape would.
    // The step index stays, so the expected box can still come later.
    if (next_ >= steps_.size() || steps_[next_].title != title) {
      problems.push_back("unexpected box \"" + title + "\": " + box->text().toStdString());
      box->reject();
      return;
    }
    // The step is consumed before the stacking checks, so a box that shows under another window
    // still advances done() while its fault goes into problems.
    const Step& step = steps_[next_++];
    if (QApplication::activeModalWidget() != box) {
      const QWidget* over = QApplication::activeModalWidget();
      problems.push_back("\"" + title + "\" is under " + (over ? over->metaObject()->className() : "nothing"));
    }
    if (QApplication::activeWindow() != box) problems.push_back("\"" + title + "\" is not the active window");
    if (ProgressShowing()) problems.push_back("a progress window shows with \"" + title + "\"");
    QAbstractButton* button = nullptr;
    // If several buttons share the caption, the last one listed is used.
    for (QAbstractButton* candidate : box->buttons()) {
      if (Plain(candidate->text()).toStdString() == step.button) button = candidate;
    }
    if (button == nullptr || !button->isEnabled() || !button->isVisible()) {
      problems.push_back("\"" + title + "\" has no usable button " + step.button);
      box->reject();
      return;
    }
    // A real mouse click through the event system, so a disabled or covered button behaves as it
    // would for a person; the box is expected to close from it.
    QTest::mouseClick(button, Qt::LeftButton);
    // Still visible after the click means the click did not end the box; rejecting it keeps the
    // flow from waiting forever.
    if (box->isVisible()) {
      problems.push_back("the click on " + step.button + " did not reach \"" + title + "\"");
      box->reject();
    }
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  // Guarded pointer: if the box is deleted between ticks it reads null, so a later box is never
  // taken for it.
  QPointer<QMessageBox> current_;
  QElapsedTimer seen_;
  // Destroyed with the script, which stops the polling.
  QTimer timer_;
};

// Each problem on its own line, newline-terminated; no problems gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

class ProgressFlowTest : public DialogTest {
 protected:
  // Any folder-chooser hook is cleared, the main window is shown, and the live prompter is given
  // main_ as its parent widget, so flows run against a visible owner.
  ProgressFlowTest() {
    SetFolderChooser({});
    Show(main_);
    live_.setParentWidget(&main_);
  }
  // Clears the folder-chooser hook again, so a lambda capturing a finished test's locals is not
  // left installed.
  ~ProgressFlowTest() override { SetFolderChooser({}); }

  // Counts the transactions not marked deleted.
  int64_t LiveRows() { return Number("SELECT COUNT(*) FROM Transactions WHERE Deleted = 0"); }
  // Enters an amount on the checking account through the ledger with a recording prompter, so no
  // real box appears; a failed entry fails the test.
  void AddPurchase(const std::string& amount) {
    ledger::EntryForm form = ledger::NewEntryForm(data(), kChecking);
    form.amountText = amount;
    tallyvane::testing::RecordingPrompter quiet;
    ASSERT_TRUE(ledger::EnterTransaction(data(), form, quiet).status.ok());
  }
  // The names of the files a backup of the data folder must hold.
  std::set<std::string> DataFolderFiles() {
    // Skips anything that is not a regular file, and whatever IsDatabaseCompanion reports as
    // belonging with the data file.
    std::set<std::string> names;
    const std::filesystem::path dataFile = data().paths().dataDir / store::kDataFileName;
    for (const auto& entry : std::filesystem::directory_iterator(data().paths().dataDir)) {
      if (!entry.is_regular_file() || store::IsDatabaseCompanion(entry.path(), dataFile)) continue;
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  QWidget main_;
  QtPrompter live_;
  // Declared after live_, so the prompter it refers to is constructed first; the boxes this
  // context shows are the real ones BoxScript answers.
  GuiContext window_{test_.context(), test_.settings(), clock_, live_};
  tallyvane::testing::TempDir backups_;
};

TEST_F(ProgressFlowTest, RestoreAsksOnTopThenRestoresAndEndsOnItsMessage) {
  AddPurchase("10.00");
  // Taken after the first purchase. The backup holds this count, and restoring must bring the rows
  // back to it after the second purchase adds one more.
  const int64_t before = LiveRows();
  tallyvane::testing::RecordingPrompter quiet;
  // The backup is made headless, with a recording prompter and no progress shown, so only the
  // restore's own windows are under test.
  store::NullProgress unwatched;
  app::BackupForm form;
  form.folder = backups_.path().string();
  const app::BackupResult made =
      app::BackUpData(data().paths(), test_.settings(), clock_, quiet, unwatched, form);
  ASSERT_TRUE(made.status.ok());
  AddPurchase("20.00");

  bool pickerClear = false;
  // Checked on entry and again after kLookMs, since a progress window opened just before the
  // picker would only show once its delay had passed.
  SetFolderChooser([&](const QString&, const QString&) {
    pickerClear = !ProgressShowing();
    QTest::qWait(kLookMs);
    pickerClear = pickerClear && !ProgressShowing();
    return QString::fromStdString(made.folder.string());
  });
  // Built before the flow starts, so its timer runs inside the restore's modal loops.
  BoxScript script({{"Confirm Restore", "Restore from backup"}, {"Data Restore Success", "OK"}});
  EXPECT_TRUE(RunRestoreData(window_, &main_));
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(script.problems.empty()) << Joined(script.problems);
  EXPECT_TRUE(pickerClear) << "the folder picker opened under a progress window";
  // The restore undid the second purchase.
  EXPECT_EQ(LiveRows(), before);
  EXPECT_FALSE(ProgressShowing());
}

TEST_F(ProgressFlowTest, BackUpEndsOnItsMessageWithTheFolderComplete) {
  BackupWindow window(window_, &main_);
  Show(window);
  Type(Field<QLineEdit>(window, "folder"), QString::fromStdString(backups_.path().string()));
  BoxScript script({{"Backup", "OK"}});
  Click(window, "backUp");
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(script.problems.empty()) << Joined(script.problems);
  EXPECT_FALSE(window.isVisible());
  const std::filesystem::path dated = backups_.path() / "Tallyvane-Backup-2026-12-10";
  std::set<std::string> copied;
  for (const auto& entry : std::filesystem::directory_iterator(dated)) copied.insert(entry.path().filename().string());
  // The dated folder holds exactly the data folder's files, no more and no fewer.
  EXPECT_EQ(copied, DataFolderFiles());
  // Guards against both sets being empty and so equal.
  EXPECT_TRUE(copied.contains(std::string(store::kDataFileName)));
  EXPECT_FALSE(ProgressShowing());
}

TEST_F(ProgressFlowTest, ABigBackUpCopiesAwayFromTheWindowThread) {
  // A data folder whose copy takes far longer than the window may be held
  // up.
  {
    // Writes 200 blocks of 1 << 20 = 1,048,576 bytes each, 209,715,200 bytes in all: the size
    // checked after the copy.
    std::ofstream big(data().paths().dataDir / "Statements archive.bin", std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 200; ++i) big << block;
  }
  BackupWindow window(window_, &main_);
  Show(window);
  Type(Field<QLineEdit>(window, "folder"), QString::fromStdString(backups_.path().string()));
  BoxScript script({{"Backup", "OK"}});
  WindowThreadWatch watch;
  // The watch runs across the whole click, closing box included; stop() returns the figure
  // compared with 50 below.
  watch.start();
  Click(window, "backUp");
  const qint64 late = watch.stop();
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(script.problems.empty()) << Joined(script.problems);
  EXPECT_LT(late, 50) << "the window thread was held up";
  const std::filesystem::path copied = backups_.path() / "Tallyvane-Backup-2026-12-10" / "Statements archive.bin";
  // The error_code overload returns -1 as an unsigned size instead of throwing when the copy is
  // missing, so the comparison fails without an exception.
  std::error_code error;
  EXPECT_EQ(std::filesystem::file_size(copied, error), 200u << 20);
}

TEST_F(ProgressFlowTest, AccountDeleteAsksOnTopAndItsRefusalIsUsable) {
  AccountListWindow list(window_, &main_);
  Show(list);
  // Selects only the account with key 3, so the first Delete removes one account.
  list.selectKey(3);
  {
    BoxScript script({{"Delete Accounts", "Delete"}});
    QTest::keyClick(list.view(), Qt::Key_Delete);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(script.problems.empty()) << Joined(script.problems);
  }
  // Deletion marks the row rather than removing it.
  EXPECT_EQ(Number("SELECT Deleted FROM Accounts WHERE ID = 3"), 1);
  // The offscreen platform gives the window back no activation when a box
  // closes; a person's click on the list does.
  Show(list);
  // Selecting every remaining account makes the Delete a request to remove them all, which is
  // refused.
  list.view()->selectAll();
  {
    BoxScript script({{"Tallyvane requires one active account", "OK"}});
    QTest::keyClick(list.view(), Qt::Key_Delete);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(script.problems.empty()) << Joined(script.problems);
  }
  // Still two undeleted accounts: the refusal deleted none.
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Accounts WHERE Deleted = 0"), 2);
}

TEST_F(ProgressFlowTest, CsvImportEndsOnItsMessageWithEachRowStoredOnce) {
  const std::filesystem::path path = backups_.path() / "bank.csv";
  // Two data rows with CRLF line ends under a three-column header.
  std::ofstream(path, std::ios::binary) << "Date,Payee,Amount\r\n2026-11-02,Grocer,-12.50\r\n"
                                            "2026-11-03,Employer,100.00\r\n";
  const int64_t before = LiveRows();
  BoxScript script({{"Import Succeeded", "OK"}});
  // Answers the column-matching dialog when it opens as a modal: three assign calls set it up
  // before its import button is clicked.
  OnNextModal([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CsvMatchDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->assign(0, 2);
    dialog->assign(1, 0);
    dialog->assign(2, 1);
    Click(*dialog, "import");
  });
  EXPECT_TRUE(RunCsvImport(window_, &main_, kChecking, path));
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(script.problems.empty()) << Joined(script.problems);
  EXPECT_EQ(LiveRows(), before + 2);
  // -12.50 is found stored as -1250, in hundredths, exactly once.
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions WHERE Deleted = 0 AND Amount = -1250"), 1);
  EXPECT_FALSE(ProgressShowing());
}

class RetrievalFlowTest : public ProgressFlowTest {
 protected:
  // The test PKI must load before any server or certificate file is used.
  void SetUp() override { ASSERT_TRUE(online::testing::TestPki::Get().ok()); }
  void SetUpAccount(const online::testing::TestServer& server) {
    // The CA file of the test PKI goes into the online settings for the exchange with the local
    // test server.
    ASSERT_TRUE(online::WriteOnlineSettings(test_.settings(), {"", online::testing::TestPki::Get().caFile().string()}));
    online::Institution bank;
    bank.name = "Loop Bank";
    // The institution's address points at the test server's /ofx path; an empty id means it was
    // not added.
    bank.url = server.base() + "/ofx";
    const std::string id = online::AddInstitution(data(), bank);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(store::WriteAccountSecrets(db(), "1", {id, "021000021", "55501234", "jdoe", ""}));
  }
  // The password prompt, answered once it has been looked at.
  void AnswerPassword() {
    // Waits kLookMs before judging, so a progress window due to show over the prompt has had time
    // to appear.
    OnNextModal([this](QWidget* modal) {
      auto* prompt = qobject_cast<QInputDialog*>(modal);
      ASSERT_NE(prompt, nullptr) << modal->metaObject()->className();
      QTest::qWait(kLookMs);
      passwordOnTop_ = QApplication::activeModalWidget() == prompt && !ProgressShowing();
      prompt->setTextValue(QStringLiteral("pw"));
      prompt->accept();
    });
  }
  // A minimal OFX SGML reply: header lines, a sign-on with the given STATUS content, and a bank
  // transaction list holding the given entries, which may be empty.
  static std::string Answer(const std::string& status, const std::string& transactions) {
    return "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS>" + status +
           "</STATUS></SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n" + transactions +
           "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
  }
  // Set by the password hook; stays false if the prompt never opened.
  bool passwordOnTop_ = false;
};

TEST_F(RetrievalFlowTest, TheReviewComesUpOnTopOfASlowExchangeAndImports) {
  online::testing::ServerOptions options;
  // Two entries, -12.50 and 100.00, each with its own FITID, so both should import.
  options.response = Answer("<CODE>0<SEVERITY>INFO",
                            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261105<TRNAMT>-12.50<FITID>1<NAME>Grocer</STMTTRN>\r\n"
                            "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20261106<TRNAMT>100.00<FITID>2<NAME>Employer"
                            "</STMTTRN>\r\n");
  options.headerDelay = 1.2;  // the progress window shows meanwhile
  online::testing::TestServer server(options);
  ASSERT_TRUE(server.running());
  SetUpAccount(server);
  const int64_t before = LiveRows();

  AnswerPassword();
  bool progressShown = false;
  bool reviewOnTop = false;
  bool importUsable = false;
  QTimer watch;
  // Polls every 5 ms: notes any progress window seen while the exchange is slow, then acts once
  // the review window is the active modal.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    progressShown = progressShown || ProgressShowing();
    auto* review = dynamic_cast<ImportReviewWindow*>(QApplication::activeModalWidget());
    if (review == nullptr) return;
    // Stopped first, because qWait runs the event loop and a running timer would re-enter this
    // lambda.
    watch.stop();
    QTest::qWait(kLookMs);
    reviewOnTop = QApplication::activeModalWidget() == review && QApplication::activeWindow() == review &&
                  !ProgressShowing();
    auto* import = review->findChild<QPushButton*>(QStringLiteral("import"));
    importUsable = import != nullptr && import->isEnabled();
    if (import != nullptr) QTest::mouseClick(import, Qt::LeftButton);
    // If the import click left the review open, it is rejected so the flow can return.
    if (review->isVisible()) review->reject();
  });
  watch.start(5);
  EXPECT_TRUE(RunRetrieval(window_, &main_, kChecking, {}));
  EXPECT_TRUE(passwordOnTop_);
  EXPECT_TRUE(progressShown) << "the slow exchange showed its progress";
  EXPECT_TRUE(reviewOnTop);
  EXPECT_TRUE(importUsable);
  // Both entries reached the ledger.
  EXPECT_EQ(LiveRows(), before + 2);
  EXPECT_FALSE(ProgressShowing());
}

TEST_F(RetrievalFlowTest, ASignOnRefusalEndsOnItsMessage) {
  online::testing::ServerOptions options;
  // A sign-on with an error status and no transactions; retrieval then reports failure.
  options.response = Answer("<CODE>15500<SEVERITY>ERROR", "");
  online::testing::TestServer server(options);
  ASSERT_TRUE(server.running());
  SetUpAccount(server);
  AnswerPassword();
  BoxScript script({{std::string(online::kNotWorkingTitle), "OK"}});
  EXPECT_FALSE(RunRetrieval(window_, &main_, kChecking, {}));
  EXPECT_TRUE(passwordOnTop_);
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(script.problems.empty()) << Joined(script.problems);
  EXPECT_FALSE(ProgressShowing());
}

// The account form's integrity check offers the restore on top; the download
// then fails (the server holds no directory) and its message is the active
// window with no progress over it.
TEST_F(RetrievalFlowTest, AFailedDirectoryDownloadEndsOnItsMessage) {
  tallyvane::testing::TempDir docs;
  online::testing::ServerOptions options;
  // An empty docs folder gives the server nothing to serve.
  options.docs = docs.path();
  online::testing::TestServer server(options);
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(online::WriteOnlineSettings(test_.settings(),
                                          {server.base() + "/", online::testing::TestPki::Get().caFile().string()}));
  online::Institution mine;
  mine.name = "Mine";
  mine.url = "https://mine.test/ofx";
  ASSERT_FALSE(online::AddInstitution(data(), mine).empty());
  // Every institution's FIUrl is overwritten, so the stored data no longer matches and the form's
  // check flags it.
  ASSERT_TRUE(db().exec("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/'"));
  BoxScript script({{"Financial Institution data corrupted", "Restore Financial Institutions"}, {"", "OK"}});
  {
    // Opening the form runs its check and boxes inside the constructor; the scope ends the form
    // before the script's results are read.
    AccountDialog form(window_, &main_, kChecking);
    EXPECT_TRUE(form.opened());
  }
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(script.problems.empty()) << Joined(script.problems);
  EXPECT_FALSE(ProgressShowing());
}

}  // namespace
}  // namespace tallyvane::gui
