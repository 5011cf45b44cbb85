// The snapshot decoder: the document's top-level value, the bytes around it, and the parser's
// scratch space between calls.
#include <simdjson.h>

#include "model/snapshot_codec.hpp"
#include "model/snapshot_reader.hpp"

namespace tarnix {

namespace {

using namespace reading;

constexpr const char* kTrailingContent = "not valid JSON: unexpected content after the document";

// Judges a top-level value that is not an object or an array, so that a document that is not
// JSON at all is reported as such before it is rejected for not being an object.
Status validateRootScalar(Reader& reader, od::document& document, od::json_type type,
                          const Path& root, const char* end) {
  std::string_view token;
  if (auto code = document.raw_json_token().get(token)) return reader.malformed(root, code);
  // The token runs on over the blanks after it, so a lone value reaches the end of the bytes.
  if (token.data() + token.size() != end) return reader.malformed(root, kTrailingContent);
  if (type == od::json_type::string) {
    std::string_view text;
    if (auto code = document.get_string().get(text)) return reader.malformed(root, code);
    return Status::ok;
  }
  token = json::trimmed(token);
  const bool valid = type == od::json_type::number    ? json::isJSONNumber(token)
                     : type == od::json_type::boolean ? token == "true" || token == "false"
                                                      : token == "null";
  return valid ? Status::ok : reader.malformed(root, simdjson::TAPE_ERROR);
}

DecodeResult decodeDocument(od::parser& parser, const std::uint8_t* bytes, std::size_t count,
                            std::size_t capacity) {
  // A leading byte-order mark says only that the text is UTF-8; it is not part of the JSON.
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    count -= 3;
    capacity -= 3;
  }
  const Path root;
  od::document document;
  if (auto code = parser.iterate(bytes, count, capacity).get(document)) {
    return fail(DecodeError{"$", json::describe(code)});
  }
  od::json_type type{};
  if (auto code = document.type().get(type)) return fail(DecodeError{"$", json::describe(code)});

  Reader reader(count);
  if (type != od::json_type::object && type != od::json_type::array) {
    if (validateRootScalar(reader, document, type, root,
                           reinterpret_cast<const char*>(bytes) + count) == Status::malformed) {
      return fail(std::move(reader.malformedError));
    }
    return fail(DecodeError{"$", std::string("expected an object, found ") + json::typeName(type)});
  }
  od::value value;
  if (auto code = document.get_value().get(value)) {
    return fail(DecodeError{"$", json::describe(code)});
  }
  std::optional<TarnixWidgetSnapshot> snapshot;
  DecodeError error;
  const Status status = reader.read(value, type, root, 1, snapshot, error);
  if (status == Status::malformed) return fail(std::move(reader.malformedError));
  // Once the top-level value is read, any further token is content after the document.
  const char* trailing = nullptr;
  if (document.current_location().get(trailing) == simdjson::SUCCESS) {
    return fail(DecodeError{"$", kTrailingContent});
  }
  if (status == Status::rejected) return fail(std::move(error));
  return *std::move(snapshot);
}

}  // namespace

struct SnapshotDecoder::Scratch {
  od::parser parser;
};

SnapshotDecoder::SnapshotDecoder() : scratch_(std::make_unique<Scratch>()) {}
SnapshotDecoder::~SnapshotDecoder() = default;

DecodeResult SnapshotDecoder::decode(const Data& data) {
  static_assert(Data::kPadding >= simdjson::SIMDJSON_PADDING);
  DecodeResult result =
      decodeDocument(scratch_->parser, data.bytes(), data.count(), data.count() + Data::kPadding);
  // The parser's buffers grow with the largest document it has read (several bytes for each of
  // the document's); past a small document they are given back rather than kept idle.
  if (scratch_->parser.capacity() > kKeptCapacity) scratch_->parser = od::parser();
  return result;
}

DecodeResult SnapshotDecoder::decode(std::string_view bytes) {
  // The parser reads ahead in wide blocks, so the bytes go into a buffer with zero padding.
  return decode(Data(bytes));
}

std::size_t SnapshotDecoder::keptCapacity() const {
  return scratch_->parser.capacity();
}

DecodeResult decodeSnapshot(std::string_view bytes) {
  return SnapshotDecoder().decode(bytes);
}

DecodeResult decodeSnapshot(const Data& data) {
  return SnapshotDecoder().decode(data);
}

}  // namespace tarnix
