// Retrieval and the institution directory through the windows, against the
// loopback HTTPS server: the password prompt, the review the answer opens,
// a cancel during a slow answer with the window still painting, a sign-on
// refusal in words, the set-up question leading to the account form, and
// the add-institution form with its balloons.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>

#include "dialogs_fixture.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/statements/review_window.h"
#include "gui/statements/statements.h"
#include "online/directory.h"
#include "online/online_fixture.h"
#include "online/online_settings.h"
#include "online/retrieve.h"
#include "store/secure.h"

namespace tallyvane::gui {
namespace {

using online::testing::ServerOptions;
using online::testing::TestPki;
using online::testing::TestServer;

// Same polling as the other statement tests, with the limit in milliseconds made adjustable.
template <typename Done>
bool WaitFor(Done done, int ms = 5000) {
  for (int waited = 0; waited < ms && !done(); waited += 20) QTest::qWait(20);
  return done();
}

// Builds an OFX answer in which the STATUS text controls the sign-on result and `transactions`
// fills the bank transaction list.
std::string Answer(const std::string& status, const std::string& transactions) {
  return "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS>" + status +
         "</STATUS></SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n" + transactions +
         "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
}

// A debit of 12.50 followed by a credit of 100.00.
const std::string kTwoTransactions =
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261105<TRNAMT>-12.50<FITID>1<NAME>Grocer</STMTTRN>\r\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20261106<TRNAMT>100.00<FITID>2<NAME>Employer</STMTTRN>\r\n";

class OnlineWindowTest : public DialogTest {
 protected:
  void SetUp() override { ASSERT_TRUE(TestPki::Get().ok()); }

  // The checking account set up for the server, its password asked for.
  void SetUpAccount(const TestServer& server) {
    // The CA file lets the client accept the loopback server's certificate. The first field is
    // left empty here, and the directory test sets it to the server's address.
    ASSERT_TRUE(online::WriteOnlineSettings(test_.settings(), {"", TestPki::Get().caFile().string()}));
    online::Institution bank;
    bank.name = "Loop Bank";
    bank.url = server.base() + "/ofx";
    // An empty id means the institution was not added.
    const std::string id = online::AddInstitution(data(), bank);
    ASSERT_FALSE(id.empty());
    // The last value, which is the stored password, is left empty, so retrieval has to ask for it.
    ASSERT_TRUE(store::WriteAccountSecrets(db(), "1", {id, "021000021", "55501234", "jdoe", ""}));
  }

  // Answers the password prompt with `password`, checking its captions.
  void AnswerPassword(const QString& password) {
    // The password is captured by value because the handler runs later, inside RunRetrieval.
    OnNextModal([this, password](QWidget* modal) {
      auto* prompt = qobject_cast<QInputDialog*>(modal);
      ASSERT_NE(prompt, nullptr) << modal->metaObject()->className();
      promptTitle_ = prompt->windowTitle().toStdString();
      promptLabel_ = prompt->labelText().toStdString();
      prompt->setTextValue(password);
      prompt->accept();
    });
  }

  // The parent window under which the progress dialogs are searched for.
  QWidget parent_;
  std::string promptTitle_;
  std::string promptLabel_;
};

TEST_F(OnlineWindowTest, RetrievalAsksThePasswordThenOpensTheReviewOfTheAnswer) {
  ServerOptions options;
  options.response = Answer("<CODE>0<SEVERITY>INFO", kTwoTransactions);
  TestServer server(options);
  ASSERT_TRUE(server.running());
  SetUpAccount(server);
  Show(parent_);

  AnswerPassword(QStringLiteral("s3cret"));
  int reviewRows = -1;
  bool progressHidden = false;
  // The review comes up once the password prompt is gone.
  QTimer::singleShot(0, [&] {
    OnNextModal([&](QWidget* modal) {
      // Other modals, such as the progress window, are passed over.
      if (dynamic_cast<ImportReviewWindow*>(modal) == nullptr) return;
      auto* review = static_cast<ImportReviewWindow*>(modal);
      reviewRows = review->rowsView()->model()->rowCount();
      progressHidden = true;
      // Every progress dialog under parent_ must be hidden by the time the review shows.
      for (auto* progress : parent_.findChildren<QProgressDialog*>()) progressHidden = progressHidden && !progress->isVisible();
      QTest::mouseClick(review->findChild<QPushButton*>(QStringLiteral("import")), Qt::LeftButton);
    });
  });
  const int64_t before = Number("SELECT COUNT(*) FROM Transactions WHERE Deleted = 0 AND Account = 1");
  EXPECT_TRUE(RunRetrieval(context_, &parent_, kChecking, {}));
  EXPECT_EQ(promptTitle_, "Retrieve Transactions");
  EXPECT_EQ(promptLabel_, "Enter the password to access your bank account:");
  EXPECT_EQ(reviewRows, 2);
  EXPECT_TRUE(progressHidden) << "the exchange's window gives way to the review";
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions WHERE Deleted = 0 AND Account = 1"), before + 2);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("<USERPASS>s3cret\r\n"), std::string::npos);
  // The setting is read with -1 as the default, so finding 0 shows that the retrieval wrote it.
  EXPECT_EQ(test_.settings().readInt("Settings", "BubbleTipImportCount", -1), 0);
  // The typed password is not kept.
  EXPECT_TRUE(store::ReadAccountSecrets(db(), "1").values.password.empty());
}

TEST_F(OnlineWindowTest, CancelDuringASlowAnswerEndsTheExchangeWhileTheWindowKeepsPainting) {
  ServerOptions options;
  options.response = Answer("<CODE>0<SEVERITY>INFO", kTwoTransactions);
  // The server delays its answer headers, which keeps the exchange open long enough for the cancel
  // to land during the wait.
  options.headerDelay = 8;
  TestServer server(options);
  ASSERT_TRUE(server.running());
  SetUpAccount(server);
  Show(parent_);

  QElapsedTimer clock;
  clock.start();
  // The watch starts once the progress window shows. Its stop value must stay under 50 for the
  // window thread to count as free.
  WindowThreadWatch watch;

  AnswerPassword(QStringLiteral("pw"));
  QString progressTitle;
  QString progressText;
  qint64 cancelledAt = -1;
  QTimer::singleShot(0, [&] {
    OnNextModal([&](QWidget* modal) {
      auto* progress = qobject_cast<QProgressDialog*>(modal);
      if (progress == nullptr) return;
      progressTitle = progress->windowTitle();
      progressText = progress->labelText();
      watch.start();
      // Watch a good second of the wait, then cancel.
      QTimer::singleShot(1200, progress, [&, progress] {
        cancelledAt = clock.elapsed();
        progress->cancel();
      });
    });
  });
  EXPECT_FALSE(RunRetrieval(context_, &parent_, kChecking, {}));
  const qint64 ended = clock.elapsed();
  const qint64 late = watch.stop();
  EXPECT_EQ(progressTitle.toStdString(), "Retrieve Transactions");
  EXPECT_EQ(progressText.toStdString(), "Retrieving transactions");
  ASSERT_GE(cancelledAt, 0) << "the progress window came up";
  // Less than 1000 ms may pass between the cancel and RunRetrieval returning.
  EXPECT_LT(ended - cancelledAt, 1000) << "cancel ends the exchange at once";
  EXPECT_LT(late, 50) << "the window thread was held up";
  // A cancelled exchange is silent: it shows no message and asks no question.
  EXPECT_TRUE(prompter_.messages.empty());
  EXPECT_TRUE(prompter_.asked.empty());
}

TEST_F(OnlineWindowTest, ASignOnRefusalIsShownInWordsAndNothingIsReviewed) {
  ServerOptions options;
  options.response = Answer("<CODE>15500<SEVERITY>ERROR", "");
  TestServer server(options);
  ASSERT_TRUE(server.running());
  SetUpAccount(server);
  Show(parent_);
  AnswerPassword(QStringLiteral("wrong"));
  EXPECT_FALSE(RunRetrieval(context_, &parent_, kChecking, {}));
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages[0].title, online::kNotWorkingTitle);
  // The message text must equal online::SignOnErrorText for the returned code, with no extra
  // detail.
  EXPECT_EQ(prompter_.messages[0].text, online::SignOnErrorText(15500, ""));
}

TEST_F(OnlineWindowTest, AnAccountWithoutInstitutionLeadsToTheAccountFormAndBack) {
  ServerOptions options;
  options.response = Answer("<CODE>0<SEVERITY>INFO", "");
  TestServer server(options);
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(online::WriteOnlineSettings(test_.settings(), {"", TestPki::Get().caFile().string()}));
  Show(parent_);
  // The answers are used in order: "Set Up Now" for the first question and "No" for the repeat.
  prompter_.answer("Set Up Now");
  prompter_.answer("No");
  int edits = 0;
  // The form is confirmed but leaves the account as it was: the question comes again.
  EXPECT_TRUE(RunRetrieval(context_, &parent_, kChecking, [&] { return ++edits > 0; }));
  EXPECT_EQ(edits, 1);
  ASSERT_EQ(prompter_.asked.size(), 2u);
  EXPECT_EQ(prompter_.asked[0].title, online::kSetUpTitle);
  EXPECT_EQ(prompter_.asked[0].buttons, (std::vector<std::string>{"Set Up Now", "No"}));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OnlineWindowTest, TheAddInstitutionFormRefusesAtItsFieldsThenAddsAndSeals) {
  bool refusedName = false;
  bool refusedUrl = false;
  std::string hint;
  OnNextModal([&](QWidget* modal) {
    // The tooltip is read before any input changes the form.
    hint = Field<QLineEdit>(*modal, "url")->toolTip().toStdString();
    // Pressing OK on the empty form is refused at the name field.
    Click(*modal, "ok");
    refusedName = Balloon() == "name|Name required|Please enter a name for this Financial Institution." &&
                  modal->isVisible();
    Type(Field<QLineEdit>(*modal, "name"), QStringLiteral("Loop Bank"));
    // The space in the URL gets it refused, and focus moves to the URL field.
    Type(Field<QLineEdit>(*modal, "url"), QStringLiteral("https://ofx.bank.test/a b"));
    Click(*modal, "ok");
    refusedUrl = Balloon() == "url||Please enter a valid URL." && modal->isVisible() &&
                 HasFocus(Field<QLineEdit>(*modal, "url"));
    Type(Field<QLineEdit>(*modal, "url"), QStringLiteral("https://ofx.bank.test/ofx"));
    Click(*modal, "ok");
  });
  std::string added;
  EXPECT_TRUE(RunAddInstitution(context_, nullptr, &added));
  EXPECT_EQ(hint, "Enter the URL used by the financial institution for accepting OFX (transaction data) requests.");
  EXPECT_TRUE(refusedName);
  EXPECT_TRUE(refusedUrl);
  const auto row = online::LoadInstitution(data(), added);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, "Loop Bank");
  EXPECT_EQ(row->url, "https://ofx.bank.test/ofx");
  // The URL has no port, and the stored port is 443.
  EXPECT_EQ(row->port, 443);
  // Adding through the form leaves the directory in a state IsDirectoryTampered accepts.
  EXPECT_FALSE(online::IsDirectoryTampered(data()));
}

TEST_F(OnlineWindowTest, TheAccountFormListsTheDirectoryAndAddsAnInstitutionByHand) {
  online::Institution listed;
  listed.name = "First Listed";
  listed.url = "https://first.test/ofx";
  ASSERT_FALSE(online::AddInstitution(data(), listed).empty());
  AccountDialog form(context_, nullptr, kChecking);
  ASSERT_TRUE(form.opened());
  Show(form);
  auto* list = Field<QComboBox>(form, "institution");
  // The two fixed entries come first, followed by the directory's institutions.
  ASSERT_GE(list->count(), 3);
  EXPECT_EQ(list->itemText(0).toStdString(), "Select one");
  EXPECT_EQ(list->itemText(1).toStdString(), "Add new Financial Institution");
  EXPECT_EQ(list->itemText(2).toStdString(), "First Listed");

  OnNextModal([&](QWidget* modal) {
    Type(Field<QLineEdit>(*modal, "name"), QStringLiteral("Hand Bank"));
    Type(Field<QLineEdit>(*modal, "url"), QStringLiteral("https://hand.test/ofx"));
    Click(*modal, "ok");
  });
  list->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt reserves for user choices, so the signal is
  // emitted by hand to open the add form.
  emit list->activated(1);
  EXPECT_EQ(list->currentText().toStdString(), "Hand Bank") << "the new institution is chosen";
  // The new institution becomes current without moving the entry already listed.
  EXPECT_EQ(list->findText(QStringLiteral("First Listed")), 2);
  EXPECT_FALSE(online::IsDirectoryTampered(data()));
}

TEST_F(OnlineWindowTest, ATamperedDirectoryIsOfferedForRestoreAndDeclinedWithholdsTheCredentials) {
  online::Institution listed;
  listed.name = "First Listed";
  listed.url = "https://first.test/ofx";
  const std::string id = online::AddInstitution(data(), listed);
  ASSERT_TRUE(store::WriteAccountSecrets(db(), "1", {id, "021000021", "55501234", "jdoe", "pw"}));
  // The URL is changed directly in the table, bypassing AddInstitution, which makes the directory
  // count as tampered.
  ASSERT_TRUE(db().exec("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/'"));
  AccountDialog form(context_, nullptr, kChecking);
  ASSERT_TRUE(form.opened());
  // No answer is queued, so the restore question is declined. The listed institution is then
  // hidden, and the account's credential fields are left empty.
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].title, "Financial Institution data corrupted");
  auto* list = Field<QComboBox>(form, "institution");
  EXPECT_EQ(list->findText(QStringLiteral("First Listed")), -1);
  EXPECT_TRUE(Field<QLineEdit>(form, "user_id")->text().isEmpty());
  EXPECT_TRUE(Field<QLineEdit>(form, "routing")->text().isEmpty());

  // Retrieval checks the directory first and stops at the declined restore.
  prompter_.asked.clear();
  EXPECT_FALSE(RunRetrieval(context_, nullptr, kChecking, {}));
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].title, "Financial Institution data corrupted");
}

TEST_F(OnlineWindowTest, RestoringATamperedDirectoryDownloadsItUnderItsProgressWindow) {
  tallyvane::testing::TempDir docs;
  // The test server serves these documents as the institution list and the lookup for id 7.
  online::testing::WriteAll(docs.path() / "list.xml",
                            "<institutionlist><institutionid id=\"7\" name=\"Seven Bank\"/></institutionlist>");
  online::testing::WriteAll(docs.path() / "lookup-7.xml",
                            "<institution><name>Seven Bank</name><fid>7</fid><org>SVN</org>"
                            "<url>https://seven.test/ofx</url></institution>");
  ServerOptions options;
  options.docs = docs.path();
  TestServer server(options);
  ASSERT_TRUE(server.running());
  // The directory address now points at the test server, so the restore downloads from it.
  ASSERT_TRUE(online::WriteOnlineSettings(test_.settings(), {server.base() + "/", TestPki::Get().caFile().string()}));
  online::Institution mine;
  mine.name = "Mine";
  mine.url = "https://mine.test/ofx";
  ASSERT_FALSE(online::AddInstitution(data(), mine).empty());
  ASSERT_TRUE(db().exec("UPDATE FinancialInstitutions SET FIUrl = 'https://evil.test/'"));

  prompter_.answer("Restore Financial Institutions");
  AccountDialog form(context_, nullptr, kChecking);
  ASSERT_TRUE(form.opened());
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].buttons, (std::vector<std::string>{"Restore Financial Institutions", "Cancel"}));
  auto* list = Field<QComboBox>(form, "institution");
  // The restored list replaces the hand-added row, and Seven Bank comes after the two fixed
  // entries.
  EXPECT_EQ(list->findText(QStringLiteral("Mine")), -1) << "the restore replaces every row";
  EXPECT_GE(list->findText(QStringLiteral("Seven Bank")), 2);
  EXPECT_FALSE(online::IsDirectoryTampered(data()));
  EXPECT_TRUE(prompter_.messages.empty());
}

}  // namespace
}  // namespace tallyvane::gui
