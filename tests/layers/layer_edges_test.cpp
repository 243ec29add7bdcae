// Every quoted #include of the source tree points down the layer order or stays inside its own layer.
// An upward include (the framework reaching into the product) or a sideways one (the engine using the
// framework, the window layer using graphics) fails here and names the file, the line and the two layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each layer with the layers it uses directly; what those use is allowed too. The longest folder that
// holds a file names its layer.
const std::map<std::string, std::set<std::string>>& LayerUses() {
  static const std::map<std::string, std::set<std::string>> uses = {
      {"engine", {}},
      {"framework/core", {}},
      {"framework/platform", {}},
      {"framework/prompt", {"framework/platform"}},
      {"framework/graphics", {"framework/core", "framework/prompt"}},
      {"framework/vst3/abi", {}},
      {"framework/vst3", {"framework/vst3/abi", "framework/graphics"}},
      {"framework/app", {"framework/graphics"}},
      {"resources", {"framework/graphics"}},
      // The art generator names each flavor's images after the engine's list of flavors.
      {"resources/artgen", {"resources", "engine"}},
      {"plugin", {"engine", "framework/core"}},
      {"editor", {"plugin", "framework/graphics", "resources"}},
      {"uidriver", {"framework/core", "framework/platform"}},
      {"uidriver/port", {"uidriver", "editor"}},
      {"tools", {"engine"}},
      {"products/standalone", {"framework/app", "editor", "uidriver/port"}},
      {"products/vst3", {"framework/vst3", "editor", "uidriver/port"}},
  };
  return uses;
}

// The layer of a path relative to the root ("framework/graphics/igraphics.h"), if it lies in one.
std::optional<std::string> LayerOf(const std::string& path) {
  std::optional<std::string> best;
  for (const auto& [layer, uses] : LayerUses()) {
    if (path.rfind(layer + "/", 0) == 0 && (!best || layer.size() > best->size())) {
      best = layer;
    }
  }
  return best;
}

bool MayUse(const std::string& from, const std::string& to) {
  std::set<std::string> seen;
  std::vector<std::string> open{from};
  while (!open.empty()) {
    const std::string layer = open.back();
    open.pop_back();
    if (layer == to) {
      return true;
    }
    if (seen.insert(layer).second) {
      const auto& uses = LayerUses().at(layer);
      open.insert(open.end(), uses.begin(), uses.end());
    }
  }
  return false;
}

// The quoted include of a line ("#include \"a/b.h\"" gives a/b.h), or nothing.
std::optional<std::string> QuotedInclude(const std::string& line) {
  const auto hash = line.find_first_not_of(" \t");
  if (hash == std::string::npos || line[hash] != '#') {
    return std::nullopt;
  }
  const auto word = line.find_first_not_of(" \t", hash + 1);
  if (word == std::string::npos || line.compare(word, 7, "include") != 0) {
    return std::nullopt;
  }
  const auto open = line.find('"', word + 7);
  const auto close = open == std::string::npos ? open : line.find('"', open + 1);
  if (close == std::string::npos) {
    return std::nullopt;
  }
  return line.substr(open + 1, close - open - 1);
}

// Where an include of `file` (relative to the root) resolves inside the tree: beside the file first,
// then from the root, as the build's include path has it. Nothing for files made by the build.
std::optional<std::string> Resolve(const fs::path& root, const std::string& file,
                                   const std::string& include) {
  for (const fs::path& candidate : {fs::path(file).parent_path() / include, fs::path(include)}) {
    if (fs::exists(root / candidate)) {
      return candidate.lexically_normal().generic_string();
    }
  }
  return std::nullopt;
}

struct Finding {
  std::string where; // file:line
  std::string what;
};

// The includes of `file` that leave its layer for one it may not use.
std::vector<Finding> CheckFile(const fs::path& root, const std::string& file) {
  std::vector<Finding> findings;
  const std::optional<std::string> from = LayerOf(file);
  if (!from) {
    return findings;
  }
  std::ifstream in(root / file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::optional<std::string> include = QuotedInclude(line);
    const std::optional<std::string> target = include ? Resolve(root, file, *include) : std::nullopt;
    const std::optional<std::string> to = target ? LayerOf(*target) : std::nullopt;
    const bool outsideLayers = target && !to;
    if (outsideLayers || (to && !MayUse(*from, *to))) {
      findings.push_back({file + ":" + std::to_string(number),
                          *from + " includes " + *target + (to ? " of " + *to : " outside every layer")});
    }
  }
  return findings;
}

bool IsSource(const fs::path& path) {
  static const std::set<std::string> kinds = {".h", ".hpp", ".cpp", ".cc", ".inc"};
  return kinds.count(path.extension().string()) != 0;
}

TEST(LayerEdges, EveryIncludeOfTheTreeStaysInItsLayerOrPointsDown) {
  const fs::path root = TARRAGON_SOURCE_DIR;
  std::vector<Finding> findings;
  int files = 0;
  std::set<std::string> topFolders;
  for (const auto& [layer, uses] : LayerUses()) {
    topFolders.insert(layer.substr(0, layer.find('/')));
  }
  for (const std::string& top : topFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (entry.is_regular_file() && IsSource(entry.path())) {
        ++files;
        const auto more = CheckFile(root, fs::relative(entry.path(), root).generic_string());
        findings.insert(findings.end(), more.begin(), more.end());
      }
    }
  }
  EXPECT_GT(files, 100) << "the tree was not found at " << root;
  for (const Finding& f : findings) {
    ADD_FAILURE() << f.where << ": " << f.what;
  }
}

TEST(LayerEdges, RulesFollowTheLayerOrder) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  const Case cases[] = {
      {"editor", "plugin", true},
      {"editor", "engine", true},                 // through the plug-in
      {"editor", "framework/platform", true},     // through graphics
      {"framework/graphics", "resources", false}, // the framework knows nothing of the product
      {"framework/app", "plugin", false},
      {"framework/platform", "framework/graphics", false},
      {"framework/app", "framework/vst3", false}, // sideways
      {"engine", "framework/core", false},
      {"framework/vst3/abi", "framework/vst3", false},
      {"uidriver", "plugin", false}, // the driver core sits on the framework only
      {"uidriver", "framework/core", true},
      {"uidriver/port", "editor", true},
      {"plugin", "editor", false},
      {"resources/artgen", "engine", true},
      {"resources", "engine", false}, // only the generator, not the resources the product embeds
      {"plugin", "resources", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayUse(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(LayerOf("framework/vst3/abi/funknown.h"), "framework/vst3/abi");
  EXPECT_EQ(LayerOf("framework/vst3/iplug_vst3.h"), "framework/vst3");
  EXPECT_EQ(LayerOf("uidriver/port/tarragon_port.h"), "uidriver/port");
  EXPECT_EQ(LayerOf("tests/support/temp_folder.h"), std::nullopt);
  EXPECT_EQ(QuotedInclude("  #  include \"a/b.h\" // why"), "a/b.h");
  EXPECT_EQ(QuotedInclude("#include <vector>"), std::nullopt);
  EXPECT_EQ(QuotedInclude("// #include \"a/b.h\""), std::nullopt);
}

} // namespace
