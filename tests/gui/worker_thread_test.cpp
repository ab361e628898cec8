// Work run aside under the window's progress: it runs on a worker thread,
// the window thread goes on handling its events, the worker's reports reach
// the progress window and its Cancel reaches the worker.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProgressDialog>
#include <QTest>
#include <chrono>
#include <thread>

#include "dialogs_fixture.h"
#include "gui/base/qt_progress.h"

namespace tallyvane::gui {
namespace {

class WorkerThreadTest : public ::testing::Test {
 protected:
  WorkerThreadTest() {
    parent_.resize(400, 300);
    parent_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent_));
  }
  QWidget parent_;
};

// Steps of 20 ms each, reporting and asking whether to stop after each; how
// many were done.
int Steps(store::Progress& progress, int count) {
  int done = 0;
  for (; done < count; ++done) {
    if (progress.cancelRequested()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    progress.setText("Step " + std::to_string(done + 1));
    progress.setFraction(done + 1, count);
  }
  return done;
}

TEST_F(WorkerThreadTest, LongWorkRunsOnAWorkerWhileTheWindowGoesOnAndShowsItsReports) {
  QtProgress progress(&parent_);
  progress.setTitle("Copying");
  QString title;
  QString text;
  int value = -1;
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QProgressDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
    // A few reports later.
    QTest::qWait(100);
    title = dialog->windowTitle();
    text = dialog->labelText();
    value = dialog->value();
  });
  WindowThreadWatch watch;
  watch.start();
  std::thread::id ranOn;
  int done = 0;
  progress.runAside([&] {
    ranOn = std::this_thread::get_id();
    done = Steps(progress, 60);
  });
  const qint64 late = watch.stop();
  EXPECT_EQ(done, 60);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_LT(late, 50) << "the window thread was held up";
  EXPECT_EQ(title.toStdString(), "Copying");
  EXPECT_TRUE(text.startsWith(QStringLiteral("Step "))) << text.toStdString();
  EXPECT_GT(value, 0);
  // The window stays until the work's owner finishes it.
  progress.finish();
  EXPECT_EQ(progress.dialog(), nullptr);
}

TEST_F(WorkerThreadTest, CancelInTheWindowStopsTheWorkerSoon) {
  QtProgress progress(&parent_);
  progress.setTitle("Copying");
  QElapsedTimer clock;
  qint64 pressedAt = -1;
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QProgressDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* cancel = dialog->findChild<QAbstractButton*>();
    ASSERT_NE(cancel, nullptr);
    pressedAt = clock.elapsed();
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  clock.start();
  int done = 0;
  progress.runAside([&] { done = Steps(progress, 500); });
  const qint64 ended = clock.elapsed();
  ASSERT_GE(pressedAt, 0) << "the progress window came up";
  EXPECT_LT(done, 500);
  EXPECT_LT(ended - pressedAt, 200) << "the worker saw the Cancel";
  EXPECT_TRUE(progress.cancelRequested());
}

TEST_F(WorkerThreadTest, WorkShorterThanHalfASecondShowsNoWindow) {
  QtProgress progress(&parent_);
  bool shown = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    shown = shown || (progress.dialog() != nullptr && progress.dialog()->isVisible());
  });
  look.start(5);
  int done = 0;
  progress.runAside([&] { done = Steps(progress, 10); });
  EXPECT_EQ(done, 10);
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace tallyvane::gui
