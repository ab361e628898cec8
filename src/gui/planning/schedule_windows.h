// Scheduled transactions: the rows of their list (the window is
// `schedule_list_window`) and the schedule form with every recurrence kind. The rules, checks and
// questions are the core schedules'.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "gui/base/date_field.h"
#include "gui/base/entry_fields.h"
#include "gui/base/form_dialog.h"
#include "gui/base/keyed_rows.h"
#include "gui/base/qt_prompter.h"
#include "planning/schedules.h"
#include "store/regional.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tallyvane::gui {

struct GuiContext;

class ScheduleModel final : public KeyedRowModel<planning::ScheduleListLine> {
 public:
  enum Column { Account, Payee, Category, Payment, Deposit, Next, End, ColumnCount };

  explicit ScheduleModel(GuiContext& context, QObject* parent = nullptr);

 private:
  [[nodiscard]] Key keyOf(const planning::ScheduleListLine& line) const override { return line.row.key; }
  [[nodiscard]] QVariant display(const planning::ScheduleListLine& line, int column) const override;

  GuiContext& context_;
};

// The recurrence part both schedule forms share: next and end date, the
// no-end tick, every N days/weeks/months or day D of every month, reminders.
class RecurrenceBox final : public QWidget {
  Q_OBJECT

 public:
  explicit RecurrenceBox(const store::RegionalSettings& regional, QWidget* parent = nullptr);

  void setFields(const planning::RecurrenceFields& fields);
  [[nodiscard]] planning::RecurrenceFields fields() const;
  // The core's field names for the balloons of CheckRecurrence.
  void bind(FieldBindings& bindings);

 private:
  DateField* next_;
  DateField* end_;
  QCheckBox* noEnd_;
  QRadioButton* everyMode_;
  QRadioButton* dayMode_;
  QSpinBox* every_;
  QComboBox* unit_;
  QSpinBox* day_;
  QCheckBox* reminders_;
};

class ScheduleDialog final : public FormDialog {
  Q_OBJECT

 public:
  ScheduleDialog(GuiContext& context, QWidget* parent, planning::ScheduleForm form);

  [[nodiscard]] bool changed() const { return changed_; }
  [[nodiscard]] planning::ScheduleKey savedKey() const { return saved_; }
  bool save() override;

 private:
  [[nodiscard]] ledger::TransactionType type() const;
  void fillCategories();
  void fillSubcategories();
  void updateTypeFields();
  void payeeChosen();
  [[nodiscard]] PayeeLine payeeLine() const { return {payeeLabel_, payee_, transferAccount_}; }
  void gather();

  planning::ScheduleForm form_;
  bool changed_ = false;
  planning::ScheduleKey saved_ = 0;

  QComboBox* account_;
  QComboBox* type_;
  QLabel* payeeLabel_;
  QComboBox* payee_;
  QComboBox* transferAccount_;
  QLineEdit* amount_;
  QComboBox* category_;
  QComboBox* subcategory_;
  RecurrenceBox* recurrence_;
};

}  // namespace tallyvane::gui
