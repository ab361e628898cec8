// The one list window over both kinds of schedule, scheduled transactions
// and scheduled investment actions: the active and old views, the overdue
// filter, post / skip / add / edit / delete on the selection. What differs
// between the kinds (their rows, forms, texts and core operations) comes
// from a `ScheduleKind`.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gui/base/keyed_rows.h"
#include "planning/schedules.h"
#include "store/status.h"

class QAction;
class QCheckBox;
class QHeaderView;
class QTableView;

namespace tallyvane::gui {

struct GuiContext;

class ScheduleKind {
 public:
  using Key = KeyedTableModel::Key;
  enum class Edited { Gone, Unchanged, Saved };

  struct Texts {
    const char* objectName;
    QString title;
    QString skipHint;
    QString addTip;
    QString editTip;
    QString deleteTip;
    QString overdueHint;
  };

  virtual ~ScheduleKind() = default;
  [[nodiscard]] virtual Texts texts() const = 0;
  [[nodiscard]] virtual KeyedTableModel* makeModel(QObject* parent) = 0;
  virtual void sizeColumns(QHeaderView& /*header*/, int /*unit*/) const {}
  virtual void fill(KeyedTableModel& model, planning::ScheduleView view, bool overdueOnly) = 0;
  [[nodiscard]] virtual bool canPost(const std::vector<Key>& keys) = 0;
  // The form for a new schedule: the saved key (0 when the core gave none),
  // nothing when the form was left without saving.
  [[nodiscard]] virtual std::optional<Key> add(QWidget* parent) = 0;
  [[nodiscard]] virtual Edited edit(QWidget* parent, Key key) = 0;
  virtual store::Status remove(const std::vector<Key>& keys) = 0;
  // `entered` tells whether any schedule was posted.
  virtual store::Status post(QWidget& window, const std::vector<Key>& keys, bool& entered) = 0;
  virtual store::Status skip(const std::vector<Key>& keys) = 0;
};

// A kind's form over `form`, as its add and edit run it: the saved key when
// it saved.
template <typename Dialog, typename Form>
[[nodiscard]] std::optional<ScheduleKind::Key> RunScheduleForm(GuiContext& context, QWidget* parent, Form form) {
  Dialog dialog(context, parent, std::move(form));
  dialog.exec();
  return dialog.changed() ? std::optional(dialog.savedKey()) : std::nullopt;
}
// The edit of a schedule whose form `opened` is empty when it is gone.
template <typename Dialog, typename Form>
[[nodiscard]] ScheduleKind::Edited EditScheduleForm(GuiContext& context, QWidget* parent, std::optional<Form> opened) {
  if (!opened) return ScheduleKind::Edited::Gone;
  return RunScheduleForm<Dialog>(context, parent, std::move(*opened)) ? ScheduleKind::Edited::Saved
                                                                      : ScheduleKind::Edited::Unchanged;
}

[[nodiscard]] std::unique_ptr<ScheduleKind> TransactionSchedules(GuiContext& context);
[[nodiscard]] std::unique_ptr<ScheduleKind> InvestmentSchedules(GuiContext& context);

class ScheduleListWindow : public QDialog {
  Q_OBJECT

 public:
  using Key = ScheduleKind::Key;

  // The scheduled transactions; `overdueOnly` ticks the overdue filter.
  ScheduleListWindow(GuiContext& context, QWidget* parent, bool overdueOnly = false);
  ~ScheduleListWindow() override;

  [[nodiscard]] bool changed() const { return changed_; }
  [[nodiscard]] QTableView* view() const { return view_; }
  [[nodiscard]] KeyedTableModel* model() const { return model_; }
  [[nodiscard]] std::vector<Key> selectedKeys() const;
  void selectKey(Key key);

  void addSchedule();
  void editSchedule();
  void deleteSchedules();
  void postSchedules();
  void skipSchedules();
  void toggleView();

 protected:
  ScheduleListWindow(GuiContext& context, QWidget* parent, std::unique_ptr<ScheduleKind> kind, bool overdueOnly);

 private:
  void refill(std::optional<Key> select = std::nullopt);
  void updateActions();
  void afterChange(const store::Status& status);

  GuiContext& context_;
  std::unique_ptr<ScheduleKind> kind_;
  planning::ScheduleView viewMode_ = planning::ScheduleView::Active;
  bool changed_ = false;
  KeyedTableModel* model_;
  QTableView* view_;
  QCheckBox* overdue_;
  QAction* add_;
  QAction* edit_;
  QAction* delete_;
  QAction* post_;
  QAction* skip_;
  QAction* toggle_;
};

class InvestmentScheduleListWindow final : public ScheduleListWindow {
  Q_OBJECT

 public:
  InvestmentScheduleListWindow(GuiContext& context, QWidget* parent);
};

}  // namespace tallyvane::gui
