// The whole automation run against the real editor in a headless window: the input is the script. Whatever
// it says, every line of the results file must be valid UTF-8 and parse as one JSON object. The run has a
// short step timeout and a fixed span of the headless loop's virtual time, so nothing waits in real time;
// prompts get no chooser or message program, so nothing outside the process starts.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "editor/editor_hooks.h"
#include "framework/graphics/editor_window.h"
#include "framework/graphics/igraphics.h"
#include "framework/platform/headless.h"
#include "fuzz_scratch.h"
#include "uidriver/driver_config.h"
#include "uidriver/port/tarragon_port.h"

namespace {

// Scripts longer than this are cut: a run's cost grows with its steps, not with what each step says.
constexpr std::size_t kMaxScriptLines = 12;
constexpr std::chrono::milliseconds kRunSpan{4000};

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      point = lead & 0x07u;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0u) != 0x80u) {
        return false;
      }
      point = (point << 6) | (next & 0x3Fu);
    }
    const bool overlong = (extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

std::string FirstLines(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t line = 0; line < count && end < text.size(); ++line) {
    const std::size_t newline = text.find('\n', end);
    end = newline == std::string_view::npos ? text.size() : newline + 1;
  }
  return std::string(text.substr(0, end));
}

void CheckResults(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!IsValidUtf8(line)) {
      std::fprintf(stderr, "results line is not UTF-8: %s\n", line.c_str());
      std::abort();
    }
    const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
      std::fprintf(stderr, "results line is not a JSON object: %s\n", line.c_str());
      std::abort();
    }
  }
}

void SetUpOnce() {
  const std::string& scratch = FuzzScratchFolder();
  // Presets, settings and anything else the editor keeps per user stay in the scratch folder.
  setenv("HOME", scratch.c_str(), 1);
  setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
  setenv("MWUI_STEP_TIMEOUT", "0.3", 1);
  setenv("MWUI_SCRIPT", (scratch + "/run.mwui").c_str(), 1);
  setenv("MWUI_OUT", (scratch + "/out").c_str(), 1);
  TarragonEditorHooks hooks = MakeEditorHooks();
  hooks.startDriver = StartTarragonDriver;
  SetTarragonEditorHooks(std::move(hooks));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool setUp = (SetUpOnce(), true);
  static_cast<void>(setUp);
  const std::string& scratch = FuzzScratchFolder();
  const std::string results = scratch + "/out/results.jsonl";
  std::error_code ignored;
  std::filesystem::remove_all(scratch + "/out", ignored);
  std::ofstream(scratch + "/run.mwui", std::ios::binary | std::ios::trunc)
      << FirstLines(std::string_view(reinterpret_cast<const char*>(data), size), kMaxScriptLines);

  mwui::ResetDriverStartedForTesting();
  {
    Tarragon plugin{iplug::InstanceInfo{}};
    platform::HeadlessSystem system;
    std::unique_ptr<iplug::IGraphics> graphics(plugin.MakeEditorGraphics());
    if (!graphics || !plugin.LayoutEditor(*graphics)) {
      std::abort();
    }
    graphics->SetFileChooser([](const platform::FilePromptRequest&) { return std::vector<std::string>{}; });
    graphics->SetMessageBoxCommand(
        [](const platform::MessageRequest&) { return std::vector<std::string>{}; });
    auto window = iplug::igraphics::EditorWindow::Open(*graphics, system, {});
    if (!window) {
      std::abort();
    }
    window->Show();
    plugin.AttachEditor(*graphics, *graphics);
    system.Loop().AdvanceBy(kRunSpan);
    plugin.DetachEditor();
  }
  CheckResults(results);
  return 0;
}
