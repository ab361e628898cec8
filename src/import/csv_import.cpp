/*
 * Imports a CSV file into an account, as ledger transactions or as investment rows depending on
 * the account kind. ImportCsvFile checks that the first two fields have columns assigned, reads
 * the first line to learn the column count and builds a column-to-field table. It then reopens the
 * reader from the top for the chosen pass. Each pass writes under one WriteGuard, so a cancel or a
 * failed write leaves nothing written. The investment path first scans the whole file for bad type
 * names, then reopens it and writes. Lines without a storable date are skipped and listed in the
 * closing message, which CloseImport shows and returns.
 */
#include "import/csv_import.h"

#include <array>
#include <cstdio>
#include <unordered_map>

#include "import/csv_reader.h"
#include "ledger/accounts.h"
#include "ledger/balances.h"
#include "ledger/categories.h"
#include "ledger/payees.h"
#include "ledger/transactions.h"
#include "planning/investments.h"
#include "store/dates.h"
#include "store/record.h"
#include "store/text.h"

namespace tallyvane::import {

using store::Money;
using store::Status;

namespace {

// The type names a CSV file writes, in code order; they are the file's own
// words, not the investment form's labels ("MiscExpense", no blank).
constexpr std::array<std::string_view, 7> kCsvInvestmentTypes = {"Buy",     "Sell",    "Dividend", "Income",
                                                                  "MiscExpense", "Deposit", "Withdraw"};

// The match ignores case, and the array index becomes the InvestmentAction value, so the array
// order must follow the enum order; for example, "dividend" gives index 2.
std::optional<planning::InvestmentAction> CsvInvestmentType(std::string_view text) {
  for (std::size_t i = 0; i < kCsvInvestmentTypes.size(); ++i) {
    if (store::EqualsNoCase(kCsvInvestmentTypes[i], text)) return static_cast<planning::InvestmentAction>(i);
  }
  return std::nullopt;
}

// The date of a CSV line in the stored form, or empty when it names no day
// the data file holds. Three numbers with one separator: year-month-day when
// the first has four digits (the stored form, "2026-1-3" too, and bank
// exports' "2012/3/22" whatever the locale), else in the short-date order. Years of two digits below 70 are 20xx, others 19xx. The
// parts must name a real day of 1970 to 2038 as written: a month 13 or a
// year 2012 read as a month names no day, and is never rolled over into
// one. A time of day after a blank is ignored.
std::string CsvDate(store::DateOrder order, std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  // Leading control characters and blanks were already dropped, and here everything from the first
  // space or tab is cut: "3/22/2012 10:15" keeps "3/22/2012".
  if (const auto blank = text.find_first_of(" \t"); blank != std::string_view::npos) text = text.substr(0, blank);
  std::string_view parts[3];
  std::size_t count = 0;
  char separator = 0;
  std::size_t start = 0;
  // The loop runs one step past the end, so the last part is closed the same way as the others.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    const char c = end ? 0 : text[i];
    if (!end && c >= '0' && c <= '9') continue;
    // Only '/', '-', '.' and '\' separate; any other character rejects the whole text.
    if (!end && c != '/' && c != '-' && c != '.' && c != '\\') return {};
    // Mixed separators reject the text: "2012-3/22" gives empty.
    if (!end && separator != 0 && c != separator) return {};
    if (!end) separator = c;
    // An empty part, from two separators in a row or one at either end, rejects the text, and so
    // does a fourth part.
    if (i == start || count == 3) return {};
    parts[count++] = text.substr(start, i - start);
    start = i + 1;
  }
  if (count != 3) return {};
  // Only digits reach this lambda, and the size check below keeps each part to four digits, so the
  // sum cannot overflow.
  auto number = [](std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
  };
  // The fallback reading is month-day-year: "3/22/12" gives month 3, day 22, year 12.
  std::string_view year = parts[2];
  std::string_view month = parts[0];
  std::string_view day = parts[1];
  // A four-digit first part forces year first whatever the order, so "2012/3/22" gives 2012-03-22
  // even under day-month-year.
  if (parts[0].size() == 4 || order == store::DateOrder::YearMonthDay) {
    year = parts[0];
    month = parts[1];
    day = parts[2];
  } else if (order == store::DateOrder::DayMonthYear) {
    day = parts[0];
    month = parts[1];
  }
  // A three-digit year, or a month or day of more than two digits, rejects the date. "22/3/2012"
  // read month first passes here but fails the month range below.
  if (month.size() > 2 || day.size() > 2 || (year.size() != 2 && year.size() != 4)) return {};
  int y = number(year);
  // "70" gives 1970, while "69" gives 2069, which the range check below then refuses.
  if (year.size() == 2) y += y < 70 ? 2000 : 1900;
  const int m = number(month);
  const int d = number(day);
  // DaysInMonth takes the year, so 29 February passes only in a leap year.
  if (y < 1970 || y > 2038 || m < 1 || m > 12 || d < 1 || d > store::DaysInMonth(m, y)) return {};
  char buffer[48];  // room for any three ints, so nothing is ever cut
  // %.4d and %.2d pad with zeros: year 2012, month 3, day 5 gives "2012-03-05".
  std::snprintf(buffer, sizeof buffer, "%.4d-%.2d-%.2d", y, m, d);
  return buffer;
}

// "Lines not imported: 3, 5, 9", the first twenty of them.
std::string LinesNotImported(const std::vector<std::size_t>& lines) {
  // With 25 lines, the first 20 are listed, followed by " and 5 more".
  constexpr std::size_t kShown = 20;
  std::string text = lines.size() == 1 ? "Line not imported: " : "Lines not imported: ";
  for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(lines[i]);
  }
  if (lines.size() > kShown) text += " and " + std::to_string(lines.size() - kShown) + " more";
  return text + ".";
}

// The closing message of an import: what was written, and when nothing was,
// why. Shown through the prompter and returned.
Status CloseImport(store::Prompter& prompter, std::size_t imported, const std::vector<std::size_t>& skipped,
                   std::string_view skippedReason, std::size_t linesToSkip) {
  Status status;
  // This is the only success path: something was imported and nothing was skipped. Every other
  // outcome is a Fail shown with a warning icon.
  if (imported > 0 && skipped.empty()) {
    prompter.message("Import Succeeded", "CSV file was imported successfully.", store::Icon::Information);
    return Status::Ok();
  }
  if (imported > 0) {
    status = Status::Fail(std::string(skippedReason) + "\n\n" + LinesNotImported(skipped), "Import Finished With Errors");
  } else if (!skipped.empty()) {
    status = Status::Fail("Nothing was imported: no line of the file could be read as a transaction.\n\n" +
                              LinesNotImported(skipped),
                          std::string(kNothingImportedTitle));
  } else {
    // Nothing imported and nothing skipped means no line followed the skipped ones. With
    // linesToSkip 1 the message reads "the 1 line to skip".
    status = Status::Fail(store::FormatSql("Nothing was imported: the file holds no lines after the %d %s to skip.",
                                           {static_cast<long long>(linesToSkip), linesToSkip == 1 ? "line" : "lines"}),
                          std::string(kNothingImportedTitle));
  }
  prompter.message(status.title, status.message, store::Icon::Warning);
  return status;
}

// "Parent | Child" is found, or created as the two levels it names; a plain
// name is found at any level or created at the top as an expense.
std::optional<ledger::CategoryKey> CategoryForName(store::DataContext& data, const std::string& text,
                                                   std::unordered_map<std::string, ledger::CategoryKey>& cache) {
  // The cache is keyed on the raw cell text, so each spelling is resolved once per import.
  if (const auto found = cache.find(text); found != cache.end()) return found->second;
  ledger::CategoryKey key = ledger::FindCategoryByFullName(data, text);
  // A negative key means no category has this full name.
  if (key < 0) {
    const std::string name = store::CutChars(text);
    const auto cut = name.find(ledger::kCategorySeparator);
    // A separator at the very start, or with nothing after it, makes the whole text one plain
    // name.
    if (cut != std::string::npos && cut > 0 && cut + ledger::kCategorySeparator.size() < name.size()) {
      const std::string parentName = name.substr(0, cut);
      const std::string childName = name.substr(cut + ledger::kCategorySeparator.size());
      ledger::CategoryKey parent = ledger::FindCategoryByFullName(data, parentName);
      // A missing parent is created, and its key is written into parent.
      if (parent < 0 && !ledger::AddCategory(data, parentName, true, 0, false, true, &parent)) return std::nullopt;
      // The child takes the parent's expense or income kind.
      const bool expense = ledger::IsExpenseCategory(data, parent);
      const auto child = ledger::SubcategoryFromTypedName(data, parent, childName, expense, nullptr);
      if (!child) return std::nullopt;
      key = child->key;
    } else {
      if (!ledger::AddCategory(data, name, false, 0, false, true, &key)) return std::nullopt;
    }
  }
  // Only successes are cached; a failure returned above, and callers then abort the import.
  cache.emplace(text, key);
  return key;
}

// Reports the reading every so many lines; true when the user asked to stop.
constexpr std::size_t kProgressEveryLines = 256;

bool Stopped(store::Progress& progress, const CsvReader& reader, std::size_t line) {
  if (line % kProgressEveryLines != 0) return false;
  progress.setFraction(static_cast<long long>(reader.position()), static_cast<long long>(reader.size()));
  return progress.cancelRequested();
}

// Returns a Declined status with zero counts. Returning without a commit leaves the guard to roll
// back.
CsvImportResult Cancelled() { return {Status::Declined(), 0, 0}; }

CsvImportResult ImportTransactions(store::DataContext& data, ledger::AccountKey account, CsvReader& reader,
                                   std::size_t columnCount, const std::vector<std::optional<std::size_t>>& fieldOf,
                                   std::size_t linesToSkip, store::Prompter& prompter, store::Progress& progress) {
  CsvImportResult result;
  const store::RegionalSettings& regional = data.regional();
  // Whether the account is an asset decides what the amount's sign means at the purchase test
  // below.
  const bool asset = ledger::IsAssetAccount(data, account);
  // When the Not Categorized category cannot be found, key 0 is used.
  const ledger::CategoryKey notCategorized = ledger::FindCategoryId(data, ledger::kNotCategorized).value_or(0);
  std::unordered_map<std::string, ledger::CategoryKey> categories;
  std::unordered_map<std::string, ledger::PayeeKey> payees;
  std::vector<std::string> fields;
  std::vector<std::size_t> skippedLines;
  // Reports the database's last error with zero counts; the return drops the guard uncommitted.
  auto failed = [&] { return CsvImportResult{Status::FileError(store::WriteFailureMessage(data.db().lastError())), 0, 0}; };
  store::WriteGuard guard(data.db());
  const store::JoinedWrites joined(data.db());
  // The reader is already past the skipped lines. line counts only for progress; the reported
  // numbers come from reader.lineNumber().
  for (std::size_t line = 0; reader.nextLine(fields); ++line) {
    // Leaving without the commit rolls everything back.
    if (Stopped(progress, reader, line)) return Cancelled();
    Money amount;
    std::string date;
    std::string payee;
    std::string note;
    std::string number;
    std::optional<ledger::CategoryKey> category;
    // A short line leaves its missing fields at their defaults, and cells beyond the first line's
    // width are ignored.
    for (std::size_t column = 0; column < fields.size() && column < columnCount; ++column) {
      if (!fieldOf[column]) continue;
      const std::string& text = fields[column];
      // The case numbers are positions in the transaction field list that CsvFieldNames returns.
      switch (*fieldOf[column]) {
        case 0: amount = store::ParseMoney(regional, text); break;
        case 1: date = CsvDate(data.systemDateOrder(), text); break;
        case 2: payee = store::CutChars(text); break;
        case 3: note = store::CutChars(text); break;
        case 4:
          // An empty category cell leaves category unset, so the row gets Not Categorized.
          if (!text.empty()) {
            category = CategoryForName(data, text, categories);
            if (!category) return failed();
          }
          break;
        case 5: number = store::CutChars(text); break;
        default: break;
      }
    }
    // A missing date column or an unreadable date skips the line, and its file line number is
    // recorded.
    if (!ledger::IsStorableDate(date)) {
      ++result.skipped;
      skippedLines.push_back(reader.lineNumber());
      continue;
    }
    ledger::TransactionFields row;
    row.account = account;
    row.amount = amount;
    row.note = note;
    row.category = category.value_or(notCategorized);
    row.date = date;
    row.number = number;
    row.taxDeductible = 2;
    row.cleared = true;
    // On an asset account a negative amount is a purchase; on any other account a zero or positive
    // amount is. For example, -12.50 on an asset account is a purchase, and +12.50 on another
    // account is also a purchase.
    const bool purchase = asset ? amount.minorUnits() < 0 : amount.minorUnits() >= 0;
    row.type = purchase ? ledger::TransactionType::Purchase : ledger::TransactionType::Deposit;
    // The payee is linked as SetTransactionPayeeByName would, once per name;
    // an empty name links no payee rather than one named "".
    auto linked = payees.find(payee);
    if (linked == payees.end()) {
      const auto key = ledger::PayeeFromTypedName(data, payee);
      // A blank payee that links no key becomes 0, meaning no payee. A non-blank name that cannot
      // be linked aborts the import. The map is keyed on the raw name.
      if (!key && !ledger::TrimSpaces(payee).empty()) return failed();
      linked = payees.emplace(payee, key.value_or(0)).first;
    }
    row.payee = linked->second;
    // A line that cannot be written takes the whole import back with it.
    if (!ledger::AddTransaction(data, row)) return failed();
    ++result.imported;
  }
  // Monthly balances are rebuilt from the account's earliest transaction, not only from the
  // imported dates. This is skipped when the account holds no transactions.
  const std::string first = ledger::FirstTransactionDate(data, account);
  if (!first.empty()) ledger::RecomputeMonthlyBalances(data, account, first);
  ledger::UpdateCurrentBalance(data, account);
  // A failed commit zeroes the count and returns without any closing message.
  if (Status committed = guard.commit(); !committed) {
    result.status = committed;
    result.imported = 0;
    return result;
  }
  result.status = CloseImport(prompter, result.imported, skippedLines,
                              "Some transactions were not imported correctly as a result of improper date formatting.",
                              linesToSkip);
  return result;
}

CsvImportResult ImportInvestments(store::DataContext& data, ledger::AccountKey account, CsvReader& reader,
                                  std::size_t columnCount, const std::vector<std::optional<std::size_t>>& fieldOf,
                                  std::size_t skip, const std::filesystem::path& path, store::Prompter& prompter,
                                  store::Progress& progress) {
  CsvImportResult result;
  const store::RegionalSettings& regional = data.regional();
  std::vector<std::string> fields;
  // Validation pass over every data line first: nothing is written for a
  // file with a bad investment type.
  for (std::size_t line = 0; reader.nextLine(fields); ++line) {
    // This pass reads from the top, so line counts the lines to skip as well.
    if (Stopped(progress, reader, line)) return Cancelled();
    if (line < skip) continue;
    for (std::size_t column = 0; column < fields.size() && column < columnCount; ++column) {
      // Any unreadable type in a type column, an empty cell included, refuses the whole file
      // before anything is written.
      if (fieldOf[column] && *fieldOf[column] == 2 && !CsvInvestmentType(fields[column])) {
        result.status = Status::Fail(
            "This file is not in the correct format. The investment type field must contain one of these "
            "values:\nBuy, Sell, Dividend, Income, MiscExpense, Deposit, or Withdraw",
            "Csv file has errors");
        prompter.message(result.status.title, result.status.message, store::Icon::Error);
        return result;
      }
    }
  }
  // The reader is reopened so the writing pass starts again from the top.
  if (Status reopened = reader.open(path); !reopened) {
    result.status = reopened;
    return result;
  }
  std::vector<std::size_t> skippedLines;
  store::WriteGuard guard(data.db());
  for (std::size_t line = 0; reader.nextLine(fields); ++line) {
    if (Stopped(progress, reader, line)) return Cancelled();
    if (line < skip) continue;
    planning::InvestmentFields row;
    row.account = account;
    Money total;
    Money price;
    Money commission;
    int64_t shares = 0;
    std::string security;
    for (std::size_t column = 0; column < fields.size() && column < columnCount; ++column) {
      if (!fieldOf[column]) continue;
      const std::string& text = fields[column];
      switch (*fieldOf[column]) {
        case 0: total = store::ParseMoney(regional, text); break;
        case 1: row.date = CsvDate(data.systemDateOrder(), text); break;
        case 2: row.action = CsvInvestmentType(text).value_or(planning::InvestmentAction::Buy); break;
        case 3:
          security = store::CutChars(text);
          // The security is kept both as cut text, for linking by name below, and as its leading
          // integer.
          row.security = store::ParseInt32Prefix(text);
          break;
        case 4: shares = store::ParseInt64Prefix(text); break;
        case 5: price = store::ParseMoney(regional, text); break;
        case 6: commission = store::ParseMoney(regional, text); break;
        case 7: row.note = store::CutChars(text); break;
        default: break;
      }
    }
    // A nullopt from ApplyInvestmentSigns skips the line, and so does a share count outside plus
    // or minus kShareCountLimit.
    const auto amounts = planning::ApplyInvestmentSigns(row.action, {shares, price, commission, total});
    // A line without a day the file can hold would show in no period.
    if (!amounts || amounts->shares > planning::kShareCountLimit || amounts->shares < -planning::kShareCountLimit ||
        !ledger::IsStorableDate(row.date)) {
      ++result.skipped;
      skippedLines.push_back(reader.lineNumber());
      continue;
    }
    row.shares = amounts->shares;
    row.price = amounts->price;
    row.commission = amounts->commission;
    row.total = amounts->total;
    const auto key = planning::AddInvestment(data, row);
    // A failed add or security link aborts the import; returning without the commit rolls every
    // row back.
    if (!key || !planning::SetInvestmentSecurityByName(data, *key, security)) {
      return {Status::FileError(store::WriteFailureMessage(data.db().lastError())), 0, 0};
    }
    ++result.imported;
  }
  // A failed commit zeroes the count and shows no closing message.
  if (Status committed = guard.commit(); !committed) {
    result.status = committed;
    result.imported = 0;
    return result;
  }
  result.status = CloseImport(prompter, result.imported, skippedLines,
                              "Some transactions were not imported: their date, number of shares or amounts could "
                              "not be read.",
                              skip);
  return result;
}

}  // namespace

// The list is chosen by account kind; its order gives the field indices that the import switches
// use.
std::vector<std::string_view> CsvFieldNames(store::DataContext& data, ledger::AccountKey account) {
  if (ledger::IsInvestmentAccount(data, account)) return {kInvestmentFields.begin(), kInvestmentFields.end()};
  return {kTransactionFields.begin(), kTransactionFields.end()};
}

std::optional<std::vector<std::string>> CsvColumns(const std::filesystem::path& path, Status* error) {
  CsvReader reader;
  if (Status opened = reader.open(path); !opened) {
    if (error) *error = opened;
    return std::nullopt;
  }
  std::vector<std::string> columns;
  reader.nextLine(columns);
  return columns;
}

Status CheckCsvMapping(store::DataContext& data, ledger::AccountKey account, const CsvMapping& mapping) {
  // A field counts as assigned only when the mapping has an entry for it and that entry holds a
  // column.
  auto assigned = [&](std::size_t field) { return field < mapping.columns.size() && mapping.columns[field].has_value(); };
  // Both kinds of import need fields 0 and 1; only the error message differs.
  if (assigned(0) && assigned(1)) return Status::Ok();
  return Status::Fail(ledger::IsInvestmentAccount(data, account)
                          ? "Cost and Investment Date fields must have fields from the CSV file assigned in order to "
                            "import."
                          : "The Amount and Transaction Date fields must have fields from the CSV file assigned in "
                            "order to import.",
                      "Error importing");
}

CsvImportResult ImportCsvFile(store::DataContext& data, ledger::AccountKey account, const std::filesystem::path& path,
                              const CsvMapping& mapping, store::Prompter& prompter, store::Progress* progressPort) {
  store::NullProgress unwatched;
  // A null progress port is replaced with NullProgress, so the later code never checks for null.
  store::Progress& progress = progressPort != nullptr ? *progressPort : unwatched;
  CsvImportResult result;
  const bool investment = ledger::IsInvestmentAccount(data, account);
  // A bad mapping is shown and returned before the file is opened.
  if (Status checked = CheckCsvMapping(data, account, mapping); !checked) {
    result.status = checked;
    prompter.message(result.status.title, result.status.message, store::Icon::Error);
    return result;
  }
  CsvReader reader;
  if (Status opened = reader.open(path); !opened) {
    prompter.message(opened.title, opened.message, store::Icon::Error);
    result.status = opened;
    return result;
  }
  std::vector<std::string> first;
  reader.nextLine(first);
  // The first line's width fixes columnCount for the whole import.
  const std::size_t columnCount = first.size();
  // Column index -> field index; the first field that chose a column wins.
  std::vector<std::optional<std::size_t>> fieldOf(columnCount);
  for (std::size_t field = 0; field < mapping.columns.size(); ++field) {
    const auto column = mapping.columns[field];
    if (column && *column < columnCount && !fieldOf[*column]) fieldOf[*column] = field;
  }
  if (investment) {
    // The investment passes skip lines by index themselves, so the reader only goes back to the
    // top here.
    if (Status reopened = reader.open(path); !reopened) {
      result.status = reopened;
      return result;
    }
    return ImportInvestments(data, account, reader, columnCount, fieldOf, mapping.linesToSkip, path, prompter,
                             progress);
  }
  // Back to the top, then past the lines to skip.
  if (Status reopened = reader.open(path); !reopened) {
    result.status = reopened;
    return result;
  }
  std::vector<std::string> skipped;
  // The body is empty because the reading does the work; the loop stops early when the file is
  // shorter than linesToSkip.
  for (std::size_t i = 0; i < mapping.linesToSkip && reader.nextLine(skipped); ++i) {
  }
  // linesToSkip is passed on only for the closing message's wording.
  return ImportTransactions(data, account, reader, columnCount, fieldOf, mapping.linesToSkip, prompter, progress);
}

}  // namespace tallyvane::import
