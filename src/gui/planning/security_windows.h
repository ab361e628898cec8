// The securities list (add, edit, delete, find, find next) and the security
// form, over the core's securities operations.
#pragma once

#include <QDialog>
#include <optional>

#include "gui/base/form_dialog.h"
#include "gui/base/list_window.h"
#include "gui/base/qt_prompter.h"
#include "planning/securities.h"

class QLineEdit;

namespace tallyvane::gui {

// Form for one security. Check opened() before exec() when editing, and read savedKey() after an
// accepted exec().
class SecurityDialog final : public FormDialog {
  Q_OBJECT

 public:
  SecurityDialog(GuiContext& context, QWidget* parent, std::optional<planning::SecurityKey> key);

  [[nodiscard]] bool opened() const { return opened_; }
  [[nodiscard]] std::optional<planning::SecurityKey> savedKey() const { return saved_; }
  bool save() override;

 private:
  planning::SecurityForm form_;
  // Starts true so an add form counts as opened; only a failed load in the constructor clears it.
  bool opened_ = true;
  // Empty until a save succeeds; then it holds the new key or the edited form's key.
  std::optional<planning::SecurityKey> saved_;
  QLineEdit* name_;
  QLineEdit* symbol_;
  QLineEdit* price_;
};

// The securities list; each run hook returns whether the list changed.
class SecurityWindow final : public ListWindow {
  Q_OBJECT

 public:
  SecurityWindow(GuiContext& context, QWidget* parent);

 protected:
  void refill() override;
  bool runAdd(int32_t& key) override;
  bool runEdit(int32_t& key) override;
  bool runDelete(const std::vector<int32_t>& keys) override;
  Search runFind(const std::string& text) override;
  Search runFindNext() override;

 private:
  // Holds where the last find stopped, so runFindNext can go on from there.
  planning::SecuritySearch search_;
};

}  // namespace tallyvane::gui
