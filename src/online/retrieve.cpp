/*
 * Runs one online statement retrieval for an account. It checks that the account takes statements,
 * reads the stored secrets and institution, and asks for any missing set-up value or password. It
 * then builds the OFX request for the period since the last retrieval, exchanges it, and hands an
 * answer without a sign-on error to the review opener. Every question to the user goes through
 * RetrievalPorts. Each way out is a RetrieveOutcome, which StartRetrieval uses to decide whether
 * to open the account form and try again.
 */
#include "online/retrieve.h"

#include "import/import_review.h"
#include "ledger/accounts.h"
#include "online/directory.h"
#include "online/http_fetch.h"
#include "online/online_settings.h"
#include "store/dates.h"
#include "store/record.h"
#include "store/secure.h"
#include "store/sql_format.h"

namespace tallyvane::online {

namespace {

constexpr std::string_view kConnectError = "Your financial institution returned an error upon attempting to connect";

// Only the first button, "Set Up Now", counts as yes.
bool AskSetUp(store::Prompter& prompter, std::string_view text) {
  return prompter.ask(kSetUpTitle, text, {"Set Up Now", "No"}, store::Icon::Question) == 0;
}

std::string SetUpText(std::string_view what) {
  return store::FormatSql("%s information has not been properly set up for this account.  Would you like to set this "
                          "up now?",
                          {what});
}

}  // namespace

// A stored date that converts to 0 is treated like no date, so the period falls back to two months
// before now.
std::time_t RetrievalStart(std::time_t now, std::string_view lastRetrieved) {
  if (!lastRetrieved.empty()) {
    const std::time_t start = store::DateTextToTime(lastRetrieved, "00:00:00");
    if (start != 0) return start;
  }
  return store::AddMonths(now, -2);
}

// The server's message wins over the code: 15500 with message "X" gives the lead followed by "X",
// while 15500 with no message gives the fixed invalid sign-on text. A code with no text of its own
// and no message drops the lead's colon and ends with the general advice.
std::string SignOnErrorText(int32_t code, std::string_view message) {
  const std::string lead = std::string(kConnectError) + ":\n ";
  if (!message.empty()) return lead + std::string(message);
  switch (code) {
    case 15000:
      return lead + "Must change USERPASS (INFO)\nContact your financial institution to change your password.";
    case 15500:
      return lead +
             "Signon invalid (ERROR)\nYour sign on information is invalid.  Check your routing number, account number, "
             "user ID and password under the account information dialog.";
    case 15501:
      return lead + "Customer account already in use (ERROR)";
    case 15502:
      return lead + "USERPASS Lockout (ERROR)\nContact your financial institution regarding the status of your account.";
    default:
      break;
  }
  return std::string(kConnectError) + ".\nContact your financial institution for more information.";
}

RetrieveOutcome RunRetrieval(store::DataContext& data, ledger::AccountKey account, RetrievalPorts& ports) {
  if (!import::TakesStatements(data, account)) return RetrieveOutcome::Failed;
  store::Record record;
  if (!ledger::LoadActiveAccount(data, account, record)) return RetrieveOutcome::Failed;
  // The value is copied out and the record released before any prompt or network work begins.
  const std::string lastRetrieved = record.getText("LastRetrieved");
  store::ReleaseRecord(record);
  const std::string accountId = std::to_string(account);
  // Secrets are keyed by the account key written as decimal text.
  store::AccountSecrets secrets = store::ReadAccountSecrets(data.db(), accountId).values;

  const auto institution = LoadInstitution(data, secrets.institution);
  if (!institution) {
    const bool setUp = AskSetUp(ports.prompter,
                                "Financial institution information has not been properly set up for this account.  "
                                "Would you like to set this up now?");
    return setUp ? RetrieveOutcome::EditSetup : RetrieveOutcome::Declined;
  }
  std::string_view missing;
  // Only the first missing value, checked in this order, is named in the question.
  if (secrets.userId.empty()) {
    missing = "User ID";
  } else if (secrets.accountNumber.empty()) {
    missing = "Account Number";
  } else if (secrets.routingNumber.empty()) {
    missing = "Routing Number";
  }
  if (!missing.empty()) {
    return AskSetUp(ports.prompter, SetUpText(missing)) ? RetrieveOutcome::EditSetup : RetrieveOutcome::Declined;
  }
  // A password typed here is used for this retrieval only.
  while (secrets.password.empty()) {
    // An empty typed password asks again. A missing or cancelled prompt ends the retrieval as
    // Declined.
    if (!ports.askPassword) return RetrieveOutcome::Declined;
    auto typed = ports.askPassword(kRetrieveTitle, "Enter the password to access your bank account:");
    if (!typed) return RetrieveOutcome::Declined;
    secrets.password = std::move(*typed);
  }

  const std::time_t now = data.now();
  OfxRequestData request;
  request.serverUrl = institution->url;
  request.institutionName = institution->name;
  request.fid = institution->fid;
  request.org = institution->org;
  request.userId = secrets.userId;
  request.password = secrets.password;
  const UrlParts parts = SplitServerUrl(institution->url);
  request.host = parts.host;
  request.path = parts.path;
  request.bankId = secrets.routingNumber;
  request.accountId = secrets.accountNumber;
  request.start = OfxRequestTime(RetrievalStart(now, lastRetrieved));
  request.end = OfxRequestTime(now);
  request.clientTime = now;
  // Asset accounts get the bank request; every other kind gets the credit-card one.
  const std::string text =
      ledger::IsAssetAccount(data, account) ? BuildBankRequest(request) : BuildCreditCardRequest(request);

  ports.progress.setTitle(kRetrieveTitle);
  ports.progress.setText("Retrieving transactions");
  ExchangeResponse response;
  const ExchangeResult result = ExchangeOfx(text, ports.progress, response, ports.exchange);
  if (result == ExchangeResult::Cancelled) return RetrieveOutcome::Cancelled;
  // When the server's certificate was refused, the refusal text follows the question after a blank
  // line; otherwise the question stands alone.
  if (result == ExchangeResult::Failed) {
    const std::size_t answer = ports.prompter.ask(
        kNotWorkingTitle,
        WithDetail("Your financial institution information is not working properly at this time.  Would you like to "
                   "edit this now?",
                   response.refusal),
        {"Yes", "No"}, store::Icon::Question);
    return answer == 0 ? RetrieveOutcome::EditSetup : RetrieveOutcome::Failed;
  }
  // A nonzero sign-on code means the server answered but refused the sign-on, so the body never
  // reaches the review.
  if (response.code != 0) {
    ports.prompter.message(kNotWorkingTitle, SignOnErrorText(response.code, response.message), store::Icon::Error);
    return RetrieveOutcome::SignOnError;
  }
  if (ports.openReview) ports.openReview(response.body);
  return RetrieveOutcome::Reviewed;
}

bool RetrieveTransactions(store::DataContext& data, ledger::AccountKey account, RetrievalPorts& ports) {
  return RunRetrieval(data, account, ports) == RetrieveOutcome::EditSetup;
}

RetrieveOutcome StartRetrieval(store::DataContext& data, store::Settings& settings, ledger::AccountKey account,
                               RetrievalPorts& ports, const std::function<bool()>& editAccount) {
  // The count is reset before the integrity check, so it is reset even when the check stops the
  // retrieval.
  settings.writeInt("Settings", "BubbleTipImportCount", 0);
  if (!CheckDirectoryIntegrity(data, ReadOnlineSettings(settings), ports.progress, ports.prompter)) {
    return RetrieveOutcome::Declined;
  }
  // Each round reruns RunRetrieval from the start, so the secrets and institution are read again
  // after the form was edited. When editAccount is empty or returns false, EditSetup goes back to
  // the caller.
  for (;;) {
    const RetrieveOutcome outcome = RunRetrieval(data, account, ports);
    if (outcome != RetrieveOutcome::EditSetup) return outcome;
    if (!editAccount || !editAccount()) return outcome;
  }
}

}  // namespace tallyvane::online
