// Scheduled investment actions: the rows of their list (the window is
// `schedule_list_window`) and the investment schedule form.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "gui/base/form_dialog.h"
#include "gui/base/keyed_rows.h"
#include "gui/base/qt_prompter.h"
#include "planning/investment_schedules.h"

class QComboBox;
class QLineEdit;

namespace tallyvane::gui {

struct GuiContext;
class RecurrenceBox;

// Table rows for the investment schedule list, one per InvestmentScheduleLine and keyed by the
// schedule row's key.
class InvestmentScheduleModel final : public KeyedRowModel<planning::InvestmentScheduleLine> {
 public:
  // The enum order must match the order of the column headers passed to the base class in the
  // constructor; ColumnCount is the number of columns.
  enum Column { Account, Action, Security, Shares, Price, Commission, Cost, Next, End, ColumnCount };

  explicit InvestmentScheduleModel(GuiContext& context, QObject* parent = nullptr);

 private:
  [[nodiscard]] Key keyOf(const planning::InvestmentScheduleLine& line) const override { return line.row.key; }
  [[nodiscard]] QVariant display(const planning::InvestmentScheduleLine& line, int column) const override;

  GuiContext& context_;
};

// Add and edit form for one investment schedule, built on a copy of the form passed in.
class InvestmentScheduleDialog final : public FormDialog {
  Q_OBJECT

 public:
  InvestmentScheduleDialog(GuiContext& context, QWidget* parent, planning::InvestmentScheduleForm form);

  // True only after a save the dialog accepted.
  [[nodiscard]] bool changed() const { return changed_; }
  // The key of the saved schedule, or 0 when nothing was saved.
  [[nodiscard]] planning::InvestmentScheduleKey savedKey() const { return saved_; }
  bool save() override;

 private:
  planning::InvestmentScheduleForm form_;
  bool changed_ = false;
  planning::InvestmentScheduleKey saved_ = 0;

  QComboBox* account_;
  QComboBox* action_;
  QComboBox* security_;
  QLineEdit* shares_;
  QLineEdit* price_;
  QLineEdit* commission_;
  QLineEdit* total_;
  // Holds the recurrence fields; it is laid out below the other fields and binds its own field
  // names.
  RecurrenceBox* recurrence_;
};

}  // namespace tallyvane::gui
