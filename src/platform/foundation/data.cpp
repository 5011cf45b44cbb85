// Byte buffers that keep zero padding past their end.
#include "platform/foundation/data.hpp"

#include <cstring>

namespace platform::foundation {

Data Data::withCount(std::size_t count) {
  Data data;
  // make_shared_for_overwrite would leave the padding uninitialised; it must read as zeros.
  data.storage_ = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[count + kPadding]());
  data.count_ = count;
  return data;
}

Data::Data(std::string_view bytes)
    : storage_(new std::uint8_t[bytes.size() + kPadding]()), count_(bytes.size()) {
  if (!bytes.empty()) std::memcpy(storage_.get(), bytes.data(), bytes.size());
}

void Data::truncate(std::size_t count) {
  if (count >= count_) return;
  std::memset(storage_.get() + count, 0, count_ - count);
  count_ = count;
}

}  // namespace platform::foundation
