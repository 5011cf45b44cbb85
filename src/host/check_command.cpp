// `check`: tells a writer of the document whether the widgets accept it, and if not, where
// and why they reject it.
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "host/commands.hpp"
#include "platform/foundation/data.hpp"
#include "platform/foundation/data_read.hpp"

namespace host {

using platform::foundation::Data;

namespace {

// Reads in 64 KiB chunks until end of input and gives up as soon as the total passes
// kMaximumDocumentSize, so an endless stream is never held whole; a read error ends with a usage
// error too.
Data readStandardInput() {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const auto count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0) throw UsageError{"cannot read standard input"};
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
    if (bytes.size() > platform::foundation::kMaximumDocumentSize) {
      throw UsageError{"standard input is larger than a document may be"};
    }
  }
  return Data(bytes);
}

Data readFile(const platform::foundation::URL& url, const std::string& shownPath) {
  auto read = Data::contentsOf(url);
  if (!read) throw UsageError{"cannot read " + shownPath + ": " + read.error().reason};
  return std::move(read).value();
}

}  // namespace

int runCheck(const Catalogue& catalogue, const CheckOptions& options, std::ostream& out,
             std::ostream& err) {
  const auto& document = catalogue.document();
  // Without a check function there is nothing to run, so this is a usage error rather than a
  // rejection.
  if (!document.check) throw UsageError{"the extension offers no document check"};
  Data bytes;
  // Four cases: "-" reads standard input, "" is refused, any other path is read as a file, and no
  // file reads the document at the extension's own location.
  if (options.file == "-") {
    bytes = readStandardInput();
  } else if (options.file && options.file->empty()) {
    throw UsageError{"check takes a file, or - for standard input, not \"\""};
  } else if (options.file) {
    // The path is made absolute for the file URL, while messages show it as the user typed it.
    const auto path = std::filesystem::absolute(*options.file).string();
    bytes = readFile(platform::foundation::URL::fileURLWithPath(path, false), *options.file);
  } else {
    const auto url = document.location ? document.location() : std::nullopt;
    if (!url) throw UsageError{"no group container: set XDG_DATA_HOME or HOME, or --containers"};
    // The location may be missing or may answer none; either way it is a usage error naming the
    // environment settings.
    bytes = readFile(*url, url->path().value_or(url->absoluteString()));
  }

  const auto verdict = document.check(bytes);
  // A rejection exits 1 with the check's text on the error stream, apart from usage errors, which
  // are thrown and end with status 2.
  if (!verdict.accepted) {
    err << "rejected: " << verdict.text << "\n";
    return 1;
  }
  out << verdict.text << "\n";
  return 0;
}

}  // namespace host
