/*
 * Tests XmlParser, the strict reader, and LoadXmlFile, which reads a file from disk into a
 * Document. ParseXml renders the tree and returns the error so that table cases can check both.
 * Further tests check how the cancel callback is polled and stops a parse. Files written into a
 * temporary directory check encoding detection and each LoadResult with its message.
 */
#include "markup/xml_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "markup/tree_dump.h"
#include "support/test_support.h"

namespace tallyvane::markup {
namespace {

using testing::DumpTree;

struct Parsed {
  std::string tree;
  std::string error;
};

Parsed ParseXml(std::string_view text) {
  Document document;
  Parsed parsed;
  XmlParser().parse(text, parsed.error, document);
  parsed.tree = DumpTree(document);
  return parsed;
}

struct Case {
  const char* name;
  std::string input;
  std::string_view tree;
  std::string_view error;
};

TEST(XmlParser, BuildsTheExpectedTreesAndErrors) {
  // Unlike the loose reader, whitespace is kept as text nodes. Comments, CDATA, DOCTYPE and
  // declarations become elements named by their opening marker, holding their content as own text.
  // Only the first error is recorded, parsing goes on after most errors, and a closing tag at the
  // top level ends the parse.
  const Case cases[] = {
      {"each closing tag closes the innermost element", "<A><B>x</B><C/></A>", R"(A{B{"x"} C})", ""},
      {"text is kept exactly, white space included", "<A>\n  <B> x </B>\r\n</A>", R"(A{"\n  " B{" x "} "\n"})",
       ""},
      {"CDATA section", "<N><![CDATA[a<b>&c]]></N>", R"(N{![CDATA[="a<b>&c"})", ""},
      {"comment may hold '>'", "<A><!-- c > d --></A>", R"(A{!--=" c > d "})", ""},
      {"DOCTYPE with an internal subset", "<!DOCTYPE x [<!ENTITY a 'b'>]><R/>",
       R"(!DOCTYPE=" x [<!ENTITY a 'b'>]" R)", ""},
      {"declaration's last value loses its '?'", R"(<?xml version="1.0" encoding="UTF-8"?><R/>)",
       "?xml[version=1.0,encoding=UTF-8] R", ""},
      {"xml:space is not stored; blanks around '='", R"(<R xml:space="preserve" a = "1">x</R>)", R"(R[a=1]{"x"})",
       ""},
      {"entities, bare and unknown ampersands", "<A>AT&T &amp; &#65;&#x41;&nbsp;</A>", R"(A{"AT&T & AA&"})",
       "Ln 1, Col 7: Strings starting with an ampersand (&) must end with a semicolon (;). Either replace the '&' "
       "with '&amp;' or add a ';' at the end of the control string."},
      {"wrong closing name ends the element and parsing goes on", "<A><B>x</C>y</A>", R"(A{B{"x"} "y"})",
       "Ln 1, Col 12: Element <B> should be terminated with </B>, was with C. Check you have terminated your "
       "element properly."},
      {"end of text inside an element", "<A><B>x", R"(A{B{"x"}})",
       "Ln 1, Col 8: (EOF) Element <B> should be terminated with </B>. Check you have terminated your element "
       "properly."},
      {"misplaced '<'", "<A>< B</A>", R"(A "B")",
       "Ln 1, Col 6: Misplaced < without name. Use &lt; instead of < if appropriate."},
      {"closing tag at the top ends the parse", "</X><A/>", "",
       "Ln 1, Col 5: Misplaced </X> which does not match a <X>."},
      {"unterminated comment", "<A><!-- x", R"(A{!--=" x"})",
       "Ln 1, Col 10: (EOF) Element <!--> should be terminated with </!-->. Check you have terminated your "
       "element properly."},
      {"unterminated tag", "<A", "A", "Ln 1, Col 3: Tag <A> does not have a closing '>'"},
      {"unknown declaration reads to the end", "<!ELEMENT x><A/>", "!ELEMENT",
       "Ln 1, Col 17: (EOF) Element <!ELEMENT> should be terminated with </!ELEMENT>. Check you have terminated "
       "your element properly."},
  };
  for (const Case& c : cases) {
    const Parsed parsed = ParseXml(c.input);
    EXPECT_EQ(parsed.tree, c.tree) << c.name;
    EXPECT_EQ(parsed.error, c.error) << c.name;
  }
}

TEST(XmlParser, CdataReachesTheCallerAsTheElementText) {
  Document document;
  std::string error;
  // The CDATA content sits in a "![CDATA[" child of NAME. ChildText still returns it, trailing
  // blanks included, through the first-child text fallback.
  XmlParser().parse("<M><NAME><![CDATA[EFTPOS  ]]></NAME></M>", error, document);
  EXPECT_EQ(ChildText(FindChild(document.root(), "M"), "NAME"), "EFTPOS  ");
}

TEST(XmlParser, CancelCheckIsAskedEvery512CharactersAndStopsTheParse) {
  std::string text = "<A>";
  for (int i = 0; i < 1000; ++i) text += "<B>x</B>";
  // The text is 3 + 1000 × 8 + 4 = 8007 characters long.
  text += "</A>";

  int asked = 0;
  Document whole;
  std::string error;
  XmlParser().parse(text, error, whole, [&] {
    ++asked;
    return false;
  });
  // The callback is asked once per full 512 characters, so 8007 / 512 gives 15 calls.
  EXPECT_EQ(asked, static_cast<int>(text.size() / 512));

  Document part;
  asked = 0;
  // Cancelling on the second call stops about 1024 characters in. At 8 characters per "<B>x</B>",
  // that leaves roughly 127 children, and the 100–200 range allows for where the check falls.
  XmlParser().parse(text, error, part, [&] { return ++asked == 2; });
  std::size_t children = 0;
  for (Node b = FindChild(part.root(), "A").firstChild(); b; b = b.nextSibling()) ++children;
  EXPECT_GT(children, 100u);
  EXPECT_LT(children, 200u);
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  // N − 1 drops the literal's terminating NUL but keeps any NULs inside it.
  return std::string(literal, N - 1);
}

class LoadXmlFileTest : public ::testing::Test {
 protected:
  // Binary mode writes the bytes exactly, with no line-end translation.
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  tallyvane::testing::TempDir dir_;
};

// Every case holds the same text under a different encoding. Each must load without an error and
// give R the same two-byte UTF-8 text, and bytes that are not valid UTF-8 are read as
// Windows-1252.
TEST_F(LoadXmlFileTest, DecodesByByteOrderMarkOrContent) {
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-16LE mark", bytes("\xFF\xFE<\0R\0>\0\xE9\0<\0/\0R\0>\0")},
      {"UTF-16BE mark", bytes("\xFE\xFF\0<\0R\0>\0\xE9\0<\0/\0R\0>")},
      {"UTF-8 mark", "\xEF\xBB\xBF<R>\xC3\xA9</R>"},
      {"valid UTF-8 without a mark", "<R>\xC3\xA9</R>"},
      {"not UTF-8: Windows-1252", "<R>\xE9</R>"},
  };
  for (const auto& c : cases) {
    Document document;
    std::string error;
    EXPECT_EQ(LoadXmlFile(write("f.xml", c.bytes), document, error), LoadResult::Loaded) << c.name;
    EXPECT_EQ(FindChild(document.root(), "R").text(), "\xC3\xA9") << c.name;
    EXPECT_EQ(error, "") << c.name;
  }
}

TEST_F(LoadXmlFileTest, ReportsWhyAFileWasNotLoaded) {
  Document document;
  std::string error;
  const auto missing = dir_ / "missing.xml";
  EXPECT_EQ(LoadXmlFile(missing, document, error), LoadResult::Failed);
  EXPECT_EQ(error, "File does not exist: " + missing.string());

  const auto huge = write("huge.xml", "");
  // A file exactly at the limit is refused, so the limit itself is already too large.
  std::filesystem::resize_file(huge, kXmlFileSizeLimit);  // sparse: costs no disk
  error.clear();
  EXPECT_EQ(LoadXmlFile(huge, document, error), LoadResult::Failed);
  EXPECT_EQ(error, "Not enough memory available to load " + huge.string());

  error.clear();
  // The directory exists but cannot be opened as a file, which gives a message different from the
  // missing case.
  EXPECT_EQ(LoadXmlFile(dir_.path(), document, error), LoadResult::Failed);
  EXPECT_EQ(error, "Cannot open xml file: " + dir_.path().string());
}

TEST_F(LoadXmlFileTest, ParseErrorsStillLoadAndCancelStops) {
  const auto path = write("bad.xml", "<R><S></R>");
  Document document;
  std::string error;
  // A parse error does not stop the load: the result is Loaded and the message is in the error
  // buffer.
  EXPECT_EQ(LoadXmlFile(path, document, error), LoadResult::Loaded);
  EXPECT_FALSE(error.empty());

  Document untouched;
  error.clear();
  // The file is shorter than the parser's 512-character interval, yet a callback that always
  // cancels still yields Cancelled and leaves the document without nodes.
  EXPECT_EQ(LoadXmlFile(path, untouched, error, [] { return true; }), LoadResult::Cancelled);
  EXPECT_FALSE(untouched.root().firstChild());
}

}  // namespace
}  // namespace tallyvane::markup
