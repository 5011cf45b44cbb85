// Byte buffers that keep zero padding past their end.
#include "platform/foundation/data.hpp"

#include <algorithm>
#include <cstring>

namespace platform::foundation {

Data Data::forOverwrite(std::size_t count) {
  // One allocation for the bytes and their count of owners.
  std::shared_ptr<std::uint8_t[]> storage =
      std::make_shared_for_overwrite<std::uint8_t[]>(count + kPadding);
  std::memset(storage.get() + count, 0, kPadding);
  return Data(std::move(storage), count);
}

Data::Data(std::string_view bytes)
    : storage_(new std::uint8_t[bytes.size() + kPadding]()), count_(bytes.size()) {
  if (!bytes.empty()) std::memcpy(storage_.get(), bytes.data(), bytes.size());
}

void Data::truncate(std::size_t count) {
  if (count >= count_) return;
  // Only the padding past the new end is ever read; what lies beyond it is no longer the
  // buffer's.
  std::memset(storage_.get() + count, 0, std::min(count_ - count, kPadding));
  count_ = count;
}

}  // namespace platform::foundation
