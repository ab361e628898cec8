/*
 * Builds the two password forms on FormDialog: ChangePasswordDialog takes the current, new and
 * confirmed password together with a hint, a recovery address and a test-mail choice, and
 * RemovePasswordDialog takes only the current password. Each save() packs its fields and hands
 * them, with the prompter, to the matching app operation. A failing Status returns false and
 * focuses the refused field; a success returns true. Each entry field gets an object name and is
 * bound in bindings_ under the name the operations use for it.
 */
#include "gui/dialogs/password_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/password.h"
#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/base/mail_transport.h"
#include "gui/dialogs/password_recovery.h"
#include "store/secure.h"

namespace tallyvane::gui {
namespace {

// Makes a masked entry field with the given object name; the parent widget owns it.
QLineEdit* PasswordField(QWidget* parent, const QString& name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setEchoMode(QLineEdit::Password);
  return field;
}

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(GuiContext& context, QWidget* parent)
    : FormDialog(context, parent) {
  // Whether a password is already stored picks the mode. Adding hides the current-password field
  // and titles the window "Add password".
  adding_ = !store::IsPasswordSet(context.data.db());
  setWindowTitle(adding_ ? tr("Add password") : tr("Change password"));
  // Stored settings prefill the hint and the address; when nothing is stored, both start empty.
  const auto stored = store::ReadPasswordSettings(context.data.db());

  current_ = PasswordField(this, QStringLiteral("current"));
  password_ = PasswordField(this, QStringLiteral("password"));
  confirm_ = PasswordField(this, QStringLiteral("confirm"));
  hint_ = new QLineEdit(stored ? Q(stored->hint) : QString(), this);
  hint_->setObjectName(QStringLiteral("hint"));
  email_ = new QLineEdit(stored ? Q(stored->email) : QString(), this);
  email_->setObjectName(QStringLiteral("email"));
  email_->setPlaceholderText(tr("Address for password recovery"));
  sendTest_ = new QCheckBox(tr("&Send a test message to this address"), this);
  sendTest_->setObjectName(QStringLiteral("send_test"));

  auto* form = new QFormLayout;
  // In add mode the current field is still created and bound but hidden, so save() reads it as
  // empty text.
  if (!adding_) form->addRow(tr("&Current password:"), current_);
  else current_->hide();
  form->addRow(tr("&New password:"), password_);
  form->addRow(tr("C&onfirm new password:"), confirm_);
  form->addRow(tr("Password &hint:"), hint_);
  form->addRow(tr("&Email address:"), email_);
  form->addRow(QString(), sendTest_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(formButtons());
  setMinimumWidth(420);

  // The test message is offered only with an address to send it to.
  auto offerTest = [this] {
    sendTest_->setEnabled(!email_->text().trimmed().isEmpty());
    if (!sendTest_->isEnabled()) sendTest_->setChecked(false);
  };
  connect(email_, &QLineEdit::textChanged, this, offerTest);
  // Runs once at start, so the checkbox begins disabled when the prefilled address is blank.
  offerTest();

  // Only these four fields are bound by name; hint_ has no binding.
  bindings_.bind("current", current_);
  bindings_.bind("password", password_);
  bindings_.bind("confirm", confirm_);
  bindings_.bind("email", email_);
  (adding_ ? password_ : current_)->setFocus();
}

// Only the address is trimmed, so spaces typed in a password or in the hint reach the operation
// unchanged.
bool ChangePasswordDialog::save() {
  app::ChangePasswordForm form;
  form.current = S(current_->text());
  form.password = S(password_->text());
  form.confirm = S(confirm_->text());
  form.hint = S(hint_->text());
  form.email = S(email_->text().trimmed());
  form.sendTest = sendTest_->isChecked();
  // A transport given through setMailTransport is used as it is. Otherwise one is made only when a
  // test mail was asked for, and `own` keeps it alive until ChangePassword returns.
  std::unique_ptr<store::MailTransport> own;
  store::MailTransport* mail = mail_;
  if (form.sendTest && mail == nullptr) {
    own = MakeMailTransport(context_, this);
    mail = own.get();
  }
  const store::Status status = app::ChangePassword(context_.data.db(), form, context_.prompter, mail);
  if (!status) {
    // Only file errors are shown here, because the operation shows its own balloons for refused
    // fields; showing those again would repeat the message.
    if (status.fileError()) ShowStatus(context_.prompter, status);
    FocusRefusedField(context_.prompter, status);
    return false;
  }
  return true;
}

// The remove form has one masked field, for the current password.
RemovePasswordDialog::RemovePasswordDialog(GuiContext& context, QWidget* parent)
    : FormDialog(context, parent) {
  setWindowTitle(tr("Remove password"));
  current_ = PasswordField(this, QStringLiteral("current"));
  auto* form = new QFormLayout;
  form->addRow(tr("&Current password:"), current_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(formButtons());
  setMinimumWidth(360);
  bindings_.bind("current", current_);
  current_->setFocus();
}

bool RemovePasswordDialog::save() {
  // Checking the current password and removing it both happen inside app::RemovePassword.
  const store::Status status = app::RemovePassword(context_.data.db(), S(current_->text()), context_.prompter);
  if (!status) {
    // The field checks showed their balloons; a failed write did not.
    if (status.field.empty()) ShowStatus(context_.prompter, status);
    FocusRefusedField(context_.prompter, status);
    return false;
  }
  return true;
}

}  // namespace tallyvane::gui
