// online show/set, fi list/add/delete/check/restore, retrieve.
#include <ostream>

#include "cli/common.h"
#include "cli/review.h"
#include "import/import_review.h"
#include "ledger/accounts.h"
#include "ledger/balances.h"
#include "online/directory.h"
#include "online/online_settings.h"
#include "online/retrieve.h"
#include "store/text.h"

namespace tallyvane::cli {

namespace {

// Progress titles and texts as lines on the error stream.
class StderrLineProgress final : public store::Progress {
 public:
  // Holds only a reference to the stream, so the stream must outlive this object; each use below
  // builds it as a local right beside the session's error stream.
  explicit StderrLineProgress(std::ostream& err) : err_(err) {}
  // Each title becomes its own line and each text a line indented by two spaces, so the error
  // output reads as titles with their steps beneath them.
  void setTitle(std::string_view title) override { err_ << title << '\n'; }
  void setText(std::string_view text) override { err_ << "  " << text << '\n'; }
  // Fractions are dropped, so only titles and texts reach the stream and the error output stays in
  // whole lines.
  void setFraction(long long, long long) override {}
  // Returns false on every call, so an operation driven by this progress is never cancelled from
  // this side.
  [[nodiscard]] bool cancelRequested() const override { return false; }

 private:
  std::ostream& err_;
};

// The sink captures the stream by reference, so it must not outlive it. Its lines use the same
// two-space indent as progress texts, which keeps trace lines and progress steps at one level
// under a title.
online::TraceSink TraceTo(std::ostream& err) {
  return [&err](std::string_view line) { err << "  " << line << '\n'; };
}

// Reads the stored online settings and prints both values, either as one JSON object or as two
// "name: value" lines. Any positional word is a usage error.
int OnlineShow(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  const online::OnlineSettings settings = online::ReadOnlineSettings(session.settings);
  if (session.json) {
    session.out << Json::object().set("directory", settings.directoryUrl).set("ca_file", settings.caFile).dump() << '\n';
  } else {
    session.out << "directory: " << settings.directoryUrl << "\nca_file: " << settings.caFile << '\n';
  }
  return kExitDone;
}

int OnlineSet(Session& session, Args& args) {
  // Starts from the stored settings, so an option that is left out keeps its stored value. With no
  // option at all, the same values are written back.
  online::OnlineSettings settings = online::ReadOnlineSettings(session.settings);
  // Options are taken from args before finishArgs, the order every command here keeps.
  if (auto v = args.value("--directory")) settings.directoryUrl = *v;
  if (auto v = args.value("--ca-file")) settings.caFile = *v;
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  // A failed write prints one line on the error stream and exits with kExitFile.
  if (!online::WriteOnlineSettings(session.settings, settings)) {
    session.err << "The settings file cannot be written.\n";
    return kExitFile;
  }
  return kExitDone;
}

// Text mode writes one tab-separated line per institution as it goes and skips the JSON item. JSON
// mode collects every item and prints the array once, so an empty list prints "[]" in JSON and
// nothing in text.
int FiList(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  Json list = Json::array();
  for (const online::Institution& fi : online::ListInstitutions(session.data)) {
    if (!session.json) {
      session.out << fi.id << '\t' << fi.name << '\t' << fi.fid << '\t' << fi.org << '\t' << fi.url << '\t'
                  << fi.bankId << '\t' << fi.port << '\t' << fi.ofxVersion << '\n';
      continue;
    }
    Json item = Json::object();
    // The id is held as text; ParseInt32Prefix turns it into a number so the JSON carries a
    // numeric id.
    item.set("id", store::ParseInt32Prefix(fi.id)).set("name", fi.name).set("fid", fi.fid).set("org", fi.org);
    item.set("url", fi.url).set("bank_id", fi.bankId).set("port", fi.port).set("ofx_version", fi.ofxVersion);
    list.push(std::move(item));
  }
  if (session.json) session.out << list.dump() << '\n';
  return kExitDone;
}

int FiAdd(Session& session, Args& args) {
  online::InstitutionForm form;
  // An option that is left out becomes an empty field; deciding which fields are required is left
  // to AddInstitutionByHand.
  form.name = args.value("--name").value_or("");
  form.url = args.value("--url").value_or("");
  form.fid = args.value("--fid").value_or("");
  form.org = args.value("--org").value_or("");
  form.bankId = args.value("--bank-id").value_or("");
  form.port = args.value("--port").value_or("");
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  std::string key;
  const store::Status status = online::AddInstitutionByHand(session.data, session.prompter, form, &key);
  // A file error goes through refuse; any other failure goes through refuseQuietly.
  if (!status) return status.fileError() ? session.refuse(status) : session.refuseQuietly(status);
  // The new key comes back as text and is parsed to a number before it is printed.
  return PrintCreated(session, store::ParseInt32Prefix(key));
}

int FiDelete(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (rest.empty()) return session.usage("fi delete needs ID...");
  std::vector<std::string> ids;
  // Every word is checked before anything is deleted, so one unknown id stops the command with a
  // usage error and nothing is deleted.
  for (const std::string& word : rest) {
    const auto key = ParseKey(word);
    if (!key || !online::LoadInstitution(session.data, std::to_string(*key))) {
      return session.usage("no financial institution " + word);
    }
    // The parsed key is written back as plain digits, so "#12" and "12" pass the same id on to the
    // deletion.
    ids.push_back(std::to_string(*key));
  }
  StderrLineProgress progress(session.err);
  const store::Status status = online::DeleteInstitutionsFromList(
      session.data, online::ReadOnlineSettings(session.settings), ids, progress, session.prompter);
  if (!status) return status.fileError() ? session.refuse(status) : session.refuseQuietly(status);
  return kExitDone;
}

int FiCheck(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  // The tampered state is printed first. Only when it is true does the command offer a restore and
  // then check the directory a second time.
  const bool tampered = online::IsDirectoryTampered(session.data);
  if (session.json) {
    session.out << Json::object().set("tampered", tampered).dump() << '\n';
  } else {
    session.out << "tampered: " << (tampered ? "true" : "false") << '\n';
  }
  if (!tampered) return kExitDone;
  StderrLineProgress progress(session.err);
  const bool restored = online::OfferRestore(session.data, online::ReadOnlineSettings(session.settings), progress,
                                             session.prompter, TraceTo(session.err));
  // A declined or failed restore gives kExitRefused. A restore that leaves the directory still
  // tampered gives kExitRefused too, so kExitDone means the second check came back clean.
  if (!restored) return kExitRefused;
  return online::IsDirectoryTampered(session.data) ? kExitRefused : kExitDone;
}

int FiRestore(Session& session, Args& args) {
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (!rest.empty()) return session.usage("unexpected " + rest[0]);
  StderrLineProgress progress(session.err);
  const online::DownloadResult result = online::RestoreDirectory(
      session.data, online::ReadOnlineSettings(session.settings), progress, session.prompter, TraceTo(session.err));
  // The count is taken after the restore attempt and is printed whatever the result; only the exit
  // code tells whether the download was Done.
  const auto listed = static_cast<long long>(online::ListInstitutions(session.data).size());
  if (session.json) {
    session.out << Json::object().set("institutions", listed).dump() << '\n';
  } else {
    session.out << listed << '\n';
  }
  return result == online::DownloadResult::Done ? kExitDone : kExitRefused;
}

int Retrieve(Session& session, Args& args) {
  std::optional<int> failed;
  // The password comes from the option or from a line of standard input. When reading it fails,
  // failed holds the exit code to return.
  const auto userPass = session.secretValue(args, "--user-pass", "--user-pass-stdin", failed);
  if (failed) return *failed;
  // Review edits are read before finishArgs, like every other option.
  const ReviewEdits edits = ReadReviewEdits(args);
  std::vector<std::string> rest;
  if (const auto code = session.finishArgs(args, rest)) return *code;
  if (rest.size() != 1) return session.usage("retrieve needs ACCOUNT");
  const auto account = ResolveAccount(session, rest[0]);
  if (!account) return kExitUsage;
  // Only accounts that take statements pass, and this is checked before any retrieval starts.
  if (!import::TakesStatements(session.data, *account)) return session.usage("statements import into bank accounts");

  store::NullProgress progress;
  // The exchange, password and review members start empty and are filled in below, before
  // StartRetrieval runs.
  online::RetrievalPorts ports{session.prompter, progress, {}, {}, {}};
  ports.exchange.caFile = online::ReadOnlineSettings(session.settings).caFile;
  // The typed password answers the prompt once; it is never printed.
  bool answered = false;
  // The prompt's title and label go to the error stream on every call. A second call returns no
  // password, so a rejected password is not sent again.
  ports.askPassword = [&](std::string_view title, std::string_view label) -> std::optional<std::string> {
    session.err << title << ": " << label << '\n';
    if (!userPass || answered) return std::nullopt;
    answered = true;
    return *userPass;
  };
  // Stays kExitDone unless the review callback runs, which replaces it with the review's own exit
  // code.
  int reviewCode = kExitDone;
  ports.openReview = [&](std::string_view statement) {
    import::ImportReview review = import::ImportReview::Open(session.data, *account, statement, session.prompter);
    reviewCode = RunImportReview(session, review, edits);
  };
  const online::RetrieveOutcome outcome = online::StartRetrieval(session.data, session.settings, *account, ports, {});
  // Every outcome other than Reviewed maps to kExitRefused.
  if (outcome == online::RetrieveOutcome::Reviewed) return reviewCode;
  return kExitRefused;
}

}  // namespace

void AddOnlineCommands(std::vector<Command>& commands) {
  commands.push_back({{"online", "show"}, "online show", OnlineShow});
  commands.push_back({{"online", "set"}, "online set [--directory URL] [--ca-file FILE]", OnlineSet});
  commands.push_back({{"fi", "list"}, "fi list", FiList});
  commands.push_back(
      {{"fi", "add"}, "fi add --name N --url U [--fid F] [--org O] [--bank-id B] [--port P]", FiAdd});
  commands.push_back({{"fi", "delete"}, "fi delete ID...", FiDelete});
  commands.push_back({{"fi", "check"}, "fi check", FiCheck});
  commands.push_back({{"fi", "restore"}, "fi restore", FiRestore});
  commands.push_back({{"retrieve"},
                      "retrieve ACCOUNT [--user-pass P | --user-pass-stdin] [--untick N]... [--tick N]... "
                      "[--category N=NAME]... [--dry-run]",
                      Retrieve, true, "",
                      {"--user-pass P       answers the password prompt when no password is stored; P is visible to "
                       "other local users in the process list",
                       "--user-pass-stdin   the same, read from a line of standard input"}});
}

}  // namespace tallyvane::cli
