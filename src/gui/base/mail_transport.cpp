/*
 * Wraps the program's SMTP transport for the windows, reading the stored mail settings, and checks
 * before a send whether mail is set up, offering the settings window when it is not.
 */
#include "gui/base/mail_transport.h"

#include <QPointer>

#include "gui/base/gui_context.h"
#include "gui/base/qt_progress.h"
#include "reports/smtp_mail.h"

namespace tallyvane::gui {
namespace {

// The transfer reports to the caller's progress when it has one, so one
// operation never shows two windows; otherwise to its own, which exists only
// while a message is on its way.
class ProgressMailTransport final : public WindowMailTransport {
 public:
  // Settings are read once here, so a change made after the transport is created does not reach
  // it.
  ProgressMailTransport(GuiContext& context, QWidget* parent, store::Progress* shared)
      : settings_(reports::ReadMailSettings(context.settings)), parent_(parent), shared_(shared) {}
  store::MailOutcome send(const store::MailMessage& message) override {
    if (shared_ != nullptr) return sendWith(shared_, message);
    // This progress window lives only for this send; its destructor removes it when send returns.
    QtProgress progress(parent_);
    progress.setTitle("Sending Email");
    progress.setText("Sending the message...");
    return sendWith(&progress, message);
  }
  [[nodiscard]] const std::string& lastError() const override { return lastError_; }

 private:
  store::MailOutcome sendWith(store::Progress* progress, const store::MailMessage& message) {
    reports::SmtpMailTransport transport(settings_, progress);
    const store::MailOutcome outcome = transport.send(message);
    // Copied after every transfer, so lastError describes the most recent send.
    lastError_ = transport.lastError();
    return outcome;
  }

  reports::MailSettings settings_;
  std::string lastError_;
  QPointer<QWidget> parent_;
  store::Progress* shared_;
};

}  // namespace

std::unique_ptr<WindowMailTransport> MakeMailTransport(GuiContext& context, QWidget* parent, store::Progress* shared) {
  return std::make_unique<ProgressMailTransport>(context, parent, shared);
}

bool MailReady(GuiContext& context, QWidget* parent) {
  const std::string problem = reports::MailSetUpProblem(reports::ReadMailSettings(context.settings));
  if (problem.empty()) return true;
  const std::string question = problem + " " + std::string(reports::kMailSetUpQuestion);
  // Button 0 opens the mail settings; Cancel or closing the box gives 1. Either way false is
  // returned, so the caller does not send even after the settings were opened.
  if (context.prompter.ask("Email", question, {std::string(reports::kMailSettingsButton), "Cancel"}) == 0) {
    context.windows.mailSettings(context, parent);
  }
  return false;
}

}  // namespace tallyvane::gui
