// init, options show, options set.
#include <charconv>
#include <ostream>

#include "app/options.h"
#include "cli/cli.h"
#include "store/regional.h"

namespace tallyvane::cli {

namespace {

// Writes the shortest decimal text that reads back as the same double, using std::to_chars. A
// 64-byte buffer is ample for any double, so result.ptr marks the end of the written characters
// and no terminator is needed. For example, 0.5 prints as "0.5" and 2.0 prints as "2".
std::string FormatReal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Accepts only text that is entirely a base-10 integer within [low, high]. Empty text, a leading
// '+', trailing characters as in "1x", values beyond int and values outside the bounds all give
// nullopt. For example, ("3", 0, 3) gives 3, while ("4", 0, 3) gives nullopt.
std::optional<int> ParseSmallInt(std::string_view text, int low, int high) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Prints the data file's path, either as plain text or as a {"data_file": ...} object under
// --json; any positional argument is a usage error.
int Init(Session& session, Args& args) {
  std::vector<std::string> rest;
  // finishArgs yields an exit code when the arguments end the command early; otherwise the
  // leftover positional words land in rest.
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("init takes no arguments");
  const std::string path = session.data.paths().dataFile().string();
  if (session.json) {
    session.out << Json::object().set("data_file", path).dump() << '\n';
  } else {
    session.out << path << '\n';
  }
  return kExitDone;
}

int OptionsShow(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("options show takes no arguments");
  const store::RegionalSettings& r = session.data.regional();
  // A paper size outside 0..2 is shown as choice 0, so the kPaperChoices lookup stays within its
  // first three entries.
  const std::size_t paper = r.paperSize >= 0 && r.paperSize < 3 ? static_cast<std::size_t>(r.paperSize) : 0;
  // The antivirus check is read from the application settings rather than from the data file's
  // regional settings; with no stored value it reads as 1, which is on.
  const long long antivirus = session.settings.readInt("Settings", app::kCheckForAntivirus, 1);
  if (session.json) {
    Json doc = Json::object();
    // These keys are the same names that options set parses as KEY in KEY=VALUE.
    doc.set("currency-symbol", r.currencySymbol)
        .set("currency-name", r.currencyName)
        .set("currency-order", r.currencyOrder)
        .set("currency-digits", r.currencyDigits)
        .set("decimal-symbol", r.decimalSymbol)
        .set("thousands-symbol", r.thousandsSymbol)
        .set("date-format", store::kDateChoices[store::DateChoiceIndex(r)].text)
        .set("paper", store::kPaperChoices[paper])
        .set("csv-bom", r.csvBom ? 1 : 0)
        .set("margin-top-bottom", r.marginTopBottom)
        .set("margin-sides", r.marginSides)
        .set("check-antivirus", antivirus != 0 ? 1 : 0);
    session.out << doc.dump() << '\n';
    return kExitDone;
  }
  // The text form writes the margins through FormatReal, so they print in the same round-trip form
  // that options set reads back.
  session.out << "currency-symbol=" << r.currencySymbol << '\n'
              << "currency-name=" << r.currencyName << '\n'
              << "currency-order=" << r.currencyOrder << '\n'
              << "currency-digits=" << r.currencyDigits << '\n'
              << "decimal-symbol=" << r.decimalSymbol << '\n'
              << "thousands-symbol=" << r.thousandsSymbol << '\n'
              << "date-format=" << store::kDateChoices[store::DateChoiceIndex(r)].text << '\n'
              << "paper=" << store::kPaperChoices[paper] << '\n'
              << "csv-bom=" << (r.csvBom ? 1 : 0) << '\n'
              << "margin-top-bottom=" << FormatReal(r.marginTopBottom) << '\n'
              << "margin-sides=" << FormatReal(r.marginSides) << '\n'
              << "check-antivirus=" << (antivirus != 0 ? 1 : 0) << '\n';
  return kExitDone;
}

// Every pair is parsed and checked into a copy of the current settings before anything is written.
// One bad pair therefore refuses the whole command and leaves the stored options as they were.
int OptionsSet(Session& session, Args& args) {
  std::vector<std::string> pairs;
  if (const auto code = session.finishArgs(args, pairs)) return *code;
  if (pairs.empty()) return session.usage("options set needs KEY=VALUE");

  // current is kept so the currency digits can be compared after the save.
  const store::RegionalSettings current = session.data.regional();
  store::RegionalSettings wanted = current;
  // Stays empty unless check-antivirus is given, so the sheet keeps its own antivirus value
  // otherwise.
  std::optional<int> antivirus;
  for (const std::string& pair : pairs) {
    // Only the first '=' splits the pair, so a value may itself contain '='. For example,
    // "decimal-symbol==" sets the symbol to "=".
    const auto equals = pair.find('=');
    if (equals == std::string::npos) return session.usage("expected KEY=VALUE, got " + pair);
    const std::string key = pair.substr(0, equals);
    const std::string value = pair.substr(equals + 1);
    // bad turns the current key and value into a usage error that the loop returns at once.
    auto bad = [&] { return session.usage("invalid value for " + key + ": " + value); };
    if (key == "currency-symbol") {
      wanted.currencySymbol = value;
    } else if (key == "currency-name") {
      wanted.currencyName = value;
    } else if (key == "currency-order") {
      const auto v = ParseSmallInt(value, 0, 1);
      if (!v) return bad();
      wanted.currencyOrder = *v;
    } else if (key == "currency-digits") {
      const auto v = ParseSmallInt(value, 0, 3);
      if (!v) return bad();
      wanted.currencyDigits = *v;
    } else if (key == "decimal-symbol") {
      wanted.decimalSymbol = value;
    } else if (key == "thousands-symbol") {
      wanted.thousandsSymbol = value;
    } else if (key == "date-format") {
      // A date choice sets the format, the order and a one-character separator together. The loop
      // does not stop at a match, so if two choices share a text the later one's fields stand.
      bool found = false;
      for (const store::DateChoice& choice : store::kDateChoices) {
        if (choice.text == value) {
          wanted.printedDateFormat = choice.format;
          wanted.printedDateOrder = choice.order;
          wanted.printedDateSeparator = std::string(1, choice.separator);
          found = true;
        }
      }
      if (!found) return bad();
    } else if (key == "paper") {
      bool found = false;
      for (std::size_t k = 0; k < store::kPaperChoices.size(); ++k) {
        if (store::kPaperChoices[k] == value) {
          // The stored paper size is the index of the matching name in kPaperChoices.
          wanted.paperSize = static_cast<int>(k);
          found = true;
        }
      }
      if (!found) return bad();
    } else if (key == "csv-bom") {
      const auto v = ParseSmallInt(value, 0, 1);
      if (!v) return bad();
      wanted.csvBom = *v == 1;
    } else if (key == "margin-top-bottom" || key == "margin-sides") {
      double margin = 0;
      const auto result = std::from_chars(value.data(), value.data() + value.size(), margin);
      // A margin must be the whole text as a number from 0 to 10 inclusive. "1.5" passes, while
      // "1.5cm", "-1" and "11" are refused.
      if (result.ec != std::errc{} || result.ptr != value.data() + value.size() || margin < 0 || margin > 10) {
        return bad();
      }
      (key == "margin-sides" ? wanted.marginSides : wanted.marginTopBottom) = margin;
    } else if (key == "check-antivirus") {
      antivirus = ParseSmallInt(value, 0, 1);
      if (!antivirus) return bad();
    } else {
      return session.usage("unknown option key " + key);
    }
  }

  // Confirmed as the options sheet is: the Regional tab's copy and the
  // Security tab's antivirus box, written together.
  app::OptionsSheet sheet = app::OpenOptionsSheet(session.data, session.settings);
  // The whole edited copy replaces the sheet's regional settings; fields that no pair touched
  // carry their current values.
  sheet.regional = wanted;
  if (antivirus) sheet.checkForAntivirus = *antivirus == 1;
  // ConfirmOptions can ask questions through the prompter; a failed status is reported through
  // refuse.
  const store::Status saved = app::ConfirmOptions(session.data, session.settings, sheet, session.prompter);
  if (!saved) return session.refuse(saved);
  // When the currency digits changed and the prompter records a declined question, the command
  // exits as refused even though the save returned success.
  const bool declined = wanted.currencyDigits != current.currencyDigits && session.prompter.declined();
  return declined ? kExitRefused : kExitDone;
}

}  // namespace

// Registers the three commands with their word paths, usage lines and handlers.
void AddDataCommands(std::vector<Command>& commands) {
  commands.push_back({{"init"}, "init", Init});
  commands.push_back({{"options", "show"}, "options show", OptionsShow});
  commands.push_back({{"options", "set"}, "options set KEY=VALUE...", OptionsSet});
}

}  // namespace tallyvane::cli
