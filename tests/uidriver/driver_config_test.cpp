/*
 * Tests how the UI driver's settings are resolved: the script path and results folder from
 * environment variables, a trigger file under the user's data folder that is found and claimed,
 * and the per-step timeout read from text. Every test passes a FakeEnv map instead of the real
 * environment, so each case sets exactly the names it needs. The trigger test works in a private
 * HOME made by TempFolder. The timeout test finishes under a comma-decimal locale.
 */
#include "uidriver/driver_config.h"

#include "comma_locale.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace mwui {
namespace {

// The map is captured by value, so the reader outlives the caller's map; a name not in it reads as
// an empty string, the same as one set to "".
EnvReader FakeEnv(std::map<std::string, std::string> values) {
  return [values](const std::string& name) {
    const auto found = values.find(name);
    return found == values.end() ? std::string{} : found->second;
  };
}

TEST(DriverConfig, EnvironmentRunsAndTheirResultsFolder) {
  // Each case is script, MWUI_OUT, expected results folder. With MWUI_OUT empty, only the last
  // extension of the file name becomes ".out": "rel/a.b.c" gives "rel/a.b.out", and dots in a
  // folder name or a leading dot are kept.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"/t/smoke.txt", "", "/t/smoke.out"}, {"/t/smoke", "", "/t/smoke.out"},
      {"/t/.hidden", "", "/t/.hidden.out"}, {"/t.d/smoke", "", "/t.d/smoke.out"},
      {"rel/a.b.c", "", "rel/a.b.out"},     {"/t/smoke.txt", "/elsewhere", "/elsewhere"},
  };
  for (const auto& [script, out, expected] : cases) {
    ScriptPaths paths;
    ASSERT_TRUE(ResolveDriverConfig({"tilted-rake", {}, {}},
                                    FakeEnv({{"MWUI_SCRIPT", script}, {"MWUI_OUT", out}}), paths));
    EXPECT_EQ(paths.script, script);
    EXPECT_EQ(paths.outDir, expected) << script;
    EXPECT_FALSE(paths.fromFile);
  }
}

TEST(DriverConfig, TriggerFileIsClaimedOnceAndOnlyAsARegularFile) {
  const TempFolder homeFolder("mwui-home");
  const std::filesystem::path home = homeFolder.Root();
  const auto folder = home / ".local" / "share" / "MarbleWorks" / "ui-test";
  std::filesystem::create_directories(folder);
  const EnvReader env = FakeEnv({{"HOME", home.string()}});
  EXPECT_EQ(TriggerFolder(env), folder.string());
  // An absolute XDG_DATA_HOME replaces HOME's folder, a relative one is ignored, and a relative or
  // missing HOME gives no folder at all.
  EXPECT_EQ(TriggerFolder(FakeEnv({{"HOME", home.string()}, {"XDG_DATA_HOME", "/data"}})),
            "/data/MarbleWorks/ui-test");
  EXPECT_EQ(TriggerFolder(FakeEnv({{"HOME", home.string()}, {"XDG_DATA_HOME", "data"}})), folder.string());
  EXPECT_EQ(TriggerFolder(FakeEnv({{"HOME", "relative"}})), "");
  EXPECT_EQ(TriggerFolder(FakeEnv({})), "");

  const DriverConfig config{"tilted-rake", {}, {}};
  EXPECT_FALSE(WantsDriver(config, env));
  std::filesystem::create_directory(folder / "tilted-rake.mwui");
  EXPECT_FALSE(WantsDriver(config, env)) << "a folder is no trigger";
  std::filesystem::remove(folder / "tilted-rake.mwui");
  std::ofstream(folder / "tilted-rake.mwui") << "mark new\n";
  // A stale taken file is planted so the claim below must replace it.
  std::ofstream(folder / "tilted-rake.mwui.taken") << "mark old\n";
  // Near-miss spellings and an empty slug match no trigger, even though one exists for the exact
  // slug.
  for (const std::string slug : {"Tilted-rake", "tilted rake", "tilted_rake", ""}) {
    EXPECT_FALSE(WantsDriver({slug, {}, {}}, env)) << slug;
    EXPECT_EQ(TriggerPath(slug, env), "") << slug;
  }
  EXPECT_TRUE(WantsDriver(config, FakeEnv({{"HOME", home.string()}, {"MWUI_SCRIPT", "/x.txt"}})));
  ScriptPaths paths;
  ASSERT_TRUE(
      ResolveDriverConfig(config, FakeEnv({{"HOME", home.string()}, {"MWUI_SCRIPT", "/x.txt"}}), paths));
  EXPECT_TRUE(std::filesystem::exists(folder / "tilted-rake.mwui"))
      << "the environment wins, trigger untouched";

  // Claiming renames the trigger to its ".taken" name and puts results in "out" beside it.
  ASSERT_TRUE(WantsDriver(config, env));
  ASSERT_TRUE(ResolveDriverConfig(config, env, paths));
  EXPECT_TRUE(paths.fromFile);
  EXPECT_EQ(paths.script, (folder / "tilted-rake.mwui.taken").string());
  EXPECT_EQ(paths.outDir, (folder / "out").string());
  EXPECT_FALSE(std::filesystem::exists(folder / "tilted-rake.mwui"));
  std::ifstream taken(paths.script);
  std::string line;
  std::getline(taken, line);
  EXPECT_EQ(line, "mark new") << "an older taken file is replaced";
  EXPECT_FALSE(ResolveDriverConfig(config, env, paths)) << "claimed once";
}

TEST(DriverConfig, StepTimeoutTakesAPositiveFiniteLeadingNumber) {
  // Any text with no positive finite leading number falls back to 10.0; "1e999" overflows and
  // "1e-999" underflows, so both fall back.
  const std::vector<std::pair<std::string, double>> cases{
      {"", 10.0},
      {"2.5", 2.5},
      {"5s", 5.0},
      {"  0.5", 0.5},
      {"+3", 3.0},
      {"0", 10.0},
      {"-3", 10.0},
      {"abc", 10.0},
      {"inf", 10.0},
      {"nan", 10.0},
      {"1e999", 10.0},
      {"1e-999", 10.0},
      // Read as strtod reads numbers: hexadecimal ones too, and the longest number at the start.
      {"0x1p-1", 0.5},
      {"0X18", 24.0},
      {"-0x1p-1", 10.0},
      {"\n\t.25", 0.25},
      {"1e", 1.0},
      {"7e+x", 7.0},
      {"0x", 10.0},
      {"infinity", 10.0},
      {"2,5", 2.0}};
  for (const auto& [text, expected] : cases) {
    EXPECT_DOUBLE_EQ(StepTimeoutFrom(FakeEnv({{"MWUI_STEP_TIMEOUT", text}})), expected) << text;
  }
  // The process locale has no say: a decimal comma locale still reads a point.
  fakes::CommaLocale comma;
  // Asserted so a machine without the locale fails here instead of passing without testing
  // anything.
  ASSERT_TRUE(comma.Active());
  EXPECT_DOUBLE_EQ(StepTimeoutFrom(FakeEnv({{"MWUI_STEP_TIMEOUT", "2.5"}})), 2.5);
  EXPECT_DOUBLE_EQ(StepTimeoutFrom(FakeEnv({{"MWUI_STEP_TIMEOUT", "2,5"}})), 2.0);
}

} // namespace
} // namespace mwui
