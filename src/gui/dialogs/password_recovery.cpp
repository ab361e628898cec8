/*
 * Sends the recovery mail through the given transport or, when none is given, through one made
 * from the program's settings that lives only for this call.
 */
#include "gui/dialogs/password_recovery.h"

#include "app/password.h"
#include "gui/base/gui_context.h"
#include "gui/base/mail_transport.h"

namespace tallyvane::gui {

store::MailOutcome SendRecoveryMail(GuiContext& context, QWidget* parent, store::MailTransport* mail) {
  std::unique_ptr<store::MailTransport> own;
  if (mail == nullptr) {
    own = MakeMailTransport(context, parent);
    mail = own.get();
  }
  return app::SendPasswordRecovery(context.data.db(), *mail, context.prompter, context.settings);
}

}  // namespace tallyvane::gui
