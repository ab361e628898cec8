// The SMTP transport against the loopback sink: plain SMTP on 127.0.0.1.
#include <gtest/gtest.h>

#include <fstream>

#include "online/online_fixture.h"
#include "reports/smtp_mail.h"
#include "smtp_sink.h"
#include "store/protect.h"
#include "store/record.h"
#include "support/test_support.h"

namespace tallyvane::reports {
namespace {

using namespace std::chrono_literals;
using tallyvane::testing::DecodeBase64;
using tallyvane::testing::SmtpSink;

// Settings for plain SMTP to the loopback address with a 10-second limit. The port-1 calls below
// use it where no sink listens.
MailSettings PlainTo(int port) {
  MailSettings mail;
  mail.server = "127.0.0.1";
  mail.port = port;
  mail.security = MailSecurity::None;
  mail.from = "reports@tallyvane.example";
  mail.timeoutSeconds = 10;
  return mail;
}

TEST(SmtpMailTransport, SendsTheMessageWithItsAttachment) {
  tallyvane::testing::TempDir dir;
  const std::filesystem::path pdf = dir / "Tallyvane42.pdf";
  // The attachment contains CRLF.CRLF, the SMTP end-of-data mark, so it can arrive whole only if
  // the transport encodes it rather than sending it raw.
  const std::string bytes = std::string("%PDF-1.4\r\n") + std::string(3000, '\x01') + "\r\n.\r\n%%EOF\r\n";
  std::ofstream(pdf, std::ios::binary) << bytes;

  SmtpSink sink({});
  SmtpMailTransport transport(PlainTo(sink.port()));
  store::MailMessage message;
  message.to = {"ann@example.com", "bob@example.org"};
  message.subject = "Caf\xC3\xA9 Transactions Period: 11/01/2026 to 11/30/2026";
  message.body = "Note.\r\n\r\n.leading dot line\r\nThis report has been generated automatically by Tallyvane. ";
  message.attachment = pdf;
  message.attachmentName = "Tallyvane42.pdf";
  ASSERT_EQ(transport.send(message), store::MailOutcome::Sent) << transport.lastError();

  // Index 0 is not checked. The envelope must then give the sender and one RCPT per recipient, in
  // list order.
  EXPECT_EQ(sink.commands.at(1), "MAIL FROM:<reports@tallyvane.example>");
  EXPECT_EQ(sink.commands.at(2), "RCPT TO:<ann@example.com>");
  EXPECT_EQ(sink.commands.at(3), "RCPT TO:<bob@example.org>");
  const std::string& data = sink.data;
  EXPECT_NE(data.find("From: reports@tallyvane.example\r\n"), std::string::npos);
  EXPECT_NE(data.find("To: ann@example.com, bob@example.org\r\n"), std::string::npos);
  // The non-ASCII subject must go out as a UTF-8 base64 encoded word.
  EXPECT_NE(data.find("Subject: =?UTF-8?B?"), std::string::npos);
  EXPECT_NE(data.find("Content-Disposition: attachment; filename=\"Tallyvane42.pdf\""), std::string::npos);
  // The dot-stuffed line reads back as it was written.
  EXPECT_NE(data.find("\r\n..leading dot line\r\n"), std::string::npos);
  // The attachment arrives byte for byte.
  const auto start = data.find("Content-Transfer-Encoding: base64\r\n\r\n");
  ASSERT_NE(start, std::string::npos);
  const auto end = data.find("\r\n--", start);
  // 37 is the length of the searched header plus its blank line (33 characters and two CRLFs), so
  // the substring is exactly the base64 body up to the next boundary.
  EXPECT_EQ(DecodeBase64(data.substr(start + 37, end - start - 37)), bytes);
}

TEST(SmtpMailTransport, LogsInWithTheStoredPassword) {
  store::MemorySettings settings;
  SmtpSink sink({.offerAuth = true});
  MailSettings mail = PlainTo(sink.port());
  mail.user = "ann";
  mail.password = "s3cret pass";
  // Writing goes through the settings store, so the read below sees the stored form of the
  // password.
  ASSERT_TRUE(WriteMailSettings(settings, mail));
  // The password is stored protected, never as typed.
  const std::string stored = settings.readString("Email", "Password");
  EXPECT_NE(stored, "s3cret pass");
  EXPECT_EQ(store::UnprotectText(store::kDefaultProtectionKey, stored), "s3cret pass");

  MailSettings read = ReadMailSettings(settings);
  // The test sets its own time limit after reading the settings.
  read.timeoutSeconds = 10;
  EXPECT_EQ(read.password, "s3cret pass");
  EXPECT_EQ(read.security, MailSecurity::None);
  SmtpMailTransport transport(read);
  ASSERT_EQ(transport.send(TestMailMessage("bob@example.org")), store::MailOutcome::Sent) << transport.lastError();
  // "AUTH PLAIN <credentials>", or "AUTH PLAIN" and the credentials after the 334.
  std::string credentials;
  for (std::size_t i = 0; i < sink.commands.size(); ++i) {
    const std::string& command = sink.commands[i];
    if (command.rfind("AUTH PLAIN", 0) != 0) continue;
    // "AUTH PLAIN " is 11 characters, so a longer command carries the credentials inline;
    // otherwise they are the next command. If several commands match, the last one wins.
    credentials = command.size() > 11 ? command.substr(11) : sink.commands.at(i + 1);
  }
  // PLAIN credentials are an empty identity, the user and the password, separated by NUL bytes: 1
  // + 3 + 1 + 11 = 16 bytes. The length is given explicitly so the leading NUL is kept.
  EXPECT_EQ(DecodeBase64(credentials), std::string("\0ann\0s3cret pass", 16));
}

TEST(MailSetUpProblem, SaysWhatIsMissingBeforeAnythingIsTried) {
  // A missing server is reported even when the sender is fine, and a sender without address form
  // counts as missing. An empty problem means the settings may be used, and a bracketed IPv6
  // literal is accepted as a server.
  const struct {
    const char* server;
    const char* from;
    const char* problem;
  } cases[] = {
      {"", "me@example.org", "No valid mail server is set up."},
      {"smtp.example.org", "", "No valid sender address is set up."},
      {"smtp.example.org", "not an address", "No valid sender address is set up."},
      {"smtp.example.org", "me@example.org", ""},
      {"[::1]", "me@example.org", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " / " + c.from);
    MailSettings mail;
    mail.server = c.server;
    mail.from = c.from;
    EXPECT_EQ(MailSetUpProblem(mail), c.problem);
  }
}

TEST(SmtpMailTransport, ReportsFailures) {
  {
    SmtpSink sink({.rcptCode = 550});
    SmtpMailTransport transport(PlainTo(sink.port()));
    // A 550 reply to RCPT ends the attempt as Failed with an error text, before any message data
    // is sent.
    EXPECT_EQ(transport.send(TestMailMessage("nobody@example.com")), store::MailOutcome::Failed);
    EXPECT_FALSE(transport.lastError().empty());
    EXPECT_TRUE(sink.data.empty());
  }
  {
    // STARTTLS demanded but not offered: never falls back to plain text.
    SmtpSink sink({});
    MailSettings mail = PlainTo(sink.port());
    mail.security = MailSecurity::StartTls;
    mail.user = "ann";
    mail.password = "secret";
    SmtpMailTransport transport(mail);
    EXPECT_EQ(transport.send(TestMailMessage("bob@example.org")), store::MailOutcome::Failed);
    EXPECT_TRUE(sink.data.empty());
    // No AUTH command is sent at all, so the credentials never cross the unencrypted link.
    for (const std::string& command : sink.commands) EXPECT_EQ(command.find("AUTH"), std::string::npos) << command;
  }
  {
    // A server that never answers is given up on within the time limit.
    SmtpSink sink({.stall = true});
    MailSettings mail = PlainTo(sink.port());
    mail.timeoutSeconds = 1;
    SmtpMailTransport transport(mail);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(transport.send(TestMailMessage("bob@example.org")), store::MailOutcome::Failed);
    // With a 1-second limit, the attempt must end well within 5 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  }
  {
    // Nothing is tried without a server, a sender or valid recipients.
    MailSettings none;
    SmtpMailTransport transport(none);
    EXPECT_EQ(transport.send(TestMailMessage("bob@example.org")), store::MailOutcome::Failed);
    // Port 1 has no sink behind it, so these cases show only that each send ends as Failed.
    MailSettings bad = PlainTo(1);
    bad.server = "host/../x?y";
    EXPECT_EQ(SmtpMailTransport(bad).send(TestMailMessage("bob@example.org")), store::MailOutcome::Failed);
    MailSettings noSender = PlainTo(1);
    noSender.from.clear();
    EXPECT_EQ(SmtpMailTransport(noSender).send(TestMailMessage("bob@example.org")), store::MailOutcome::Failed);
    // A recipient with a CRLF and a second RCPT command embedded in it must not get through.
    store::MailMessage injected = TestMailMessage("bob@example.org\r\nRCPT TO:<eve@example.com>");
    EXPECT_EQ(SmtpMailTransport(PlainTo(1)).send(injected), store::MailOutcome::Failed);
  }
}

TEST(SmtpMailTransport, TlsRefusesAServerWhoseCertificateFailsVerification) {
  // The loopback HTTPS server stands in for a mail server over TLS: the
  // refusal comes in the handshake, before a word of SMTP.
  for (const char* cert : {"untrusted", "expired", "wronghost"}) {
    online::testing::ServerOptions options;
    options.cert = cert;
    online::testing::TestServer server(options);
    ASSERT_TRUE(server.running()) << cert;
    MailSettings mail = PlainTo(server.port());
    mail.security = MailSecurity::Tls;
    // The test CA is supplied, so each failure comes from the certificate itself, and the error
    // text must say so.
    mail.caFile = online::testing::TestPki::Get().caFile().string();
    mail.user = "ann";
    mail.password = "secret";
    SmtpMailTransport transport(mail);
    EXPECT_EQ(transport.send(TestMailMessage("bob@example.org")), store::MailOutcome::Failed) << cert;
    EXPECT_NE(transport.lastError().find("certificate"), std::string::npos) << cert << ": " << transport.lastError();
    // The server must see no request, meaning nothing was sent after the failed handshake.
    EXPECT_TRUE(server.requests().empty()) << cert;
  }
}

TEST(SmtpMailTransport, CancelledByTheProgressWindow) {
  class Cancelled final : public store::Progress {
   public:
    void setTitle(std::string_view) override {}
    void setText(std::string_view) override {}
    void setFraction(long long, long long) override {}
    // This progress object always reports a cancel request, while the stalled sink keeps the send
    // waiting.
    [[nodiscard]] bool cancelRequested() const override { return true; }
  } cancelled;
  SmtpSink sink({.stall = true});
  SmtpMailTransport transport(PlainTo(sink.port()), &cancelled);
  // A cancelled send is reported as Cancelled, separately from Failed.
  EXPECT_EQ(transport.send(TestMailMessage("bob@example.org")), store::MailOutcome::Cancelled);
}

TEST(ComposeMailMessage, FlattensLineBreaksInTheSubjectAndEncodesText) {
  store::MailMessage message;
  message.to = {"ann@example.com"};
  message.subject = "Title\r\nBcc: eve@example.com";
  message.body = "one\ntwo";
  const std::string text = ComposeMailMessage("me@example.com", message, 0, "b");
  // The CRLF in the subject becomes two spaces, so the text after it stays inside the Subject
  // header and no Bcc header line is formed.
  EXPECT_NE(text.find("Subject: Title  Bcc: eve@example.com\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
  // A bare LF in the body is sent as CRLF.
  EXPECT_NE(text.find("\r\n\r\none\r\ntwo\r\n"), std::string::npos);
  EXPECT_NE(text.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos);

  // A single 2000-character line, longer than SMTP allows on one line, switches the body to base64
  // transfer encoding.
  message.body = std::string(2000, 'x');
  EXPECT_NE(ComposeMailMessage("me@example.com", message, 0, "b").find("Content-Transfer-Encoding: base64"),
            std::string::npos);
}

TEST(MailSettings, DefaultsAndPorts) {
  store::MemorySettings settings;
  const MailSettings empty = ReadMailSettings(settings);
  // An empty store defaults to STARTTLS, whose default port is 587.
  EXPECT_EQ(empty.security, MailSecurity::StartTls);
  EXPECT_EQ(empty.effectivePort(), 587);
  MailSettings tls;
  tls.security = MailSecurity::Tls;
  EXPECT_EQ(tls.effectivePort(), 465);
  tls.security = MailSecurity::None;
  EXPECT_EQ(tls.effectivePort(), 25);
  // An explicit port overrides the default for any security mode.
  tls.port = 2525;
  EXPECT_EQ(tls.effectivePort(), 2525);
  EXPECT_EQ(MailSecurityFromText("STARTTLS"), MailSecurity::StartTls);
  // Text that names no known mode gives nullopt rather than a default.
  EXPECT_EQ(MailSecurityFromText("ssl"), std::nullopt);
}

}  // namespace
}  // namespace tallyvane::reports
