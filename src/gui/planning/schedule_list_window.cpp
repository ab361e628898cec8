/*
 * Shows a table of schedules whose rows, texts, forms and core operations all come from the
 * window's ScheduleKind, and offers post, skip, add, edit, delete and an active/old view toggle.
 * Each of these is a QAction, shared by the context menu, the side buttons and the shortcuts. Each
 * action calls one kind operation: on success the window sets changed_ and refills the table, and
 * on a failed status it shows the status through the prompter. updateActions runs after every
 * refill and every selection change, and sets which actions are enabled from the selected keys and
 * the view mode. The constructor builds the model, the actions and the overdue box before its
 * first refill, because that refill reads all of them.
 */
#include "gui/planning/schedule_list_window.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"

namespace tallyvane::gui {
namespace {

// A side button that runs its action and follows its text and enabling.
QPushButton* ActionButton(QWidget* parent, QAction* action, const char* name) {
  // Tooltips are copied once, at creation. Only the enabled state and the text follow later
  // changes to the action.
  auto* button = new QPushButton(action->text(), parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(action->toolTip());
  button->setStatusTip(action->statusTip());
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  auto follow = [button, action] {
    button->setEnabled(action->isEnabled());
    button->setText(action->text());
  };
  // The button is the connection's context object, so the connection ends when the button is
  // destroyed.
  QObject::connect(action, &QAction::changed, button, follow);
  // Runs once here because QAction::changed fires only on later changes, and the action may
  // already be disabled.
  follow();
  return button;
}

}  // namespace

// The public constructor always shows scheduled transactions.
ScheduleListWindow::ScheduleListWindow(GuiContext& context, QWidget* parent, bool overdueOnly)
    : ScheduleListWindow(context, parent, TransactionSchedules(context), overdueOnly) {}

// Investment schedules always open with the overdue filter unticked.
InvestmentScheduleListWindow::InvestmentScheduleListWindow(GuiContext& context, QWidget* parent)
    : ScheduleListWindow(context, parent, InvestmentSchedules(context), false) {}

ScheduleListWindow::~ScheduleListWindow() = default;

ScheduleListWindow::ScheduleListWindow(GuiContext& context, QWidget* parent, std::unique_ptr<ScheduleKind> kind,
                                       bool overdueOnly)
    : QDialog(parent), context_(context), kind_(std::move(kind)) {
  const ScheduleKind::Texts texts = kind_->texts();
  setObjectName(QLatin1String(texts.objectName));
  setWindowTitle(texts.title);
  setSizeGripEnabled(true);

  // The model is parented to the window, so Qt deletes it along with the window.
  model_ = kind_->makeModel(this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("schedules"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->setWordWrap(false);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Average character width, used both for column widths and for the window size. For example, a
  // unit of 7 gives a starting window 1050 pixels wide.
  const int unit = view_->fontMetrics().averageCharWidth();
  kind_->sizeColumns(*view_->horizontalHeader(), unit);
  view_->horizontalHeader()->setStretchLastSection(true);

  // Every action is added to the dialog, so its shortcut works while focus is anywhere in the
  // window.
  auto action = [this](const char* name, const QString& text, const QString& tip, void (ScheduleListWindow::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(tip);
    a->setStatusTip(tip);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
  };
  post_ = action("post", tr("&Post Transaction"), Q(planning::kPostHint), &ScheduleListWindow::postSchedules);
  skip_ = action("skip", tr("S&kip Transaction"), texts.skipHint, &ScheduleListWindow::skipSchedules);
  add_ = action("add", tr("&Add..."), texts.addTip, &ScheduleListWindow::addSchedule);
  add_->setShortcut(QKeySequence::New);
  edit_ = action("edit", tr("&Edit..."), texts.editTip, &ScheduleListWindow::editSchedule);
  delete_ = action("delete", tr("&Delete"), texts.deleteTip, &ScheduleListWindow::deleteSchedules);
  delete_->setShortcut(QKeySequence::Delete);
  // The Delete key triggers only while focus is in this dialog or one of its children.
  delete_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The label depends on the view mode, and updateActions rewrites it after each refill.
  toggle_ = action("toggleView", Q(planning::ScheduleViewToggleLabel(viewMode_)),
                   tr("Switch between active and completed schedules"), &ScheduleListWindow::toggleView);

  auto* menu = new QMenu(this);
  menu->setToolTipsVisible(true);
  // The menu holds the same action objects, so it always shows the same enabling as the buttons.
  for (QAction* a : {post_, skip_}) menu->addAction(a);
  menu->addSeparator();
  for (QAction* a : {add_, edit_, delete_}) menu->addAction(a);
  menu->addSeparator();
  menu->addAction(toggle_);
  // The request gives a point in viewport coordinates, so it is mapped from the viewport and not
  // from the view.
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->popup(view_->viewport()->mapToGlobal(at)); });
  connect(view_, &QAbstractItemView::doubleClicked, this, [this] {
    // Opens the editor only when exactly one row is selected in the active view, the same
    // condition that enables edit_.
    if (edit_->isEnabled()) editSchedule();
  });

  overdue_ = new QCheckBox(Q(planning::kOverdueOnly), this);
  overdue_->setObjectName(QStringLiteral("overdueOnly"));
  overdue_->setToolTip(texts.overdueHint);
  overdue_->setStatusTip(texts.overdueHint);
  overdue_->setChecked(overdueOnly);
  connect(overdue_, &QCheckBox::toggled, this, [this] { refill(); });

  auto* side = new QVBoxLayout;
  side->addWidget(ActionButton(this, post_, "postButton"));
  side->addWidget(ActionButton(this, skip_, "skipButton"));
  side->addSpacing(12);
  side->addWidget(ActionButton(this, add_, "addButton"));
  side->addWidget(ActionButton(this, edit_, "editButton"));
  side->addWidget(ActionButton(this, delete_, "deleteButton"));
  side->addSpacing(12);
  side->addWidget(ActionButton(this, toggle_, "toggleButton"));
  side->addStretch(1);
  auto* close = new QPushButton(tr("&Close"), this);
  close->setObjectName(QStringLiteral("close"));
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  side->addWidget(close);

  auto* left = new QVBoxLayout;
  left->addWidget(view_, 1);
  left->addWidget(overdue_);
  auto* body = new QHBoxLayout(this);
  body->addLayout(left, 1);
  body->addLayout(side);
  // About 150 average characters wide and 26 text lines tall.
  resize(unit * 150, view_->fontMetrics().height() * 26);

  // The selection model exists only once setModel has run above, so this connection has to come
  // after it.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ScheduleListWindow::updateActions);
  refill();
  view_->setFocus();
}

std::vector<ScheduleListWindow::Key> ScheduleListWindow::selectedKeys() const { return SelectedKeys(*view_, *model_); }

void ScheduleListWindow::selectKey(Key key) { SelectKey(*view_, *model_, key); }

void ScheduleListWindow::refill(std::optional<Key> select) {
  // The kind fills the model from the current view mode and the overdue tick.
  RefillKeeping(*view_, *model_, select, [this] { kind_->fill(*model_, viewMode_, overdue_->isChecked()); });
  // A refill can change the selection and the view mode label, so the actions are recomputed after
  // every refill.
  updateActions();
}

void ScheduleListWindow::updateActions() {
  const std::vector<Key> keys = selectedKeys();
  const bool canPost = kind_->canPost(keys);
  post_->setEnabled(canPost);
  skip_->setEnabled(canPost);
  // Editing needs exactly one key and the active view. Delete, below, works on any non-empty
  // selection in either view.
  edit_->setEnabled(keys.size() == 1 && viewMode_ == planning::ScheduleView::Active);
  delete_->setEnabled(!keys.empty());
  toggle_->setText(Q(planning::ScheduleViewToggleLabel(viewMode_)));
}

void ScheduleListWindow::addSchedule() {
  // nullopt means the form was left without saving. A key of 0 means it saved but the core
  // returned no key, so the table refills without choosing a row. For example, a saved key of 5
  // refills with row 5 selected.
  const std::optional<Key> saved = kind_->add(this);
  if (!saved) return;
  changed_ = true;
  refill(*saved != 0 ? saved : std::nullopt);
}

void ScheduleListWindow::editSchedule() {
  const std::vector<Key> keys = selectedKeys();
  // Repeats the edit_ enabling rule because this method is public and is also reached by
  // double-click.
  if (keys.size() != 1 || viewMode_ != planning::ScheduleView::Active) return;
  switch (kind_->edit(this, keys.front())) {
    case ScheduleKind::Edited::Gone:
      // The schedule no longer exists: the table refills, but changed_ is not set.
      refill();
      return;
    case ScheduleKind::Edited::Unchanged:
      return;
    case ScheduleKind::Edited::Saved:
      changed_ = true;
      refill(keys.front());
      return;
  }
}

void ScheduleListWindow::afterChange(const store::Status& status) {
  // On failure the table is left as it was and changed_ is not touched.
  if (!status) {
    ShowStatus(context_.prompter, status);
    return;
  }
  changed_ = true;
  refill();
}

void ScheduleListWindow::deleteSchedules() { afterChange(kind_->remove(selectedKeys())); }

void ScheduleListWindow::postSchedules() {
  const std::vector<Key> keys = selectedKeys();
  // canPost is checked again here because this method is public.
  if (!kind_->canPost(keys)) return;
  bool entered = false;
  const store::Status status = kind_->post(*this, keys, entered);
  if (!status) {
    ShowStatus(context_.prompter, status);
    return;
  }
  // A successful post that entered nothing keeps changed_ as it was, but the table still refills.
  changed_ = changed_ || entered;
  refill();
}

void ScheduleListWindow::skipSchedules() {
  const std::vector<Key> keys = selectedKeys();
  if (!kind_->canPost(keys)) return;
  afterChange(kind_->skip(keys));
}

void ScheduleListWindow::toggleView() {
  viewMode_ = viewMode_ == planning::ScheduleView::Active ? planning::ScheduleView::Old : planning::ScheduleView::Active;
  // The selection is cleared before the refill, so no row selection carries over into the other
  // view.
  view_->clearSelection();
  refill();
}

}  // namespace tallyvane::gui
