#include "net/transfer.h"

namespace tallyvane::net {

namespace {

// curl's own wait between two progress calls can last a second, a second
// in which the window behind would neither paint nor see its cancel button.
// The transfer is driven in short waits instead, and the cancel request is
// looked at after each.
constexpr int kPollMs = 25;

// The OpenSSL verification result names what was wrong with the chain; a
// name mismatch is curl's (or OpenSSL's) host check.
std::string CertificateRefusal(CURL* curl, CURLcode code, std::string_view errors) {
  if (code != CURLE_PEER_FAILED_VERIFICATION) return {};
  long verify = 0;
  if (curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify) != CURLE_OK) verify = 0;
  constexpr long kNotYetValid = 9;    // X509_V_ERR_CERT_NOT_YET_VALID
  constexpr long kExpired = 10;       // X509_V_ERR_CERT_HAS_EXPIRED
  constexpr long kHostMismatch = 62;  // X509_V_ERR_HOSTNAME_MISMATCH
  constexpr long kIpMismatch = 64;    // X509_V_ERR_IP_ADDRESS_MISMATCH
  if (verify == kExpired || errors.find("has expired") != std::string_view::npos) {
    return std::string(kCertificateExpired);
  }
  if (verify == kNotYetValid || errors.find("not yet valid") != std::string_view::npos) {
    return std::string(kCertificateNotYetValid);
  }
  if (verify == kHostMismatch || verify == kIpMismatch || errors.find("host name") != std::string_view::npos ||
      errors.find("subject name") != std::string_view::npos || errors.find("mismatch") != std::string_view::npos) {
    return std::string(kCertificateWrongHost);
  }
  if (verify != 0 || errors.find("certificate") != std::string_view::npos) return std::string(kCertificateUntrusted);
  return std::string(kCertificateUnverified);
}

}  // namespace

Transfer::Transfer(const char* protocols, std::string caFile, const TransferLimits& limits)
    : curl_(curl_easy_init()), caFile_(std::move(caFile)) {
  if (curl_ == nullptr) return;
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errors_);
  // Verification on, never off.
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) {
    // CAINFO replaces the default bundle; the hashed system folder keeps the
    // system's authorities trusted beside the extra one.
    curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(curl_, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  if (limits.connectMs > 0) curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
  if (limits.totalMs > 0) curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, limits.totalMs);
  if (limits.stallSeconds > 0) {
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
  }
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
}

Transfer::~Transfer() {
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

void Transfer::setWatch(TransferWatch watch, void* user) {
  watch_ = watch;
  watchUser_ = user;
}

int Transfer::onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                         curl_off_t uploaded) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->progress_ != nullptr && transfer->progress_->cancelRequested()) {
    transfer->cancelled_ = true;
    return 1;
  }
  if (transfer->watch_ == nullptr) return 0;
  return transfer->watch_(transfer->watchUser_, downloadTotal, downloaded, uploadTotal, uploaded);
}

CURLcode Transfer::performPolling() {
  if (multi_ == nullptr) multi_ = curl_multi_init();
  if (multi_ == nullptr) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi_, curl_) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) break;
    if (curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (progress_ != nullptr && progress_->cancelRequested()) {
      cancelled_ = true;
      break;
    }
  }
  if (!cancelled_ && running == 0) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == curl_) result = message->data.result;
    }
  }
  curl_multi_remove_handle(multi_, curl_);
  return result;
}

TransferOutcome Transfer::perform(const store::Progress* progress) {
  errors_[0] = '\0';
  cancelled_ = false;
  code_ = CURLE_FAILED_INIT;
  if (curl_ == nullptr) return TransferOutcome::Failed;
  progress_ = progress;
  // Nothing of the transfer needs the caller's thread: the window program
  // waits for it on a worker and goes on with its windows.
  if (progress != nullptr) {
    progress->runAside([this] { code_ = performPolling(); });
  } else {
    code_ = performPolling();
  }
  progress_ = nullptr;
  if (cancelled_) return TransferOutcome::Cancelled;
  return code_ == CURLE_OK ? TransferOutcome::Done : TransferOutcome::Failed;
}

std::string Transfer::refusal() const {
  if (curl_ == nullptr) return {};
  return CertificateRefusal(curl_, code_, errors_);
}

std::string Transfer::errorText() const {
  if (errors_[0] != '\0') return errors_;
  return curl_easy_strerror(code_);
}

bool StringList::append(const std::string& text) {
  curl_slist* grown = curl_slist_append(list_, text.c_str());
  if (grown == nullptr) return false;
  list_ = grown;
  return true;
}

}  // namespace tallyvane::net
