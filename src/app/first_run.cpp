/*
 * Runs the setup a new data file gets on its first start, and decides when that setup is due.
 * Outside the US the institution directory is emptied first. The user then chooses between setting
 * up accounts and using the defaults; choosing setup offers each default account and then any
 * number of additional ones through the account form. A password dialog is offered next, and a
 * Variables row holding the current time marks the file as set up. FirstRunDue reads that row, so
 * setup runs again only on a file that lacks it or one that is not open.
 */
#include "app/first_run.h"

#include <array>
#include <string>

#include "app/main_window_rules.h"
#include "ledger/accounts.h"
#include "store/db.h"
#include "store/record.h"

namespace tallyvane::app {

namespace {

// Offered one by one, in this order, when the user chooses to set up accounts.
constexpr std::array<std::string_view, 3> kDefaultAccounts = {"Checking Account", "Savings Account", "Credit Card"};
// The Variables row that marks a data file as set up; its value is the time.
constexpr std::string_view kSetUpMark = "TVFIRSTRUN";

// The query selects the ID itself, so a non-empty result means the marker row exists.
bool MarkedAsSetUp(store::Db& db) {
  return !store::QueryFirstText(db, store::FormatSql("SELECT ID FROM Variables WHERE ID = '%Q'", {kSetUpMark})).empty();
}

// The marker row is loaded or prepared under its ID, and its Value is set to the current time as
// text. The guard is committed only when SaveRecord reports success.
void MarkAsSetUp(store::DataContext& data) {
  store::WriteGuard guard(data.db());
  store::Table variables(data.db(), "Variables");
  store::Record row;
  store::LoadOrPrepareRecord(variables, row, kSetUpMark);
  row.setText("Value", std::to_string(static_cast<long long>(data.now())));
  if (store::SaveRecord(row)) static_cast<void>(guard.commit());
}

// Outside the US the shipped directory lists institutions the user cannot
// reach; it starts empty, and without a fingerprint it is not counted as
// tampered with.
void EmptyDirectory(store::Db& db) {
  // Both statements run in one write transaction. Their results are not checked, and neither is
  // the commit's.
  store::WriteGuard guard(db);
  db.exec("UPDATE FinancialInstitutions SET Deleted = 1");
  db.exec("DELETE FROM Variables WHERE ID = 'HSFIUL'");
  static_cast<void>(guard.commit());
}

}  // namespace

bool RunFirstRunSetup(store::DataContext& data, store::Prompter& prompter, FirstRunForms& forms) {
  // Any locale country other than "US" hides the shipped directory before any question is asked.
  if (data.systemLocale().country != "US") EmptyDirectory(data.db());

  bool setUp = false;
  const std::size_t choice = prompter.ask(
      kSetUpTitle,
      "Set Up Accounts: Enter the starting balance and other details for your existing accounts.\n"
      "Use Default Accounts: You can edit the account details later in the Account Information screen for each "
      "account.",
      {"Set Up Accounts", "Use Default Accounts"}, store::Icon::Question);
  // Answer 0 is "Set Up Accounts". Any other answer skips the account questions and goes straight
  // to the password prompt.
  if (choice == 0) {
    for (std::string_view name : kDefaultAccounts) {
      const std::string question = "Do you have a " + std::string(name) + " that you would like to manage?";
      // A non-zero answer ("Use Default Account") leaves this account as it is and moves on to the
      // next default name.
      if (prompter.ask(kSetUpTitle, question, {"Set Up Account", "Use Default Account"}, store::Icon::Question) != 0) {
        continue;
      }
      // A default account the file lacks opens the form with nothing to edit.
      if (forms.accountForm(ledger::FindAccountByName(data, name))) setUp = true;
    }
    // The first question says "an additional", later ones "another additional". Any answer other
    // than 0 ends the loop, and setUp turns true only when the form reports success.
    for (bool first = true;; first = false) {
      const std::string_view question =
          first ? "Do you want to add an additional account?" : "Do you want to add another additional account?";
      if (prompter.ask(kSetUpTitle, question, {"Set Up Account", "No Thanks"}, store::Icon::Question) != 0) break;
      if (forms.accountForm(std::nullopt)) setUp = true;
    }
  }

  // This prompt comes whatever was answered above.
  if (prompter.ask("Tallyvane Security - Password",
                   "To protect your financial information from unauthorized access, we strongly recommend you set up "
                   "a password for Tallyvane.\nYou can always remove or change the password later.",
                   {"Secure Tallyvane", "No Thanks"}, store::Icon::Question) == 0) {
    forms.addPasswordDialog();
  }
  // The file is marked even when no account was set up, so FirstRunDue reports false on the next
  // start.
  MarkAsSetUp(data);
  return setUp;
}

bool FirstRunDue(store::DataContext& data, const store::Settings& settings) {
  if (MainWindowPlacedBefore(settings)) return false;
  // A closed database counts as due; the short-circuit keeps the marker query from running on it.
  return !data.db().isOpen() || !MarkedAsSetUp(data.db());
}

}  // namespace tallyvane::app
