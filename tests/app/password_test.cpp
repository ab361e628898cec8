/*
 * Tests the password operations: the order in which ChangePassword rejects a form, how
 * RemovePassword and the startup prompt check the current password, the lockout after repeated
 * wrong guesses, the recovery mail, and email-list validation. RecordingMail takes the mail
 * transport's place, keeping each message and answering with whatever outcome the test sets. Each
 * TestData gives a fresh database without a password. Tests set one through ChangePassword or
 * directly with SetPasswordSettings, whose three fields are used as the password, the hint and the
 * email address.
 */
#include "app/password.h"

#include <gtest/gtest.h>

#include "store/record.h"
#include "store/secure.h"
#include "support/test_support.h"

namespace tallyvane::app {
namespace {

using tallyvane::testing::RecordingPrompter;
using tallyvane::testing::TestData;

class RecordingMail final : public MailTransport {
 public:
  // Records the message before returning, so even a Failed send can be checked.
  MailOutcome send(const MailMessage& message) override {
    sent.push_back(message);
    return outcome;
  }
  std::vector<MailMessage> sent;
  MailOutcome outcome = MailOutcome::Sent;
};

TEST(ChangePassword, ChecksInOrder) {
  TestData data;
  RecordingPrompter prompter;
  struct Case {
    const char* name;
    ChangePasswordForm form;
    const char* message;
  };
  // Each form passes every check above its own and fails only its named one. "short" matches but
  // has 5 characters, "no upper" and "no lower" have 7, and "bad mail" pairs a good password with
  // an address that lacks a domain. The form fields are current, new, confirmation, hint,
  // addresses, and a flag that sends one test mail, as shown below.
  const Case cases[] = {
      {"empty", {"", "", "", "", "", false}, "Please type the new password in both boxes."},
      {"differ", {"", "Abcdefg", "Abcdefh", "", "", false},
       "The password you typed do not match. Please retype the new password in both boxes."},
      {"short", {"", "Abc12", "Abc12", "", "", false}, "Please enter a password that has a minimum of 6 characters."},
      {"no upper", {"", "abcdefg", "abcdefg", "", "", false}, "Please enter at least one uppercase and lowercase character."},
      {"no lower", {"", "ABCDEFG", "ABCDEFG", "", "", false}, "Please enter at least one uppercase and lowercase character."},
      {"bad mail", {"", "Abcdefg", "Abcdefg", "", "me@", false},
       "The email address you entered is not valid. Please retype the email address."},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangePassword(data.db(), c.form, prompter).message, c.message) << c.name;
  // None of the rejected forms stores anything.
  EXPECT_FALSE(store::IsPasswordSet(data.db()));

  RecordingMail mail;
  // With the flag set and a transport given, one test message goes to the address list.
  ASSERT_TRUE(ChangePassword(data.db(), {"", "Secret1", "Secret1", "pet's name", "a@b.org, c@d.org", true}, prompter, &mail).ok());
  EXPECT_TRUE(store::IsPasswordSet(data.db()));
  ASSERT_EQ(mail.sent.size(), 1u);
  EXPECT_EQ(mail.sent[0].subject, "Test Email");
  // Now the current password is asked for.
  EXPECT_EQ(ChangePassword(data.db(), {"wrong", "Other12", "Other12", "", "", false}, prompter).message,
            "The password you typed is incorrect. Please retype your current password.");
  EXPECT_TRUE(ChangePassword(data.db(), {"Secret1", "Other12", "Other12", "", "", false}, prompter).ok());
  // The stored password is never plain text.
  const std::string stored = store::QueryFirstText(data.db(), "SELECT Password FROM Misc WHERE ID = 'Options'");
  // The stored value must not contain the new password as plain text.
  EXPECT_EQ(stored.find("Other12"), std::string::npos);
}

TEST(RemovePassword, NeedsTheCurrentOne) {
  TestData data;
  RecordingPrompter prompter;
  // With no password set, even an empty current password is refused.
  EXPECT_EQ(RemovePassword(data.db(), "", prompter).message,
            "The password you typed is incorrect. Please retype your current password.");
  ASSERT_TRUE(store::SetPasswordSettings(data.db(), {"Secret1", "h", ""}).ok());
  // The check is case-sensitive.
  EXPECT_FALSE(RemovePassword(data.db(), "secret1", prompter).ok());
  ASSERT_TRUE(RemovePassword(data.db(), "Secret1", prompter).ok());
  EXPECT_FALSE(store::IsPasswordSet(data.db()));
}

TEST(StartupPrompt, EightWrongPasswordsThenARestart) {
  TestData data;
  ASSERT_TRUE(store::SetPasswordSettings(data.db(), {"Secret1", "the usual", "me@example.org"}).ok());
  {
    StartupPasswordPrompt prompt(data.db(), data.settings());
    EXPECT_EQ(prompt.hintText(), "Password Hint: the usual");
    EXPECT_TRUE(prompt.recoveryOffered());
    // Each of the first seven wrong answers gives Wrong, and the lockout marker is not written
    // until the eighth.
    for (int i = 1; i <= 7; ++i) {
      const auto answer = prompt.submit("guess");
      EXPECT_EQ(answer.outcome, StartupPasswordPrompt::Outcome::Wrong) << i;
      EXPECT_EQ(answer.message, "The password you typed is incorrect. Please retype your current password.");
    }
    EXPECT_EQ(data.settings().readString("Settings", "Identity"), "");
    const auto eighth = prompt.submit("guess");
    EXPECT_EQ(eighth.outcome, StartupPasswordPrompt::Outcome::LockedOut);
    EXPECT_EQ(eighth.message, "Incorrect password.  Please wait ... 10 seconds");
    // The eighth wrong answer writes Identity = "0", which outlives the prompt.
    EXPECT_EQ(data.settings().readString("Settings", "Identity"), "0");
  }
  // After a restart the first wrong password locks out at once.
  {
    StartupPasswordPrompt prompt(data.db(), data.settings());
    // A new prompt reads the marker, so its first wrong answer locks out without the seven free
    // tries.
    EXPECT_EQ(prompt.submit("again").outcome, StartupPasswordPrompt::Outcome::LockedOut);
  }
  // The right one clears it.
  {
    StartupPasswordPrompt prompt(data.db(), data.settings());
    EXPECT_EQ(prompt.submit("Secret1").outcome, StartupPasswordPrompt::Outcome::Accepted);
    // The right password erases the marker, so the next prompt starts counting from one again.
    EXPECT_EQ(data.settings().readString("Settings", "Identity"), "");
  }
  StartupPasswordPrompt fresh(data.db(), data.settings());
  EXPECT_EQ(fresh.submit("nope").outcome, StartupPasswordPrompt::Outcome::Wrong);
  // A one-second countdown uses the singular "second".
  EXPECT_EQ(StartupPasswordPrompt::CountdownText(1), "Incorrect password.  Please wait ... 1 second");
}

TEST(Recovery, MailsThePasswordAndReportsTheOutcome) {
  TestData data;
  RecordingPrompter prompter;
  RecordingMail mail;
  ASSERT_TRUE(store::SetPasswordSettings(data.db(), {"Secret1", "", "me@example.org"}).ok());
  EXPECT_EQ(SendPasswordRecovery(data.db(), mail, prompter, data.settings()), MailOutcome::Sent);
  ASSERT_EQ(mail.sent.size(), 1u);
  EXPECT_EQ(mail.sent[0].to, std::vector<std::string>{"me@example.org"});
  EXPECT_EQ(mail.sent[0].subject, "Tallyvane password recovery");
  // rfind from position 0 is a prefix test: the body must start with this line, ended by CR LF.
  EXPECT_EQ(mail.sent[0].body.rfind("Your Tallyvane password is Secret1.\r\n", 0), 0u);
  EXPECT_EQ(prompter.shown.back().title, "Password Recovery");
  mail.outcome = MailOutcome::Failed;
  SendPasswordRecovery(data.db(), mail, prompter, data.settings());
  bool failedShown = false;
  // The failure text need not be the last prompt shown, so every shown prompt is searched.
  for (const auto& shown : prompter.shown) {
    failedShown = failedShown || shown.text == "Tallyvane failed to send your password to your email address.";
  }
  EXPECT_TRUE(failedShown);
}

TEST(EmailList, Validation) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Addresses may be separated by a comma and space or by a tab. Any of these makes the whole list
  // invalid: an empty list, nothing on one side of @, a leading or doubled dot, a second @, or a
  // domain without a dot.
  const Case cases[] = {{"a@b.org", true},         {"a@b.org, c@d.net\te@f.io", true}, {"", false},
                        {"a@", false},              {"@b.org", false},                 {".a@b.org", false},
                        {"a..b@c.org", false},      {"a@b@c.org", false},              {"a@nodot", false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidEmailList(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace tallyvane::app
