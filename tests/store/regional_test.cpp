/*
 * Tests how InitRegionalSettings seeds regional settings from a SystemLocale, how
 * SaveRegionalOptions saves changes, and how DateChoiceIndex maps settings back to a date choice.
 * Each test builds its own TestData. Tests that need the locale to matter first call ResetInit.
 * The system values are read only while the Options row in Misc has Init '0'. After that first
 * call Init is '1' and the stored values win.
 */
#include "store/regional.h"

#include <gtest/gtest.h>

#include "store/record.h"
#include "support/test_support.h"

namespace tallyvane::store {
namespace {

using tallyvane::testing::RecordingPrompter;
using tallyvane::testing::TestData;
using tallyvane::testing::UsLocale;

// Sets Init back to '0' so the next InitRegionalSettings call acts as a first opening and copies
// values from the locale it is given.
void ResetInit(Db& db) { ASSERT_TRUE(db.exec("UPDATE Misc SET Init = '0' WHERE ID = 'Options'")); }

TEST(InitRegionalSettings, FirstOpeningWritesSystemValuesOnce) {
  TestData data;
  Db& db = data.db();
  ResetInit(db);
  SystemLocale german = UsLocale();
  german.decimalSymbol = ",";
  german.thousandsSymbol = ".";
  german.currencySymbol = "€";
  // The assertions below expect currencyFormat 3 to come out as currencyOrder 1.
  german.currencyFormat = 3;
  german.country = "DE";
  german.timeZoneBiasMinutes = -60;
  RegionalSettings settings = InitRegionalSettings(db, german);
  EXPECT_EQ(settings.decimalSymbol, ",");
  EXPECT_EQ(settings.thousandsSymbol, ".");
  EXPECT_EQ(settings.currencyOrder, 1);
  EXPECT_EQ(settings.currencySymbol, "$");  // DE's row does not take the system symbol
  // A non-US, non-CA country gets paper size 0, as the GB case in PaperIsLetterInUsAndCanada also
  // shows.
  EXPECT_EQ(settings.paperSize, 0);
  // The first call marks the file as initialised, so later calls ignore the system locale.
  EXPECT_EQ(QueryFirstText(db, "SELECT Init FROM Misc WHERE ID = 'Options'"), "1");

  // Init 1: the system no longer matters.
  settings = InitRegionalSettings(db, UsLocale());
  // The US locale would give "." here, so "," shows that the stored value wins once Init is '1'.
  EXPECT_EQ(settings.decimalSymbol, ",");
}

TEST(InitRegionalSettings, SystemSymbolDependsOnCountryAndTimeZone) {
  struct Case {
    const char* country;
    int bias;
    const char* expected;
  };
  // The system symbol "£" is taken only for some country and time-zone pairs. US with bias 300
  // takes it but US with bias 0 does not, and GB takes it at -60 but not at 0.
  const Case cases[] = {
      {"GB", 0, "$"},  // outside GB's range
      {"GB", -60, "£"},   {"US", 300, "£"}, {"US", 0, "$"},  {"NZ", -780, "£"},
      {"FR", -60, "$"},   {"", 300, "£"},    // no country reads as US
  };
  for (const Case& c : cases) {
    TestData data;
    ResetInit(data.db());
    SystemLocale locale = UsLocale();
    locale.currencySymbol = "£";
    locale.country = c.country;
    locale.timeZoneBiasMinutes = c.bias;
    // Streaming country and bias labels which case failed.
    EXPECT_EQ(InitRegionalSettings(data.db(), locale).currencySymbol, c.expected) << c.country << " " << c.bias;
  }
}

TEST(InitRegionalSettings, PaperIsLetterInUsAndCanada) {
  for (const char* country : {"US", "CA", "GB"}) {
    TestData data;
    ResetInit(data.db());
    SystemLocale locale = UsLocale();
    locale.country = country;
    // Only US and CA expect 1, and GB expects 0.
    EXPECT_EQ(InitRegionalSettings(data.db(), locale).paperSize, std::string(country) == "GB" ? 0 : 1) << country;
  }
}

TEST(InitRegionalSettings, EmptyColumnsReadTheirDefaults) {
  TestData data;
  // Blank strings must read as defaults: "$", 2 digits, date order -1 and margins of 0.75.
  ASSERT_TRUE(data.db().exec("UPDATE Misc SET CurrencySymbol = '', CurrencyDigits = '', PrintedDateOrder = '', "
                             "MarginSides = '' WHERE ID = 'Options'"));
  const RegionalSettings settings = InitRegionalSettings(data.db(), UsLocale());
  EXPECT_EQ(settings.currencySymbol, "$");
  EXPECT_EQ(settings.currencyDigits, 2);
  EXPECT_EQ(settings.printedDateOrder, -1);
  EXPECT_DOUBLE_EQ(settings.marginSides, 0.75);
}

TEST(SaveRegionalOptions, DigitChangeNeedsConfirmationOtherSettingsSaveAnyway) {
  TestData data;
  const RegionalSettings current = data.context().regional();
  RegionalSettings wanted = current;
  wanted.currencyDigits = 3;
  wanted.currencySymbol = "kr";
  // An empty decimal symbol is not stored: the check after reload still finds ".".
  wanted.decimalSymbol = "";

  RecordingPrompter refuse;
  // RecordingPrompter picks a button by its exact text, so this answer must match the button
  // label.
  refuse.answer("Don't Change");
  // Refusing the digit change still returns ok, and the other changed fields are saved without it.
  ASSERT_TRUE(SaveRegionalOptions(data.db(), current, wanted, refuse).ok());
  ASSERT_EQ(refuse.shown.size(), 1u);
  EXPECT_EQ(refuse.shown[0].title, "Confirm Digit Change");
  EXPECT_EQ(refuse.shown[0].buttons, (std::vector<std::string>{"Change", "Don't Change"}));
  // Reloading reads the values back from the database, so the checks see what was actually
  // written.
  data.context().reloadRegionalSettings();
  EXPECT_EQ(data.context().regional().currencyDigits, 2);
  EXPECT_EQ(data.context().regional().currencySymbol, "kr");
  EXPECT_EQ(data.context().regional().decimalSymbol, ".");

  RecordingPrompter accept;
  accept.answer("Change");
  // The reloaded settings are passed as current, so the digit change compared here is 2 to 3.
  ASSERT_TRUE(SaveRegionalOptions(data.db(), data.context().regional(), wanted, accept).ok());
  data.context().reloadRegionalSettings();
  EXPECT_EQ(data.context().regional().currencyDigits, 3);

  // Unchanged digits ask nothing.
  RecordingPrompter silent;
  ASSERT_TRUE(SaveRegionalOptions(data.db(), data.context().regional(), data.context().regional(), silent).ok());
  EXPECT_TRUE(silent.shown.empty());
}

TEST(DateChoices, StoredSettingsShowTheirChoice) {
  // Each entry must map back to its own index, so two entries sharing format, order and separator
  // would make this fail.
  for (std::size_t i = 0; i < kDateChoices.size(); ++i) {
    RegionalSettings settings;
    settings.printedDateFormat = kDateChoices[i].format;
    settings.printedDateOrder = kDateChoices[i].order;
    // The separator is held as a char in the table but as a string in the settings.
    settings.printedDateSeparator = std::string(1, kDateChoices[i].separator);
    EXPECT_EQ(DateChoiceIndex(settings), i) << kDateChoices[i].text;
  }
}

}  // namespace
}  // namespace tallyvane::store
