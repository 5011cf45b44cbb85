// How fast the strict reader turns a document into records, beside a decoder written the obvious
// way over simdjson's tree (bench/baseline/), simdjson's own parse of the same bytes with no
// conversion at all, and the example's id, instant and URL conversions alone: the bundled example
// and a ~5 MB document.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baseline/straightforward_decoder.hpp"
#include "model/snapshot_codec.hpp"
#include "platform/foundation/date.hpp"

namespace {

using platform::foundation::Data;
using namespace tarnix;

std::string readExample() {
  const std::string path = std::string(TARNIX_SOURCE_DIR) +
                           "/examples/group-containers/group.tarnix.shared/widget-snapshot.json";
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, n);
    std::fclose(file);
  }
  return text;
}

// A document of about 5 MB as the writer would produce it: the example's agents and items over
// and over, each copy with its own ids and instants, so the texts keep a realistic shape.
std::string generateLarge(const std::string& exampleText) {
  auto example = decodeSnapshot(exampleText);
  if (!example) return {};
  const auto& agents = example->activeAgents();
  const auto& items = example->needsAttention();
  std::vector<TarnixWidgetAgentSummary> manyAgents;
  std::vector<TarnixWidgetAttentionItem> manyItems;
  std::size_t approximateSize = 0;
  for (std::uint32_t copy = 0; approximateSize < 5'000'000; ++copy) {
    const auto distinct = [copy](const UUID& id) {
      UUID::Bytes bytes = id.bytes();
      for (std::size_t b = 0; b < 4; ++b)
        bytes[12 + b] ^= static_cast<std::uint8_t>(copy >> (8 * b));
      return UUID(bytes);
    };
    const double earlier = -60.0 * copy;
    for (const auto& a : agents) {
      manyAgents.emplace_back(distinct(a.id()), a.title(), a.status(), a.caption(),
                              a.updatedAt().addingTimeInterval(earlier));
      approximateSize += encode(manyAgents.back()).size() + 1;
    }
    for (const auto& i : items) {
      manyItems.emplace_back(distinct(i.id()), i.kind(), i.title(), i.detail(),
                             i.createdAt().addingTimeInterval(earlier), i.deepLink());
      approximateSize += encode(manyItems.back()).size() + 1;
    }
  }
  const TarnixWidgetSnapshot snapshot(1, example->generatedAt(), std::move(manyAgents),
                                      example->todayStats(), std::move(manyItems),
                                      example->latestMemorySummary(), example->privacy());
  return encode(snapshot);
}

const Data& example() {
  static const Data data(readExample());
  return data;
}

const Data& large() {
  static const Data data(generateLarge(readExample()));
  return data;
}

// Each round decodes the document and frees the snapshot, as a caller of the loader would, with
// a decoder held from one round to the next.
void decode(benchmark::State& state, const Data& data) {
  SnapshotDecoder decoder;
  if (!decoder.decode(data)) state.SkipWithError("the document was rejected");
  for (auto _ : state) {
    auto result = decoder.decode(data);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.count()));
}

// The same with the straightforward decoder and its parser, likewise held.
void straightforward(benchmark::State& state, const Data& data) {
  simdjson::dom::parser parser;
  if (!baseline::decode(parser, data)) state.SkipWithError("the baseline rejected the document");
  for (auto _ : state) {
    auto result = baseline::decode(parser, data);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.count()));
}

// simdjson's own full parse of the same bytes into its reused tree, with nothing read from it.
void floor(benchmark::State& state, const Data& data) {
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto document = parser.parse(data.bytes(), data.count(), false);
    if (document.error()) state.SkipWithError("simdjson rejected the document");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.count()));
}

// The example's texts that the reader converts beyond copying them: its ids, its instants and its
// deep links, gathered once from simdjson's tree.
struct ConvertedTexts {
  std::vector<std::string> ids, instants, urls;
};

void gather(simdjson::dom::element value, ConvertedTexts& into) {
  if (simdjson::dom::object object; !value.get_object().get(object)) {
    for (auto [key, field] : object) {
      std::string_view text;
      if (!field.get_string().get(text)) {
        if (key == "id") into.ids.emplace_back(text);
        if (key == "generatedAt" || key == "updatedAt" || key == "createdAt") {
          into.instants.emplace_back(text);
        }
        if (key == "deepLink") into.urls.emplace_back(text);
      }
      gather(field, into);
    }
  } else if (simdjson::dom::array array; !value.get_array().get(array)) {
    for (auto element : array) gather(element, into);
  }
}

const ConvertedTexts& exampleTexts() {
  static const ConvertedTexts texts = [] {
    ConvertedTexts gathered;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (!parser.parse(example().bytes(), example().count(), false).get(root)) {
      gather(root, gathered);
    }
    return gathered;
  }();
  return texts;
}

// What the conversions alone cost in one decode of the example: every id, instant and deep link
// read by the foundation's one reader for each (URLs by uriparser), nothing else. No reader of
// the document can cost less than this plus simdjson's parse.
void conversions(benchmark::State& state, bool urlsOnly) {
  const ConvertedTexts& texts = exampleTexts();
  if (texts.urls.empty()) state.SkipWithError("the example's texts were not found");
  for (auto _ : state) {
    if (!urlsOnly) {
      for (const auto& text : texts.ids) benchmark::DoNotOptimize(UUID::parse(text));
      for (const auto& text : texts.instants) {
        benchmark::DoNotOptimize(platform::foundation::parseRFC3339(text));
      }
    }
    for (const auto& text : texts.urls) benchmark::DoNotOptimize(URL::parse(text));
  }
}

}  // namespace

BENCHMARK_CAPTURE(conversions, example, false)->Name("conversions/example");
BENCHMARK_CAPTURE(conversions, urls, true)->Name("conversions/urls");
BENCHMARK_CAPTURE(decode, example, example())->Name("decode/example");
BENCHMARK_CAPTURE(decode, large, large())->Name("decode/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(straightforward, example, example())->Name("baseline/example");
BENCHMARK_CAPTURE(straightforward, large, large())
    ->Name("baseline/large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(floor, example, example())->Name("floor/example");
BENCHMARK_CAPTURE(floor, large, large())->Name("floor/large")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
