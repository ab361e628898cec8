/*
 * Turns a store::MailMessage into a MIME text (headers, a text part and an optional Base64 PDF
 * attachment) and sends it to an SMTP server through libcurl. Mail settings are read from and
 * written to the "Email" section, with the password kept only in protected form.
 * SmtpMailTransport::send checks the set-up and the recipients first, then composes the message,
 * then uploads it through a read callback over one transfer. lastError_ is cleared at the start of
 * each send and set by every failure, so it always describes the latest call.
 */
#include "reports/smtp_mail.h"

#include <curl/curl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "net/transfer.h"
#include "reports/report_output.h"
#include "store/protect.h"
#include "store/record.h"
#include "store/sql_format.h"
#include "store/text.h"

namespace tallyvane::reports {

namespace {

constexpr std::string_view kServerKey = "Server";
constexpr std::string_view kPortKey = "Port";
constexpr std::string_view kSecurityKey = "Security";
constexpr std::string_view kUserKey = "User";
constexpr std::string_view kPasswordKey = "Password";
constexpr std::string_view kFromKey = "From";
constexpr std::string_view kCaFileKey = "CAFile";

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs each three bytes into a 24-bit value and emits four 6-bit indexes. One leftover byte gives
// two characters and "==", two give three and "=". For example, 4 bytes become one full group plus
// "xx==", 8 characters, matching the reserve (4+2)/3*4.
std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2 so that sizes 0 and 1 cannot wrap around.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (i + 1 == bytes.size()) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Lines(std::string_view bytes) {
  const std::string encoded = Base64(bytes);
  std::string out;
  // A 100-character encoding gives lines of 76 and 24, each with CR LF; empty input gives an empty
  // string with no line end.
  for (std::size_t i = 0; i < encoded.size(); i += 76) {
    out += encoded.substr(i, 76);
    out += "\r\n";
  }
  return out;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A header value on one line: a line break typed into a title must not
// start a header of its own.
std::string OneLine(std::string_view text) {
  std::string out;
  for (char c : text) out += (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
  return out;
}

// RFC 2047 encoded words of at most 45 bytes of UTF-8 each, never splitting
// a character, folded onto continuation lines.
std::string EncodedHeader(std::string_view text) {
  // Plain ASCII is kept as it is; only text with a byte of 0x80 or more is encoded.
  if (IsAscii(text)) return std::string(text);
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.size(), start + 45);
    while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // Every encoded word after the first is folded onto a continuation line, which starts with CR
    // LF and a space.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(start, end - start)) + "?=";
    start = end;
  }
  return out;
}

std::string MailDate(std::time_t date) {
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  // The zone offset comes from tm_gmtoff: -18000 seconds gives -300 minutes, printed as "-0500".
  localtime_r(&date, &tm);
  const long offset = tm.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  return store::FormatSql("%s, %d %s %.4d %.2d:%.2d:%.2d %s%.2d%.2d",
                          {kDays[static_cast<std::size_t>(tm.tm_wday) % 7], tm.tm_mday,
                           kMonths[static_cast<std::size_t>(tm.tm_mon) % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                           tm.tm_sec, offset < 0 ? "-" : "+", magnitude / 60, magnitude % 60});
}

// Text with CR LF line ends, as SMTP carries it.
std::string CrLf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // A CR LF pair is copied once by skipping its LF; a lone CR or LF also becomes CR LF, so
      // "a\r\nb\nc" becomes "a\r\nb\r\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

bool HasLongLine(std::string_view text) {
  std::size_t length = 0;
  for (char c : text) {
    // Counts the characters since the last LF, including the CR before it.
    length = (c == '\n') ? 0 : length + 1;
    if (length > 900) return true;
  }
  return false;
}

std::string TextPart(std::string_view body) {
  const std::string text = CrLf(body);
  // Text with a line over 900 characters goes as Base64 in 76-character lines; anything else goes
  // as 8bit.
  if (HasLongLine(text)) {
    return "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(text);
  }
  std::string out = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text;
  // Makes the part end with CR LF, so the boundary line that follows starts a line of its own: a
  // body "Hi" ends "Hi\r\n".
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

// A file name for a header: quotes and line breaks removed.
std::string SafeFileName(std::string_view name) {
  std::string out;
  for (char c : OneLine(name)) {
    // Quotes and backslashes are dropped so the name cannot end the quoted name="..." value early.
    if (c != '"' && c != '\\') out += c;
  }
  return EncodedHeader(out);
}

// Host names and address literals only, so nothing typed can change the URL.
std::optional<std::string> UrlHost(std::string_view server) {
  if (server.empty()) return std::nullopt;
  // One pair of brackets is stripped before the check and put back below, so "[::1]" and "::1"
  // both give "[::1]".
  if (server.front() == '[' && server.back() == ']') server = server.substr(1, server.size() - 2);
  bool colon = false;
  for (char c : server) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == ':';
    if (!ok) return std::nullopt;
    // Any colon marks an IPv6 literal, which a URL needs in brackets; "smtp.example.com" is
    // returned as it is.
    colon = colon || c == ':';
  }
  // Catches "[]", which is empty once its brackets are stripped.
  if (server.empty()) return std::nullopt;
  if (!colon) return std::string(server);
  std::string literal = "[";
  literal.append(server);
  literal += ']';
  return literal;
}

// The message text and how many bytes of it libcurl has taken; the text must outlive the transfer.
struct Upload {
  std::string_view data;
  std::size_t sent = 0;
};

// Copies at most size*count bytes, continuing from where the last call stopped. A return of 0 once
// everything has been sent ends the upload.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t room = size * count;
  const std::size_t left = upload->data.size() - upload->sent;
  const std::size_t n = std::min(room, left);
  std::memcpy(buffer, upload->data.data() + upload->sent, n);
  upload->sent += n;
  return n;
}

// Unique enough that no line of a message repeats it; "=_" never occurs in
// Base64 and hardly in text.
std::string Boundary() {
  std::random_device random;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  // Steady-clock ticks, process id and 31 random bits, in hex.
  return store::FormatSql("=_tallyvane_%llx_%x_%x", {static_cast<long long>(now), static_cast<int>(::getpid()),
                                                      static_cast<int>(random() & 0x7FFFFFFF)});
}

}  // namespace

std::string_view MailSecurityText(MailSecurity security) {
  switch (security) {
    case MailSecurity::None:
      return "none";
    case MailSecurity::Tls:
      return "tls";
    case MailSecurity::StartTls:
      // StartTls and any value outside the enum fall through to "starttls".
      break;
  }
  return "starttls";
}

std::optional<MailSecurity> MailSecurityFromText(std::string_view text) {
  for (MailSecurity s : {MailSecurity::None, MailSecurity::StartTls, MailSecurity::Tls}) {
    // Matches without regard to case, so "TLS" gives Tls; an unknown text gives nullopt.
    if (store::EqualsNoCase(MailSecurityText(s), text)) return s;
  }
  return std::nullopt;
}

int MailSettings::effectivePort() const {
  // A positive port is used as set; 0 or less picks 25 for None, 465 for Tls and 587 otherwise.
  if (port > 0) return port;
  switch (security) {
    case MailSecurity::None:
      return 25;
    case MailSecurity::Tls:
      return 465;
    case MailSecurity::StartTls:
      break;
  }
  return 587;
}

MailSettings ReadMailSettings(const store::Settings& settings) {
  MailSettings mail;
  mail.server = settings.readString(kEmailSection, kServerKey);
  mail.port = static_cast<int>(settings.readInt(kEmailSection, kPortKey, 0));
  const long long security = settings.readInt(kEmailSection, kSecurityKey, static_cast<int>(MailSecurity::StartTls));
  // Stored values outside 0..2 are ignored and leave the StartTls default; timeoutSeconds is not
  // read and keeps its default.
  if (security >= 0 && security <= 2) mail.security = static_cast<MailSecurity>(security);
  mail.user = settings.readString(kEmailSection, kUserKey);
  const std::string stored = settings.readString(kEmailSection, kPasswordKey);
  // An empty stored password stays empty rather than going through UnprotectText.
  if (!stored.empty()) mail.password = store::UnprotectText(store::kDefaultProtectionKey, stored);
  mail.from = settings.readString(kEmailSection, kFromKey);
  mail.caFile = settings.readString(kEmailSection, kCaFileKey);
  return mail;
}

bool WriteMailSettings(store::Settings& settings, const MailSettings& mail) {
  bool ok = settings.writeString(kEmailSection, kServerKey, mail.server);
  // The write is placed before && ok so that it still runs after an earlier failure; the result is
  // false if any write failed.
  ok = settings.writeInt(kEmailSection, kPortKey, mail.port) && ok;
  ok = settings.writeInt(kEmailSection, kSecurityKey, static_cast<int>(mail.security)) && ok;
  ok = settings.writeString(kEmailSection, kUserKey, mail.user) && ok;
  ok = settings.writeString(kEmailSection, kPasswordKey,
                            mail.password.empty() ? std::string()
                                                  : store::ProtectText(store::kDefaultProtectionKey, mail.password)) &&
       ok;
  ok = settings.writeString(kEmailSection, kFromKey, mail.from) && ok;
  // CAFile is written only when it is set or when an existing value must be cleared, so an absent
  // key is not created empty.
  if (!mail.caFile.empty() || !settings.readString(kEmailSection, kCaFileKey).empty()) {
    ok = settings.writeString(kEmailSection, kCaFileKey, mail.caFile) && ok;
  }
  return ok;
}

std::string ComposeMailMessage(std::string_view from, const store::MailMessage& message, std::time_t date,
                               std::string_view boundary, std::string* error) {
  std::string to;
  for (const std::string& address : message.to) {
    if (!to.empty()) to += ", ";
    to += address;
  }
  std::string out;
  out += "Date: " + MailDate(date) + "\r\n";
  out += "From: " + std::string(from) + "\r\n";
  out += "To: " + to + "\r\n";
  out += "Subject: " + EncodedHeader(OneLine(message.subject)) + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  // Without an attachment the message is a single text part, with no boundary.
  if (message.attachment.empty()) return out + TextPart(message.body);

  std::ifstream file(message.attachment, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  // If the attachment stream fails, the error (when asked for) names the file and an empty string
  // is returned, so send stops before any transfer.
  if (!file) {
    if (error != nullptr) *error = "The attachment " + message.attachment.string() + " cannot be read.";
    return {};
  }
  const std::string name = SafeFileName(message.attachmentName.empty() ? message.attachment.filename().string()
                                                                        : message.attachmentName);
  // The headers close with a blank line, then the text part, the PDF part and the closing boundary
  // ending in "--".
  out += "Content-Type: multipart/mixed; boundary=\"" + std::string(boundary) + "\"\r\n\r\n";
  out += "--" + std::string(boundary) + "\r\n" + TextPart(message.body);
  out += "--" + std::string(boundary) + "\r\n";
  out += "Content-Type: application/pdf; name=\"" + name + "\"\r\n";
  out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
  out += "Content-Transfer-Encoding: base64\r\n\r\n";
  out += Base64Lines(bytes.str());
  out += "--" + std::string(boundary) + "--\r\n";
  return out;
}

// One recipient and no attachment, so it is composed as a single text part.
store::MailMessage TestMailMessage(std::string_view address) {
  store::MailMessage message;
  message.to = {std::string(address)};
  message.subject = "Tallyvane test message";
  message.body = "This message was sent by Tallyvane to test the e-mail settings.\r\n";
  return message;
}

SmtpMailTransport::SmtpMailTransport(MailSettings settings, store::Progress* progress)
    : settings_(std::move(settings)), progress_(progress) {}

std::string MailSetUpProblem(const MailSettings& mail) {
  if (!UrlHost(mail.server)) return "No valid mail server is set up.";
  if (!IsValidEmailAddress(mail.from)) return "No valid sender address is set up.";
  return {};
}

store::MailOutcome SmtpMailTransport::send(const store::MailMessage& message) {
  lastError_.clear();
  auto fail = [&](std::string why) {
    lastError_ = std::move(why);
    return store::MailOutcome::Failed;
  };
  if (std::string problem = MailSetUpProblem(settings_); !problem.empty()) return fail(std::move(problem));
  // host always has a value here, because MailSetUpProblem has already refused any server that
  // UrlHost rejects.
  const std::optional<std::string> host = UrlHost(settings_.server);
  // Recipients are checked before composing, so an invalid address fails without reading the
  // attachment.
  if (message.to.empty()) return fail("The message has no recipient.");
  for (const std::string& address : message.to) {
    if (!IsValidEmailAddress(address)) return fail("The address " + address + " is not valid.");
  }
  std::string composeError;
  const std::string text = ComposeMailMessage(settings_.from, message, std::time(nullptr), Boundary(), &composeError);
  if (!composeError.empty()) return fail(composeError);

  // Only smtp and smtps are allowed; the connection gets 30 seconds and the whole transfer gets
  // timeoutSeconds.
  net::Transfer transfer("smtp,smtps", settings_.caFile,
                         {.connectMs = 30000, .totalMs = settings_.timeoutSeconds * 1000});
  CURL* handle = transfer.handle();
  if (handle == nullptr) return fail("The mail transport could not start.");
  const bool tls = settings_.security == MailSecurity::Tls;
  const std::string url =
      store::FormatSql("%s://%s:%d", {tls ? "smtps" : "smtp", *host, settings_.effectivePort()});
  net::StringList recipients;
  for (const std::string& address : message.to) {
    // Each RCPT TO address is sent in angle brackets.
    if (!recipients.append("<" + address + ">")) return fail("The mail transport ran out of memory.");
  }
  const std::string mailFrom = "<" + settings_.from + ">";
  Upload upload{text, 0};

  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_USE_SSL,
                   static_cast<long>(settings_.security == MailSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
  // Credentials are set only when a user name is configured.
  if (!settings_.user.empty()) {
    curl_easy_setopt(handle, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, settings_.password.c_str());
  }
  curl_easy_setopt(handle, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
  // The upload size is given in advance, taken from the composed text.
  curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));

  // Done leaves lastError_ empty; Cancelled gets its own text; Failed takes the transfer's error
  // text.
  switch (transfer.perform(progress_)) {
    case net::TransferOutcome::Done:
      return store::MailOutcome::Sent;
    case net::TransferOutcome::Cancelled:
      lastError_ = "The message was not sent.";
      return store::MailOutcome::Cancelled;
    case net::TransferOutcome::Failed:
      break;
  }
  return fail(transfer.errorText());
}

}  // namespace tallyvane::reports
