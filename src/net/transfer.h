// One libcurl transfer with the rules every connection of the program
// shares: certificate verification, the time limits, cancelling and the
// reading of a refused certificate are set here once; the directory
// download, the OFX exchange and mail add only their protocol's options.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "store/ports.h"

namespace tallyvane::net {

// How long a transfer may take; 0 leaves a limit out.
struct TransferLimits {
  long connectMs = 0;     // TCP connect and TLS handshake, which curl times as one
  long totalMs = 0;       // the whole transfer
  long stallSeconds = 0;  // less than a byte a second for this long ends it
};

enum class TransferOutcome { Done, Cancelled, Failed };

// Sees the transfer's counts about once a second, also while nothing
// moves; a non-zero answer stops the transfer as failed.
using TransferWatch = int (*)(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                              curl_off_t uploaded);

class Transfer {
 public:
  // `protocols` in curl's words ("https", "smtp,smtps"); `caFile`, when
  // given, is trusted besides the system's authorities.
  Transfer(const char* protocols, std::string caFile, const TransferLimits& limits);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // For the protocol's own options; null when curl could not start, and
  // perform then fails.
  [[nodiscard]] CURL* handle() const { return curl_; }
  void setWatch(TransferWatch watch, void* user);

  // Runs the transfer to its end. The handle may run again afterwards, on
  // the connection the last run left open. `progress` may be null.
  [[nodiscard]] TransferOutcome perform(const store::Progress* progress);

  // Of the last run: curl's result, why the server's certificate was
  // refused (empty when the failure was another or there was none), and
  // curl's own words for the failure.
  [[nodiscard]] CURLcode code() const { return code_; }
  [[nodiscard]] std::string refusal() const;
  [[nodiscard]] std::string errorText() const;

 private:
  static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                        curl_off_t uploaded);
  CURLcode performPolling();

  CURL* curl_ = nullptr;
  // Kept between runs: its connection pool is what lets a second run reuse
  // the connection of the first.
  CURLM* multi_ = nullptr;
  std::string caFile_;
  TransferWatch watch_ = nullptr;
  void* watchUser_ = nullptr;
  const store::Progress* progress_ = nullptr;
  bool cancelled_ = false;
  CURLcode code_ = CURLE_OK;
  char errors_[CURL_ERROR_SIZE] = {};
};

// A curl string list (header lines, recipients) that frees itself.
class StringList {
 public:
  StringList() = default;
  ~StringList() { curl_slist_free_all(list_); }
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;

  // False when out of memory; the list is kept as it was.
  bool append(const std::string& text);
  [[nodiscard]] curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

inline constexpr std::string_view kCertificateUntrusted = "The server's certificate is not trusted.";
inline constexpr std::string_view kCertificateExpired = "The server's certificate has expired.";
inline constexpr std::string_view kCertificateNotYetValid = "The server's certificate is not valid yet.";
inline constexpr std::string_view kCertificateWrongHost = "The server's certificate was issued for another host.";
inline constexpr std::string_view kCertificateUnverified = "The server's certificate could not be verified.";

}  // namespace tallyvane::net
