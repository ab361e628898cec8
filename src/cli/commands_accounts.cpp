// password, account, category and payee commands.

#include <ostream>

#include "app/password.h"
#include "cli/common.h"
#include "ledger/accounts.h"
#include "ledger/balances.h"
#include "ledger/categories.h"
#include "ledger/payees.h"
#include "planning/investments.h"
#include "store/secure.h"
#include "store/text.h"

namespace tallyvane::cli {

namespace {

using ledger::AccountKey;
using store::Money;
using store::Status;

// ---- password ----

int PasswordSet(Session& session, Args& args) {
  app::ChangePasswordForm form;
  // Every option is read before finishArgs, which treats any option left unread as a usage error.
  // A missing option becomes an empty string, and ChangePassword judges it.
  form.confirm = args.value("--confirm").value_or("");
  form.current = args.value("--current").value_or("");
  form.hint = args.value("--hint").value_or("");
  form.email = args.value("--email").value_or("");
  std::vector<std::string> rest;
  // finishArgs hands back an exit code when an option was not consumed; otherwise the remaining
  // positionals land in rest.
  if (const auto code = session.finishArgs(args, rest)) return *code;
  // Exactly one positional, the new password: `password set a b` or no password at all returns the
  // usage code.
  if (rest.size() != 1) return session.usage("password set needs the new password");
  form.password = rest[0];
  const Status status = app::ChangePassword(session.data.db(), form, session.prompter);
  // On failure only the refusal code comes back; refuseQuietly prints nothing of the status
  // itself.
  return status ? kExitDone : session.refuseQuietly(status);
}

int PasswordRemove(Session& session, Args& args) {
  const std::string current = args.value("--current").value_or("");
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  // Only --current is read, so any other option fails in finishArgs and any positional fails here.
  if (!rest.empty()) return session.usage("password remove takes only --current");
  const Status status = app::RemovePassword(session.data.db(), current, session.prompter);
  return status ? kExitDone : session.refuseQuietly(status);
}

int PasswordCheck(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (rest.size() != 1) return session.usage("password check needs the password");
  // With no password set, any password passes with exit code 0.
  if (!store::IsPasswordSet(session.data.db())) return kExitDone;
  app::StartupPasswordPrompt prompt(session.data.db(), session.settings);
  // The prompt is built on the same database and settings the start uses, so the check accepts
  // exactly what the startup prompt accepts.
  const auto answer = prompt.submit(rest[0]);
  if (answer.outcome == app::StartupPasswordPrompt::Outcome::Accepted) return kExitDone;
  // A rejected password prints the prompt's message to the error stream and exits with
  // kExitPassword (3), not the refusal code.
  session.err << answer.message << '\n';
  return kExitPassword;
}

// ---- accounts ----

std::optional<int32_t> ResolveType(Session& session, std::string_view text) {
  // The text matches a type by its name, or by its key when ParseKey reads it as one: "3" finds
  // the type whose key is 3. The first match in choice order wins.
  for (const auto& type : ledger::AccountTypeChoices(session.data)) {
    if (type.name == text || (ParseKey(text) && *ParseKey(text) == type.key)) return type.key;
  }
  // The usage message is printed here and its code dropped; the nullopt tells the caller to return
  // kExitUsage itself.
  session.usage("no account type " + std::string(text));
  return std::nullopt;
}

Json AccountJson(Session& session, AccountKey key, bool details) {
  store::Db& db = session.data.db();
  const store::RegionalSettings& regional = session.data.regional();
  Json object = Json::object();
  const auto stored = ledger::LoadStoredAccount(session.data, key);
  // An unknown key gives an empty object rather than an error.
  if (!stored) return object;
  const ledger::AccountValues& values = stored->values;
  const int32_t type = values.type;
  std::string typeName;
  // There is no break, so the last choice with this key names the type; no match leaves type_name
  // empty.
  for (const auto& choice : ledger::AccountTypeChoices(session.data)) {
    if (choice.key == type) typeName = choice.name;
  }
  // Investment accounts are valued through planning, others by their balance now, so "balance"
  // differs from "current" for investments.
  const bool investment = type == ledger::kInvestmentAccountType;
  const store::SecretsRead secrets = store::ReadAccountSecrets(db, ledger::KeyText(key));
  // The accounts panel's valuation.
  const Money balance = investment ? planning::InvestmentAccountValue(session.data, key)
                                   : ledger::AccountBalanceNow(session.data, key);
  object.set("id", key).set("name", values.name).set("type", type).set("type_name", typeName);
  // An investment account is reported as an asset whatever IsAssetAccount says.
  object.set("asset", investment || ledger::IsAssetAccount(session.data, key)).set("investment", investment);
  SetMoney(object, "balance", balance, regional);
  SetMoney(object, "starting", values.starting, regional);
  SetMoney(object, "current", values.current, regional);
  object.set("check_number", values.checkNumber);
  object.set("last_reconciled", stored->lastReconciled);
  object.set("last_retrieved", values.lastRetrieved);
  // Only the masked number goes into the summary; the full number appears only with details.
  object.set("masked_number", ledger::MaskAccountNumber(secrets.values.accountNumber));
  if (details) {
    object.set("description", values.description);
    object.set("notes", values.notes);
    const int online = values.onlineAccess;
    const bool hasInstitution = !secrets.values.institution.empty() && secrets.values.institution != "0";
    // online is true when onlineAccess is 1, or when it is 0 and an institution other than "0" and
    // an account number are both stored. For example, 0 with institution "0" and number "123"
    // gives false. Any other onlineAccess value gives false.
    object.set("online", online == 1 || (online == 0 && hasInstitution && !secrets.values.accountNumber.empty()));
    // An empty institution is reported as "0", the same as no institution.
    object.set("fi", secrets.values.institution.empty() ? "0" : secrets.values.institution);
    object.set("routing", secrets.values.routingNumber);
    object.set("number", secrets.values.accountNumber);
    object.set("user_id", secrets.values.userId);
    // True when a user id is stored but no password, so the password has to be asked for at
    // connection time.
    object.set("prompt_password", !secrets.values.userId.empty() && secrets.values.password.empty());
    if (!secrets.ok) {
      // A failed secrets read still returns the values it got, plus this warning.
      object.set("security_warning",
                 "Error reading online access connection data. We recommend scanning your computer for malware and "
                 "disk errors.\nPlease review and save your account online access data.");
    }
  }
  return object;
}

int AccountTypes(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  Json list = Json::array();
  // The header row and the tab rows are printed only as text; the JSON array is built either way
  // and printed once at the end.
  if (!session.json) session.out << "ID\tName\tKind\n";
  for (const auto& type : ledger::AccountTypeChoices(session.data)) {
    list.push(Json::object().set("id", type.key).set("name", type.name).set("asset", type.asset));
    if (!session.json) session.out << type.key << '\t' << type.name << '\t' << (type.asset ? "asset" : "liability") << '\n';
  }
  if (session.json) session.out << list.dump() << '\n';
  return kExitDone;
}

int AccountList(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  Json list = Json::array();
  if (!session.json) session.out << "ID\tName\tType\tBalance\tNumber\n";
  for (const auto& line : ledger::AccountListLines(session.data)) {
    // The JSON object is built for every line, even as text, but printed only in JSON mode.
    Json object = AccountJson(session, line.key, false);
    if (!session.json) {
      // The balance as the accounts panel shows it.
      const Money balance = ledger::IsInvestmentAccount(session.data, line.key)
                                ? planning::InvestmentAccountValue(session.data, line.key)
                                : ledger::AccountBalanceNow(session.data, line.key);
      // Text columns come from the list line, not from the JSON object.
      session.out << line.key << '\t' << line.name << '\t' << line.typeName << '\t'
                  << store::FormatMoney(session.data.regional(), balance) << '\t' << line.maskedNumber << '\n';
    }
    list.push(std::move(object));
  }
  if (session.json) {
    session.out << list.dump() << '\n';
  }
  return kExitDone;
}

int AccountShow(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (rest.size() != 1) return session.usage("account show needs one account");
  const auto key = ResolveAccount(session, rest[0]);
  // A name that does not resolve returns the usage code without a message from this function.
  if (!key) return kExitUsage;
  // Details are included, and the output is JSON even without the global JSON option.
  const Json object = AccountJson(session, *key, true);
  session.out << object.dump() << '\n';
  return kExitDone;
}

// Fills the account form from the options, over the values it opened with.
std::optional<int> FillAccountForm(Session& session, Args& args, ledger::AccountForm& form) {
  // Only options that were given overwrite a field. That is what lets account edit keep the opened
  // values.
  if (auto v = args.value("--name")) form.name = *v;
  if (auto v = args.value("--type")) {
    const auto type = ResolveType(session, *v);
    if (!type) return kExitUsage;
    form.type = *type;
  }
  if (auto v = args.value("--description")) form.description = *v;
  if (auto v = args.value("--starting")) form.startingText = *v;
  if (auto v = args.value("--check-number")) form.checkNumber = *v;
  if (auto v = args.value("--notes")) form.notes = *v;
  if (auto v = args.value("--last-import")) {
    // An empty --last-import is allowed and clears the date; any other value must be a YYYY-MM-DD
    // date.
    if (!v->empty() && !IsDateArgument(*v)) return session.usage("dates are YYYY-MM-DD: " + *v);
    form.lastImport = *v;
  }
  // The flag can only switch online access on; leaving it out keeps the current value.
  if (args.flag("--online")) form.online = true;
  if (auto v = args.value("--fi")) form.institution = *v;
  if (auto v = args.value("--routing")) form.routingNumber = *v;
  if (auto v = args.value("--number")) form.accountNumber = *v;
  if (auto v = args.value("--user-id")) form.userId = *v;
  std::optional<int> failed;
  // The password comes from --user-pass or, with --user-pass-stdin, from the next line of standard
  // input. Giving both, or finding the input ended, sets failed.
  if (auto v = session.secretValue(args, "--user-pass", "--user-pass-stdin", failed)) form.password = *v;
  // The usage code from secretValue is returned before any later option is read.
  if (failed) return failed;
  if (args.flag("--prompt-password")) form.promptPassword = true;
  return std::nullopt;
}

int SaveAccount(Session& session, const ledger::AccountForm& form) {
  AccountKey saved = 0;
  const Status status = ledger::SaveAccountForm(session.data, session.settings, form, &saved);
  if (!status) return session.refuse(status);
  // A form with a key is an edit and exits silently; a new account has its key printed by
  // PrintCreated.
  return form.key ? kExitDone : PrintCreated(session, saved);
}

int AccountAdd(Session& session, Args& args) {
  // The form is opened with no account only to take its default last-import date; the view is used
  // without a check.
  const auto view = ledger::OpenAccountForm(session.data, std::nullopt, 1);
  ledger::AccountForm form;
  form.lastImport = view->lastImport;
  // Unlike edit, a new account starts with password prompting off unless --prompt-password is
  // given.
  form.promptPassword = false;
  if (const auto code = FillAccountForm(session, args, form)) return *code;
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  return SaveAccount(session, form);
}

int AccountEdit(Session& session, Args& args) {
  std::vector<std::string> words;
  ledger::AccountForm form;
  // The account comes first; options follow.
  const auto target = args.firstPositional();
  if (!target) return session.usage("account edit needs an account");
  const auto key = ResolveAccount(session, *target);
  if (!key) return kExitUsage;
  const auto view = ledger::OpenAccountForm(session.data, *key);
  // A key that resolves but opens no form is reported as a missing account.
  if (!view) return session.usage("no account " + *target);
  // The security warning is only shown, through the prompter on the error stream; the edit still
  // goes ahead.
  if (view->securityWarning) session.prompter.message(view->securityWarning->title, view->securityWarning->message, store::Icon::Warning);
  form.key = *key;
  form.type = view->type;
  form.name = view->name;
  form.description = view->description;
  form.startingText = view->startingText;
  form.checkNumber = view->checkNumber;
  form.online = view->online;
  form.institution = view->institution;
  form.routingNumber = view->routingNumber;
  // The form starts from the masked number; --number replaces it.
  form.accountNumber = view->maskedNumber;
  form.userId = view->userId;
  form.password = view->password;
  form.promptPassword = view->promptPassword;
  form.lastImport = view->lastImport;
  form.notes = view->notes;
  // Options are applied over the opened values, and then finishArgs rejects anything left over.
  if (const auto code = FillAccountForm(session, args, form)) return *code;
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  return SaveAccount(session, form);
}

int AccountDelete(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  // At least one account must be named.
  if (rest.empty()) return session.usage("account delete needs accounts");
  std::vector<AccountKey> keys;
  for (const std::string& name : rest) {
    const auto key = ResolveAccount(session, name);
    // Every name is resolved before anything is deleted, so one bad name deletes nothing.
    if (!key) return kExitUsage;
    keys.push_back(*key);
  }
  StderrProgress progress;
  const Status status = ledger::DeleteAccountsFromList(session.data, keys, session.prompter, progress);
  // A declined confirmation, or the refusal to delete the last active account, returns
  // kExitRefused without printing the status. Other failures are printed through refuse.
  if (!status) return status.declined() || status.title == "Tallyvane requires one active account" ? kExitRefused : session.refuse(status);
  return kExitDone;
}

int AccountFind(Session& session, Args& args) {
  // The count defaults to 0, meaning the first match.
  const std::string next = args.value("--next").value_or("0");
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (rest.size() != 1) return session.usage("account find needs the text");
  const auto times = ParseKey(next);
  // The count goes through ParseKey, so text it does not read as a key is a usage error.
  if (!times) return session.usage("--next takes a count");
  ledger::AccountSearch search;
  auto result = search.find(session.data, rest[0]);
  // --next 2 runs find, then findNext twice, and prints the third match. The loop stops early once
  // a search finds nothing.
  for (int32_t i = 0; i < *times && result.key; ++i) result = search.findNext(session.data);
  // No match at the requested position prints the search's status and refuses.
  if (!result.key) return session.refuse(result.status);
  // PrintCreated prints the found key the same way it prints a new key.
  return PrintCreated(session, *result.key);
}

// ---- categories ----

int CategoryList(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  Json list = Json::array();
  if (!session.json) session.out << "ID\tCategory\tKind\n";
  // Each line is reported as Expense or Income from its expense flag; JSON also carries header and
  // parent.
  for (const auto& line : ledger::CategoryWindowLines(session.data)) {
    list.push(Json::object()
                  .set("id", line.key)
                  .set("name", line.name)
                  .set("full_name", line.fullName)
                  .set("kind", line.expense ? "Expense" : "Income")
                  .set("header", line.header)
                  .set("parent", line.parent));
    if (!session.json) session.out << line.key << '\t' << line.fullName << '\t' << (line.expense ? "Expense" : "Income") << '\n';
  }
  if (session.json) session.out << list.dump() << '\n';
  return kExitDone;
}

std::optional<int> FillCategoryForm(Session& session, Args& args, ledger::CategoryForm& form) {
  if (auto v = args.value("--name")) form.name = *v;
  // These flags only ever set a value. --income turns expense off, but no option turns it back on,
  // and --header and --tax-deductible cannot be cleared by an edit.
  if (args.flag("--income")) form.expense = false;
  if (args.flag("--header")) form.header = true;
  if (args.flag("--tax-deductible")) form.taxDeductible = true;
  if (auto v = args.value("--parent")) {
    const auto parent = ResolveCategory(session, *v);
    // An unresolved parent stops the command before anything is saved.
    if (!parent) return kExitUsage;
    form.parent = *parent;
  }
  return std::nullopt;
}

int CategoryAdd(Session& session, Args& args) {
  ledger::CategoryForm form;
  if (const auto code = FillCategoryForm(session, args, form)) return *code;
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  // The new category's key is returned through saved and printed.
  ledger::CategoryKey saved = 0;
  const Status status = ledger::SaveCategoryForm(session.data, form, &saved);
  if (!status) return session.refuse(status);
  return PrintCreated(session, saved);
}

int CategoryEdit(Session& session, Args& args) {
  const auto target = args.firstPositional();
  if (!target) return session.usage("category edit needs a category");
  const auto key = ResolveCategory(session, *target);
  if (!key) return kExitUsage;
  const auto opened = ledger::OpenCategoryForm(session.data, *key);
  if (!opened) return session.usage("no category " + *target);
  // Editing starts from the stored form, so options not given keep their values.
  ledger::CategoryForm form = *opened;
  if (const auto code = FillCategoryForm(session, args, form)) return *code;
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  // No key is asked for back, so a successful edit prints nothing.
  const Status status = ledger::SaveCategoryForm(session.data, form);
  return status ? kExitDone : session.refuse(status);
}

int CategoryDelete(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (rest.empty()) return session.usage("category delete needs categories");
  std::vector<ledger::CategoryKey> keys;
  for (const std::string& name : rest) {
    const auto key = ResolveCategory(session, name);
    // Every name is resolved before the delete, so one unknown name deletes nothing.
    if (!key) return kExitUsage;
    keys.push_back(*key);
  }
  const Status status = ledger::DeleteCategoriesFromWindow(session.data, keys, session.prompter);
  return status ? kExitDone : session.refuse(status);
}

// ---- payees ----

int PayeeList(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  Json list = Json::array();
  if (!session.json) session.out << "ID\tPayee\tNotes\tCategory\n";
  for (const auto& line : ledger::PayeeWindowLines(session.data)) {
    // Category key 0 means no category and gives an empty string; a key without a full name also
    // gives an empty string.
    const std::string category = line.category == 0 ? std::string{} : ledger::CategoryFullName(session.data, line.category).value_or("");
    list.push(Json::object().set("id", line.key).set("name", line.name).set("notes", line.notes).set("category", category));
    if (!session.json) session.out << line.key << '\t' << line.name << '\t' << line.notes << '\t' << category << '\n';
  }
  if (session.json) session.out << list.dump() << '\n';
  return kExitDone;
}

// Add and edit share this function: options are applied over whatever the form holds, leftovers
// are rejected, then it saves.
int SavePayee(Session& session, ledger::PayeeForm& form, Args& args) {
  if (auto v = args.value("--name")) form.name = *v;
  if (auto v = args.value("--notes")) form.notes = *v;
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  ledger::PayeeKey saved = 0;
  const Status status = ledger::SavePayeeForm(session.data, form, session.prompter, &saved);
  if (!status) return session.refuse(status);
  // A keyed form is an edit and exits silently; a new payee has its key printed.
  return form.key ? kExitDone : PrintCreated(session, saved);
}

int PayeeAdd(Session& session, Args& args) {
  // A default form has no key, so SavePayee treats it as a new payee.
  ledger::PayeeForm form;
  return SavePayee(session, form, args);
}

int PayeeEdit(Session& session, Args& args) {
  const auto target = args.firstPositional();
  if (!target) return session.usage("payee edit needs a payee");
  const auto key = ResolvePayee(session, *target);
  if (!key) return kExitUsage;
  const auto opened = ledger::OpenPayeeForm(session.data, *key);
  if (!opened) return session.usage("no payee " + *target);
  // The stored payee is copied, so --name and --notes change only what they name.
  ledger::PayeeForm form = *opened;
  return SavePayee(session, form, args);
}

int PayeeDelete(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (rest.empty()) return session.usage("payee delete needs payees");
  std::vector<ledger::PayeeKey> keys;
  for (const std::string& name : rest) {
    const auto key = ResolvePayee(session, name);
    // Each payee is resolved before deleting, so an unknown one stops the whole command.
    if (!key) return kExitUsage;
    keys.push_back(*key);
  }
  const Status status = ledger::DeletePayeesFromWindow(session.data, keys, session.prompter);
  return status ? kExitDone : session.refuse(status);
}


}  // namespace

// Help lines shared by account add and account edit, warning that the password option is visible
// to other users.
constexpr std::string_view kUserPassVisible =
    "--user-pass P       P is visible to other local users in the process list; prefer --user-pass-stdin";
constexpr std::string_view kUserPassStdin = "--user-pass-stdin   read the online banking password from a line of standard input";

void AddAccountCommands(std::vector<Command>& commands) {
  commands.push_back({{"password", "set"}, "password set NEW --confirm NEW [--current OLD] [--hint H] [--email E]", PasswordSet});
  commands.push_back({{"password", "remove"}, "password remove --current OLD", PasswordRemove});
  commands.push_back({{"password", "check"}, "password check PW", PasswordCheck});
  commands.push_back({{"account", "types"}, "account types", AccountTypes});
  // Rows that pass a summary must also spell out needsData, because it comes before the summary in
  // Command.
  commands.push_back({{"account", "list"}, "account list", AccountList, true, "Live accounts in table order, with the balance the accounts panel shows."});
  commands.push_back({{"account", "show"}, "account show ACCOUNT", AccountShow});
  commands.push_back({{"account", "add"}, "account add --name N [--type T] [--description D] [--starting AMOUNT] [--check-number N] [--notes T] "
                      "[--last-import DATE] [--online] [--fi ID] [--routing R] [--number ACCT] [--user-id U] "
                      "[--user-pass P | --user-pass-stdin] [--prompt-password]",
                      AccountAdd, true, "The account form; prints the new key. --type by key or name (see account types).",
                      {kUserPassVisible, kUserPassStdin}});
  commands.push_back({{"account", "edit"}, "account edit ACCOUNT [same options as account add]", AccountEdit, true, "The account form on an existing account; options not given keep the shown values.",
                      {kUserPassVisible, kUserPassStdin}});
  commands.push_back({{"account", "delete"}, "account delete ACCOUNT...", AccountDelete});
  commands.push_back({{"account", "find"}, "account find TEXT [--next N]", AccountFind});
  commands.push_back({{"category", "list"}, "category list", CategoryList});
  commands.push_back({{"category", "add"}, "category add --name N [--income] [--header] [--parent NAME] [--tax-deductible]", CategoryAdd});
  commands.push_back({{"category", "edit"}, "category edit CATEGORY [--name N] [--header] [--parent NAME] [--tax-deductible]", CategoryEdit});
  commands.push_back({{"category", "delete"}, "category delete CATEGORY...", CategoryDelete});
  commands.push_back({{"payee", "list"}, "payee list", PayeeList});
  commands.push_back({{"payee", "add"}, "payee add --name N [--notes T]", PayeeAdd});
  commands.push_back({{"payee", "edit"}, "payee edit PAYEE [--name N] [--notes T]", PayeeEdit});
  commands.push_back({{"payee", "delete"}, "payee delete PAYEE...", PayeeDelete});
}

}  // namespace tallyvane::cli
