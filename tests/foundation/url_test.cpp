// URLs: the strict RFC 3986 reader, and file URLs to and from file-system paths.
#include "platform/foundation/url.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using platform::foundation::URL;

// Each reference must parse and come back from absoluteString byte for byte, so the reader keeps
// the text as given: no case folding of scheme or host, and no re-escaping.
TEST(URLParse, ReferencesAreKeptAsTheirText) {
  const char* cases[] = {
      "tarnix://agents",
      "tarnix://agent/5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B",
      "https://status.tarnix.app/incidents/calendar-sync?from=widget#top",
      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture",
      "mailto:ops@tarnix.app",
      "HTTPS://Example.COM/a%20b",
      "file:///tmp/a%20b",
      "//example.com/path",  // network-path reference
      "relative/path",
      "/absolute/path",
      "?query",
      "#fragment",
      "http://[::1]:8080/",
  };
  for (const char* text : cases) {
    const auto url = URL::parse(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(url->absoluteString(), text);
  }
}

TEST(URLParse, NonReferencesAreNoURL) {
  using namespace std::string_view_literals;
  // string_view with the sv literal keeps the embedded NUL of one case; a const char* array would
  // end that text at the NUL and test a different string.
  const std::string_view cases[] = {
      "",
      " ",
      "tarnix://agents ",
      "https://example.com/a b",
      "https://example.com/café",  // not percent-encoded by the writer
      "https://example.com/%zz",
      "https://example.com/%2",
      "http://[::1/",
      "tarnix://agents\0"sv,
      "a<b>",
      "https://example.com/{x}",
      "1http://example.com",
  };
  // Each text must give an empty result, covering blanks, raw non-ASCII bytes, bad or short
  // percent escapes, an unclosed IP literal and a scheme starting with a digit.
  for (const auto text : cases) EXPECT_FALSE(URL::parse(text)) << text;
}

TEST(URLParse, SchemeIsLowerCaseAndEmptyForRelativeReferences) {
  EXPECT_EQ(URL::parse("HTTPS://Example.COM/")->scheme(), "https");
  EXPECT_EQ(URL::parse("tarnix://logs")->scheme(), "tarnix");
  // A colon after the first slash does not make a scheme, so this relative reference reports an
  // empty scheme.
  EXPECT_EQ(URL::parse("relative/a:b")->scheme(), "");
  EXPECT_EQ(URL::parse("/a:b")->scheme(), "");
  // isFileURL goes by the lower-cased scheme, so "FILE" counts as a file URL.
  EXPECT_TRUE(URL::parse("FILE:///tmp")->isFileURL());
  EXPECT_FALSE(URL::parse("tarnix://logs")->isFileURL());
}

TEST(FileURL, PathsRoundTripThroughEscaping) {
  const char* paths[] = {
      "/home/ada/.local/share/group-containers/group.tarnix.shared",
      "/tmp/with space/and%percent/and#hash?and",
      "/tmp/ünïcödé/文件",
      "/",
  };
  for (const char* path : paths) {
    const URL url = URL::fileURLWithPath(path, false);
    // Whatever fileURLWithPath escapes must be accepted again by the strict reader.
    EXPECT_TRUE(URL::parse(url.absoluteString())) << url.absoluteString();
    EXPECT_TRUE(url.isFileURL());
    // path() must undo the escaping exactly, including a literal '%', '#', '?' and multi-byte
    // characters.
    EXPECT_EQ(url.path(), path) << url.absoluteString();
  }
  // A space becomes %20 and '#' becomes %23, so the '#' is not read as a fragment start.
  EXPECT_EQ(URL::fileURLWithPath("/tmp/a b#c", false).absoluteString(), "file:///tmp/a%20b%23c");
  EXPECT_EQ(URL::fileURLWithPath("/tmp/dir", true).absoluteString(), "file:///tmp/dir/");
  // A path that already ends in '/' gets no second slash when marked as a directory.
  EXPECT_EQ(URL::fileURLWithPath("/tmp/dir/", true).absoluteString(), "file:///tmp/dir/");
  // A directory's path comes back without its trailing slash.
  EXPECT_EQ(URL::fileURLWithPath("/tmp/dir", true).path(), "/tmp/dir");
}

TEST(FileURL, RelativePathIsUnderTheWorkingDirectory) {
  const URL url = URL::fileURLWithPath("some file", false);
  // A relative path is resolved against the process's current working directory when the URL is
  // made.
  EXPECT_EQ(url.path(), (std::filesystem::current_path() / "some file").string());
}

TEST(FileURL, AppendingComponentsEscapesAndKeepsTheSeparator) {
  const URL dir = URL::fileURLWithPath("/data/group containers", true);
  const URL file = dir.appendingPathComponent("widget-snapshot.json", false);
  EXPECT_EQ(file.absoluteString(), "file:///data/group%20containers/widget-snapshot.json");
  EXPECT_EQ(file.path(), "/data/group containers/widget-snapshot.json");

  const URL noSlash = URL::fileURLWithPath("/data", false);
  EXPECT_EQ(noSlash.appendingPathComponent("a b", true).absoluteString(), "file:///data/a%20b/");
  // A leading slash in the component does not double the separator, and '?' stays part of the path
  // instead of starting a query.
  EXPECT_EQ(noSlash.appendingPathComponent("/x?y", false).path(), "/data/x?y");
  // An inner '/' in the component is kept as a separator, adding two segments.
  EXPECT_EQ(noSlash.appendingPathComponent("x/y", false).path(), "/data/x/y");
  // The new segment goes before a query or a fragment.
  EXPECT_EQ(URL::parse("https://h/a?q#f")->appendingPathComponent("b", false).absoluteString(),
            "https://h/a/b?q#f");
}

TEST(FileURL, PathIsOnlyForLocalFiles) {
  EXPECT_EQ(URL::parse("file://localhost/tmp/x")->path(), "/tmp/x");
  EXPECT_EQ(URL::parse("file:/tmp/x")->path(), "/tmp/x");
  EXPECT_EQ(URL::parse("file:///tmp/x?q#f")->path(), "/tmp/x");
  // path() is empty for a file URL naming a host other than localhost, and for any non-file
  // scheme.
  EXPECT_FALSE(URL::parse("file://server/share/x")->path());
  EXPECT_FALSE(URL::parse("https://example.com/x")->path());
  // An escaped NUL would cut the path short where it is handed to the system.
  EXPECT_FALSE(URL::parse("file:///tmp/x%00y")->path());
}

TEST(URLParse, LongReferencesWithManySegments) {
  std::string text = "https://example.com";
  // 2000 segments make a reference tens of thousands of characters long.
  for (int i = 0; i < 2'000; ++i) text += "/segment" + std::to_string(i);
  text += "?q=1#f";
  EXPECT_TRUE(URL::parse(text));
  EXPECT_TRUE(URL::parse("//h/" + text.substr(8)));  // a relative reference
  // A single trailing space makes the long reference invalid.
  EXPECT_FALSE(URL::parse(text + " "));
}
