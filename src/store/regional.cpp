/*
 * Reads the system locale (number and currency symbols, currency layout, short date order,
 * country, time-zone offset). The first time a data file is opened, it seeds the Misc table's
 * Options row from that locale. It then loads and saves the regional and printing options kept in
 * that row. ReadSystemLocale produces the SystemLocale that InitRegionalSettings consumes.
 * InitRegionalSettings writes seed values only while the row's Init column is 0 and then sets Init
 * to "1", so later opens read back whatever SaveRegionalOptions stored, with fixed defaults for
 * absent columns.
 */
#include "store/regional.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "store/db.h"
#include "store/ports.h"
#include "store/record.h"
#include "store/text.h"

namespace tallyvane::store {

namespace {

// One row of kSymbolCountries: a two-letter country code and the inclusive bias range, in minutes,
// that SystemCurrencySymbol accepts for it.
struct CountryRange {
  std::string_view country;
  int biasFrom;
  int biasTo;
};

// Countries where the system's currency symbol is taken, with the time-zone
// bias (minutes, positive west of Greenwich) the user must be in. Only these
// rows' language lists include "en"; elsewhere the symbol stays "$".
constexpr std::array<CountryRange, 24> kSymbolCountries = {{
    {"AR", 180, 180},   {"AU", -660, -480}, {"BR", 120, 300},   {"CA", 150, 480},   {"CR", 360, 360},
    {"DK", -120, -60},  {"EG", -120, -120}, {"GR", -180, -120}, {"IN", -330, -330}, {"ID", -540, -420},
    {"IE", -120, -60},  {"IL", -180, -120}, {"KR", -540, -540}, {"MY", -480, -480}, {"NZ", -825, -720},
    {"PA", 300, 300},   {"PH", -480, -480}, {"SG", -480, -480}, {"ZA", -180, -120}, {"LK", -330, -330},
    {"TH", -420, -420}, {"GB", -120, -60},  {"US", 180, 540},   {"VN", -420, -420},
}};

// Text of a Misc column, or its default when absent or empty.
std::string TextOr(const Record& record, std::string_view name, std::string_view fallback) {
  std::string value = record.getText(name);
  return value.empty() ? std::string(fallback) : value;
}

// Missing or empty text yields the fallback; any other text goes through ParseInt32Prefix.
int IntOr(const Record& record, std::string_view name, int fallback) {
  const std::string value = record.getText(name);
  return value.empty() ? fallback : ParseInt32Prefix(value);
}

// Without a precision, std::to_chars writes the shortest text that reads back to the same double,
// e.g. 0.75 -> "0.75"; 64 bytes is more than any double needs.
std::string FormatReal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Picks the order from the strftime-style short date format; %F and %D settle it at once.
DateOrder OrderFromFormat(std::string_view format) {
  if (format.find("%F") != std::string_view::npos) return DateOrder::YearMonthDay;
  if (format.find("%D") != std::string_view::npos) return DateOrder::MonthDayYear;
  // %e (space-padded day) counts as the day only when %d is absent.
  const auto day = format.find("%d") != std::string_view::npos ? format.find("%d") : format.find("%e");
  const auto month = format.find("%m");
  auto year = format.find("%Y");
  if (year == std::string_view::npos) year = format.find("%y");
  // A format lacking any of day, month or year is treated as month-day-year.
  if (day == std::string_view::npos || month == std::string_view::npos || year == std::string_view::npos) {
    return DateOrder::MonthDayYear;
  }
  // Only positions matter: "%Y-%m-%d" gives 0 < 3 < 6, year-month-day; "%d.%m.%Y" has day before
  // month, day-month-year; "%m/%d/%y" falls through to month-day-year.
  if (year < month && month < day) return DateOrder::YearMonthDay;
  if (day < month) return DateOrder::DayMonthYear;
  return DateOrder::MonthDayYear;
}

// "en_GB.UTF-8" -> "GB"; empty when the name has no territory.
std::string TerritoryOf(std::string_view name) {
  const auto underscore = name.find('_');
  // Needs two characters after the underscore: "en_G" has underscore at 2 and 2 + 3 > 4, so it
  // yields empty.
  if (underscore == std::string_view::npos || underscore + 3 > name.size()) return {};
  return std::string(name.substr(underscore + 1, 2));
}

}  // namespace

int RegionalSettings::effectiveDateOrder() const {
  // A stored order of -1 means follow the system's short date order.
  return printedDateOrder == -1 ? static_cast<int>(systemDateOrder) : printedDateOrder;
}

char RegionalSettings::effectiveDateSeparator() const {
  if (!printedDateSeparator.empty()) return printedDateSeparator.front();
  // Formats 0 and 1 default to a space separator, all others to '/'.
  return (printedDateFormat == 0 || printedDateFormat == 1) ? ' ' : '/';
}

// The empty locale name takes the user's environment; if that fails "C" is tried, and if both fail
// the SystemLocale defaults stay untouched apart from country and bias.
SystemLocale ReadSystemLocale() {
  SystemLocale out;
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (loc != static_cast<locale_t>(nullptr)) {
    const std::string radix = nl_langinfo_l(RADIXCHAR, loc);
    const std::string thousands = nl_langinfo_l(THOUSEP, loc);
    if (!radix.empty()) out.decimalSymbol = radix;
    if (!thousands.empty()) out.thousandsSymbol = thousands;
    out.currencySymbol = nl_langinfo_l(CURRENCY_SYMBOL, loc);
    // FRAC_DIGITS is a numeric char, not a digit character; values outside 0..9 (such as CHAR_MAX
    // for "unspecified") leave the default.
    const char digits = nl_langinfo_l(FRAC_DIGITS, loc)[0];
    if (digits >= 0 && digits <= 9) out.currencyDigits = digits;
    const char precedes = nl_langinfo_l(P_CS_PRECEDES, loc)[0];
    const char spaced = nl_langinfo_l(P_SEP_BY_SPACE, loc)[0];
    // Bit 0 set means the symbol follows the amount, bit 1 that a space separates them: precedes
    // 1, spaced 0 gives 0; precedes 0, spaced 1 gives 3.
    out.currencyFormat = (precedes == 0 ? 1 : 0) + (spaced == 1 ? 2 : 0);
    out.shortDateOrder = OrderFromFormat(nl_langinfo_l(D_FMT, loc));
    // glibc's two-letter country code of the locale's address category.
    out.country = nl_langinfo_l(_NL_ADDRESS_COUNTRY_AB2, loc);
    freelocale(loc);
  }
  // Falls back to the territory of the first non-empty variable, in the same precedence the C
  // library uses for monetary settings.
  if (out.country.empty()) {
    for (const char* variable : {"LC_ALL", "LC_MONETARY", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        out.country = TerritoryOf(value);
        break;
      }
    }
  }
  // Guarantees a non-empty country for SystemCurrencySymbol and the paper-size choice.
  if (out.country.empty()) out.country = "US";

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_gmtoff is seconds east of UTC; negating gives minutes west: UTC+10 gives 36000 -> -600,
  // UTC-5 gives -18000 -> 300.
  if (localtime_r(&now, &local) != nullptr) out.timeZoneBiasMinutes = static_cast<int>(-local.tm_gmtoff / 60);
  return out;
}

// The locale's symbol is returned only for a listed country whose bias lies in its row's range,
// e.g. AU at -600 falls within -660..-480; any other case gives empty, which InitRegionalSettings
// turns into "$".
std::string SystemCurrencySymbol(const SystemLocale& locale) {
  const std::string country = locale.country.empty() ? "US" : locale.country;
  for (const CountryRange& row : kSymbolCountries) {
    if (row.country == country) {
      if (locale.timeZoneBiasMinutes >= row.biasFrom && locale.timeZoneBiasMinutes <= row.biasTo) {
        return locale.currencySymbol;
      }
      return {};
    }
  }
  return {};
}

// The write guard covers the one-time seeding; the returned settings carry the system date order
// in every case.
RegionalSettings InitRegionalSettings(Db& db, const SystemLocale& locale) {
  RegionalSettings settings;
  settings.systemDateOrder = locale.shortDateOrder;

  WriteGuard guard(db);
  Table misc(db, "Misc");
  Record options;
  // Without an Options row, every field except systemDateOrder keeps its declared default.
  if (!LoadRecord(misc, options, "Options")) return settings;

  // Seeds once per data file; Init set to "1" stops later opens from overwriting user choices.
  if (options.getInt("Init") == 0) {
    const std::string symbol = SystemCurrencySymbol(locale);
    // Only bit 0 (symbol after amount) is stored; the spacing bit is dropped.
    options.setInt("CurrencyOrder", locale.currencyFormat & 1);
    options.setInt("CurrencyDigits", locale.currencyDigits);
    options.setText("DecimalSymbol", locale.decimalSymbol);
    options.setText("ThousandsSymbol", locale.thousandsSymbol);
    options.setText("CurrencySymbol", symbol.empty() ? "$" : symbol);
    // 1 for the two countries listed here, 0 for all others.
    options.setInt("PaperSize", (locale.country == "US" || locale.country == "CA") ? 1 : 0);
    options.setText("Init", "1");
  }

  settings.currencySymbol = TextOr(options, "CurrencySymbol", "$");
  settings.currencyName = TextOr(options, "CurrencyName", "Dollars");
  settings.currencyOrder = IntOr(options, "CurrencyOrder", 0);
  settings.currencyDigits = IntOr(options, "CurrencyDigits", 2);
  settings.decimalSymbol = TextOr(options, "DecimalSymbol", ".");
  settings.thousandsSymbol = TextOr(options, "ThousandsSymbol", ",");
  settings.printedDateFormat = IntOr(options, "PrintedDateFormat", 2);
  settings.printedDateOrder = IntOr(options, "PrintedDateOrder", -1);
  // Kept empty when unset so effectiveDateSeparator picks the default.
  settings.printedDateSeparator = options.getText("PrintedDateSeparator");
  settings.paperSize = IntOr(options, "PaperSize", 0);
  settings.marginTopBottom = options.getReal("MarginTopBottom");
  settings.marginSides = options.getReal("MarginSides");
  settings.csvBom = options.getFlag("CSVBOMInclued");

  ReleaseRecord(options);
  // A file that cannot be written still opens with the values just read.
  static_cast<void>(guard.commit());
  return settings;
}

// Maps the date settings to an entry of kDateChoices: formats 0 and 1 are entries 0 and 1;
// otherwise a base of 2 (or 5 for format 3) plus the order, plus 5 for '-' or 10 for '.'. Format
// 2, order 1, '.' gives 2 + 1 + 10 = 13.
std::size_t DateChoiceIndex(const RegionalSettings& settings) {
  const int format = settings.printedDateFormat;
  if (format == 0 || format == 1) return static_cast<std::size_t>(format);
  std::size_t index = (format == 3 ? 5 : 2) + static_cast<std::size_t>(settings.effectiveDateOrder());
  const char separator = settings.effectiveDateSeparator();
  if (separator == '-') index += 5;
  if (separator == '.') index += 10;
  // An index past the table's end falls back to entry 2.
  return index < kDateChoices.size() ? index : 2;
}

// Writes the wanted options into the Options row in one transaction, asking first when the number
// of currency digits changes.
Status SaveRegionalOptions(Db& db, const RegionalSettings& current, const RegionalSettings& wanted,
                           Prompter& prompter) {
  int digits = wanted.currencyDigits;
  if (digits != current.currencyDigits) {
    const std::size_t answer =
        prompter.ask(kDigitChangeTitle, kDigitChangeQuestion, {"Change", "Don't Change"}, Icon::Warning);
    // Answer 0 is "Change"; any other answer keeps the current digit count while the other options
    // still save.
    if (answer != 0) digits = current.currencyDigits;
  }

  WriteGuard guard(db);
  Table misc(db, "Misc");
  Record options;
  if (!LoadRecord(misc, options, "Options")) {
    return Status::Fail("The settings could not be saved: the data file has no Options row.");
  }
  options.setText("CurrencySymbol", wanted.currencySymbol);
  options.setText("CurrencyName", wanted.currencyName);
  options.setInt("CurrencyOrder", wanted.currencyOrder);
  options.setInt("CurrencyDigits", digits);
  // An empty decimal symbol is stored as ".".
  options.setText("DecimalSymbol", wanted.decimalSymbol.empty() ? "." : wanted.decimalSymbol);
  options.setText("ThousandsSymbol", wanted.thousandsSymbol);
  options.setInt("PrintedDateFormat", wanted.printedDateFormat);
  options.setInt("PrintedDateOrder", wanted.printedDateOrder);
  options.setText("PrintedDateSeparator", wanted.printedDateSeparator);
  options.setInt("PaperSize", wanted.paperSize);
  // Margins are stored as text; InitRegionalSettings reads them back with getReal.
  options.setText("MarginTopBottom", FormatReal(wanted.marginTopBottom));
  options.setText("MarginSides", FormatReal(wanted.marginSides));
  options.setFlag("CSVBOMInclued", wanted.csvBom);
  ReleaseRecord(options);
  return guard.commit();
}

}  // namespace tallyvane::store
