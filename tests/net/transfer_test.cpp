// The shared transfer against the loopback HTTPS server: what it trusts,
// and why it says it refused a certificate.
#include <gtest/gtest.h>

#include "net/transfer.h"
#include "online/online_fixture.h"

namespace tallyvane::net {
namespace {

using online::testing::TestPki;
using online::testing::TestServer;

TEST(Transfer, TrustsOnlyAVerifiedCertificateForItsHost) {
  const struct {
    const char* name;
    const char* cert;
    bool withCa;
    TransferOutcome outcome;
    std::string_view refusal;
  } cases[] = {
      {"signed by the given authority", "server", true, TransferOutcome::Done, ""},
      // The given file is what makes the test authority trusted at all.
      {"authority not given", "server", false, TransferOutcome::Failed, kCertificateUntrusted},
      {"self-signed", "untrusted", true, TransferOutcome::Failed, kCertificateUntrusted},
      {"expired", "expired", true, TransferOutcome::Failed, kCertificateExpired},
      {"issued for another host", "wronghost", true, TransferOutcome::Failed, kCertificateWrongHost},
  };
  for (const auto& c : cases) {
    online::testing::ServerOptions options;
    options.cert = c.cert;
    TestServer server(options);
    ASSERT_TRUE(server.running()) << c.name;
    Transfer transfer("https", c.withCa ? TestPki::Get().caFile().string() : std::string(), {.connectMs = 10000});
    ASSERT_NE(transfer.handle(), nullptr);
    const std::string url = server.base() + "/api.php?all=yes";
    curl_easy_setopt(transfer.handle(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(transfer.handle(), CURLOPT_WRITEFUNCTION,
                     +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
    EXPECT_EQ(transfer.perform(nullptr), c.outcome) << c.name << ": " << transfer.errorText();
    EXPECT_EQ(transfer.refusal(), c.refusal) << c.name;
    // A refused server never sees the request.
    EXPECT_EQ(server.requests().size(), c.outcome == TransferOutcome::Done ? 1u : 0u) << c.name;
  }
}

TEST(Transfer, RefusesPlainTextWhereTlsIsAsked) {
  // An https-only transfer never goes to an http URL, and says so in curl's words.
  Transfer transfer("https", {}, {.connectMs = 1000});
  curl_easy_setopt(transfer.handle(), CURLOPT_URL, "http://127.0.0.1:1/");
  EXPECT_EQ(transfer.perform(nullptr), TransferOutcome::Failed);
  EXPECT_EQ(transfer.code(), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_TRUE(transfer.refusal().empty());
  EXPECT_FALSE(transfer.errorText().empty());
}

TEST(Transfer, CancelRequestStopsBeforeAnythingIsSent) {
  online::testing::ServerOptions options;
  TestServer server(options);
  ASSERT_TRUE(server.running());
  online::testing::CancellingProgress progress(std::chrono::milliseconds(0));
  Transfer transfer("https", TestPki::Get().caFile().string(), {.connectMs = 10000});
  const std::string url = server.base() + "/api.php?all=yes";
  curl_easy_setopt(transfer.handle(), CURLOPT_URL, url.c_str());
  EXPECT_EQ(transfer.perform(&progress), TransferOutcome::Cancelled);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tallyvane::net
