// HTTP(S) downloads for the institution directory over the shared
// transfer (net/transfer.h), which verifies the server's certificate and
// host name and holds the connection for a run of downloads.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "net/transfer.h"
#include "store/ports.h"

namespace tallyvane::online {

enum class FetchResult { Done, Cancelled, Failed };

// Keeps one connection for a run of downloads from the same server.
class HttpFetcher {
 public:
  explicit HttpFetcher(std::string caFile);

  // GETs the URL into the file (replacing it). A status of 400 or more, a
  // transfer error or a file that cannot be written fail; the progress'
  // cancel request stops the transfer.
  [[nodiscard]] FetchResult fetch(const std::string& url, const std::filesystem::path& file,
                                  const store::Progress& progress);
  // After a failed fetch: why the server's certificate was refused, in the
  // words of net/transfer.h; empty when the failure was another one.
  [[nodiscard]] std::string refusal() const { return transfer_.refusal(); }

 private:
  net::Transfer transfer_;
};

// A message's stated text, then the detail (when there is one) after an
// empty line.
[[nodiscard]] std::string WithDetail(std::string_view text, std::string_view detail);

}  // namespace tallyvane::online
