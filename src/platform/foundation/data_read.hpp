// The limit on what `Data::contentsOf` reads in one go.
#pragma once

#include <cstddef>

namespace platform::foundation {

/// The largest file `Data::contentsOf` reads: 16 MiB. A widget process cannot afford more, and
/// a larger (or sparse, seemingly huge) file is refused from its size before any read.
inline constexpr std::size_t kMaximumDocumentSize = std::size_t{16} * 1024 * 1024;

}  // namespace platform::foundation
