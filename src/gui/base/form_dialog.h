// The shape of every form: its fields bound to the core's field names, so a
// refusal's `{field, message, title}` shows as a balloon at the widget; OK
// that saves and closes only when the save went through; Cancel.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <string_view>

#include "gui/base/qt_prompter.h"
#include "store/status.h"

namespace tallyvane::gui {

struct GuiContext;

class FormDialog : public QDialog {
  Q_OBJECT

 public:
  FormDialog(GuiContext& context, QWidget* parent);

  // Gathers the fields and calls the core; false keeps the form open.
  virtual bool save() = 0;

 protected:
  // OK (named "ok", running save()) and Cancel, plus any `more` buttons.
  [[nodiscard]] QDialogButtonBox* formButtons(QDialogButtonBox::StandardButtons more = QDialogButtonBox::NoButton);
  void bind(std::string_view field, QWidget* widget) { bindings_.bind(field, widget); }
  // True when the core took the form; otherwise its refusal shows.
  bool took(const store::Status& status);

  GuiContext& context_;
  FieldBindings bindings_;
};

}  // namespace tallyvane::gui
