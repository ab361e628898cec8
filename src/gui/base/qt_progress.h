// The Progress port of the window program, and its only progress window. The
// window exists only while work runs: it is made when the work first reports,
// shows once the work has lasted half a second, gives way to every question,
// picker or message that opens meanwhile (and comes back when the work goes on
// after it), and is gone when the work is done. A Cancel pressed after that
// changes nothing. Work run aside goes to a worker thread while the window
// thread goes on with its windows; that work's reports reach the window at
// the next tick of the wait.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "store/ports.h"

namespace tallyvane::gui {

class QtProgress final : public store::Progress {
 public:
  explicit QtProgress(QWidget* parent);
  QtProgress(const QtProgress&) = delete;
  QtProgress& operator=(const QtProgress&) = delete;
  ~QtProgress() override;

  // Titles and texts are kept until the work starts; they show with the window.
  void setTitle(std::string_view title) override;
  void setText(std::string_view text) override;
  // The first step reported starts the work (and its half-second wait).
  void setFraction(long long done, long long total) override;
  // Asking whether to stop counts as a report too: work that only asks (a
  // transfer) still gets its window and its Cancel.
  [[nodiscard]] bool cancelRequested() const override;
  // Runs `work` on a worker thread and waits for it handling the window
  // thread's events (what is typed waits while no progress window shows).
  void runAside(const std::function<void()>& work) const override;

  // The work is over: the window goes, and later reports and Cancels do
  // nothing. The destructor does the same.
  void finish();

  // The window, once the work has started (null before and after).
  [[nodiscard]] QProgressDialog* dialog() const { return dialog_; }

 private:
  class Watcher;
  // What the worker reported since the last tick.
  struct Pending {
    std::optional<QString> title;
    std::optional<QString> text;
    std::optional<std::pair<long long, long long>> fraction;
  };
  void report() const;
  // Shows the window once it is due and sets its bar; does not pump.
  void refresh() const;
  // Applies what the worker reported; window thread only.
  void takePending() const;
  void setBar(long long done, long long total) const;
  void start() const;
  [[nodiscard]] bool mayShow() const;

  QPointer<QWidget> parent_;
  mutable QString title_;
  mutable QString text_;
  mutable int maximum_ = 100;
  mutable int value_ = 0;
  bool finished_ = false;
  mutable bool started_ = false;
  mutable QPointer<QProgressDialog> dialog_;
  mutable QPointer<QWidget> modalAtStart_;
  mutable QElapsedTimer sinceStart_;
  mutable QElapsedTimer sincePump_;
  mutable std::unique_ptr<Watcher> watcher_;
  mutable std::mutex pendingLock_;
  mutable Pending pending_;
  // The answer to a worker's cancel question, kept by the window thread.
  mutable std::atomic<bool> cancelled_{false};
};

// Every progress window of the program out of the way, before a question, a
// folder picker or a message opens over it.
void HideProgressWindows();

// Whether `window` is one of the program's progress windows.
[[nodiscard]] bool IsProgressWindow(const QWidget* window);

// Whether some work with a progress window is under way.
[[nodiscard]] bool WorkUnderWay();
// Whether `window` is part of work under way rather than in front of it: its
// progress window, or the modal window the work was started from.
[[nodiscard]] bool PartOfWorkUnderWay(const QWidget* window);

}  // namespace tallyvane::gui
