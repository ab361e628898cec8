/*
 * Keeps each account's five online-banking values in Variables rows named by a kPrefixes entry
 * plus the account ID. Each value is framed by FrameSecret and stored protected under the
 * per-account key from AccountSecretKey. That key mixes in the account's name, description and
 * notes and the program's password settings. So SetPasswordSettings computes every old key before
 * changing the settings and then rewrites each account's rows under the new key. Writes and
 * migration overwrite the old Accounts credential columns with DecoyText, whose leading backslash
 * lets a later migration recognise them. Position i of kPrefixes pairs with Field index i.
 */
#include "store/secure.h"

#include <array>
#include <random>
#include <vector>

#include "store/protect.h"
#include "store/record.h"
#include "store/text.h"

namespace tallyvane::store {

namespace {

constexpr std::array<std::string_view, 5> kPrefixes = {"SSACFI", "SSACRN", "SSACAN", "SSACUI", "SSACUP"};

// alphabet must not be empty, since the range's upper bound is its size minus one; the generator
// is seeded once per thread.
std::string RandomLetters(std::size_t count, std::string_view alphabet) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(alphabet[pick(random)]);
  return out;
}

// Index order matches kPrefixes; any index above 3 selects the password.
std::string& Field(AccountSecrets& s, std::size_t index) {
  switch (index) {
    case 0: return s.institution;
    case 1: return s.routingNumber;
    case 2: return s.accountNumber;
    case 3: return s.userId;
    default: return s.password;
  }
}

const std::string& Field(const AccountSecrets& s, std::size_t index) {
  return Field(const_cast<AccountSecrets&>(s), index);
}

// The value of a protected-text column as stored: "." + protected form, or
// plain text from before protection existed.
std::string ProtectedValue(const std::string& stored) {
  // A leading "." marks protected text, decoded with the default key; anything else is returned as
  // it stands.
  if (!stored.empty() && stored.front() == '.') {
    return UnprotectText(kDefaultProtectionKey, std::string_view(stored).substr(1));
  }
  return stored;
}

}  // namespace

std::string AccountSecretKey(Db& db, std::string_view accountId) {
  Query account(db, FormatSql("SELECT AcctName, AcctDescription, AcctNotes FROM Accounts WHERE ID = '%Q'", {accountId}));
  if (!account.hasRow()) return {};
  // Composition: constant material, the account's own fields and the password
  // settings, each cut short, joined by fixed separators, cut at 50.
  std::string key = "Tv7q";
  // Each part is cut to a fixed length before joining, so long fields change the key only through
  // their first characters.
  key += "#" + CutChars(accountId, 6);
  key += "#" + CutChars(account.text(0), 10);
  key += "#" + CutChars(ProtectedValue(account.string(1)), 5);
  key += "#" + CutChars(ProtectedValue(account.string(2)), 5);
  account.close();
  // Without an Options row the password parts are left out, giving a shorter key.
  if (const auto settings = ReadPasswordSettings(db)) {
    key += "~" + CutChars(settings->password, 8);
    key += "~" + CutChars(settings->email, 5);
    key += "~" + CutChars(settings->hint, 3);
  }
  return CutChars(key, 50);
}

// "abc" has length 3 and becomes "$D", "abc" and 22 random lowercase letters, 27 characters in
// all; a value of 25 or more characters is stored as "$$" plus the value.
std::string FrameSecret(std::string_view value) {
  const std::size_t length = CountChars(value);
  if (length > 24) return "$$" + std::string(value);
  std::string framed = "$";
  framed.push_back(static_cast<char>('A' + length));
  framed += value;
  framed += RandomLetters(25 - length, "abcdefghijklmnopqrstuvwxyz");
  return framed;
}

std::optional<std::string> UnframeSecret(std::string_view framed) {
  if (framed.empty() || framed.front() != '$') return std::nullopt;
  // The length letter is at least 'A', so it never collides with the "$$" marker.
  if (framed.size() >= 2 && framed[1] == '$') return std::string(framed.substr(2));
  if (framed.size() < 2) return std::string{};
  // The letter gives the value's length and the padding after it is dropped: "$Dabcxyz…" yields
  // "abc". A lone "$" yields an empty value.
  int length = static_cast<unsigned char>(framed[1]) - 65;
  if (length < 0) length = 0;
  if (length > 259) length = 259;
  return CutChars(framed.substr(2), static_cast<std::size_t>(length));
}

// A caller-supplied key lets values be read under a key computed before the settings changed. A
// missing row leaves its field empty; a row that does not unframe, such as one read under the
// wrong key, clears ok.
SecretsRead ReadAccountSecrets(Db& db, std::string_view accountId, std::optional<std::string> key) {
  SecretsRead result;
  const std::string secretKey = key ? *key : AccountSecretKey(db, accountId);
  Table variables(db, "Variables");
  for (std::size_t i = 0; i < kPrefixes.size(); ++i) {
    Record row;
    if (!LoadRecord(variables, row, std::string(kPrefixes[i]) + std::string(accountId))) continue;
    row.setProtectionKey(secretKey);
    const auto value = UnframeSecret(row.getProtectedBare("Value"));
    if (!value) {
      result.ok = false;
      continue;
    }
    Field(result.values, i) = *value;
  }
  return result;
}

bool WriteAccountSecrets(Db& db, std::string_view accountId, const AccountSecrets& secrets) {
  WriteGuard guard(db);
  Table variables(db, "Variables");
  {
    Record version;
    // Marks the Variables layout version before writing the secure rows.
    LoadOrPrepareRecord(variables, version, "IACKV");
    version.setText("Value", "1");
  }
  // The key comes only from Accounts and Misc, so writing Variables rows first does not change it.
  const std::string secretKey = AccountSecretKey(db, accountId);
  for (std::size_t i = 0; i < kPrefixes.size(); ++i) {
    Record row;
    LoadOrPrepareRecord(variables, row, std::string(kPrefixes[i]) + std::string(accountId));
    row.setProtectionKey(secretKey);
    row.setProtectedBare("Value", FrameSecret(Field(secrets, i)));
  }
  Table accounts(db, "Accounts");
  Record account;
  if (LoadRecord(accounts, account, accountId)) {
    // The old columns are overwritten with decoys only after all five secure rows are set.
    account.setProtected("FinancialInstitution", DecoyText());
    account.setProtected("RoutingNumber", DecoyText());
    account.setProtected("AcctNumber", DecoyText());
    account.setProtected("AcctUserID", DecoyText());
    account.setProtectedBare("AcctUserPass", DecoyText());
  }
  ReleaseRecord(account);
  return guard.commit().ok();
}

bool RemoveAccountSecrets(Db& db, std::string_view accountId) {
  Table variables(db, "Variables");
  bool ok = true;
  // DeleteRow is called before testing ok, so every row is attempted even after a failure.
  for (std::string_view prefix : kPrefixes) ok = DeleteRow(variables, std::string(prefix) + std::string(accountId)) && ok;
  return ok;
}

std::string DecoyText() {
  return "\\" + RandomLetters(6, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

// All live accounts move in one transaction; a read-back mismatch rolls everything back.
bool MigratePlainCredentials(Db& db) {
  WriteGuard guard(db);
  std::vector<std::string> ids;
  // IDs are gathered before any row is loaded so the query is finished before records are written.
  for (Query q(db, "SELECT ID FROM Accounts WHERE Deleted = 0 ORDER BY ID"); q.hasRow(); q.next()) {
    ids.push_back(q.text(0));
  }
  Table accounts(db, "Accounts");
  for (const std::string& id : ids) {
    Record account;
    if (!LoadRecord(accounts, account, id)) continue;
    AccountSecrets plain;
    plain.institution = account.getProtected("FinancialInstitution");
    plain.routingNumber = account.getProtected("RoutingNumber");
    plain.accountNumber = account.getProtected("AcctNumber");
    plain.userId = account.getProtected("AcctUserID");
    plain.password = account.getProtectedBare("AcctUserPass");
    ResetRecord(account);
    for (std::size_t i = 0; i < kPrefixes.size(); ++i) {
      // A field starting with a backslash is a decoy, so none of that account's columns is taken
      // as a credential.
      if (!Field(plain, i).empty() && Field(plain, i).front() == '\\') {
        plain = AccountSecrets{};
        break;
      }
    }
    // Write the secure rows (decoys follow only once every account agreed).
    Table variables(db, "Variables");
    const std::string secretKey = AccountSecretKey(db, id);
    {
      Record version;
      LoadOrPrepareRecord(variables, version, "IACKV");
      version.setText("Value", "1");
    }
    for (std::size_t i = 0; i < kPrefixes.size(); ++i) {
      Record row;
      LoadOrPrepareRecord(variables, row, std::string(kPrefixes[i]) + id);
      row.setProtectionKey(secretKey);
      row.setProtectedBare("Value", FrameSecret(Field(plain, i)));
    }
    // Reads the rows back under the freshly computed key and requires each value to match what was
    // framed.
    const SecretsRead back = ReadAccountSecrets(db, id);
    for (std::size_t i = 0; i < kPrefixes.size(); ++i) {
      if (!back.ok || Field(back.values, i) != Field(plain, i)) {
        // Nothing of the move lands: the plain columns stay as they were.
        guard.rollback();
        return false;
      }
    }
  }
  // Decoys are written only after every account passed its read-back.
  for (const std::string& id : ids) {
    Record account;
    if (!LoadRecord(accounts, account, id)) continue;
    account.setProtected("FinancialInstitution", DecoyText());
    account.setProtected("RoutingNumber", DecoyText());
    account.setProtected("AcctNumber", DecoyText());
    account.setProtected("AcctUserID", DecoyText());
    account.setProtectedBare("AcctUserPass", DecoyText());
  }
  return guard.commit().ok();
}

// nullopt only when the Options row is missing; absent columns come back empty.
std::optional<PasswordSettings> ReadPasswordSettings(Db& db) {
  Table misc(db, "Misc");
  Record options;
  if (!LoadRecord(misc, options, "Options")) return std::nullopt;
  PasswordSettings settings;
  settings.password = options.getProtectedBare("Password");
  settings.hint = options.getProtected("PasswordHint");
  settings.email = options.getProtectedBare("Email");
  ResetRecord(options);
  return settings;
}

bool IsPasswordSet(Db& db) {
  const auto settings = ReadPasswordSettings(db);
  return settings && !settings->password.empty();
}

Status SetPasswordSettings(Db& db, const PasswordSettings& settings) {
  WriteGuard guard(db);
  std::vector<std::pair<std::string, std::string>> keys;
  for (Query q(db, "SELECT ID FROM Accounts WHERE Deleted = 0 ORDER BY ID"); q.hasRow(); q.next()) {
    const std::string id = q.text(0);
    keys.emplace_back(id, std::string{});
  }
  // Keys are computed before the settings change, since each key includes the current password
  // settings.
  for (auto& [id, key] : keys) key = AccountSecretKey(db, id);

  Table misc(db, "Misc");
  Record options;
  if (!LoadRecord(misc, options, "Options")) return Status::Fail("Failed to saved data", "Save password settings");
  options.setProtectedBare("Password", settings.password);
  options.setProtected("PasswordHint", settings.hint);
  options.setProtectedBare("Email", settings.email);
  ReleaseRecord(options);

  for (const auto& [id, oldKey] : keys) {
    const SecretsRead old = ReadAccountSecrets(db, id, oldKey);
    // An account that never had secure values keeps none.
    if (QueryFirstText(db, FormatSql("SELECT COUNT(*) FROM Variables WHERE ID LIKE 'SSAC__%Q'", {id})) == "0") continue;
    // WriteAccountSecrets derives the key from the new settings; the loop stops at the first
    // account that fails to write.
    if (!WriteAccountSecrets(db, id, old.values)) break;
  }
  return guard.commit();
}

}  // namespace tallyvane::store
