// Statement parsing benchmarks on generated SGML and XML statements of
// 20 000 and 200 000 transactions: the whole parse, each reader alone, and
// the decoding a statement file goes through.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

#include "import/ofx_statement.h"
#include "import/statement_file.h"
#include "markup/loose_parser.h"
#include "markup/xml_parser.h"
#include "ofx_generate.h"

namespace {

using tallyvane::bench::OfxForm;

// Generated once per size and form, as read from a file.
const std::string& statementText(int transactions, OfxForm form) {
  // The map persists for the whole process, and an empty string marks a size and form not yet
  // built, so each pair is generated and decoded once. std::map never moves its entries on
  // insertion, so a returned reference stays valid when other sizes are added later.
  static std::map<std::pair<int, OfxForm>, std::string> texts;
  auto& text = texts[{transactions, form}];
  if (text.empty()) {
    text = tallyvane::import::DecodeStatementBytes(tallyvane::bench::GenerateOfxStatement(transactions, form));
  }
  return text;
}

// The second benchmark argument picks the form: 0 gives SGML and any other value gives XML.
OfxForm FormOf(const benchmark::State& state) { return state.range(1) == 0 ? OfxForm::Sgml : OfxForm::Xml; }

void ParseStatement(benchmark::State& state) {
  const std::string& text = statementText(static_cast<int>(state.range(0)), FormOf(state));
  const tallyvane::store::RegionalSettings settings;
  for (auto _ : state) {
    // Cutting the text down to its body happens inside the timed loop, so its cost is counted with
    // the parse on every iteration.
    auto candidates = tallyvane::import::ParseOfxStatement(settings, tallyvane::import::CutToOfxBody(text));
    benchmark::DoNotOptimize(candidates.data());
  }
  // Throughput counts the whole decoded text even though only the cut body is parsed; for example,
  // 10 iterations over 5 MB of text report 50 MB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void looseReader(benchmark::State& state) {
  const std::string& text = statementText(static_cast<int>(state.range(0)), FormOf(state));
  tallyvane::markup::LooseMarkupParser parser;
  // The leaf list tells the loose parser which tags stand without a closing tag. It is set once,
  // and the same parser is reused for every iteration.
  parser.setLeafElements(tallyvane::import::OfxLeafElements());
  for (auto _ : state) {
    // A new Document and error string on each iteration make the node count reflect one parse
    // only.
    tallyvane::markup::Document document;
    std::string error;
    parser.parse(tallyvane::import::CutToOfxBody(text), error, document);
    benchmark::DoNotOptimize(document.nodeCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void strictReader(benchmark::State& state) {
  const std::string& text = statementText(static_cast<int>(state.range(0)), FormOf(state));
  for (auto _ : state) {
    tallyvane::markup::Document document;
    std::string error;
    // A new XmlParser is built on each iteration, so its construction is timed too. The outcome is
    // not checked, so runs on SGML input time the strict reader on text with unclosed leaves.
    tallyvane::markup::XmlParser().parse(tallyvane::import::CutToOfxBody(text), error, document);
    benchmark::DoNotOptimize(document.nodeCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void DecodeBytes(benchmark::State& state) {
  // The raw generated bytes are built once, outside the timed loop, and are not cached with the
  // decoded texts.
  const std::string bytes = tallyvane::bench::GenerateOfxStatement(static_cast<int>(state.range(0)), FormOf(state));
  for (auto _ : state) {
    std::string text = tallyvane::import::DecodeStatementBytes(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// Second argument: 0 SGML, 1 XML.
void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"transactions", "xml"})->Unit(benchmark::kMillisecond);
  // This gives four runs per benchmark: 20 000 and 200 000 transactions, first in SGML and then in
  // XML.
  for (int xml : {0, 1}) {
    for (int count : {20000, 200000}) b->Args({count, xml});
  }
}

BENCHMARK(ParseStatement)->Apply(sizes);
BENCHMARK(looseReader)->Apply(sizes);
BENCHMARK(strictReader)->Apply(sizes);
BENCHMARK(DecodeBytes)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
