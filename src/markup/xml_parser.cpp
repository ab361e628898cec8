/*
 * Reads markup into a Document by recursive descent: content() collects text and entities until a
 * '<', element() turns the tag into a node with its attributes and calls content() again for the
 * children, and any closing tag ends one level. Comments, CDATA and DOCTYPE become nodes whose
 * text is their body. Problems go to the caller's buffer, where the first one stays, and the tree
 * read so far is kept. LoadXmlFile checks the file's size against a limit and free memory, reads
 * it in chunks and decodes it to UTF-8 before the reader runs.
 */
#include "markup/xml_parser.h"

#include <unistd.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <limits>

#include "markup/encoding.h"
#include "markup/reader_internal.h"

namespace tallyvane::markup {

namespace {

using detail::Cursor;
using detail::Dialect;
using detail::kEnd;
using detail::kNameLimit;
using Index = Document::Index;

// Recorded once, when element() refuses to open a level past kMaxDepth. stop_ then ends the loop
// of every content() call still open.
constexpr std::string_view kDepthMessage = "Elements are nested more than 1000 levels deep; the rest is not read.";
constexpr std::string_view kMemoryMessage = "Not enough memory to read the whole text.";
// What ends a stretch of ordinary text for this reader.
constexpr auto kPlainStops = detail::StopTable("<&\r\n");
constexpr std::string_view kMisplacedLessThan = "Misplaced < without name. Use &lt; instead of < if appropriate.";

// Folds only ASCII letters. All other bytes must match exactly, so "XML:Space" equals "xml:space".
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

class XmlReader {
 public:
  XmlReader(std::string_view text, std::string& error, Document& document, const CancelCheck& cancel)
      : cursor_(text, cancel ? &cancel : nullptr), error_(error), document_(document) {}

  void run() {
    try {
      content(Document::kRoot, 0);
    } catch (const std::exception&) {
      // Only allocation can throw here; the tree read so far stays usable.
      detail::RecordError(error_, cursor_, kMemoryMessage);
    }
  }

 private:
  void content(Index node, uint32_t nameId);
  void element(Index parent, int ending);
  void declaration(Index node, uint32_t nameId);
  bool readDoctype(std::string& out);
  void endOfTextError(uint32_t nameId);
  // Either condition makes every reading loop return without reading further.
  [[nodiscard]] bool stopped() const { return stop_ || cursor_.cancelled(); }

  Cursor cursor_;
  std::string& error_;
  Document& document_;
  // Shared by every level: an element's collected text is stored before a
  // child starts, and a name is finished with before the child's content.
  std::string text_;
  std::string name_;
  std::string token_;
  std::string value_;
  int depth_ = 0;
  bool stop_ = false;
};

void XmlReader::endOfTextError(uint32_t nameId) {
  const std::string_view name = document_.nameText(nameId);
  std::string message = "(EOF) Element <";
  message.append(name).append("> should be terminated with </").append(name);
  message += ">. Check you have terminated your element properly.";
  detail::RecordError(error_, cursor_, message);
}

// Reads the children of `node` until a closing tag, the end of the text, a stray '<' or a stop.
// Text is stored on the node before each child element and once more at the end, so a node's text
// can arrive in several addText calls. nameId is used only in messages and is 0 for the root.
void XmlReader::content(Index node, uint32_t nameId) {
  text_.clear();
  while (!stopped()) {
    cursor_.appendPlain(text_, kPlainStops);
    const int c = cursor_.get();
    if (c == kEnd) {
      // The root has no closing tag, so the text ending there is normal.
      if (node != Document::kRoot) endOfTextError(nameId);
      break;
    }
    if (c == '&') {
      detail::ReadEntity(cursor_, text_, Dialect::Strict, error_);
      continue;
    }
    if (c != '<') {
      // Only a line end gets here, because kPlainStops marks '<', '&', CR and LF. get() has
      // already turned a CR LF pair into a single '\n'.
      text_.push_back(static_cast<char>(c));
      continue;
    }
    // With declarations on, "<!--x" yields the name "!--", which element() passes to
    // declaration(). An empty name means the '<' was followed by '/' or by something that is not a
    // name.
    const int ending = detail::ReadToken(cursor_, name_, kNameLimit, Dialect::Strict, error_, true);
    if (name_.empty()) {
      if (ending != '/') {
        // The break ends only this element. Its parent's content() goes on reading after it.
        detail::RecordError(error_, cursor_, kMisplacedLessThan);
        break;
      }
      // Every closing tag ends exactly one element, whatever it names.
      const int closing = detail::ReadToken(cursor_, name_, kNameLimit, Dialect::Strict, error_);
      std::string message;
      if (node != Document::kRoot) {
        const std::string_view own = document_.nameText(nameId);
        if (name_ != own) {
          message.append("Element <").append(own).append("> should be terminated with </").append(own);
          message.append(">, was with ").append(name_).append(". Check you have terminated your element properly.");
        }
      } else {
        message.append("Misplaced </").append(name_).append("> which does not match a <").append(name_).append(">.");
      }
      if (!message.empty()) detail::RecordError(error_, cursor_, message);
      // When another character cut the closing name short, as in "</a b>", the rest of the tag is
      // skipped so that its '>' is not read as text.
      if (closing != '>' && closing != kEnd) detail::SkipPastTagEnd(cursor_);
      break;
    }
    document_.addText(node, text_);
    text_.clear();
    element(node, ending);
  }
  document_.addText(node, text_);
  text_.clear();
}

// Collects the body after "!DOCTYPE" and keeps the brackets. For " x [<!ELEMENT a ANY>]>" the
// inner '>' comes at brackets 1 and is kept, and the last '>', at 0, ends the body without being
// stored. Returns false if the text ends first.
bool XmlReader::readDoctype(std::string& out) {
  int brackets = 0;  // a '>' inside the internal subset does not end it
  for (;;) {
    const int c = cursor_.get();
    if (c == kEnd) return false;
    if (c == '[') {
      ++brackets;
    } else if (c == ']' && brackets > 0) {
      --brackets;
    } else if (c == '>' && brackets == 0) {
      return true;
    }
    out.push_back(static_cast<char>(c));
  }
}

void XmlReader::declaration(Index node, uint32_t nameId) {
  const std::string_view name = document_.nameText(nameId);
  std::string body;
  bool complete = false;
  if (name == "!--") {
    complete = detail::ReadUntil(cursor_, "-->", body);
  } else if (name == "![CDATA[") {
    complete = detail::ReadUntil(cursor_, "]]>", body);
  } else if (name == "!DOCTYPE") {
    complete = readDoctype(body);
  } else {
    while (!stopped() && cursor_.get() != kEnd) {
    }
  }
  document_.setText(node, body);
  // A reading stopped by cancelling produces no end-of-text message.
  if (!complete && !stopped()) endOfTextError(nameId);
}

// Makes a node from the tag named in name_, reads attributes up to '>', then reads content unless
// the tag is self-closed or a processing instruction. `ending` is the character that ended the
// name.
void XmlReader::element(Index parent, int ending) {
  // Checked before the node is created, so the refused element does not appear in the tree.
  if (depth_ >= detail::kMaxDepth) {
    detail::RecordError(error_, cursor_, kDepthMessage);
    stop_ = true;
    return;
  }
  const uint32_t id = document_.internName(name_);
  const Index node = document_.addElement(parent, id);
  const char first = name_.front();
  if (first == '!') {
    declaration(node, id);
    return;
  }

  bool selfClosed = false;
  std::string lastName;  // the attribute whose value was read last
  while (ending != '>') {
    if (ending == kEnd) {
      std::string message = "Tag <";
      message.append(document_.nameText(id)).append("> does not have a closing '>'");
      detail::RecordError(error_, cursor_, message);
      return;
    }
    // A '/' anywhere among the attributes marks the element self-closed, but the loop still reads
    // on to the '>'.
    if (ending == '/') selfClosed = true;
    ending = detail::ReadToken(cursor_, token_, kNameLimit, Dialect::Strict, error_);
    // One blank is allowed on each side of '='. For a = "1" the name ends at ' ', the '=' is taken
    // here, and the blank after it is taken at the next step.
    if (ending == ' ' && cursor_.peek() == '=') ending = cursor_.get();
    if (ending == '=') {
      if (cursor_.peek() == ' ') cursor_.get();
      ending = detail::ReadToken(cursor_, value_, std::numeric_limits<std::size_t>::max(), Dialect::Strict, error_);
      if (!token_.empty() && !EqualsNoCase(token_, "xml:space")) {
        document_.setAttribute(node, token_, value_);
        lastName = token_;
      } else {
        lastName.clear();
      }
    } else if (!token_.empty()) {
      // A name without '=' becomes an attribute with an empty value.
      document_.setAttribute(node, token_, {});
    }
  }
  // The "?" that closes a processing instruction is not part of its last
  // value: version="1.0"?> reads 1.0.
  if (!lastName.empty()) {
    if (Attribute* a = document_.attribute(node, lastName); a != nullptr && !a->value.empty() && a->value.back() == '?') {
      a->value.pop_back();
    }
  }
  // A processing instruction such as <?xml ...?> has neither content nor a closing tag.
  if (selfClosed || first == '?') return;

  ++depth_;
  content(node, id);
  --depth_;
}

// What the system says is free, in bytes; the largest value when unknown.
std::uintmax_t AvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uintmax_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return static_cast<std::uintmax_t>(pages) * static_cast<std::uintmax_t>(pageSize);
  return std::numeric_limits<std::uintmax_t>::max();
}

void WriteError(std::string& buffer, std::string message) {
  if (buffer.empty()) buffer = std::move(message);
}

}  // namespace

void XmlParser::parse(std::string_view text, std::string& error, Document& document, const CancelCheck& cancel) const {
  XmlReader reader(text, error, document, cancel);
  reader.run();
}

LoadResult LoadXmlFile(const std::filesystem::path& path, Document& document, std::string& error,
                       const CancelCheck& cancel) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    WriteError(error, "File does not exist: " + path.string());
    return LoadResult::Failed;
  }
  const std::string tooLarge = "Not enough memory available to load " + path.string();
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // A size that cannot be read skips this test, but the byte limit in the read loop still applies.
  // The limit is tested first, so size*20 cannot overflow. Example: a 10 MB file needs at least
  // 200 MB available.
  if (!ec && (size >= kXmlFileSizeLimit || size * 20 >= AvailableMemory())) {
    WriteError(error, tooLarge);
    return LoadResult::Failed;
  }
  if (cancel && cancel()) return LoadResult::Cancelled;

  std::ifstream file(path, std::ios::binary);
  std::string bytes;
  if (file) {
    // Read no further than the limit, whatever the size said: a device or a
    // growing file must not take all memory.
    char buffer[1 << 16];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
      bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
      if (bytes.size() >= kXmlFileSizeLimit) {
        WriteError(error, tooLarge);
        return LoadResult::Failed;
      }
    }
  }
  // Reading stops at end of file or on a failure, and only the first counts as success. A file
  // that never opened also lands here, because eof() is then false.
  if (!file.eof()) {
    WriteError(error, "Cannot open xml file: " + path.string());
    return LoadResult::Failed;
  }

  std::string text;
  const std::string_view view(bytes);
  // Each byte-order mark is dropped before decoding.
  if (view.starts_with("\xFF\xFE")) {
    AppendUtf16(text, view.substr(2), false);
  } else if (view.starts_with("\xFE\xFF")) {
    AppendUtf16(text, view.substr(2), true);
  } else if (view.starts_with("\xEF\xBB\xBF")) {
    AppendSanitizedUtf8(text, view.substr(3));
  } else if (IsValidUtf8(view)) {
    text = std::move(bytes);
  } else {
    // The ANSI code page of the systems such files come from.
    AppendWindows1252(text, view);
  }
  // Frees the raw bytes before parsing, so only the decoded text stays in memory.
  bytes.clear();
  bytes.shrink_to_fit();

  XmlParser().parse(text, error, document, cancel);
  // This second check reports a cancel that cut the parse short. Parse errors stay in the buffer
  // and Loaded is still returned.
  if (cancel && cancel()) return LoadResult::Cancelled;
  return LoadResult::Loaded;
}

}  // namespace tallyvane::markup
