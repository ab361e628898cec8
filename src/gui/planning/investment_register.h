// The main window's register for an investment account: its rows with the
// running share count, value and running total, the cleared tick, a context
// menu (add, edit, delete, find, find next) and the investment form.
#pragma once

#include <QDialog>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "gui/base/date_field.h"
#include "gui/base/form_dialog.h"
#include "gui/base/keyed_rows.h"
#include "gui/base/qt_prompter.h"
#include "planning/investments.h"

class QAction;
class QComboBox;
class QLineEdit;
class QTableView;

namespace tallyvane::gui {

struct GuiContext;

class InvestmentModel final : public KeyedRowModel<planning::InvestmentRegisterRow> {
 public:
  enum Column { Cleared, Date, Action, Security, Note, Shares, RunningShares, Price, Value, Total, RunningTotal,
                ColumnCount };

  explicit InvestmentModel(GuiContext& context, QObject* parent = nullptr);

 private:
  [[nodiscard]] Key keyOf(const planning::InvestmentRegisterRow& line) const override { return line.row.key; }
  [[nodiscard]] QVariant display(const planning::InvestmentRegisterRow& line, int column) const override;
  [[nodiscard]] QVariant extra(const planning::InvestmentRegisterRow& line, int column, int role) const override;
  [[nodiscard]] QVariant headerExtra(int section, int role) const override;

  GuiContext& context_;
};

class InvestmentRegister final : public QWidget {
  Q_OBJECT

 public:
  InvestmentRegister(GuiContext& context, QWidget* parent = nullptr);

  // The account's rows in the period; the selection is kept by row.
  void fill(planning::AccountKey account, const std::string& from, const std::string& to);
  [[nodiscard]] QTableView* view() const { return view_; }
  [[nodiscard]] InvestmentModel* model() const { return model_; }
  [[nodiscard]] std::vector<planning::InvestmentKey> selectedKeys() const;
  [[nodiscard]] std::optional<planning::InvestmentKey> currentKey() const;
  void selectKey(planning::InvestmentKey key);

  void addInvestment();
  void editInvestment();
  void deleteInvestments();
  // Find from the top; find next from the current row.
  void find(const std::string& text);
  void findNext();
  // Asks what to find, then finds it.
  void promptFind();
  [[nodiscard]] bool findTextKept() const { return !findText_.empty(); }

 signals:
  // Rows were written: the window's balances and panel are out of date.
  void changed();

 private:
  void refill();
  void updateActions();
  void select(const planning::InvestmentFindResult& found);

  GuiContext& context_;
  planning::AccountKey account_ = 0;
  std::string from_;
  std::string to_;
  std::string findText_;
  InvestmentModel* model_;
  QTableView* view_;
  QAction* add_;
  QAction* edit_;
  QAction* delete_;
  QAction* find_;
  QAction* findNext_;
};

class InvestmentDialog final : public FormDialog {
  Q_OBJECT

 public:
  InvestmentDialog(GuiContext& context, QWidget* parent, planning::InvestmentForm form);

  [[nodiscard]] std::optional<planning::InvestmentKey> savedKey() const { return saved_; }
  bool save() override;

 private:
  planning::InvestmentForm form_;
  std::optional<planning::InvestmentKey> saved_;

  DateField* date_;
  QComboBox* action_;
  QComboBox* security_;
  QLineEdit* note_;
  QLineEdit* shares_;
  QLineEdit* price_;
  QLineEdit* commission_;
  QLineEdit* total_;
};

}  // namespace tallyvane::gui
