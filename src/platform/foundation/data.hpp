// A buffer of bytes, as a whole-file read gives it. Every buffer keeps `kPadding` zero bytes
// readable past its end, so a parser that reads ahead in wide blocks can use it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"
#include "platform/foundation/url.hpp"

namespace platform::foundation {

class Data {
 public:
  static constexpr std::size_t kPadding = 64;

  /// Why a read gave no bytes.
  struct ReadError {
    std::string path;
    std::string reason;
  };
  enum class ReadingOptions { none };

  Data() : Data(std::string_view{}) {}
  explicit Data(std::string_view bytes);

  /// Reads the whole file named by a file URL in one go.
  static Result<Data, ReadError> contentsOf(const URL& url,
                                            ReadingOptions options = ReadingOptions::none);

  const std::uint8_t* bytes() const { return storage_.get(); }
  std::uint8_t* mutableBytes() { return storage_.get(); }
  std::size_t count() const { return count_; }
  std::string_view view() const { return {reinterpret_cast<const char*>(storage_.get()), count_}; }
  /// Shortens the buffer (after a read that returned fewer bytes than asked for).
  void truncate(std::size_t count);

 private:
  /// A buffer of `count` bytes left for the caller to fill, with its padding zeroed.
  static Data forOverwrite(std::size_t count);
  Data(std::shared_ptr<std::uint8_t[]> storage, std::size_t count)
      : storage_(std::move(storage)), count_(count) {}

  std::shared_ptr<std::uint8_t[]> storage_;
  std::size_t count_ = 0;
};

}  // namespace platform::foundation
