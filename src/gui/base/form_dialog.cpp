/*
 * The base of every form. Each form's save() gathers its fields and calls the core, and the OK
 * button closes the dialog only when save() returns true. took() passes a refused status to
 * ShowStatus, which shows it through the context's prompter.
 */
#include "gui/base/form_dialog.h"

#include <QPushButton>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"

namespace tallyvane::gui {

FormDialog::FormDialog(GuiContext& context, QWidget* parent)
    : QDialog(parent), context_(context), bindings_(context.prompter, this) {}

QDialogButtonBox* FormDialog::formButtons(QDialogButtonBox::StandardButtons more) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | more, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (save()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  return buttons;
}

bool FormDialog::took(const store::Status& status) {
  if (status) return true;
  ShowStatus(context_.prompter, status);
  return false;
}

}  // namespace tallyvane::gui
