/*
 * Tests Document's tree and lookup helpers on trees built by XmlParser. FindChild matching, the
 * text fallbacks, ChildText's length cut, ChildNumber, AttributeValue, storage of very large texts
 * and many nodes, and move and clear are each checked through the public node accessors. Every
 * test parses first and then only reads the tree.
 */
#include "markup/document.h"

#include <gtest/gtest.h>

#include <string>

#include "markup/loose_parser.h"
#include "markup/xml_parser.h"

namespace tallyvane::markup {
namespace {

// The parse error is dropped on purpose, since these tests only inspect the tree that was built.
Document ParseXml(std::string_view text) {
  Document document;
  std::string error;
  XmlParser().parse(text, error, document);
  return document;
}

TEST(Document, FindChildMatchesElementsByExactNameOnly) {
  // The bare "OFX" before the elements becomes a text node, so FindChild has to pass over it, and
  // over "ofx", which differs only in case.
  const Document document = ParseXml("<R>OFX<ofx>a</ofx><OFX>b</OFX><OFX>c</OFX></R>");
  const Node r = FindChild(document.root(), "R");
  EXPECT_EQ(FindChild(r, "OFX").text(), "b");  // the first, not the text "OFX", not "ofx"
  EXPECT_FALSE(FindChild(r, "Ofx"));
  EXPECT_FALSE(FindChild(r, ""));
  // A default Node is null, and FindChild on it yields another null node instead of failing.
  EXPECT_FALSE(FindChild(Node{}, "R"));
}

TEST(Document, ElementTextIsOwnTextElseFirstChildsText) {
  // An element's text is its own text node when its first child is text. A gets "x" that way, but
  // C starts with element B, so the "x" after B is never reached.
  const Document document = ParseXml("<R><A>x<B>y</B></A><C><B>y</B>x</C><D/></R>");
  const Node r = FindChild(document.root(), "R");
  EXPECT_EQ(FindChild(r, "A").text(), "x");
  EXPECT_EQ(FindChild(r, "C").text(), "");  // the first child is an element without text
  EXPECT_EQ(FindChild(r, "D").text(), "");
  EXPECT_EQ(ChildText(r, "missing"), "");
}

TEST(Document, ChildTextIsCutTo259CharactersWithoutSplittingOne) {
  std::string accents;
  // Each piece is two bytes, so 300 of them make 600 bytes. A cut to 259 characters keeps exactly
  // 518 bytes and never half of one.
  for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
  const Document document = ParseXml("<R><N>" + accents + "</N></R>");
  const std::string text = ChildText(FindChild(document.root(), "R"), "N");
  EXPECT_EQ(text, accents.substr(0, 2 * 259));
}

TEST(Document, ChildNumberAndAttributeValue) {
  // Attribute a appears twice and b is empty, so AttributeValue's handling of duplicates and empty
  // values is checked.
  const Document document =
      ParseXml(R"(<R a="1" a="2" b=""><X> 12.5</X><Y>+3</Y><Z>abc</Z><E></E></R>)");
  const Node r = FindChild(document.root(), "R");
  // A leading blank and a '+' sign are accepted, while non-numeric, empty and missing children all
  // read as 0.
  EXPECT_DOUBLE_EQ(ChildNumber(r, "X"), 12.5);
  EXPECT_DOUBLE_EQ(ChildNumber(r, "Y"), 3);
  EXPECT_DOUBLE_EQ(ChildNumber(r, "Z"), 0);
  EXPECT_DOUBLE_EQ(ChildNumber(r, "E"), 0);
  EXPECT_DOUBLE_EQ(ChildNumber(r, "missing"), 0);
  EXPECT_EQ(AttributeValue(r, "a"), "2");  // a repeated name keeps the last value
  EXPECT_EQ(AttributeValue(r, "b"), "");
  // Attribute names match case-sensitively.
  EXPECT_EQ(AttributeValue(r, "A"), "");
  // The duplicate a collapses into one entry, leaving two attributes rather than three.
  EXPECT_EQ(r.attributes().size(), 2u);
}

TEST(Document, LongTextsAndManyNodesStayIntact) {
  // Texts larger than a storage chunk, and more nodes than one block holds.
  const std::string big(3 << 20, 'x');
  std::string text = "<R><BIG>" + big + "</BIG>";
  for (int i = 0; i < 10000; ++i) text += "<N>" + std::to_string(i) + "</N>";
  text += "<BIG2>" + big + "y</BIG2></R>";
  const Document document = ParseXml(text);
  const Node r = FindChild(document.root(), "R");
  EXPECT_EQ(FindChild(r, "BIG").text(), big);
  EXPECT_EQ(FindChild(r, "BIG2").text(), big + "y");
  int count = 0;
  std::string last;
  for (Node n = r.firstChild(); n; n = n.nextSibling()) {
    if (n.name() == "N") {
      ++count;
      last = n.text();
    }
  }
  EXPECT_EQ(count, 10000);
  EXPECT_EQ(last, "9999");
}

TEST(Document, MovesAndClears) {
  Document document = ParseXml("<A>x</A>");
  Document moved = std::move(document);
  EXPECT_EQ(FindChild(moved.root(), "A").text(), "x");
  // After clear only the root node remains, so the count is 1 and the root has no children.
  moved.clear();
  EXPECT_FALSE(moved.root().firstChild());
  EXPECT_EQ(moved.nodeCount(), 1u);
}

}  // namespace
}  // namespace tallyvane::markup
