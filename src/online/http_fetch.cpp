/*
 * Downloads a URL into a file through a shared net::Transfer. It caps how much of the body may be
 * written, then folds the transfer's outcome, the HTTP status and any file write error into one
 * FetchResult. The write callback counts every piece against the cap and marks the sink failed, so
 * fetch can tell a file or size failure apart from a transfer failure.
 */
#include "online/http_fetch.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace tallyvane::online {

namespace {

// Whole responses of the directory service are a few megabytes at most.
constexpr curl_off_t kMaxDocumentBytes = curl_off_t{64} << 20;

// Shared between fetch and WriteToFile through CURLOPT_WRITEDATA; fetch also sets failed when the
// final flush fails.
struct Sink {
  std::FILE* file = nullptr;
  curl_off_t written = 0;
  bool failed = false;
};

// The count grows before the test, so the piece that crosses the 64 MiB cap is never written.
// Returning 0 instead of n makes libcurl end the transfer with an error.
std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  sink->written += static_cast<curl_off_t>(n);
  if (sink->written > kMaxDocumentBytes || std::fwrite(data, 1, n, sink->file) != n) {
    sink->failed = true;
    return 0;
  }
  return n;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Text "A" with detail "B" gives "A", two newlines, then "B"; an empty detail returns the text
// unchanged.
std::string WithDetail(std::string_view text, std::string_view detail) {
  std::string out(text);
  if (!detail.empty()) {
    out += "\n\n";
    out += detail;
  }
  return out;
}

// A stalled server ends the download instead of hanging it.
HttpFetcher::HttpFetcher(std::string caFile)
    : transfer_("http,https", std::move(caFile), {.connectMs = 10000, .stallSeconds = 60}) {}

FetchResult HttpFetcher::fetch(const std::string& url, const std::filesystem::path& file,
                               const store::Progress& progress) {
  CURL* curl = transfer_.handle();
  if (curl == nullptr) return FetchResult::Failed;
  // Mode "wb" truncates an existing file. FileCloser closes it on every return, including the
  // early ones below.
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
  if (!out) return FetchResult::Failed;
  Sink sink{out.get()};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // The cancel test comes first, so a cancelled download is never reported as Failed. A status
  // left at 0 because no response arrived passes the status test, which leaves the decision to the
  // outcome.
  const net::TransferOutcome outcome = transfer_.perform(&progress);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (std::fflush(out.get()) != 0) sink.failed = true;
  if (outcome == net::TransferOutcome::Cancelled) return FetchResult::Cancelled;
  if (outcome != net::TransferOutcome::Done || sink.failed || status >= 400) return FetchResult::Failed;
  return FetchResult::Done;
}

}  // namespace tallyvane::online
