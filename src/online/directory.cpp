/*
 * Keeps the financial-institution directory in the FinancialInstitutions table and guards it with
 * a fingerprint: a SHA-256 over the URL of each live row in ID order, stored in the Variables row
 * kFingerprintId. Each change made here either reseals that fingerprint or leaves sealing to its
 * caller, so the table and fingerprint disagree until a seal follows, and IsDirectoryTampered
 * reports that. Rows are only marked Deleted, never removed, and four text columns are stored
 * protected. The directory is filled by hand, from a template database, or by downloading a list
 * and then one document per institution. A mismatch leads to an offer to restore, which clears,
 * downloads and reseals.
 */
#include "online/directory.h"

#include <nettle/sha2.h>

#include <cstdio>
#include <system_error>

#include "markup/document.h"
#include "markup/xml_parser.h"
#include "online/http_fetch.h"
#include "store/protect.h"
#include "store/record.h"
#include "store/sql_format.h"
#include "store/text.h"

namespace tallyvane::online {

namespace {

using store::DataContext;
using store::Query;
using store::Record;
using store::Table;

constexpr std::string_view kTable = "FinancialInstitutions";
constexpr std::string_view kRestoreButton = "Restore Financial Institutions";

// A protected column's value: "." and the protected form, or a plain value
// written before protection existed.
std::string Unprotected(std::string_view stored) {
  // Empty stays empty. A leading '.' marks the protected form, which is decoded with the default
  // key. Any other value is returned through store::CutChars.
  if (stored.empty()) return {};
  if (stored.front() == '.') return store::UnprotectText(store::kDefaultProtectionKey, stored.substr(1));
  return store::CutChars(stored);
}

// Hashes the bytes with SHA-256 and writes the 32-byte digest as 64 lowercase hex digits, two per
// byte. `pair` holds two digits and the terminating NUL.
std::string HexDigest(std::string_view bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  // Eight big-endian 32-bit words as "%08x" each read the same as the bytes
  // in order.
  std::string out;
  char pair[3];
  for (uint8_t b : digest) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    out += pair;
  }
  return out;
}

Table InstitutionTable(DataContext& data) { return Table(data.db(), std::string(kTable)); }

// Writes the value into the kFingerprintId row of Variables and creates that row if needed. It
// opens its own WriteGuard and returns false if the save or the commit fails.
bool StoreFingerprint(DataContext& data, const std::string& fingerprint) {
  store::WriteGuard guard(data.db());
  Table variables(data.db(), "Variables");
  Record row;
  store::LoadOrPrepareRecord(variables, row, kFingerprintId);
  row.setText("Value", fingerprint);
  if (!store::SaveRecord(row)) return false;
  return guard.commit().ok();
}

// The four protected columns are read raw and decoded by Unprotected. A missing port reads as 443
// and a missing version as 0.
Institution FromRecord(Record& r) {
  Institution fi;
  fi.id = r.key();
  fi.name = Unprotected(r.getString("FIName"));
  fi.fid = Unprotected(r.getString("FIId"));
  fi.org = Unprotected(r.getString("FIOrg"));
  fi.url = Unprotected(r.getString("FIUrl"));
  fi.bankId = r.getText("BankID");
  fi.port = r.getInt("FIPort", 443);
  fi.ofxVersion = r.getInt("OFXVersion", 0);
  return fi;
}

// True for control bytes, the blank, DEL and the listed punctuation. Bytes from 128 up pass.
bool IsUnsafeUrlChar(unsigned char c) {
  if (c <= 32 || c == 127) return true;
  for (char bad : std::string_view("\"#%'<>[\\]^`{|}~")) {
    if (c == static_cast<unsigned char>(bad)) return true;
  }
  return false;
}

// Shows the text as an error message with an empty title.
void Report(store::Prompter& prompter, std::string_view text) { prompter.message("", text, store::Icon::Error); }

// The downloaded documents are temporary files of the data folder; whoever
// made them removes them, whichever way the download ends.
class TemporaryFiles {
 public:
  explicit TemporaryFiles(std::vector<std::filesystem::path> files) : files_(std::move(files)) {}
  // The error_code overload swallows removal errors, so a file that was never downloaded cannot
  // make the destructor throw.
  ~TemporaryFiles() {
    for (const auto& file : files_) {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
  }
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

 private:
  std::vector<std::filesystem::path> files_;
};

std::string ServiceUrl(std::string base, std::string_view query) {
  if (!base.empty() && base.back() != '/') base += '/';
  return base + std::string(query);
}

// Lookup ids go into a URL: anything but unreserved characters is escaped.
std::string EscapeQueryValue(std::string_view value) {
  std::string out;
  char hex[4];
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Any other byte becomes '%' and two uppercase hex digits, so "a b/1" becomes "a%20b%2F1".
      // `hex` holds the three characters and the NUL.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

// Appends each live row's URL, followed by kFingerprintSalt, in ID order and hashes the result.
// Deleted rows and rows with an empty URL add nothing. A directory with no such row gives the
// empty string instead of a digest.
std::string DirectoryFingerprint(DataContext& data) {
  std::string joined;
  for (Query q(data.db(), "SELECT FIUrl, Deleted FROM FinancialInstitutions ORDER BY ID"); q.hasRow(); q.next()) {
    if (q.int32(1) != 0) continue;
    const std::string url = Unprotected(q.string(0));
    if (url.empty()) continue;
    joined += url;
    joined += kFingerprintSalt;
  }
  if (joined.empty()) return {};
  return HexDigest(joined);
}

// Inserts one live row and returns its key, or an empty string on any failure. The key is taken
// from the new record before it is saved. With reseal, the fingerprint is recomputed with the new
// row included. Without it, the stored fingerprint stays as it was until the caller seals.
std::string AddInstitution(DataContext& data, const Institution& values, bool reseal) {
  store::WriteGuard guard(data.db());
  Table table = InstitutionTable(data);
  Record r;
  store::NewRecord(table, r);
  const std::string key = r.key();
  r.setProtected("FIName", values.name);
  r.setProtected("FIId", values.fid);
  r.setProtected("FIOrg", values.org);
  r.setProtected("FIUrl", values.url);
  r.setText("BankID", values.bankId);
  r.setInt("FIPort", values.port);
  r.setInt("OFXVersion", values.ofxVersion);
  r.setFlag("Deleted", false);
  if (key.empty() || !store::SaveRecord(r)) return {};
  if (reseal && !StoreFingerprint(data, DirectoryFingerprint(data))) return {};
  if (!guard.commit()) return {};
  return key;
}

// Marks one row Deleted and reseals, so the remaining rows keep a matching fingerprint.
bool DeleteInstitution(DataContext& data, std::string_view id) {
  store::WriteGuard guard(data.db());
  if (!store::Execute(data.db(), "UPDATE FinancialInstitutions SET Deleted = 1 WHERE ID = '%Q'", {id})) return false;
  if (!StoreFingerprint(data, DirectoryFingerprint(data))) return false;
  return guard.commit().ok();
}

// Compares the stored fingerprint with one computed now. Any difference counts as tampering.
bool IsDirectoryTampered(DataContext& data) {
  const std::string stored =
      store::QueryFirstText(data.db(), store::FormatSql("SELECT Value FROM Variables WHERE ID = '%Q'", {kFingerprintId}));
  return stored != DirectoryFingerprint(data);
}

// Accepts whatever the table now holds as the genuine directory.
bool SealDirectory(DataContext& data) { return StoreFingerprint(data, DirectoryFingerprint(data)); }

// Retires every row and deletes the stored fingerprint row in one transaction.
bool ClearDirectory(DataContext& data) {
  store::WriteGuard guard(data.db());
  if (!data.db().exec("UPDATE FinancialInstitutions SET Deleted = 1")) return false;
  Table variables(data.db(), "Variables");
  if (!store::DeleteRow(variables, kFingerprintId)) return false;
  return guard.commit().ok();
}

// The IDs are collected first, so the listing query has ended before LoadInstitution reads each
// record. Rows that fail to load are left out.
std::vector<Institution> ListInstitutions(DataContext& data) {
  std::vector<Institution> list;
  std::vector<std::string> keys;
  for (Query q(data.db(), "SELECT ID FROM FinancialInstitutions WHERE Deleted = 0 ORDER BY ID"); q.hasRow(); q.next()) {
    keys.push_back(q.text(0));
  }
  for (const std::string& key : keys) {
    if (auto fi = LoadInstitution(data, key)) list.push_back(std::move(*fi));
  }
  return list;
}

std::optional<Institution> LoadInstitution(DataContext& data, std::string_view id, bool includeDeleted) {
  // An empty id and "0" get nullopt without any lookup.
  if (id.empty() || id == "0") return std::nullopt;
  Table table = InstitutionTable(data);
  Record r;
  if (!store::LoadActiveRecord(table, r, id, includeDeleted, false) || r.key().empty()) return std::nullopt;
  // Read without getProtected, which would rewrite a plain legacy value.
  return FromRecord(r);
}

// Replaces the live rows with the qualifying rows of another database file. The template is read
// inside its own scope, so its connection is closed before anything here is written. Rows marked
// deleted and rows whose version parses below 20 are not copied, and an empty port becomes 443.
bool CopyDirectoryFromTemplate(DataContext& data, const std::filesystem::path& templateFile) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(templateFile, error)) return false;
  std::vector<Institution> copies;
  {
    store::Db source;
    if (!source.open(templateFile.string()).ok()) return false;
    for (Query q(source, "SELECT FIName, FIId, FIOrg, FIUrl, BankID, FIPort, OFXVersion, Deleted "
                         "FROM FinancialInstitutions ORDER BY ID");
         q.hasRow(); q.next()) {
      if (q.int32(7) != 0) continue;
      // A missing version reads as 443, so such rows are copied.
      const std::string version = q.string(6);
      const int32_t ofxVersion = version.empty() ? 443 : store::ParseInt32Prefix(version);
      if (ofxVersion < 20) continue;
      Institution fi;
      fi.name = Unprotected(q.string(0));
      fi.fid = Unprotected(q.string(1));
      fi.org = Unprotected(q.string(2));
      fi.url = Unprotected(q.string(3));
      fi.bankId = q.text(4);
      const std::string port = q.string(5);
      fi.port = port.empty() ? 443 : store::ParseInt32Prefix(port);
      fi.ofxVersion = ofxVersion;
      copies.push_back(std::move(fi));
    }
  }
  store::WriteGuard guard(data.db());
  // Each current row is retired as DeleteInstitution would; the fingerprint
  // of the last of those deletions is the one stored.
  if (!data.db().exec("UPDATE FinancialInstitutions SET Deleted = 1 WHERE Deleted = 0")) return false;
  if (!StoreFingerprint(data, DirectoryFingerprint(data))) return false;
  for (const Institution& fi : copies) {
    if (AddInstitution(data, fi, false).empty()) return false;
  }
  return guard.commit().ok();
}

bool IsValidInstitutionUrl(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return false;
  const std::string_view rest = url.substr(scheme + 3);
  const auto hostEnd = rest.find_first_of(":/");
  const std::string_view host = rest.substr(0, hostEnd);
  if (host.empty()) return false;
  std::string_view tail = hostEnd == std::string_view::npos ? std::string_view{} : rest.substr(hostEnd);
  if (!tail.empty() && tail.front() == ':') {
    const auto portEnd = tail.find('/');
    // portEnd - 1 is the port's length because tail starts with the ':'.
    const std::string_view port = tail.substr(1, portEnd == std::string_view::npos ? tail.npos : portEnd - 1);
    if (port.empty()) return false;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
    }
    tail = portEnd == std::string_view::npos ? std::string_view{} : tail.substr(portEnd);
  }
  for (unsigned char c : tail) {
    if (IsUnsafeUrlChar(c)) return false;
  }
  return true;
}

// Checks the form and shows a balloon on the offending field, then adds the institution as a
// sealed row. A tampered directory is cleared first, so the new row and the fingerprint written
// with it make up the whole directory.
store::Status AddInstitutionByHand(DataContext& data, store::Prompter& prompter, const InstitutionForm& form,
                                   std::string* added) {
  if (form.name.empty()) {
    constexpr std::string_view kText = "Please enter a name for this Financial Institution.";
    prompter.balloon(kNameField, "Name required", kText);
    return store::Status::Fail(std::string(kText), "Name required", std::string(kNameField));
  }
  if (!IsValidInstitutionUrl(form.url)) {
    constexpr std::string_view kText = "Please enter a valid URL.";
    prompter.balloon(kUrlField, "", kText);
    return store::Status::Fail(std::string(kText), "", std::string(kUrlField));
  }
  store::WriteGuard guard(data.db());
  if (IsDirectoryTampered(data) && !ClearDirectory(data)) {
    return store::Status::FileError(store::WriteFailureMessage(data.db().lastError()));
  }
  Institution fi;
  fi.name = form.name;
  fi.fid = form.fid;
  fi.org = form.org;
  fi.url = form.url;
  fi.bankId = form.bankId;
  fi.port = store::ParseInt32Prefix(form.port);
  fi.ofxVersion = kDirectoryOfxVersion;
  const std::string key = AddInstitution(data, fi, true);
  if (key.empty() || !guard.commit()) return store::Status::FileError(store::WriteFailureMessage(data.db().lastError()));
  if (added != nullptr) *added = key;
  return store::Status::Ok();
}

// Nothing is deleted when the directory fails its check and the user declines the restore. If the
// user accepts, the deletions run on the restored rows. Each deletion reseals, and all of them
// commit together.
store::Status DeleteInstitutionsFromList(DataContext& data, const OnlineSettings& settings,
                                         const std::vector<std::string>& ids, store::Progress& progress,
                                         store::Prompter& prompter) {
  if (!CheckDirectoryIntegrity(data, settings, progress, prompter)) return store::Status::Declined();
  store::WriteGuard guard(data.db());
  for (const std::string& id : ids) {
    if (!DeleteInstitution(data, id)) return store::Status::FileError(store::WriteFailureMessage(data.db().lastError()));
  }
  if (!guard.commit()) return store::Status::FileError(store::WriteFailureMessage(data.db().lastError()));
  return store::Status::Ok();
}

namespace {

// Fetches the list, then one document per listed id, and adds a row for each institution read.
// Rows are added unsealed inside the caller's transaction. A failure with the list is reported and
// ends the download, while a failed fetch, parse or missing element for one institution skips only
// that one. Both files are removed on every return.
DownloadResult DownloadRows(DataContext& data, const OnlineSettings& settings, store::Progress& progress,
                            store::Prompter& prompter, const TraceSink& trace) {
  const std::filesystem::path listFile = data.paths().dataDir / "FIList.xml";
  const std::filesystem::path dataFile = data.paths().dataDir / "FIData.xml";
  TemporaryFiles temporaries({listFile, dataFile});
  HttpFetcher fetcher(settings.caFile);

  progress.setText("Downloading financial institution list...");
  const FetchResult listed = fetcher.fetch(ServiceUrl(settings.directoryUrl, "api.php?all=yes"), listFile, progress);
  if (listed == FetchResult::Cancelled) return DownloadResult::Cancelled;
  if (listed != FetchResult::Done) {
    Report(prompter, WithDetail("Financial institution list could not be downloaded.", fetcher.refusal()));
    return DownloadResult::Failed;
  }

  progress.setText("Parsing financial institution list...");
  markup::Document list;
  std::string error;
  // Any message in the buffer also rejects the list, even when Loaded is returned.
  if (markup::LoadXmlFile(listFile, list, error) != markup::LoadResult::Loaded || !error.empty()) {
    Report(prompter, store::FormatSql("XML Parsing Error in list: %s", {error}));
    return DownloadResult::Failed;
  }
  const markup::Node root = markup::FindChild(list.root(), "institutionlist");
  if (!root) {
    Report(prompter, "Could not find institutionlist element.");
    return DownloadResult::Failed;
  }
  std::vector<markup::Node> entries;
  for (markup::Node child = root.firstChild(); child; child = child.nextSibling()) {
    // Only institutionid elements with a non-empty id attribute are fetched.
    if (child.isElement() && child.name() == "institutionid" && !markup::AttributeValue(child, "id").empty()) {
      entries.push_back(child);
    }
  }
  // An empty list counts as a successful download that adds nothing.
  if (entries.empty()) return DownloadResult::Done;

  progress.setTitle("Downloading data for institution:");
  const auto count = static_cast<long long>(entries.size());
  for (long long i = 0; i < count; ++i) {
    // Checked between institutions as well as inside each fetch.
    if (progress.cancelRequested()) return DownloadResult::Cancelled;
    const markup::Node entry = entries[static_cast<std::size_t>(i)];
    const std::string id(markup::AttributeValue(entry, "id"));
    progress.setText(markup::AttributeValue(entry, "name"));
    // i + 1 counts the entry being fetched, so the first of 20 shows as 1 of 20.
    progress.setFraction(i + 1, count);
    const FetchResult fetched =
        fetcher.fetch(ServiceUrl(settings.directoryUrl, "api.php?lookup=" + EscapeQueryValue(id)), dataFile, progress);
    if (fetched == FetchResult::Cancelled) return DownloadResult::Cancelled;
    if (fetched != FetchResult::Done) continue;
    if (trace) trace(store::FormatSql("Institution id %s -- Parsing data...", {id}));
    markup::Document document;
    std::string loadError;
    if (markup::LoadXmlFile(dataFile, document, loadError) != markup::LoadResult::Loaded || !loadError.empty()) {
      continue;
    }
    const markup::Node institution = markup::FindChild(document.root(), "institution");
    if (!institution) continue;
    if (trace) trace(store::FormatSql("Institution id %s -- Importing data...", {id}));
    Institution fi;
    fi.name = markup::ChildText(institution, "name");
    fi.fid = markup::ChildText(institution, "fid");
    fi.org = markup::ChildText(institution, "org");
    fi.url = markup::ChildText(institution, "url");
    // Downloaded rows always get port 443, and BankID is left empty.
    fi.port = 443;
    fi.ofxVersion = kDirectoryOfxVersion;
    if (AddInstitution(data, fi, false).empty()) {
      Report(prompter, store::WriteFailureMessage(data.db().lastError()));
      return DownloadResult::Failed;
    }
  }
  return DownloadResult::Done;
}

}  // namespace

// Wraps DownloadRows in one transaction and commits whatever it added. A failed commit turns any
// result into Failed. That failure is reported only when DownloadRows did not already fail, since
// each of its Failed returns has shown a message.
DownloadResult DownloadDirectory(DataContext& data, const OnlineSettings& settings, store::Progress& progress,
                                 store::Prompter& prompter, const TraceSink& trace) {
  // One transaction for the whole download; what arrived before a cancel or
  // a failure is committed all the same.
  store::WriteGuard guard(data.db());
  const DownloadResult result = DownloadRows(data, settings, progress, prompter, trace);
  if (!guard.commit()) {
    if (result != DownloadResult::Failed) Report(prompter, store::WriteFailureMessage(data.db().lastError()));
    return DownloadResult::Failed;
  }
  return result;
}

// Clears the directory, downloads it again and seals the result, all in one transaction. The
// download's own result is returned once the seal and the commit succeed.
DownloadResult RestoreDirectory(DataContext& data, const OnlineSettings& settings, store::Progress& progress,
                                store::Prompter& prompter, const TraceSink& trace) {
  store::WriteGuard guard(data.db());
  if (!ClearDirectory(data)) {
    Report(prompter, store::WriteFailureMessage(data.db().lastError()));
    return DownloadResult::Failed;
  }
  progress.setTitle("Download and Import Financial Institution Data");
  const DownloadResult result = DownloadDirectory(data, settings, progress, prompter, trace);
  // Whatever arrived before a cancel or a failure is listed, and sealed.
  if (!SealDirectory(data) || !guard.commit()) {
    Report(prompter, store::WriteFailureMessage(data.db().lastError()));
    return DownloadResult::Failed;
  }
  return result;
}

bool OfferRestore(DataContext& data, const OnlineSettings& settings, store::Progress& progress,
                  store::Prompter& prompter, const TraceSink& trace) {
  // Answer 0 is the first button, the restore. The function returns true whenever a restore was
  // attempted, whatever its outcome.
  const std::size_t answer = prompter.ask(
      "Financial Institution data corrupted",
      "The data required to connect to financial institutions was changed outside Tallyvane. This is a security "
      "risk.\nClick \"Restore Financial Institutions\" to download the required connection data.",
      {std::string(kRestoreButton), "Cancel"}, store::Icon::Warning);
  if (answer != 0) return false;
  (void)RestoreDirectory(data, settings, progress, prompter, trace);
  return true;
}

// True when the fingerprint matches, or when it does not and the user chose to restore.
bool CheckDirectoryIntegrity(DataContext& data, const OnlineSettings& settings, store::Progress& progress,
                             store::Prompter& prompter, const TraceSink& trace) {
  if (!IsDirectoryTampered(data)) return true;
  return OfferRestore(data, settings, progress, prompter, trace);
}

// Builds the institution choices. "Select one" and "Add new" always come first, followed by the
// live institutions if the directory passes its check. A declined restore sets directoryWithheld
// and lists none. The download entry appears only when no institution was listed and the system's
// country is "US".
InstitutionChoices AccountInstitutionChoices(DataContext& data, const OnlineSettings& settings,
                                             store::Progress& progress, store::Prompter& prompter) {
  InstitutionChoices result;
  result.choices.push_back({ChoiceKind::SelectOne, "Select one", {}});
  result.choices.push_back({ChoiceKind::AddNew, "Add new Financial Institution", {}});
  bool listed = false;
  if (CheckDirectoryIntegrity(data, settings, progress, prompter)) {
    for (Institution& fi : ListInstitutions(data)) {
      result.choices.push_back({ChoiceKind::Institution, std::move(fi.name), std::move(fi.id)});
      listed = true;
    }
  } else {
    result.directoryWithheld = true;
  }
  if (!listed && data.systemLocale().country == "US") {
    result.choices.push_back({ChoiceKind::Download, "Download Financial Institutions", {}});
  }
  return result;
}

void ChooseInstitutionEntry(DataContext& data, const OnlineSettings& settings, ChoiceKind kind,
                            store::Progress& progress, store::Prompter& prompter) {
  // Adding by hand to a tampered directory starts by clearing it, and a failed clear is reported.
  // Download runs a full restore. Other kinds do nothing here.
  if (kind == ChoiceKind::AddNew && IsDirectoryTampered(data)) {
    if (!ClearDirectory(data)) Report(prompter, store::WriteFailureMessage(data.db().lastError()));
  } else if (kind == ChoiceKind::Download) {
    (void)RestoreDirectory(data, settings, progress, prompter);
  }
}

}  // namespace tallyvane::online
