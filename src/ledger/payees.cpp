/*
 * Manages payee rows in the PayAccounts table: loading one payee, looking keys up by name, adding,
 * editing, retiring and listing payees, and the form and window actions built on these. Each add
 * or edit first checks by exact name for another live payee, and refuses the change if one is
 * found. Retired rows stay in the table and can still be found by name or key. Key 0 stands for
 * the unassigned payee, and -1 from FindPayeeId means the name was not found. Writes run under a
 * WriteGuard, and the replace path of SavePayeeForm does all of its writes under one guard before
 * committing.
 */
#include "ledger/payees.h"

#include "ledger/categories.h"
#include "ledger/transactions.h"
#include "store/text.h"

namespace tallyvane::ledger {

using store::FormatSql;
using store::Query;
using store::Record;
using store::Table;
using store::WriteGuard;

bool LoadActivePayee(DataContext& data, PayeeKey key, Record& record, bool includeDeleted) {
  Table table(data.db(), "PayAccounts");
  return store::LoadActiveRecord(table, record, KeyText(key), includeDeleted, true);
}

// Fills a form from the stored name and notes, or gives nullopt when the key does not load. The
// record is released once its fields have been copied.
std::optional<PayeeForm> OpenPayeeForm(DataContext& data, PayeeKey key) {
  Record r;
  if (!LoadActivePayee(data, key, r)) return std::nullopt;
  PayeeForm form;
  form.key = key;
  form.name = r.getText("PayName");
  form.notes = r.getText("Notes");
  store::ReleaseRecord(r);
  return form;
}

namespace {

// The live payee's key of that exact name, or empty. Bound and prepared once:
// an import asks this for every new name of a statement.
std::string LivePayeeKeyText(DataContext& data, std::string_view name) {
  return store::QueryFirstTextBound(data.db(), "SELECT ID FROM PayAccounts WHERE PayName = ?1 AND Deleted = 0", {name});
}

// Creates the row without any duplicate-name check, so callers must make that check first. It
// gives nullopt when the save fails, the new record has no key, or the commit fails. Otherwise it
// gives the leading integer of the key text.
std::optional<PayeeKey> AddNewPayee(DataContext& data, std::string_view name, std::string_view notes) {
  WriteGuard guard(data.db());
  Table table(data.db(), "PayAccounts");
  Record r;
  NewRecord(table, r);
  r.setText("PayName", name);
  r.setText("Notes", notes);
  r.setFlag("Deleted", false);
  const std::string key = r.key();
  // The key is read before the save, and an empty key counts as a failure even if the save went
  // through.
  if (!store::SaveRecord(r) || key.empty() || !guard.commit()) return std::nullopt;
  return store::ParseInt32Prefix(key);
}

}  // namespace

// Gives the key of a live payee with exactly this name. A nonzero excluded key leaves that payee's
// own row out, so keeping a payee's current name is not a clash. When excluded is 0, the lookup
// uses the shared bound query.
std::optional<PayeeKey> PayeeNameExists(DataContext& data, std::string_view name, PayeeKey excluded) {
  const std::string found =
      excluded != 0 ? store::QueryFirstTextBound(
                          data.db(), "SELECT ID FROM PayAccounts WHERE PayName = ?1 AND Deleted = 0 AND ID != ?2",
                          {name, KeyText(excluded)})
                    : LivePayeeKeyText(data, name);
  if (found.empty()) return std::nullopt;
  return store::ParseInt32Prefix(found);
}

// Only live payees block the add; a retired payee with the same name does not.
std::optional<PayeeKey> AddPayee(DataContext& data, std::string_view name, std::string_view notes) {
  if (PayeeNameExists(data, name)) return std::nullopt;
  return AddNewPayee(data, name, notes);
}

// The clash check leaves the edited key out and runs before the guard opens. A payee that no
// longer loads fails the edit, and saving sets Deleted to false.
bool EditPayee(DataContext& data, PayeeKey key, std::string_view name, std::string_view notes) {
  if (PayeeNameExists(data, name, key)) return false;
  WriteGuard guard(data.db());
  Record r;
  if (!LoadActivePayee(data, key, r)) return false;
  r.setText("PayName", name);
  r.setText("Notes", notes);
  r.setFlag("Deleted", false);
  store::ReleaseRecord(r);
  return guard.commit().ok();
}

// Retires the row by key rather than removing it, so FindPayeeId with includeDeleted can still
// reach it.
bool DeletePayee(DataContext& data, PayeeKey key) {
  Table table(data.db(), "PayAccounts");
  return store::RetireRow(table, KeyText(key), true);
}

// Resolves a name in order: the unassigned name gives 0, then a live payee's key, then (only with
// includeDeleted) any row with that name, and otherwise -1.
PayeeKey FindPayeeId(DataContext& data, std::string_view name, bool includeDeleted) {
  if (name == kUnassigned) return 0;
  std::string key = LivePayeeKeyText(data, name);
  if (key.empty() && includeDeleted) {
    key = store::QueryFirstTextBound(data.db(), "SELECT ID FROM PayAccounts WHERE PayName = ?1", {name});
  }
  return key.empty() ? -1 : store::ParseInt32Prefix(key);
}

// The query does not filter on Deleted, so a retired payee's name is still returned. Key 0 gives
// the unassigned label without touching the table.
std::optional<std::string> PayeeName(DataContext& data, PayeeKey key) {
  if (key == 0) return std::string(kUnassigned);
  Query q(data.db(), FormatSql("SELECT PayName FROM PayAccounts WHERE ID = %d", {key}));
  if (!q.hasRow()) return std::nullopt;
  return q.text(0);
}

// Splits the payee's remembered category into a pair. A subcategory comes second with its parent
// first, so category 12 with parent 4 gives {4, 12}, while a top-level category 4 gives {4, 0}. A
// payee that does not load, category 0, or a category that no longer loads gives nullopt.
std::optional<DefaultCategory> PayeeDefaultCategory(DataContext& data, PayeeKey key) {
  Record payee;
  if (!LoadActivePayee(data, key, payee)) return std::nullopt;
  const CategoryKey category = payee.getInt("Category");
  if (category == 0) return std::nullopt;
  Record c;
  if (!LoadActiveCategory(data, category, c)) return std::nullopt;
  const CategoryKey parent = c.getInt("Parent");
  if (parent != 0) return DefaultCategory{parent, category};
  return DefaultCategory{category, 0};
}

// Lowercases both sides and matches a substring of either the name or the notes. A payee that does
// not load never matches.
bool PayeeMatchesText(DataContext& data, PayeeKey key, std::string_view text) {
  Record r;
  if (!LoadActivePayee(data, key, r)) return false;
  const std::string needle = store::LowerText(text);
  return store::LowerText(r.getText("PayName")).find(needle) != std::string::npos ||
         store::LowerText(r.getText("Notes")).find(needle) != std::string::npos;
}

void RememberPayeeCategory(DataContext& data, PayeeKey key, CategoryKey category) {
  // Skips 0 (unassigned) and negative keys such as the -1 that FindPayeeId gives for a missing
  // name.
  if (key <= 0) return;
  Record r;
  if (LoadActivePayee(data, key, r)) r.setInt("Category", category);
}

// Lists live payees in key order, leaving out the row named as the balance-adjusting entry.
std::vector<PayeeLine> PayeeWindowLines(DataContext& data) {
  std::vector<PayeeLine> lines;
  for (Query q(data.db(), "SELECT ID, PayName, Notes, Category FROM PayAccounts WHERE Deleted = 0 ORDER BY ID"); q.hasRow();
       q.next()) {
    if (q.string(1) == kBalanceAdjustingEntry) continue;
    lines.push_back({q.int32(0), q.text(1), q.text(2), q.int32(3)});
  }
  return lines;
}

// Saves a form in one of three ways. A form for an existing payee is edited in place when its
// trimmed name is free or already its own. A new form with a free name is added. Otherwise the
// name belongs to another live payee: if the user agrees, that payee takes the form's notes, and
// for an existing form the form's own payee is retired and its transactions moved to the other.
// saved receives the key that ends up holding the name.
Status SavePayeeForm(DataContext& data, const PayeeForm& form, store::Prompter& prompter, PayeeKey* saved) {
  const std::string name = TrimSpaces(form.name);
  if (name.empty()) return Status::Fail("Please enter a name for this payee.", "Payee name required", "name");
  const PayeeKey existing = FindPayeeId(data, name, false);
  // FindPayeeId gives 0 for the unassigned name and -1 when the name is not found; both count as
  // not existing here.
  const bool exists = existing > 0;
  // Each write failure is reported with the database's last error text.
  auto failed = [&] { return Status::FileError(store::WriteFailureMessage(data.db().lastError())); };

  if (form.key && (!exists || existing == *form.key)) {
    if (!EditPayee(data, *form.key, name, form.notes)) return failed();
    if (saved) *saved = *form.key;
    return Status::Ok();
  }
  if (!form.key && !exists) {
    const auto added = AddPayee(data, name, form.notes);
    if (!added) return failed();
    if (saved) *saved = *added;
    return Status::Ok();
  }
  // Any answer other than the first button declines without writing anything.
  if (prompter.ask("Add Payee", "The payee exists. Do you want to replace the existing payee?",
                   {"Replace Payee", "Cancel"}) != 0) {
    return Status::Declined();
  }
  WriteGuard guard(data.db());
  if (!EditPayee(data, existing, name, form.notes)) return failed();
  if (form.key) {
    // Transactions are moved to the surviving payee only when retiring the old one succeeded.
    if (DeletePayee(data, *form.key)) ReassignPayeeInTransactions(data, *form.key, existing);
  }
  if (Status committed = guard.commit(); !committed) return committed;
  if (saved) *saved = existing;
  return Status::Ok();
}

// Asks once for the whole selection. Failures of single deletes are not reported; only the commit
// status is returned.
Status DeletePayeesFromWindow(DataContext& data, const std::vector<PayeeKey>& keys, store::Prompter& prompter) {
  if (prompter.ask("Delete payee", "Are you sure that you would like to delete the selected payee?",
                   {"Delete", "Cancel"}) != 0) {
    return Status::Declined();
  }
  WriteGuard guard(data.db());
  for (PayeeKey key : keys) DeletePayee(data, key);
  return guard.commit();
}

// Turns typed text into a payee key, creating a payee with empty notes when no live payee has that
// name. The unassigned name gives 0, and blank text gives nullopt.
std::optional<PayeeKey> PayeeFromTypedName(DataContext& data, std::string_view typed) {
  const std::string name = TrimSpaces(typed);
  if (name.empty()) return std::nullopt;
  const PayeeKey found = FindPayeeId(data, name, false);
  if (found >= 0) return found;
  // The lookup just made is the duplicate check AddPayee would repeat.
  return AddNewPayee(data, name, "");
}

}  // namespace tallyvane::ledger
