/*
 * Runs the start-up password dialog around app::StartupPasswordPrompt, which judges each password
 * and supplies the hint, whether recovery is offered, and the lockout texts. submit() turns each
 * answer into one of three results: accepting, a balloon at the entry, or a lockout. During a
 * lockout a QTimer counts secondsLeft_ down through tick(), and setLocked() hides the entry, hint
 * and recovery button and disables OK and Cancel. lockedOut() is simply secondsLeft_ > 0, and
 * submit, sendRecovery and reject each do nothing while it holds.
 */
#include "gui/dialogs/password_prompt.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/dialogs/password_recovery.h"

namespace tallyvane::gui {

PasswordPrompt::PasswordPrompt(GuiContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      bindings_(context.prompter, this),
      password_(context.data.db(), context.settings) {
  setWindowTitle(tr("Tallyvane"));
  prompt_ = new QLabel(Q(app::kPasswordPrompt), this);
  prompt_->setObjectName(QStringLiteral("prompt"));
  entry_ = new QLineEdit(this);
  entry_->setObjectName(QStringLiteral("password"));
  entry_->setEchoMode(QLineEdit::Password);
  prompt_->setBuddy(entry_);
  hint_ = new QLabel(Q(password_.hintText()), this);
  hint_->setObjectName(QStringLiteral("hint"));
  hint_->setWordWrap(true);
  hint_->setTextFormat(Qt::PlainText);
  // An empty hint hides its label instead of leaving a blank line.
  hint_->setVisible(!hint_->text().isEmpty());
  recovery_ = new QPushButton(tr("&Forgot Password"), this);
  recovery_->setObjectName(QStringLiteral("recovery"));
  // Not auto-default, so pressing Enter in the entry does not send recovery mail.
  recovery_->setAutoDefault(false);
  recovery_->setToolTip(
      tr("Click this button to send a password recovery email to the address you registered during setup."));
  recovery_->setVisible(password_.recoveryOffered());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setObjectName(QStringLiteral("ok"));
  cancel_ = buttons->button(QDialogButtonBox::Cancel);
  cancel_->setObjectName(QStringLiteral("cancel"));
  // OK goes through submit() rather than straight to accept, so a wrong password leaves the dialog
  // open.
  connect(ok_, &QPushButton::clicked, this, &PasswordPrompt::submit);
  // Cancel goes through the overridden reject, which refuses while a lockout runs.
  connect(cancel_, &QPushButton::clicked, this, &PasswordPrompt::reject);
  connect(recovery_, &QPushButton::clicked, this, &PasswordPrompt::sendRecovery);

  auto* lower = new QHBoxLayout;
  lower->addWidget(recovery_);
  lower->addStretch(1);
  lower->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt_);
  layout->addWidget(entry_);
  layout->addWidget(hint_);
  layout->addSpacing(6);
  layout->addLayout(lower);
  setMinimumWidth(400);

  bindings_.bind("password", entry_);
  bindings_.bind("recovery", recovery_);

  // The timer only starts on a lockout; each timeout counts as one second of the wait.
  countdown_.setInterval(1000);
  connect(&countdown_, &QTimer::timeout, this, &PasswordPrompt::tick);
  entry_->setFocus();
}

void PasswordPrompt::submit() {
  // A press that arrives during the lockout is ignored; only secondsLeft_ decides.
  if (lockedOut()) return;
  const app::StartupPasswordPrompt::Answer answer = password_.submit(S(entry_->text()));
  switch (answer.outcome) {
    case app::StartupPasswordPrompt::Outcome::Accepted:
      accept();
      return;
    case app::StartupPasswordPrompt::Outcome::Wrong:
      // On a wrong password the text is selected, so typing replaces it, and the prompt's message
      // shows as a balloon at the password field.
      entry_->setFocus(Qt::OtherFocusReason);
      entry_->selectAll();
      context_.prompter.balloon("password", "", answer.message);
      return;
    case app::StartupPasswordPrompt::Outcome::LockedOut:
      // On a lockout the typed text is dropped and the wait starts at app::kLockoutSeconds. The
      // prompt label carries the lockout message until the first tick replaces it with the
      // count-down text.
      entry_->clear();
      secondsLeft_ = app::kLockoutSeconds;
      prompt_->setText(Q(answer.message));
      setLocked(true);
      countdown_.start();
      return;
  }
}

// Each timeout takes one second off. While seconds remain, the label shows the count-down; at zero
// the timer stops, the normal prompt returns and the controls come back. Example: with 2 seconds
// left, one tick shows the count-down for 1, and the next reaches 0 and unlocks.
void PasswordPrompt::tick() {
  --secondsLeft_;
  if (secondsLeft_ > 0) {
    prompt_->setText(Q(app::StartupPasswordPrompt::CountdownText(secondsLeft_)));
    return;
  }
  countdown_.stop();
  prompt_->setText(Q(app::kPasswordPrompt));
  setLocked(false);
  entry_->setFocus();
}

// Shows or hides the controls together. On unlocking, the hint and the recovery button still
// follow their own conditions, so a blank hint stays hidden.
void PasswordPrompt::setLocked(bool locked) {
  entry_->setVisible(!locked);
  hint_->setVisible(!locked && !hint_->text().isEmpty());
  recovery_->setVisible(!locked && password_.recoveryOffered());
  ok_->setEnabled(!locked);
  cancel_->setEnabled(!locked);
}

// Sends through the transport a test may have set; the mail outcome is not used here.
void PasswordPrompt::sendRecovery() {
  if (lockedOut()) return;
  SendRecoveryMail(context_, this, mail_);
}

void PasswordPrompt::reject() {
  // The wait cannot be escaped by closing the window.
  if (lockedOut()) return;
  QDialog::reject();
}

}  // namespace tallyvane::gui
