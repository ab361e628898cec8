// The program's mail transport as the windows send through it: the SMTP
// settings the user stored, and a progress window that can cancel the
// transfer.
#pragma once

#include <QWidget>
#include <memory>

#include "store/ports.h"

namespace tallyvane::gui {

struct GuiContext;

// The program's SMTP transport with a cancellable progress window over
// `parent`; with `shared`, the transfer reports to the caller's progress.
[[nodiscard]] std::unique_ptr<store::MailTransport> MakeMailTransport(GuiContext& context, QWidget* parent,
                                                                      store::Progress* shared = nullptr);

}  // namespace tallyvane::gui
