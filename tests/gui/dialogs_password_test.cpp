// The password windows: the start-up prompt's refusal balloon, the lock-out
// with its live count-down, the change and remove dialogs' balloons, and the
// recovery mail's outcome at the recovery button.
#include <QLabel>

#include "app/password.h"
#include "dialogs_fixture.h"
#include "gui/dialogs/password_dialogs.h"
#include "gui/dialogs/password_prompt.h"
#include "store/secure.h"

namespace tallyvane::gui {
namespace {

class PasswordTest : public DialogTest {
 protected:
  // Stores the password, hint and address straight into the database, so each test starts from a
  // known password without going through the dialogs.
  void SetPassword(const std::string& password, const std::string& hint = {}, const std::string& email = {}) {
    ASSERT_TRUE(store::SetPasswordSettings(db(), {password, hint, email}).ok());
  }
};

// Stands in for the mail service: every message handed to send is kept in sent, and the outcome
// chosen at construction is returned, so no network is used.
class SentMail final : public store::MailTransport {
 public:
  explicit SentMail(store::MailOutcome outcome) : outcome_(outcome) {}
  store::MailOutcome send(const store::MailMessage& message) override {
    sent.push_back(message);
    return outcome_;
  }
  std::vector<store::MailMessage> sent;

 private:
  store::MailOutcome outcome_;
};

// The balloon a wrong password raises at the prompt: anchor "password", empty title, then the
// app's wrong-password text, in Balloon()'s "anchor|title|text" form.
const std::string kWrong = "password||" + std::string(app::kWrongPassword);

TEST_F(PasswordTest, PromptRefusesAWrongPasswordAndOpensForTheRightOne) {
  SetPassword("Secret99", "the usual");
  PasswordPrompt prompt(context_, nullptr);
  Show(prompt);
  EXPECT_EQ(Field<QLabel>(prompt, "hint")->text().toStdString(), "Password Hint: the usual");
  EXPECT_FALSE(Field<QPushButton>(prompt, "recovery")->isVisible());  // no address stored
  // Differs from the stored password only in the case of its first letter, so the check must be
  // case-sensitive to refuse it.
  Type(prompt.entry(), "secret99");
  Click(prompt, "ok");
  EXPECT_EQ(Balloon(), kWrong);
  EXPECT_TRUE(prompt.isVisible());
  Type(prompt.entry(), "Secret99");
  Click(prompt, "ok");
  EXPECT_EQ(prompt.result(), QDialog::Accepted);
}

TEST_F(PasswordTest, EighthFailureLocksThePromptAndCountsDownLive) {
  SetPassword("Secret99");
  PasswordPrompt prompt(context_, nullptr);
  // Shortens the count-down tick to 20 ms so the lock-out ends within the 2000 ms wait below.
  prompt.setCountdownInterval(20);
  Show(prompt);
  // Each wrong try goes through the same type-and-OK path a user takes; once all
  // kFailuresBeforeLockout tries have failed, the prompt must be locked.
  for (int i = 0; i < app::kFailuresBeforeLockout; ++i) {
    Type(prompt.entry(), "wrong");
    Click(prompt, "ok");
  }
  ASSERT_TRUE(prompt.lockedOut());
  EXPECT_EQ(prompt.promptLabel()->text().toStdString(), app::StartupPasswordPrompt::CountdownText(10));
  EXPECT_FALSE(prompt.entry()->isVisible());
  EXPECT_FALSE(Field<QPushButton>(prompt, "ok")->isEnabled());
  EXPECT_FALSE(Field<QPushButton>(prompt, "cancel")->isEnabled());
  // While locked out the Identity setting reads "0"; after the right password it reads empty, as
  // the end of the test checks.
  EXPECT_EQ(test_.settings().readString("Settings", "Identity"), "0");
  // Closing the window does not cut the wait short.
  prompt.reject();
  EXPECT_TRUE(prompt.isVisible());

  // At a 20 ms tick, 50 ms of event loop lets the count advance, so the label must no longer show
  // the starting count of 10.
  QTest::qWait(50);
  EXPECT_NE(prompt.promptLabel()->text().toStdString(), app::StartupPasswordPrompt::CountdownText(10));
  // qWaitFor keeps the event loop running so the count-down timer fires; after the lock-out the
  // prompt text, the entry and the OK button all come back.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.lockedOut(); }, 2000));
  EXPECT_EQ(prompt.promptLabel()->text().toStdString(), app::kPasswordPrompt);
  EXPECT_TRUE(prompt.entry()->isVisible());
  EXPECT_TRUE(Field<QPushButton>(prompt, "ok")->isEnabled());

  Type(prompt.entry(), "Secret99");
  Click(prompt, "ok");
  EXPECT_EQ(prompt.result(), QDialog::Accepted);
  EXPECT_EQ(test_.settings().readString("Settings", "Identity"), "");
}

TEST_F(PasswordTest, RecoveryMailOutcomeShowsAtTheRecoveryButton) {
  // A stored address is what makes the recovery button visible; the first test, with none stored,
  // expects it hidden.
  SetPassword("Secret99", "", "me@example.org");
  PasswordPrompt prompt(context_, nullptr);
  SentMail mail(store::MailOutcome::Sent);
  // The transport is set before the click, so the recovery mail goes to the double rather than
  // out.
  prompt.setMailTransport(&mail);
  Show(prompt);
  ASSERT_TRUE(Field<QPushButton>(prompt, "recovery")->isVisible());
  Click(prompt, "recovery");
  // Exactly one message, addressed to the stored address alone; the Sent outcome then shows as a
  // titled balloon at the recovery button.
  ASSERT_EQ(mail.sent.size(), 1u);
  EXPECT_EQ(mail.sent[0].to, (std::vector<std::string>{"me@example.org"}));
  EXPECT_EQ(Balloon(), "recovery|Password Recovery|Tallyvane has sent your password to your email address. Please open "
                       "the email and enter your password to access Tallyvane.");
}

TEST_F(PasswordTest, AddingAPasswordChecksBothEntriesAtTheirFields) {
  ChangePasswordDialog dialog(context_, nullptr);
  Show(dialog);
  // No password is set in this test, so the dialog opens in adding mode and hides the
  // current-password field.
  EXPECT_TRUE(dialog.adding());
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Add password");
  EXPECT_FALSE(Field<QLineEdit>(dialog, "current")->isVisible());
  Type(Field<QLineEdit>(dialog, "password"), "Secret99");
  // The confirmation differs in its last digit, so OK refuses with a balloon at the confirm field
  // before the address is looked at.
  Type(Field<QLineEdit>(dialog, "confirm"), "Secret98");
  Click(dialog, "ok");
  EXPECT_EQ(Balloon(), "confirm||The password you typed do not match. Please retype the new password in both boxes.");
  Type(Field<QLineEdit>(dialog, "confirm"), "Secret99");
  Type(Field<QLineEdit>(dialog, "email"), "not an address@");
  Click(dialog, "ok");
  EXPECT_EQ(Balloon(), "email||The email address you entered is not valid. Please retype the email address.");
  // Clearing the address lets the save go through, so the address is optional while a malformed
  // one is refused.
  Type(Field<QLineEdit>(dialog, "email"), "");
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted) << Balloon();
  EXPECT_TRUE(store::IsPasswordSet(db()));
}

TEST_F(PasswordTest, RemovingThePasswordNeedsTheCurrentOne) {
  SetPassword("Secret99");
  RemovePasswordDialog dialog(context_, nullptr);
  Show(dialog);
  // A prefix of the real password is refused at the current field, and the password stays set
  // until the full one is typed.
  Type(Field<QLineEdit>(dialog, "current"), "Secret");
  Click(dialog, "ok");
  EXPECT_EQ(Balloon(), "current||" + std::string(app::kWrongPassword));
  EXPECT_TRUE(store::IsPasswordSet(db()));
  Type(Field<QLineEdit>(dialog, "current"), "Secret99");
  Click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(store::IsPasswordSet(db()));
}

}  // namespace
}  // namespace tallyvane::gui
