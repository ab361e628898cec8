/*
 * Sends a prepared OFX HTTP request over HTTPS with curl and reads back the response body and its
 * sign-on status. ExchangeOfx splits the raw request text into path, Host and headers, rebuilds
 * the URL from them, and lets curl perform the POST while OnHeader, OnBody and OnProgress share
 * one Transfer record. The header and body callbacks move its phase on and restart the phase
 * clock; OnProgress compares the time spent in the current phase with that phase's limit and
 * aborts the transfer when it is exceeded. A response is kept only when its header finished with a
 * Content-Length and at least that many body bytes arrived.
 */
#include "online/exchange.h"

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <vector>

#include "import/ofx_statement.h"
#include "markup/loose_parser.h"
#include "net/transfer.h"
#include "store/text.h"

namespace tallyvane::online {

namespace {

using Clock = std::chrono::steady_clock;

// An announced length beyond this is not a statement anyone can import.
constexpr long long kMaxBodyBytes = 1LL << 30;

// The body is a view into the caller's request text, so it must not outlive it; the headers keep
// their order, without Content-Length.
struct ParsedRequest {
  std::string path;
  std::string host;  // the Host header's value
  std::vector<std::string> headers;
  std::string_view body;
};

// Gives nullopt without a blank line after the head, without a first line "POST <path> HTTP/1.1",
// for a header line lacking ": ", or without Host; "POST /ofx HTTP/1.1" yields path "/ofx" once
// the 5 leading and 9 trailing characters are cut.
std::optional<ParsedRequest> ParseRequest(std::string_view request) {
  const auto headerEnd = request.find("\r\n\r\n");
  if (headerEnd == std::string_view::npos) return std::nullopt;
  ParsedRequest parsed;
  parsed.body = request.substr(headerEnd + 4);
  // The head keeps the last header line's CRLF, so every line ends in "\r\n" and the find inside
  // the loop always succeeds.
  std::string_view head = request.substr(0, headerEnd + 2);
  bool first = true;
  while (!head.empty()) {
    const auto end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end + 2);
    if (first) {
      first = false;
      if (!line.starts_with("POST ") || !line.ends_with(" HTTP/1.1")) return std::nullopt;
      parsed.path = std::string(line.substr(5, line.size() - 5 - 9));
      continue;
    }
    const auto colon = line.find(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    // Host is kept for the URL and also passed on as a header.
    if (store::EqualsNoCase(name, "Host")) parsed.host = std::string(line.substr(colon + 2));
    // curl writes the length of the body it sends itself.
    if (store::EqualsNoCase(name, "Content-Length")) continue;
    parsed.headers.emplace_back(line);
  }
  if (parsed.host.empty()) return std::nullopt;
  // Nothing typed into a URL may reach the wire as a line of its own.
  for (char c : parsed.path + parsed.host) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  return parsed;
}

// Shared by the three callbacks through curl's user pointer; it lives on ExchangeOfx's stack for
// the whole of perform.
struct Transfer {
  ExchangeLimits limits;
  CURL* curl = nullptr;
  std::size_t requestBytes = 0;
  Clock::time_point started;
  Clock::time_point phaseStart;  // when the current wait began
  enum class Phase { Connecting, Sending, Header, Body } phase = Phase::Connecting;
  std::optional<long long> contentLength;
  bool headerDone = false;
  std::string body;
};

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Each call is one header line, and any line restarts the header-line wait; returning n tells curl
// the line was taken.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  t->phase = Transfer::Phase::Header;
  t->phaseStart = Clock::now();
  if (line == "\r\n" || line == "\n") {
    t->headerDone = true;
    t->phase = Transfer::Phase::Body;
    return n;
  }
  // A status line starts a header afresh (an interim 1xx answer before it).
  if (line.starts_with("HTTP/")) {
    t->contentLength.reset();
    t->headerDone = false;
    return n;
  }
  constexpr std::string_view kLength = "Content-Length: ";
  // Digits are read up to the first non-digit, and reading stops once the value passes
  // kMaxBodyBytes, so it cannot overflow: "Content-Length: 1234" gives 1234.
  if (line.size() >= kLength.size() && store::EqualsNoCase(line.substr(0, kLength.size()), kLength)) {
    long long length = 0;
    for (char c : line.substr(kLength.size())) {
      if (c < '0' || c > '9') break;
      if (length > kMaxBodyBytes) break;
      length = length * 10 + (c - '0');
    }
    t->contentLength = length;
  }
  return n;
}

// Returning 0 instead of n makes curl abort once the body would pass 1 GiB; each piece restarts
// the body-piece wait.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (static_cast<long long>(t->body.size() + n) > kMaxBodyBytes) return 0;
  t->body.append(data, n);
  t->phaseStart = Clock::now();
  return n;
}

// Called by curl at least about once a second, also while nothing moves:
// the place where the limits of each phase are seen.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* t = static_cast<Transfer*>(user);
  const ExchangeLimits& l = t->limits;
  // A finished TLS handshake moves on to Sending; with no TCP connection after connectMs the
  // transfer is aborted, since any nonzero return stops curl.
  if (t->phase == Transfer::Phase::Connecting) {
    curl_off_t connected = 0;
    curl_off_t secured = 0;
    curl_easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &connected);
    curl_easy_getinfo(t->curl, CURLINFO_APPCONNECT_TIME_T, &secured);
    if (secured > 0) {
      t->phase = Transfer::Phase::Sending;
      t->phaseStart = Clock::now();
    } else if (connected == 0 && ElapsedMs(t->started) > l.connectMs) {
      return 1;
    }
  }
  // Once curl reports the whole request body uploaded, the wait is for the first header line.
  if (t->phase == Transfer::Phase::Sending && static_cast<std::size_t>(uploaded) >= t->requestBytes) {
    t->phase = Transfer::Phase::Header;
    t->phaseStart = Clock::now();
  }
  long limit = 0;
  switch (t->phase) {
    case Transfer::Phase::Connecting:
      limit = l.connectMs + l.handshakeMs;
      break;
    case Transfer::Phase::Sending:
      limit = l.sendMs;
      break;
    case Transfer::Phase::Header:
      limit = l.headerLineMs;
      break;
    case Transfer::Phase::Body:
      limit = l.bodyPieceMs;
      break;
  }
  // Connecting is timed from the start, so its limits add up: with connectMs 5000 and handshakeMs
  // 10000, a connection made at 4 s but never secured is aborted after 15 s. Later phases are
  // timed from their last activity.
  const auto since = t->phase == Transfer::Phase::Connecting ? t->started : t->phaseStart;
  if (ElapsedMs(since) > limit) {
    return 1;
  }
  return 0;
}

}  // namespace

// Code 0 and an empty message unless OFX holds an element whose name begins with SIGNONMSGSRSV1
// with SONRS and STATUS inside; the parser's error is not checked, so whatever it built is still
// searched.
void ReadSignOnStatus(std::string_view body, int32_t& code, std::string& message) {
  code = 0;
  message.clear();
  markup::Document document;
  std::string error;
  markup::LooseMarkupParser parser;
  parser.setLeafElements(import::OfxLeafElements());
  parser.parse(import::CutToOfxBody(body), error, document);
  const markup::Node ofx = markup::FindChild(document.root(), "OFX");
  if (!ofx) return;
  markup::Node signOn;
  for (markup::Node child = ofx.firstChild(); child; child = child.nextSibling()) {
    if (child.isElement() && child.name().starts_with("SIGNONMSGSRSV1")) {
      signOn = child;
      break;
    }
  }
  const markup::Node status = markup::FindChild(markup::FindChild(signOn, "SONRS"), "STATUS");
  if (!status) return;
  code = store::ParseInt32Prefix(markup::ChildText(status, "CODE"));
  message = markup::ChildText(status, "MESSAGE");
}

ExchangeResult ExchangeOfx(std::string_view request, store::Progress& progress, ExchangeResponse& response,
                           const ExchangeOptions& options) {
  // Cleared first so every early return leaves an empty response.
  response = {};
  const auto parsed = ParseRequest(request);
  if (!parsed) return ExchangeResult::Failed;
  // curl times TCP connect and TLS handshake as one phase; the watch below
  // holds the TCP part to its own, shorter limit.
  net::Transfer transfer("https", options.caFile,
                         {.connectMs = options.limits.connectMs + options.limits.handshakeMs});
  CURL* curl = transfer.handle();
  if (curl == nullptr) return ExchangeResult::Failed;
  net::StringList headers;
  for (const std::string& header : parsed->headers) {
    if (!headers.append(header)) return ExchangeResult::Failed;
  }
  // No "Expect: 100-continue" round trip: the request goes in one piece.
  if (!headers.append("Expect:")) return ExchangeResult::Failed;

  // Rebuilt from Host and path, in which ParseRequest refused control characters.
  const std::string url = "https://" + parsed->host + parsed->path;
  Transfer t;
  t.limits = options.limits;
  t.curl = curl;
  t.requestBytes = parsed->body.size();

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // curl reads this buffer without copying it, so the request text must stay alive until perform
  // returns.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, parsed->body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(parsed->body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 8192L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  transfer.setWatch(OnProgress, &t);

  // The clock starts just before perform, so setup time counts against no limit.
  t.started = Clock::now();
  t.phaseStart = t.started;
  const net::TransferOutcome outcome = transfer.perform(&progress);
  if (outcome == net::TransferOutcome::Cancelled) return ExchangeResult::Cancelled;
  // Taken before the checks below, so a failed transfer still reports its refusal.
  response.refusal = transfer.refusal();
  // Failed when curl did not finish, the header never ended, or no Content-Length was announced.
  if (outcome != net::TransferOutcome::Done || !t.headerDone || !t.contentLength) return ExchangeResult::Failed;
  if (static_cast<long long>(t.body.size()) < *t.contentLength) return ExchangeResult::Failed;
  // Bytes past the announced length are dropped: 1200 received with 1000 announced keeps 1000.
  t.body.resize(static_cast<std::size_t>(*t.contentLength));

  response.body = std::move(t.body);
  ReadSignOnStatus(response.body, response.code, response.message);
  progress.setFraction(1, 1);
  return ExchangeResult::Received;
}

}  // namespace tallyvane::online
