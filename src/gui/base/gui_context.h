// What every window of the program works with: the open book, the program's
// settings, the clock, the prompter that shows questions and balloons, and the
// windows a window may open beyond its own folder.
#pragma once

#include "gui/base/qt_prompter.h"
#include "gui/base/window_openers.h"
#include "store/data_context.h"
#include "store/ports.h"
#include "store/settings.h"

namespace tallyvane::gui {

struct GuiContext {
  store::DataContext& data;
  store::Settings& settings;
  const store::Clock& clock;
  QtPrompter& prompter;
  // The windows a window opens from another folder.
  const WindowOpeners& windows = ProgramWindows();
};

}  // namespace tallyvane::gui
