/*
 * Builds and runs the modal e-mail and fax dialogs for a report. Each dialog pre-fills its field
 * from the stored settings, binds its widgets by field name in a FieldBindings so the prompter can
 * point at them, and wires a Send button whose lambda reads the form, checks that mail is ready,
 * sends under a QtProgress and acts on the result. A failed status is shown at its field and
 * leaves the dialog open, a Failed outcome shows the transport's last error, and only a Sent
 * outcome accepts and closes the dialog. The fax dialog may run its send twice, asking once for
 * the gateway domain in between.
 */
#include "gui/reports/send_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <string_view>
#include <utility>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/base/mail_transport.h"
#include "gui/base/qt_progress.h"
#include "reports/names.h"
#include "reports/report_output.h"

namespace tallyvane::gui {
namespace {

// Sets the object name, which Qt lookups such as findChild match, and the window title.
void Name(QDialog& dialog, const char* name, std::string_view title) {
  dialog.setObjectName(QLatin1String(name));
  dialog.setWindowTitle(Q(title));
}

// Parented to the dialog so Qt deletes it with the dialog; the caller still has to put it in a
// layout.
QCheckBox* RememberBox(QDialog& dialog, const QString& text) {
  auto* remember = new QCheckBox(text, &dialog);
  remember->setObjectName(QStringLiteral("remember"));
  return remember;
}

// Cancel, and Send as the default button; `send` runs on Send.
template <typename Send>
QDialogButtonBox* SendButtons(QDialog& dialog, Send send) {
  // Only Cancel is wired to the box's rejected signal. Send has AcceptRole but its click goes to
  // `send` alone, so the dialog closes on Send only when `send` itself calls accept.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
  QPushButton* button = buttons->addButton(QObject::tr("Send"), QDialogButtonBox::AcceptRole);
  button->setObjectName(QStringLiteral("send"));
  button->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The dialog is the connection's context object, so the lambda is disconnected once the dialog
  // is destroyed.
  QObject::connect(button, &QPushButton::clicked, &dialog, std::move(send));
  return buttons;
}

// A message that did not go, in the transport's words.
void ShowSendFailure(GuiContext& context, const std::string& why) {
  // An empty reason from the transport gives the bare sentence without a trailing colon.
  context.prompter.message("Email", why.empty() ? "The report could not be sent." : "The report could not be sent: " + why,
                           store::Icon::Error);
}

}  // namespace

// exec blocks inside this frame, so the Send lambda can capture the local widgets and `report` by
// reference for as long as the dialog is open.
void RunEmailDialog(GuiContext& context, QWidget* parent, const reports::Report& report) {
  QDialog dialog(parent);
  Name(dialog, "emailDialog", reports::kEmailDialogTitle);
  FieldBindings bindings(context.prompter, &dialog);
  const reports::EmailForm opened = reports::OpenEmailForm(context.settings);
  auto* recipients = new QLineEdit(Q(opened.recipients), &dialog);
  recipients->setObjectName(QStringLiteral("recipients"));
  recipients->setPlaceholderText(QObject::tr("Multiple email addresses are separated with a comma"));
  QCheckBox* remember = RememberBox(dialog, QObject::tr("Remember this email address"));
  auto* message = new QPlainTextEdit(&dialog);
  message->setObjectName(QStringLiteral("message"));
  message->setPlaceholderText(QObject::tr("[Optional text for email]"));
  // Both names point at the same edit, so a status naming either "recipients" or "to" puts the
  // prompter on this field.
  bindings.bind("recipients", recipients);
  bindings.bind("to", recipients);
  QDialogButtonBox* buttons = SendButtons(dialog, [&] {
    // The form is read when Send is clicked, not when the dialog opens, so any edits made in
    // between are sent.
    reports::EmailForm form{S(recipients->text()), remember->isChecked(), S(message->toPlainText())};
    // When mail is not ready nothing is sent and the dialog stays open.
    if (!MailReady(context, &dialog)) return;
    QtProgress progress(&dialog);
    progress.setTitle(reports::kSendingEmail);
    // The transport lives until the end of the lambda, so lastError can still be read after the
    // send returns.
    std::unique_ptr<WindowMailTransport> transport = MakeMailTransport(context, &dialog, &progress);
    const reports::MailResult result =
        reports::EmailReport(report, context.settings, form, *transport, progress);
    progress.finish();
    // A refused status keeps the dialog open so the field can be corrected and Send pressed again.
    if (!result.status) {
      ShowStatus(context.prompter, result.status);
      return;
    }
    if (result.outcome == store::MailOutcome::Failed) ShowSendFailure(context, transport->lastError());
    // Any outcome other than Sent, Failed included, leaves the dialog open.
    if (result.outcome == store::MailOutcome::Sent) dialog.accept();
  });
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QObject::tr("Please enter the address(es) you want to send to:"), &dialog));
  layout->addWidget(recipients);
  layout->addWidget(remember);
  layout->addWidget(new QLabel(QObject::tr("You may enter a comment to be included in the email:"), &dialog));
  layout->addWidget(message);
  layout->addWidget(buttons);
  dialog.resize(460, 300);
  dialog.exec();
}

void RunFaxDialog(GuiContext& context, QWidget* parent, const reports::Report& report) {
  QDialog dialog(parent);
  Name(dialog, "faxDialog", reports::kFaxDialogTitle);
  FieldBindings bindings(context.prompter, &dialog);
  const reports::FaxForm opened = reports::OpenFaxForm(context.settings);
  auto* number = new QLineEdit(Q(opened.number), &dialog);
  number->setObjectName(QStringLiteral("number"));
  bindings.bind("number", number);
  QCheckBox* remember = RememberBox(dialog, QObject::tr("Remember this fax number"));
  QDialogButtonBox* buttons = SendButtons(dialog, [&] {
    // The number is trimmed, so surrounding spaces never reach the send.
    const reports::FaxForm form{S(number->text().trimmed()), remember->isChecked()};
    if (!MailReady(context, &dialog)) return;
    // At most two passes: the second runs only after the first was refused at the "gateway" field
    // and a domain was entered.
    for (int attempt = 0; attempt < 2; ++attempt) {
      QtProgress progress(&dialog);
      progress.setTitle(reports::kSendingEmail);
      std::unique_ptr<WindowMailTransport> transport = MakeMailTransport(context, &dialog, &progress);
      const reports::MailResult result = reports::FaxReport(report, context.settings, form, *transport, progress);
      // A "gateway" refusal on the second pass is not asked about again; it falls through to
      // ShowStatus like any other refusal.
      if (result.status.field == "gateway" && attempt == 0) {
        // The gateway set-up: the mail domain of the fax service.
        bool ok = false;
        const QString gateway = QInputDialog::getText(&dialog, QObject::tr("Fax Gateway"),
                                                      QObject::tr("Enter the mail domain of your fax service:"),
                                                      QLineEdit::Normal, QString(), &ok);
        // Cancelling the question or entering only spaces ends the Send without a message, and the
        // dialog stays open.
        if (!ok || gateway.trimmed().isEmpty()) return;
        // Stored in the settings, so the next pass's FaxReport reads it and later faxes do not ask
        // again.
        context.settings.writeString(reports::kSettingsSection, reports::kFaxGatewayKey, S(gateway.trimmed()));
        continue;
      }
      progress.finish();
      if (!result.status) {
        ShowStatus(context.prompter, result.status);
        return;
      }
      if (result.outcome == store::MailOutcome::Failed) ShowSendFailure(context, transport->lastError());
      if (result.outcome == store::MailOutcome::Sent) dialog.accept();
      return;
    }
  });
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QObject::tr("Please enter the number you want to fax to:"), &dialog));
  layout->addWidget(number);
  layout->addWidget(remember);
  layout->addWidget(buttons);
  dialog.exec();
}

}  // namespace tallyvane::gui
