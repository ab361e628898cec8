// Fuzzes the loose (SGML-style) reader with the OFX leaves it runs with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_tree.h"
#include "import/ofx_statement.h"
#include "markup/loose_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace tallyvane;
  // Built once per process with the OFX leaf elements and then reused, through const, for every
  // input.
  static const markup::LooseMarkupParser parser = [] {
    markup::LooseMarkupParser p;
    p.setLeafElements(import::OfxLeafElements());
    return p;
  }();
  markup::Document document;
  std::string error;
  // The parse error and result go unchecked. Whatever tree was produced is still walked by
  // VisitTree.
  parser.parse(std::string_view(reinterpret_cast<const char*>(data), size), error, document);
  fuzz::VisitTree(document);
  return 0;
}
