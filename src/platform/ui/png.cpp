// PNG bytes of a drawn widget: 8-bit RGBA rows without a filter, deflated by zlib at its fast
// level, the image split into two bands compressed at once.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ui/render.hpp"
#include "platform/ui/straight_alpha.hpp"

namespace platform::ui {

namespace {

// Straight RGBA bytes of one row of premultiplied native ARGB pixels.
void straightRow(const unsigned char* source, int width, unsigned char* target) {
  for (int x = 0; x < width; ++x, source += 4, target += 4) {
    std::uint32_t argb;
    std::memcpy(&argb, source, 4);
    const std::uint32_t alpha = argb >> 24;
    target[0] = static_cast<unsigned char>(detail::straight((argb >> 16) & 0xff, alpha));
    target[1] = static_cast<unsigned char>(detail::straight((argb >> 8) & 0xff, alpha));
    target[2] = static_cast<unsigned char>(detail::straight(argb & 0xff, alpha));
    target[3] = static_cast<unsigned char>(alpha);
  }
}

// One band of rows of the image as a raw deflate stream: each row its filter byte (none) and
// its RGBA bytes. A band that is not the last ends on a byte boundary without closing the
// stream, so the bands join into one stream; `adler` is the checksum of the band's bytes.
struct DeflatedBand {
  std::string bytes;
  uLong adler = 0;
  uLong length = 0;
  bool ok = false;
};

DeflatedBand deflateBand(const RenderedImage& image, int firstRow, int endRow, bool last) {
  DeflatedBand band;
  band.adler = adler32(0, nullptr, 0);
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return band;
  const auto rowBytes = static_cast<std::size_t>(image.width()) * 4 + 1;
  std::vector<unsigned char> row(rowBytes, 0);
  // Compressed output is gathered in small steps: the bound zlib gives for a band is many times
  // what a widget compresses to, and reserving it would cost more than the compression.
  unsigned char chunk[16384];
  bool ok = true;
  for (int y = firstRow; y < endRow && ok; ++y) {
    straightRow(image.data() + static_cast<std::ptrdiff_t>(y) * image.stride(), image.width(),
                row.data() + 1);
    band.adler = adler32(band.adler, row.data(), static_cast<uInt>(rowBytes));
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(rowBytes);
    const bool lastRow = y + 1 == endRow;
    const int flush = !lastRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    int status = Z_OK;
    do {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      status = deflate(&stream, flush);
      band.bytes.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.avail_out);
    } while (status == Z_OK && stream.avail_out == 0);
    ok = (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) &&
         stream.avail_in == 0 && (flush != Z_FINISH || status == Z_STREAM_END);
  }
  band.length = static_cast<uLong>(rowBytes) * static_cast<uLong>(endRow - firstRow);
  band.ok = ok;
  deflateEnd(&stream);
  return band;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 8), static_cast<char>(value)};
  out.append(bytes, 4);
}

void appendChunk(std::string& out, const char type[4], std::string_view data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const auto typeAt = out.size();
  out.append(type, 4);
  out.append(data);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + typeAt),
                         static_cast<uInt>(data.size() + 4));
  appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::string encodePNG(const RenderedImage& image) {
  const int width = image.width();
  const int height = image.height();
  // The image is compressed in two bands at once, one on another core: deflating is most of the
  // cost of a widget, and the bands join into one stream, so the file is the same kind of PNG.
  const bool split = height >= 64 && std::thread::hardware_concurrency() > 1;
  const int middle = split ? height / 2 : height;
  DeflatedBand second;
  std::thread worker;
  if (split) {
    worker = std::thread([&] { second = deflateBand(image, middle, height, true); });
  }
  DeflatedBand first = deflateBand(image, 0, middle, !split);
  if (worker.joinable()) worker.join();
  if (!first.ok || (split && !second.ok)) return {};

  // zlib's header for a fast level and a 32 KiB window, the bands, then the whole checksum.
  std::string idat = "\x78\x01";
  idat += first.bytes;
  uLong adler = first.adler;
  if (split) {
    idat += second.bytes;
    adler = adler32_combine(adler, second.adler, static_cast<z_off_t>(second.length));
  }
  appendBigEndian(idat, static_cast<std::uint32_t>(adler));

  std::string header;
  appendBigEndian(header, static_cast<std::uint32_t>(width));
  appendBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace

  std::string out("\x89PNG\r\n\x1a\n", 8);
  out.reserve(idat.size() + 64);
  appendChunk(out, "IHDR", header);
  appendChunk(out, "IDAT", idat);
  appendChunk(out, "IEND", {});
  return out;
}

}  // namespace platform::ui
