// The security options' password dialogs: change the password (or add one
// when none is set) with hint, recovery address and an optional test mail,
// and remove it. The operations check the fields and show their balloons.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

#include "gui/base/form_dialog.h"
#include "gui/base/qt_prompter.h"
#include "store/ports.h"

namespace tallyvane::gui {

struct GuiContext;

class ChangePasswordDialog final : public FormDialog {
 public:
  ChangePasswordDialog(GuiContext& context, QWidget* parent);

  [[nodiscard]] bool adding() const { return adding_; }
  bool save() override;
  void setMailTransport(store::MailTransport* mail) { mail_ = mail; }

 private:
  bool adding_ = false;
  store::MailTransport* mail_ = nullptr;
  QLineEdit* current_;
  QLineEdit* password_;
  QLineEdit* confirm_;
  QLineEdit* hint_;
  QLineEdit* email_;
  QCheckBox* sendTest_;
};

class RemovePasswordDialog final : public FormDialog {
 public:
  RemovePasswordDialog(GuiContext& context, QWidget* parent);
  bool save() override;

 private:
  QLineEdit* current_;
};

}  // namespace tallyvane::gui
