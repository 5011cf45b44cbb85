// A decoder held across documents: the same answers as a fresh one, and scratch space kept
// between calls only for small documents.
#include <gtest/gtest.h>

#include <string>

#include "model/snapshot_codec.hpp"
#include "snapshot_fixture.hpp"

namespace tarnix {
namespace {

using testing::kDocument;
using testing::withReplaced;

// The fixture document with a memory summary of `size` bytes: a document of about that size.
std::string documentOfSize(std::size_t size) {
  std::string summary(size + 2, 'm');
  summary.front() = summary.back() = '"';
  return withReplaced(R"("Prefers morning flights")", summary);
}

TEST(SnapshotDecoder, KeepsScratchOnlyForSmallDocuments) {
  const std::string small(kDocument);
  const std::string rejectedLarge =
      withReplaced(R"("failedAgent")", R"("FailedAgent")", documentOfSize(3 << 20));
  const struct {
    const char* what;
    std::string document;
    bool accepted;
    bool keepsScratch;  // whether the next call finds the parser's buffers ready
  } cases[] = {
      {"the fixture", small, true, true},
      {"just under the limit", documentOfSize(SnapshotDecoder::kKeptCapacity - 2048), true, true},
      {"just over the limit", documentOfSize(SnapshotDecoder::kKeptCapacity + 1), true, false},
      {"the fixture again", small, true, true},
      {"7.8 MB", documentOfSize(7'800'000), true, false},
      {"3 MB, rejected", rejectedLarge, false, false},
      {"not JSON, 3 MB", std::string(3 << 20, '['), false, false},
      {"the fixture at last", small, true, true},
  };
  SnapshotDecoder decoder;
  EXPECT_EQ(decoder.keptCapacity(), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodeResult held = decoder.decode(c.document);
    ASSERT_EQ(held.hasValue(), c.accepted);
    // What a held decoder answers is what a fresh one does.
    const DecodeResult fresh = decodeSnapshot(c.document);
    if (c.accepted) {
      EXPECT_EQ(*held, *fresh);
    } else {
      EXPECT_EQ(held.error(), fresh.error());
    }
    // The parser's buffers run to a few bytes for each byte of the document they were sized
    // for: at most `kKeptCapacity` of it keeps them within 1 MiB.
    EXPECT_LE(decoder.keptCapacity(), SnapshotDecoder::kKeptCapacity);
    if (c.keepsScratch) {
      EXPECT_GE(decoder.keptCapacity(), c.document.size());
    } else {
      EXPECT_EQ(decoder.keptCapacity(), 0u);
    }
  }
}

// A snapshot decoded by a held decoder owns its texts: the decoder's next document, and the
// scratch it reads it in, leave it as it was.
TEST(SnapshotDecoder, SnapshotsOutliveTheDecodersNextDocument) {
  SnapshotDecoder decoder;
  const auto first = decoder.decode(
      withReplaced(R"("title": "Report failed")", R"("title": "Report \"failed\"")"));
  ASSERT_TRUE(first);
  ASSERT_TRUE(decoder.decode(withReplaced("Report failed", "Something else entirely")));
  EXPECT_EQ(first->needsAttention()[0].title(), "Report \"failed\"");
  EXPECT_EQ(first->activeAgents()[0].title(), "Refactor billing export");
}

}  // namespace
}  // namespace tarnix
