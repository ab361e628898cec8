// The program's mail transport as the windows send through it: the SMTP
// settings the user stored, and a progress window that can cancel the
// transfer.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "store/ports.h"

namespace tallyvane::gui {

struct GuiContext;

class WindowMailTransport : public store::MailTransport {
 public:
  // Why the last message was not sent, in the transport's words.
  [[nodiscard]] virtual const std::string& lastError() const = 0;
};

// The program's SMTP transport with a cancellable progress window over
// `parent`; with `shared`, the transfer reports to the caller's progress.
[[nodiscard]] std::unique_ptr<WindowMailTransport> MakeMailTransport(GuiContext& context, QWidget* parent,
                                                                     store::Progress* shared = nullptr);

// Before a report or a test message is sent: when mail is not set up, says
// so and offers the mail settings; true when sending may go on.
[[nodiscard]] bool MailReady(GuiContext& context, QWidget* parent);

}  // namespace tallyvane::gui
