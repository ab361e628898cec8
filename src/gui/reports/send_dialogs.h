// The report window's e-mail and fax dialogs: the recipients (or the fax
// number) with the remember tick, sent through the program's mail transport
// under a progress window; a refusal shows at its field and keeps the dialog
// open, a sent report closes it.
#pragma once

class QWidget;

namespace tallyvane::reports {
class Report;
}

namespace tallyvane::gui {

struct GuiContext;

void RunEmailDialog(GuiContext& context, QWidget* parent, const reports::Report& report);
// The first fax asks for the fax service's mail domain when none is stored.
void RunFaxDialog(GuiContext& context, QWidget* parent, const reports::Report& report);

}  // namespace tallyvane::gui
