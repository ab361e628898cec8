#include "gui/base/qt_progress.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

namespace tallyvane::gui {
namespace {

constexpr int kShowAfterMilliseconds = 500;
// Work reports far more often than a window needs repainting.
constexpr int kPumpEveryMilliseconds = 10;
// How often the window thread, waiting for work run aside, takes its reports.
constexpr int kTickMilliseconds = 20;
constexpr const char* kProgressMark = "tallyvaneProgress";
// The modal window that was up when the work started, compared, never used.
constexpr const char* kStartedFrom = "tallyvaneProgressStartedFrom";

bool OnWindowThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A window that a progress window must not cover: any dialog (questions,
// messages, pickers, prompts, the import review) or other modal window.
// Pop-ups and balloons are not in the way.
bool TakesInput(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::SplashScreen) return false;
  return window->isModal() || qobject_cast<const QDialog*>(window) != nullptr;
}

}  // namespace

// Hides the window the moment another window that takes input is about to
// show: the show event comes before the window system shows it, so the new
// window is the one activated.
class QtProgress::Watcher final : public QObject {
 public:
  explicit Watcher(const QtProgress& owner) : owner_(owner) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || IsProgressWindow(window) || !TakesInput(window)) return false;
    if (owner_.dialog_ != nullptr && owner_.dialog_->isVisible()) owner_.dialog_->hide();
    return false;
  }

 private:
  const QtProgress& owner_;
};

QtProgress::QtProgress(QWidget* parent) : parent_(parent) {}

QtProgress::~QtProgress() { finish(); }

void QtProgress::setTitle(std::string_view title) {
  if (!OnWindowThread()) {
    const std::lock_guard lock(pendingLock_);
    pending_.title = Text(title);
    return;
  }
  title_ = Text(title);
  if (dialog_ != nullptr) dialog_->setWindowTitle(title_);
}

void QtProgress::setText(std::string_view text) {
  if (!OnWindowThread()) {
    const std::lock_guard lock(pendingLock_);
    pending_.text = Text(text);
    return;
  }
  text_ = Text(text);
  if (dialog_ == nullptr) return;
  dialog_->setLabelText(text_);
  report();
}

void QtProgress::setFraction(long long done, long long total) {
  if (!OnWindowThread()) {
    const std::lock_guard lock(pendingLock_);
    pending_.fraction = {done, total};
    return;
  }
  setBar(done, total);
  report();
}

void QtProgress::setBar(long long done, long long total) const {
  // QProgressDialog counts in int; scale large totals down to a per-mille bar.
  int maximum = 1000;
  int value = 0;
  if (total <= 0) {
    value = 0;
  } else if (total <= std::numeric_limits<int>::max() / 2) {
    maximum = static_cast<int>(total);
    value = static_cast<int>(std::clamp(done, 0LL, total));
  } else {
    value = static_cast<int>(std::clamp(done, 0LL, total) * 1000 / total);
  }
  maximum_ = maximum;
  value_ = value;
}

bool QtProgress::cancelRequested() const {
  if (!OnWindowThread()) return cancelled_.load();
  report();
  if (finished_) return false;
  // The window went with the window it belonged to: nobody is left to wait.
  if (dialog_ == nullptr) return true;
  return dialog_->wasCanceled();
}

void QtProgress::finish() {
  finished_ = true;
  watcher_.reset();
  if (dialog_ != nullptr) {
    dialog_->hide();
    delete dialog_.data();
  }
}

void QtProgress::start() const {
  started_ = true;
  modalAtStart_ = QApplication::activeModalWidget();
  sinceStart_.start();
  auto* dialog = new QProgressDialog(parent_);
  dialog->setObjectName(QStringLiteral("progressWindow"));
  dialog->setProperty(kProgressMark, true);
  dialog->setProperty(kStartedFrom, QVariant::fromValue(static_cast<void*>(modalAtStart_.data())));
  // Application-modal while shown, so keys typed during the work reach no
  // window behind it.
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  // Shown by report() alone: the dialog's own timer would show it over a
  // question that opened meanwhile.
  dialog->setMinimumDuration(std::numeric_limits<int>::max());
  dialog->setRange(0, 100);
  dialog->setValue(0);
  dialog->setCancelButtonText(QObject::tr("Cancel"));
  dialog->setWindowTitle(title_);
  dialog->setLabelText(text_);
  dialog_ = dialog;
  watcher_ = std::make_unique<Watcher>(*this);
}

bool QtProgress::mayShow() const {
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || modal == dialog_ || modal == modalAtStart_ || IsProgressWindow(modal)) return true;
  // Work started from a modal window runs under that window's progress.
  return parent_ != nullptr && (modal == parent_->window() || modal->isAncestorOf(parent_));
}

void QtProgress::runAside(const std::function<void()>& work) const {
  if (finished_ || !OnWindowThread()) {
    work();
    return;
  }
  // The half second counts from here, and a Cancel pressed before is kept.
  refresh();
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  QObject waker;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done.store(true);
    // Wakes the wait below at once rather than at its next tick.
    QMetaObject::invokeMethod(&waker, [] {}, Qt::QueuedConnection);
  });
  QTimer tick;
  tick.setInterval(kTickMilliseconds);
  QObject::connect(&tick, &QTimer::timeout, &waker, [this] {
    takePending();
    refresh();
  });
  tick.start();
  while (!done.load()) {
    const bool shown = dialog_ != nullptr && dialog_->isVisible();
    QCoreApplication::processEvents((shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
                                    QEventLoop::WaitForMoreEvents);
  }
  // The worker's last call, the wake, returns before the waker goes.
  worker.join();
  takePending();
  refresh();
  if (failure) std::rethrow_exception(failure);
}

void QtProgress::takePending() const {
  Pending pending;
  {
    const std::lock_guard lock(pendingLock_);
    pending = std::exchange(pending_, Pending{});
  }
  if (pending.title) {
    title_ = *pending.title;
    if (dialog_ != nullptr) dialog_->setWindowTitle(title_);
  }
  if (pending.text) {
    text_ = *pending.text;
    if (dialog_ != nullptr) dialog_->setLabelText(text_);
  }
  if (pending.fraction) setBar(pending.fraction->first, pending.fraction->second);
}

void QtProgress::report() const {
  if (finished_) return;
  refresh();
  if (dialog_ == nullptr) return;
  if (sincePump_.isValid() && sincePump_.elapsed() < kPumpEveryMilliseconds) return;
  sincePump_.start();
  // Work that is not run aside runs on the window thread and lets the
  // window repaint and Cancel be pressed from here: it reads and writes the
  // data file through the program's one SQLite connection, which the windows
  // read from as they repaint, and asks its questions as it goes. While no
  // progress window shows, what is typed waits rather than reaching the
  // windows behind.
  QApplication::processEvents(dialog_->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void QtProgress::refresh() const {
  if (finished_) return;
  if (!started_) start();
  // The window went with the window it belonged to: nobody is left to wait.
  cancelled_.store(dialog_ == nullptr || dialog_->wasCanceled());
  if (dialog_ == nullptr) return;
  if (!dialog_->isVisible() && sinceStart_.elapsed() >= kShowAfterMilliseconds && mayShow()) {
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
  }
  const bool shown = dialog_->isVisible();
  // The bar is set only while shown: a hidden QProgressDialog given a value
  // may decide to show itself.
  if (shown) {
    if (dialog_->maximum() != maximum_) dialog_->setMaximum(maximum_);
    if (dialog_->value() != value_) dialog_->setValue(value_);
  }
}

void HideProgressWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (IsProgressWindow(window) && window->isVisible()) window->hide();
  }
}

bool IsProgressWindow(const QWidget* window) {
  return window != nullptr && window->property(kProgressMark).toBool();
}

bool WorkUnderWay() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) { return IsProgressWindow(window); });
}

bool PartOfWorkUnderWay(const QWidget* window) {
  if (window == nullptr) return false;
  for (const QWidget* progress : QApplication::topLevelWidgets()) {
    if (!IsProgressWindow(progress)) continue;
    if (progress == window || progress->property(kStartedFrom).value<void*>() == window) return true;
  }
  return false;
}

}  // namespace tallyvane::gui
