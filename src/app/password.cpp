/*
 * Checks and stores the password settings (password, hint, email), reporting each rejected field
 * as a balloon plus a failing Status that names the field. ChangePassword tests the current
 * password, then the new one's presence, match, length and letter cases, then the email list. It
 * saves, reads the settings back to confirm the change, and may send a test mail.
 * StartupPasswordPrompt counts wrong answers; at kFailuresBeforeLockout it writes
 * "Settings"/"Identity" as 0, so a new prompt starts locked out until a correct answer removes the
 * value. SendPasswordRecovery mails the stored password to the stored address and reports the
 * result in a balloon.
 */
#include "app/password.h"

#include "store/record.h"
#include "store/secure.h"
#include "store/text.h"

namespace tallyvane::app {

using store::Status;

namespace {

bool IsValidAddress(std::string_view address) {
  const auto at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
      local.find("..") != std::string_view::npos) {
    return false;
  }
  if (domain.empty() || domain.size() > 255 || domain.find('.') == std::string_view::npos || domain.front() == '.' ||
      domain.back() == '.' || domain.find("..") != std::string_view::npos) {
    return false;
  }
  return true;
}

// Compares single bytes, so only ASCII letters satisfy the 'A'–'Z' and 'a'–'z' tests.
bool HasRange(std::string_view text, char low, char high) {
  for (char c : text) {
    if (c >= low && c <= high) return true;
  }
  return false;
}

// The balloon and the returned Status carry the same message, and the Status names `field`, so
// callers can tell which box failed.
Status Balloon(store::Prompter& prompter, std::string field, std::string message) {
  prompter.balloon(field, "", message);
  return Status::Fail(std::move(message), "", std::move(field));
}

}  // namespace

bool IsValidEmailList(std::string_view text) {
  bool any = false;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ',' || text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) {
      if (!IsValidAddress(text.substr(start, i - start))) return false;
      any = true;
    }
  }
  return any;
}

Status ChangePassword(store::Db& db, const ChangePasswordForm& form, store::Prompter& prompter, MailTransport* mail) {
  const auto stored = store::ReadPasswordSettings(db);
  // An unreadable settings record is shown as a message box, not a balloon, because no field is at
  // fault.
  if (!stored) {
    prompter.message("Save password settings", "Failed to saved data", store::Icon::Error);
    return Status::Fail("Failed to saved data", "Save password settings");
  }
  // The current password is checked only when one is stored, so a first password needs none.
  if (!stored->password.empty() && form.current != stored->password) {
    return Balloon(prompter, "current", std::string(kWrongPassword));
  }
  // Emptiness is tested before the match, so an empty new password gets the "both boxes" balloon
  // even when the confirmation differs.
  if (form.password.empty()) return Balloon(prompter, "password", "Please type the new password in both boxes.");
  if (form.password != form.confirm) {
    return Balloon(prompter, "confirm", "The password you typed do not match. Please retype the new password in both boxes.");
  }
  if (store::CountChars(form.password) < 6) {
    return Balloon(prompter, "password", "Please enter a password that has a minimum of 6 characters.");
  }
  // "abcdef" fails here because it has no uppercase letter, and "Abcdef" passes.
  if (!HasRange(form.password, 'A', 'Z') || !HasRange(form.password, 'a', 'z')) {
    return Balloon(prompter, "password", "Please enter at least one uppercase and lowercase character.");
  }
  if (!form.email.empty() && !IsValidEmailList(form.email)) {
    return Balloon(prompter, "email", "The email address you entered is not valid. Please retype the email address.");
  }
  if (Status saved = store::SetPasswordSettings(db, {form.password, form.hint, form.email}); !saved) {
    // A file error is returned without a message box; any other failure shows its own title and
    // message first.
    if (!saved.fileError()) prompter.message(saved.title, saved.message, store::Icon::Error);
    return saved;
  }
  // Reading the settings back proves that the new password was stored; a mismatch is reported on
  // the password field.
  const auto back = store::ReadPasswordSettings(db);
  if (!back || back->password != form.password) {
    return Balloon(prompter, "password", "Failed to change the current password. Please close the dialog and restart Tallyvane.");
  }
  // The test mail is sent only when it was asked for, an address was given and a transport exists.
  // Its outcome is not used, and the result stays Ok.
  if (form.sendTest && !form.email.empty() && mail != nullptr) {
    MailMessage message;
    message.to = {form.email};
    message.subject = "Test Email";
    message.body = "This is a test message from Tallyvane to test that your email works.";
    mail->send(message);
  }
  return Status::Ok();
}

Status RemovePassword(store::Db& db, std::string_view current, store::Prompter& prompter) {
  const auto stored = store::ReadPasswordSettings(db);
  // An unreadable record, no stored password and a wrong one all give the same wrong-password
  // balloon.
  if (!stored || stored->password.empty() || current != stored->password) {
    return Balloon(prompter, "current", std::string(kWrongPassword));
  }
  // Saving empty settings clears the password, hint and email; IsPasswordSet is then checked to
  // confirm the removal.
  if (Status saved = store::SetPasswordSettings(db, {}); !saved) return saved;
  if (store::IsPasswordSet(db)) {
    return Balloon(prompter, "current", "Failed to remove the password. Please close the dialog and restart Tallyvane.");
  }
  return Status::Ok();
}

StartupPasswordPrompt::StartupPasswordPrompt(store::Db& db, store::Settings& settings) : db_(db), settings_(settings) {
  // A lock-out reached before a restart carries over through "Identity".
  const std::string identity = settings_.readString("Settings", "Identity");
  // The prompt starts locked out only when "Identity" is present and parses to 0; the hint and
  // email are copied once here.
  if (!identity.empty() && store::ParseInt64Prefix(identity) == 0) failures_ = kFailuresBeforeLockout;
  if (const auto stored = store::ReadPasswordSettings(db_)) {
    hint_ = stored->hint;
    email_ = stored->email;
  }
}

std::string StartupPasswordPrompt::hintText() const {
  return hint_.empty() ? std::string{} : "Password Hint: " + hint_;
}

// For example, 1 gives "... 1 second" and 5 gives "... 5 seconds".
std::string StartupPasswordPrompt::CountdownText(int secondsLeft) {
  return store::FormatSql("Incorrect password.  Please wait ... %d %s", {secondsLeft, secondsLeft == 1 ? "second" : "seconds"});
}

StartupPasswordPrompt::Answer StartupPasswordPrompt::submit(std::string_view typed) {
  const auto stored = store::ReadPasswordSettings(db_);
  // The password is compared before the failure count is looked at, so a correct answer is
  // accepted even after a lock-out, and any stored lock-out mark is removed.
  if (stored && typed == stored->password) {
    if (!settings_.readString("Settings", "Identity").empty()) settings_.remove("Settings", "Identity");
    return {Outcome::Accepted, {}};
  }
  ++failures_;
  if (failures_ < kFailuresBeforeLockout) return {Outcome::Wrong, std::string(kWrongPassword)};
  // The mark is written only when the count reaches the limit exactly; later wrong answers stay
  // LockedOut without writing it again.
  if (failures_ == kFailuresBeforeLockout) settings_.writeInt("Settings", "Identity", 0);
  return {Outcome::LockedOut, CountdownText(kLockoutSeconds)};
}

MailOutcome SendPasswordRecovery(store::Db& db, MailTransport& mail, store::Prompter& prompter,
                                 store::Settings& settings) {
  const auto stored = store::ReadPasswordSettings(db);
  // With no readable record or no stored address, Failed is returned without sending or prompting.
  if (!stored || stored->email.empty()) return MailOutcome::Failed;
  MailMessage message;
  message.to = {stored->email};
  message.subject = "Tallyvane password recovery";
  message.body = store::FormatSql(
      "Your Tallyvane password is %s.\r\nYou can change your password or remove password protection from Tallyvane "
      "Options ~ Security tab.",
      {stored->password});
  const MailOutcome outcome = mail.send(message);
  if (outcome == MailOutcome::Sent) {
    prompter.balloon("recovery", "Password Recovery",
                     "Tallyvane has sent your password to your email address. Please open the email and enter your "
                     "password to access Tallyvane.");
  } else if (outcome == MailOutcome::Failed) {
    prompter.balloon("recovery", "Password Recovery", "Tallyvane failed to send your password to your email address.");
    // The review hint appears only while "Email"/"SetViewed" is 0 or absent; outcomes other than
    // Sent and Failed show nothing.
    if (settings.readInt("Email", "SetViewed", 0) == 0) {
      prompter.message("Email", "Please review the e-mail settings.", store::Icon::Information);
    }
  }
  return outcome;
}

}  // namespace tallyvane::app
