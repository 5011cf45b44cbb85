// Localizable texts: the key is shown where no translation exists, and "%lld" is filled in with
// the 64-bit argument in decimal, never read as a printf format.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/ui/view.hpp"
#include "ui_fixtures.hpp"

namespace platform::ui {
namespace {

TEST(Localization, KeysAndNumbers) {
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
  constexpr auto highest = std::numeric_limits<std::int64_t>::max();
  struct Case {
    LocalizedStringKey key;
    std::string shown;
  };
  const Case cases[] = {
      {"Open Tarnix to update this widget.", "Open Tarnix to update this widget."},
      {"", ""},
      {LocalizedStringKey("%lld", 0), "0"},
      {LocalizedStringKey("%lld", -42), "-42"},
      {LocalizedStringKey("%lld", lowest), "-9223372036854775808"},
      {LocalizedStringKey("%lld", highest), "9223372036854775807"},
      {LocalizedStringKey("%lld of %lld", 3), "3 of %lld"},
      {LocalizedStringKey("%s %n %lld%%", 7), "%s %n 7%%"},
      {"%lld", "%lld"},  // a literal key has no argument to fill in
  };
  for (const auto& c : cases) EXPECT_EQ(localizedString(c.key), c.shown) << c.key.key();
}

TEST(Localization, TextShowsTheLookedUpString) {
  static const FixedAdvanceTextMeasurer measurer;
  const auto layout = layoutWidget(Text(LocalizedStringKey("%lld", -7)), {100, 100}, {}, measurer);
  ASSERT_EQ(layout.nodes.size(), 1u);
  EXPECT_EQ(*layout.nodes[0].text, "-7");
  // Verbatim text is never looked up, even when it looks like a format.
  const auto verbatimLayout = layoutWidget(Text(verbatim, "%lld"), {100, 100}, {}, measurer);
  EXPECT_EQ(*verbatimLayout.nodes[0].text, "%lld");
}

// A catalogue of its own, compiled here, so that the test does not depend on the shipped texts.
TEST(Localization, TranslationsComeFromTheCatalogue) {
  const auto directory = std::filesystem::temp_directory_path() / "tarnix-ui-localization-test";
  std::filesystem::create_directories(directory / "de" / "LC_MESSAGES");
  {
    std::ofstream po(directory / "test.po");
    po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
       << "msgid \"Hello\"\nmsgstr \"Hallo\"\n\n"
       << "msgid \"%lld agents\"\nmsgstr \"Agenten: %lld (%s)\"\n";
  }
  const auto mo = directory / "de" / "LC_MESSAGES" / "tarnix-ui-test.mo";
  const std::string compile =
      "msgfmt -o '" + mo.string() + "' '" + (directory / "test.po").string() + "'";
  ASSERT_EQ(std::system(compile.c_str()), 0);

  setenv("LANGUAGE", "de", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  setLocalizationCatalogue("tarnix-ui-test", directory.string());
  const auto hello = localizedString("Hello");
  const auto agents = localizedString(LocalizedStringKey("%lld agents", -12));
  const auto missing = localizedString("Not in the catalogue");
  setLocalizationCatalogue("tarnix-widgets", std::string(TARNIX_BINARY_DIR) + "/locale");
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
  std::filesystem::remove_all(directory);

  EXPECT_EQ(hello, "Hallo");
  EXPECT_EQ(agents, "Agenten: -12 (%s)");
  EXPECT_EQ(missing, "Not in the catalogue");
}

}  // namespace
}  // namespace platform::ui
