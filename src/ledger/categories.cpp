/*
 * Reads, validates and writes rows of the Categories table as a two-level tree, where a row with
 * Parent 0 is top level and a row naming a header's ID is one of its subcategories. Removal only
 * sets the Deleted flag, so almost every query filters on Deleted = 0, and LoadActiveCategory is
 * the common way to fetch one row. SaveCategoryForm, CategoryFromTypedName and
 * SubcategoryFromTypedName trim and check input. They then pass through CategoryNameExists before
 * AddCategory or EditCategory write under a WriteGuard. Full names join a header and a child with
 * " | ", and FindCategoryByFullName splits them back on kCategorySeparator.
 */
#include "ledger/categories.h"

#include <algorithm>

#include "ledger/transactions.h"
#include "store/text.h"

namespace tallyvane::ledger {

using store::FormatSql;
using store::Query;
using store::Record;
using store::Table;
using store::WriteGuard;

namespace {

// Compares lowercased copies, so "bank" and "Bank" tie, and the stable sort below then keeps their
// ID order.
bool LessNoCase(const std::string& a, const std::string& b) { return store::LowerText(a) < store::LowerText(b); }

// Maps each row of a kColumns-shaped query into a line by column position. fullName starts as the
// bare name, and Subcategories replaces it with the joined form.
std::vector<CategoryLine> ReadLines(DataContext& data, const std::string& sql) {
  std::vector<CategoryLine> lines;
  for (Query q(data.db(), sql); q.hasRow(); q.next()) {
    CategoryLine line;
    line.key = q.int32(0);
    line.name = q.text(1);
    line.header = q.int32(2) != 0;
    line.parent = q.int32(3);
    line.taxDeductible = q.int32(4) != 0;
    line.expense = q.int32(5) != 0;
    line.fullName = line.name;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The column order here fixes the positions ReadLines reads: 0 ID, 1 name, 2 Header, 3 Parent, 4
// tax default, 5 Expense.
constexpr std::string_view kColumns = "SELECT ID, PayCategory, Header, Parent, DefaultTaxDeductible, Expense FROM Categories";

// The sort is stable, so callers that select ORDER BY ID get ties broken by ascending ID.
void SortByName(std::vector<CategoryLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const CategoryLine& a, const CategoryLine& b) { return LessNoCase(a.name, b.name); });
}

// Fills the editable columns shared by add and edit, always blanking TaxCode, and always returns
// true.
bool WriteCategory(Record& r, std::string_view name, bool header, CategoryKey parent, bool taxDeductible,
                   bool expense) {
  r.setText("PayCategory", name);
  r.setFlag("Header", header);
  r.setInt("Parent", parent);
  r.setFlag("DefaultTaxDeductible", taxDeductible);
  r.setText("TaxCode", "");
  r.setFlag("Expense", expense);
  return true;
}

}  // namespace

// Strips spaces and tabs only, not line breaks: "  Rent\t" gives "Rent", and all-blank text gives
// an empty string. With " ab ", first is 1 and last is 2, so the length is 2 - 1 + 1 = 2.
std::string TrimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Unlike TrimSpaces, this also treats carriage returns and newlines as blank, and empty text
// counts as blank.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Looks for a live row with this exact name under the same parent, so the same name may sit under
// different headers. A nonzero excluded key is passed on so that an edited row does not clash with
// itself, and 0 excludes nothing. Returns the clashing row's key.
std::optional<CategoryKey> CategoryNameExists(DataContext& data, std::string_view name, CategoryKey parent,
                                              CategoryKey excluded) {
  const auto found = store::FindDuplicateName(
      data.db(), "SELECT ID FROM Categories WHERE PayCategory = '%s' AND Parent = %d AND Deleted = 0", name, parent,
      excluded != 0 ? KeyText(excluded) : std::string{});
  if (!found) return std::nullopt;
  return store::ParseInt32Prefix(*found);
}

bool AddCategory(DataContext& data, std::string_view name, bool header, CategoryKey parent, bool taxDeductible,
                 bool expense, CategoryKey* created) {
  // A duplicate under the same parent refuses the add before any write starts.
  if (CategoryNameExists(data, name, parent)) return false;
  WriteGuard guard(data.db());
  Table table(data.db(), "Categories");
  Record r;
  NewRecord(table, r);
  WriteCategory(r, name, header, parent, taxDeductible, expense);
  r.setFlag("Deleted", false);
  // The key is read before saving, and an empty key also counts as failure.
  const std::string key = r.key();
  if (!store::SaveRecord(r) || key.empty()) return false;
  if (!guard.commit()) return false;
  // created may be null and is written only after the commit succeeds.
  if (created) *created = store::ParseInt32Prefix(key);
  return true;
}

bool EditCategory(DataContext& data, CategoryKey key, std::string_view name, bool header, CategoryKey parent,
                  bool taxDeductible, bool expense) {
  // Excludes its own key, so saving an unchanged name passes.
  if (CategoryNameExists(data, name, parent, key)) return false;
  WriteGuard guard(data.db());
  Record r;
  // Fails for a missing or deleted row, since deleted rows are not loaded here.
  if (!LoadActiveCategory(data, key, r)) return false;
  WriteCategory(r, name, header, parent, taxDeductible, expense);
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

bool LoadActiveCategory(DataContext& data, CategoryKey key, Record& record, bool includeDeleted) {
  Table table(data.db(), "Categories");
  // includeDeleted is passed through, and the callers that must see removed rows, CategoryParent
  // and CategoryFieldsFor, pass true.
  return store::LoadActiveRecord(table, record, KeyText(key), includeDeleted, false);
}

CategoryKey CategoryParent(DataContext& data, CategoryKey key) {
  Record r;
  // Deleted rows are included so that a removed subcategory still reports its header. An
  // unreadable row gives 0, the same as top level.
  if (!LoadActiveCategory(data, key, r, true)) return 0;
  const CategoryKey parent = r.getInt("Parent");
  store::ReleaseRecord(r);
  return parent;
}

std::optional<CategoryForm> OpenCategoryForm(DataContext& data, CategoryKey key) {
  Record r;
  if (!LoadActiveCategory(data, key, r)) return std::nullopt;
  CategoryForm form;
  form.key = key;
  form.name = r.getText("PayCategory");
  form.header = r.getFlag("Header");
  form.parent = r.getInt("Parent");
  form.taxDeductible = r.getFlag("DefaultTaxDeductible");
  // Expense falls back to true when the field is absent, so forms default to the expense kind.
  form.expense = r.getFlag("Expense", true);
  store::ReleaseRecord(r);
  return form;
}

// Soft-deletes the row and reattaches what depended on it. A header's live children move to top
// level, a subcategory's live transactions move to its header, and every budget link to the key is
// dropped.
bool DeleteCategory(DataContext& data, CategoryKey key) {
  WriteGuard guard(data.db());
  Record r;
  if (!LoadActiveCategory(data, key, r)) return false;
  r.setFlag("Deleted", true);
  // Only a row flagged as a header that has live children triggers the reparenting update.
  if (HeaderHasChildren(data, key)) {
    store::Execute(data.db(), "UPDATE Categories SET Parent = '0' WHERE Parent = %d AND Deleted = 0", {key});
  }
  const CategoryKey parent = r.getInt("Parent");
  // Transactions of a top-level category keep their key, and only a subcategory hands them up.
  // Keys are gathered first so the query is finished before SetTransactionCategory writes.
  if (parent != 0) {
    std::vector<TransactionKey> rows;
    for (Query q(data.db(), FormatSql("SELECT ID FROM Transactions WHERE Category = %d AND Deleted = 0", {key}));
         q.hasRow(); q.next()) {
      rows.push_back(q.int32(0));
    }
    for (TransactionKey row : rows) SetTransactionCategory(data, row, parent);
  }
  // Budget IDs are collected first, and then each link is deleted in its own statement.
  std::vector<int> budgets;
  for (Query q(data.db(), FormatSql("SELECT BudgetID FROM BudgetCategories WHERE CategoryID = %d", {key})); q.hasRow();
       q.next()) {
    budgets.push_back(q.int32(0));
  }
  for (int budget : budgets) {
    store::Execute(data.db(), "DELETE FROM BudgetCategories WHERE BudgetID = %d AND CategoryID = %d", {budget, key});
  }
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

// A negative parent drops the parent filter, so the first live row with the name anywhere wins. A
// parent of 0 or more restricts the match to that parent.
std::optional<CategoryKey> FindCategoryId(DataContext& data, std::string_view name, int parent) {
  const std::string parentClause = parent >= 0 ? FormatSql("AND Parent = %d", {parent}) : std::string{};
  const std::string key = store::QueryFirstText(
      data.db(), FormatSql("SELECT ID FROM Categories WHERE PayCategory = '%Q' %s AND Deleted = 0", {name, parentClause}));
  if (key.empty()) return std::nullopt;
  return store::ParseInt32Prefix(key);
}

// Resolves "Header | Child" text: the part before the first separator must be a live name, and the
// part after must be a live child of it. With no separator, the first match of the whole text is
// returned. Returns -1 when either lookup fails.
CategoryKey FindCategoryByFullName(DataContext& data, std::string_view text) {
  std::string_view first = text;
  std::string_view second;
  const auto cut = text.find(kCategorySeparator);
  const bool hasSecond = cut != std::string_view::npos;
  if (hasSecond) {
    first = text.substr(0, cut);
    second = text.substr(cut + kCategorySeparator.size());
  }
  const std::string firstKey = store::QueryFirstText(
      data.db(), FormatSql("SELECT ID FROM Categories WHERE PayCategory = '%Q' AND Deleted = 0", {first}));
  if (firstKey.empty()) return -1;
  if (!hasSecond) return store::ParseInt32Prefix(firstKey);
  // The parent filter uses the header key text found just above, so only that header's children
  // match.
  const std::string secondKey = store::QueryFirstText(
      data.db(),
      FormatSql("SELECT ID FROM Categories WHERE PayCategory = '%Q' and Parent = %s AND Deleted = 0", {second, firstKey}));
  if (secondKey.empty()) return -1;
  return store::ParseInt32Prefix(secondKey);
}

std::optional<std::string> CategoryFullName(DataContext& data, CategoryKey key) {
  // Key 0 is the not-categorized entry and needs no lookup.
  if (key == 0) return std::string(kNotCategorized);
  Record r;
  if (!LoadActiveCategory(data, key, r)) return std::nullopt;
  const CategoryKey parent = r.getInt("Parent");
  const std::string name = r.getText("PayCategory");
  // Top-level rows are named alone, and children get "Parent | Name", with the parent read by ID
  // whether or not it is deleted.
  if (parent == 0) return name;
  const std::string parentName =
      store::QueryFirstText(data.db(), FormatSql("SELECT PayCategory FROM Categories WHERE ID = %d", {parent}));
  return FormatSql("%s | %s", {parentName, name});
}

// Splits a key into the form's category and subcategory texts. Key 0 leaves both empty, and a key
// that cannot be read even with deleted rows shows as not categorized.
CategoryFieldTexts CategoryFieldsFor(DataContext& data, CategoryKey key) {
  CategoryFieldTexts fields;
  if (key == 0) return fields;
  Record stored;
  if (!LoadActiveCategory(data, key, stored, true)) {
    fields.category = std::string(kNotCategorized);
    return fields;
  }
  const CategoryKey parent = stored.getInt("Parent");
  const bool deleted = stored.getFlag("Deleted");
  Record header;
  // Only a live parent counts, and a parent key of 0 skips the lookup.
  const bool headerLive = parent != 0 && LoadActiveCategory(data, parent, header);
  // A deleted key falls back to its live header, or else to not categorized, and its subcategory
  // text stays empty either way.
  if (deleted) {
    if (headerLive) {
      fields.category = header.getText("PayCategory");
      fields.categoryKey = parent;
    } else {
      fields.category = std::string(kNotCategorized);
    }
    return fields;
  }
  if (headerLive) {
    fields.category = header.getText("PayCategory");
    fields.categoryKey = parent;
    fields.subcategory = stored.getText("PayCategory");
    fields.subcategoryKey = key;
  } else {
    // Top level, or a live subcategory whose header is gone: by its own name.
    fields.category = stored.getText("PayCategory");
    fields.categoryKey = key;
  }
  return fields;
}

// True only for a live row whose Header column reads "1" and that has at least one live child. A
// plain category with children returns false.
bool HeaderHasChildren(DataContext& data, CategoryKey key) {
  if (store::QueryFirstText(data.db(), FormatSql("SELECT Header FROM Categories WHERE ID = %s AND Deleted = 0",
                                                 {KeyText(key)})) != "1") {
    return false;
  }
  const std::string count = store::QueryFirstText(
      data.db(), FormatSql("SELECT COUNT(*) as Cnt FROM Categories WHERE Parent = %s AND Deleted = 0", {KeyText(key)}));
  return !count.empty() && count != "0";
}

bool IsExpenseCategory(DataContext& data, CategoryKey key) {
  Query q(data.db(), FormatSql("SELECT Expense FROM Categories WHERE ID = %s", {KeyText(key)}));
  // A key with no row counts as expense, as does any row whose Expense reads "1".
  return !q.hasRow() || q.text(0) == "1";
}

bool CategoryUsedInBudget(DataContext& data, CategoryKey key) {
  Query q(data.db(), FormatSql("SELECT count(*) as Count FROM BudgetCategories WHERE CategoryID = %d", {key}));
  // True once any budget links the key.
  return q.int64(0) > 0;
}

// Case-insensitive substring test on the category's own name. A deleted or missing key never
// matches, and empty text matches any live key.
bool CategoryMatchesText(DataContext& data, CategoryKey key, std::string_view text) {
  Record r;
  if (!LoadActiveCategory(data, key, r)) return false;
  return store::LowerText(r.getText("PayCategory")).find(store::LowerText(text)) != std::string::npos;
}

// Live top-level rows of one kind, sorted by name with ID order breaking ties.
std::vector<CategoryLine> TopLevelCategories(DataContext& data, bool expense) {
  auto lines = ReadLines(data, FormatSql("%s WHERE Parent = 0 AND Deleted = 0 AND Expense = %d ORDER BY ID",
                                         {kColumns, expense ? 1 : 0}));
  SortByName(lines);
  return lines;
}

std::vector<CategoryLine> Subcategories(DataContext& data, CategoryKey parent) {
  auto lines = ReadLines(data, FormatSql("%s WHERE Parent = %d AND Deleted = 0 ORDER BY ID", {kColumns, parent}));
  SortByName(lines);
  // Children's full names use the parent's full name, and with an unreadable parent the prefix
  // text is empty.
  std::optional<std::string> parentName = CategoryFullName(data, parent);
  for (CategoryLine& line : lines) line.fullName = FormatSql("%s | %s", {parentName.value_or(""), line.name});
  return lines;
}

// Builds the window list with expense top levels first, then income, and each header followed
// directly by its children. A top level not flagged as a header gets no children listed, even if
// rows point to it.
std::vector<CategoryLine> CategoryWindowLines(DataContext& data) {
  std::vector<CategoryLine> lines;
  for (bool expense : {true, false}) {
    for (CategoryLine& top : TopLevelCategories(data, expense)) {
      const bool header = top.header;
      const CategoryKey key = top.key;
      lines.push_back(std::move(top));
      if (!header) continue;
      for (CategoryLine& sub : Subcategories(data, key)) lines.push_back(std::move(sub));
    }
  }
  return lines;
}

// Validation stops at the first failure, in this order: blank trimmed name, non-header without a
// parent, non-header named exactly like its parent, duplicate among siblings. Only then is the row
// added or edited. A failed write reports the database's last error.
Status SaveCategoryForm(DataContext& data, const CategoryForm& form, CategoryKey* saved) {
  const std::string name = TrimSpaces(form.name);
  if (name.empty()) return Status::Fail("Please enter a name for this category.", "Category name required", "name");
  if (!form.header) {
    if (form.parent != 0) {
      const std::string parentName = store::QueryFirstText(
          data.db(), FormatSql("SELECT PayCategory FROM Categories WHERE ID = %d", {form.parent}));
      if (parentName == name) {
        return Status::Fail("Please enter a category name different than parent category.", "Category name conflict",
                            "name");
      }
    } else {
      return Status::Fail("You can`t add non-parent category without setting its parent", "Select a parent", "parent");
    }
  }
  // Headers are always stored at top level, whatever parent the form carried.
  const CategoryKey parent = form.header ? 0 : form.parent;
  if (CategoryNameExists(data, name, parent, form.key.value_or(0))) {
    return Status::Fail("Another category name with the same name already exists. Please enter a different name.",
                        "Category name exists", "name");
  }
  bool ok = false;
  CategoryKey key = form.key.value_or(0);
  if (form.key) {
    // The kind of an existing category does not change.
    const bool expense = IsExpenseCategory(data, *form.key);
    ok = EditCategory(data, *form.key, name, form.header, parent, form.taxDeductible, expense);
  } else {
    ok = AddCategory(data, name, form.header, parent, form.taxDeductible, form.expense, &key);
  }
  if (!ok) return Status::FileError(store::WriteFailureMessage(data.db().lastError()));
  // For a new row, key holds the created ID, and for an edit it is the form's key.
  if (saved) *saved = key;
  return Status::Ok();
}

// Asks once for the whole selection, adding a budget warning when any selected key is linked to
// one. Any answer other than the first button declines. Each DeleteCategory opens its own
// WriteGuard inside this one.
Status DeleteCategoriesFromWindow(DataContext& data, const std::vector<CategoryKey>& keys, store::Prompter& prompter) {
  bool inBudget = false;
  // Stops querying budgets once one key is found in a budget.
  for (CategoryKey key : keys) inBudget = inBudget || CategoryUsedInBudget(data, key);
  const std::string question =
      FormatSql("Are you sure that you would like to delete the selected categories?%s",
                {inBudget ? "\r\n\r\nDeleting the selected categories will remove them from associated budgets." : ""});
  if (prompter.ask("Delete Categories", question, {"Delete", "Cancel"}) != 0) {
    return Status::Declined();
  }
  WriteGuard guard(data.db());
  for (CategoryKey key : keys) DeleteCategory(data, key);
  return guard.commit();
}

// Turns text typed in a category field into a key, creating a top-level, non-header row of the
// given kind when no name matches. The second field tells whether a row was created.
std::optional<TypedCategory> CategoryFromTypedName(DataContext& data, std::string_view typed, bool expense,
                                                   store::Prompter* prompter) {
  const std::string name = TrimSpaces(typed);
  if (name.empty() || name == kNotCategorized) {
    // "Not categorized" is key 0 unless a row of that name exists.
    return TypedCategory{name.empty() ? 0 : FindCategoryId(data, name).value_or(0), false};
  }
  // Typed text may be a full "Header | Child" name, and a negative result means nothing matched.
  const CategoryKey found = FindCategoryByFullName(data, name);
  if (found >= 0) return TypedCategory{found, false};
  CategoryKey created = 0;
  // A failed creation, including a duplicate name, gives no value, and the balloon only follows a
  // successful create.
  if (!AddCategory(data, name, false, 0, false, expense, &created)) return std::nullopt;
  if (prompter) prompter->balloon("category", "", "A new category was created");
  return TypedCategory{created, true};
}

// Finds or creates a child under parent. When it creates one, the parent is flagged as a header
// under the same guard. The result carries the parent's key only if that flag was newly set, so
// the caller can tell the parent changed.
std::optional<TypedCategory> SubcategoryFromTypedName(DataContext& data, CategoryKey parent, std::string_view typed,
                                                      bool expense, store::Prompter* prompter) {
  const std::string name = TrimSpaces(typed);
  if (name.empty()) return TypedCategory{0, false};
  if (const auto found = FindCategoryId(data, name, parent)) return TypedCategory{*found, false};
  WriteGuard guard(data.db());
  bool marked = false;
  {
    Record r;
    if (!LoadActiveCategory(data, parent, r)) return std::nullopt;
    // Records whether the parent was not yet a header.
    marked = r.getInt("Header") == 0;
    r.setFlag("Header", true);
  }
  CategoryKey created = 0;
  if (!AddCategory(data, name, false, parent, false, expense, &created)) return std::nullopt;
  if (!guard.commit()) return std::nullopt;
  if (prompter) prompter->balloon("subcategory", "", "A new subcategory was created");
  return TypedCategory{created, true, marked ? parent : 0};
}

}  // namespace tallyvane::ledger
