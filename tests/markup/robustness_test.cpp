// Hostile input for both readers: they must finish, keep memory bounded and
// report rather than crash (the sanitizers of the test build watch the rest).
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "markup/loose_parser.h"
#include "markup/tree_dump.h"
#include "markup/xml_parser.h"

namespace tallyvane::markup {
namespace {

struct Outcome {
  std::string tree;
  std::string error;
};

// Both helpers return the rendered tree and the error, so a test can check either one or ignore
// both.
Outcome loose(std::string_view text) {
  Document document;
  Outcome outcome;
  LooseMarkupParser().parse(text, outcome.error, document);
  outcome.tree = testing::DumpTree(document);
  return outcome;
}

Outcome strict(std::string_view text) {
  Document document;
  Outcome outcome;
  XmlParser().parse(text, outcome.error, document);
  outcome.tree = testing::DumpTree(document);
  return outcome;
}

// Follows only first children from the root, so it measures the depth of the leftmost chain. For a
// run of nested "<A>" tags, that is the nesting depth.
std::size_t DepthOf(const Document& document) {
  std::size_t depth = 0;
  for (Node n = document.root().firstChild(); n; n = n.firstChild()) ++depth;
  return depth;
}

TEST(MarkupRobustness, DeepNestingStopsWithAnErrorInsteadOfExhaustingTheStack) {
  std::string text;
  // A million unclosed "<A>" tags would recurse a million levels if nothing capped the depth.
  for (int i = 0; i < 1'000'000; ++i) text += "<A>";
  for (bool strictReader : {false, true}) {
    Document document;
    std::string error;
    if (strictReader) {
      XmlParser().parse(text, error, document);
    } else {
      LooseMarkupParser().parse(text, error, document);
    }
    // The first 1000 tags take columns 1–3000. The 1001st tag spans columns 3001–3003, so both
    // readers report column 3004 and keep exactly 1000 levels.
    EXPECT_EQ(error, "Ln 1, Col 3004: Elements are nested more than 1000 levels deep; the rest is not read.")
        << (strictReader ? "strict" : "loose");
    EXPECT_EQ(DepthOf(document), 1000u);
  }
}

TEST(MarkupRobustness, EveryTruncationOfAMarkupTextIsRead) {
  const std::string text =
      "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a 'b'>]><OFX a='1' b=\"2\"><!-- note --><A>AT&amp;T &#65;&#x42;"
      "<B><![CDATA[x<y]]></B></A><C/>&nbsp;<D>K&L\r\n</D></OFX>";
  // Each prefix, from empty to the whole text, cuts the text at every possible point inside tags,
  // entities, CDATA, comments and the DOCTYPE. The results are ignored, since finishing is what is
  // checked.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const std::string_view prefix(text.data(), n);
    loose(prefix);
    strict(prefix);
  }
  // A trailing '&' stays as text in both readers.
  EXPECT_EQ(loose("<A>x&").tree, R"(A{"x&"})");
  EXPECT_EQ(strict("<A>x&").tree, R"(A{"x&"})");
  // An unterminated CDATA section keeps what it read as text, while an unterminated comment adds
  // nothing to A.
  EXPECT_EQ(loose("<A><![CDATA[abc").tree, R"(A{"abc"})");
  EXPECT_EQ(loose("<A><!-- abc").tree, "A");
}

TEST(MarkupRobustness, NulBytesAreOrdinaryCharacters) {
  // The length is given explicitly because the literal contains a NUL, which would otherwise end
  // the string at "x".
  const std::string text("<A>x\0y</A><B>z</B>", 18);
  EXPECT_EQ(loose(text).tree, std::string("A{\"x\0y\"} B{\"z\"}", 15));
  EXPECT_EQ(strict(text).tree, std::string("A{\"x\0y\"} B{\"z\"}", 15));
}

TEST(MarkupRobustness, BinaryGarbageIsReadWithoutHarm) {
  // A fixed seed makes every run produce the same garbage, so a failure can be reproduced.
  std::mt19937 random(20240601);
  const char markup[] = {'<', '>', '/', '&', ';', '#', 'x', '!', '-', '[', ']', '"', '\'', '=', ' ', '\n', '\r', '?'};
  for (int round = 0; round < 50; ++round) {
    std::string text;
    for (int i = 0; i < 4096; ++i) {
      const unsigned r = random();
      // About one character in three comes from the markup table, chosen by bits 8 and up. The
      // rest are raw bytes from bits 16 and up of the same number.
      text.push_back(r % 3 == 0 ? markup[(r >> 8) % sizeof markup] : static_cast<char>(r >> 16));
    }
    loose(text);
    strict(text);
  }
}

TEST(MarkupRobustness, AClosingTagLeftForOuterElementsIsReadOnce) {
  // Without its '>' the tag runs to the end of the text; were every level to
  // read it again, this would read about four gigabytes.
  std::string text = "<B>";
  for (int i = 0; i < 999; ++i) text += "<A>";
  text += "</B ";
  // 4 << 20 is 4,194,304 characters that the unterminated "</B " tag runs over.
  text += std::string(4 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = loose(text);
  // The ten-second bound fails the test if each of the 1000 levels rescans the tail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The elements already opened survive the unterminated closing tag.
  EXPECT_EQ(outcome.tree.substr(0, 6), "B{A{A{");
}

}  // namespace
}  // namespace tallyvane::markup
