/*
 * Implements the shared test helpers. TempDir makes a unique temporary folder and removes it on
 * destruction. ScopedTimeZone overrides TZ and restores it on destruction. RecordingPrompter logs
 * every prompt and answers from a scripted list. TestData provisions a data file from the template
 * in a TempDir and opens a DataContext with the US locale.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

namespace tallyvane::testing {

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in place, which needs the string's writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "tallyvane-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    // On failure the test is marked failed but construction goes on, leaving path_ as the
    // unexpanded pattern.
    ADD_FAILURE() << "cannot create a temp folder";
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(path_, ec);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // The old value is kept so the destructor can restore it, or unset TZ if there was none.
  if (const char* old = std::getenv("TZ")) {
    previous_ = old;
    hadPrevious_ = true;
  }
  setenv("TZ", zone, 1);
  // tzset makes the C library reread TZ at once.
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadPrevious_) {
    setenv("TZ", previous_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

std::size_t RecordingPrompter::ask(std::string_view title, std::string_view message,
                                   const std::vector<std::string>& buttons, store::Icon) {
  shown.push_back({"ask", std::string(title), std::string(message), buttons, {}});
  // With no scripted answer, or one that matches no button, the last button is chosen, for example
  // "Don't Change". Answers are used one per call, in order, and if several buttons match the last
  // match wins.
  std::size_t choice = buttons.empty() ? 0 : buttons.size() - 1;
  if (next_ < answers_.size()) {
    const std::string& wanted = answers_[next_++];
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] == wanted) choice = i;
    }
  }
  return choice;
}

void RecordingPrompter::message(std::string_view title, std::string_view text, store::Icon) {
  shown.push_back({"message", std::string(title), std::string(text), {}, {}});
}

void RecordingPrompter::balloon(std::string_view field, std::string_view title, std::string_view text) {
  shown.push_back({"balloon", std::string(title), std::string(text), {}, std::string(field)});
}

std::filesystem::path TemplatePath() { return TALLYVANE_TEST_TEMPLATE; }

store::Paths PathsIn(const std::filesystem::path& root) {
  store::Paths paths;
  paths.dataDir = root / "data";
  // Data and common data share one folder.
  paths.commonDataDir = root / "data";
  paths.settingsFile = root / "config" / "Tallyvane.conf";
  paths.templateFile = TemplatePath();
  return paths;
}

store::SystemLocale UsLocale() {
  store::SystemLocale locale;
  locale.decimalSymbol = ".";
  locale.thousandsSymbol = ",";
  locale.currencySymbol = "$";
  locale.currencyDigits = 2;
  locale.country = "US";
  // With country US, this bias of 300 minutes leads InitRegionalSettings to take the system
  // currency symbol.
  locale.timeZoneBiasMinutes = 300;
  locale.shortDateOrder = store::DateOrder::MonthDayYear;
  return locale;
}

// paths_ is built from dir_, so dir_ must be declared before paths_ in the class.
TestData::TestData() : paths_(PathsIn(dir_.path())) {
  const store::ProvisionResult provision = store::ProvisionDataFileAtStartup(paths_, settings_);
  // In a fresh folder, provisioning is expected to copy the template.
  EXPECT_EQ(provision.outcome, store::ProvisionOutcome::Copied);
  context_ = std::make_unique<store::DataContext>(paths_, UsLocale());
  const store::Status opened = context_->openDataContext();
  EXPECT_TRUE(opened.ok()) << opened.message;
}

}  // namespace tallyvane::testing
