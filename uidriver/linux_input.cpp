// LinuxInput: synthetic mouse and key events sent straight to the editor window (never through the
// display server, so the real pointer does not move), the layer's keyboard table around a key, and the
// layer's own menu and dialog windows found through its registry.
#include "framework/platform/key_codes.h"
#include "framework/platform/utf8.h"
#include "framework/platform/window.h"
#include "uidriver/linux_driver.h"
#include "uidriver/linux_driver_state.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <vector>

namespace mwui {

namespace {

// A key name that scripts use, with its virtual-key code and the character sent as typed text. 0
// there means no character.
struct NamedKey {
  const char* name;
  int vk;
  char32_t character;
};

// Escape, return, tab and backspace carry control characters, which IsTyped rejects. So they send
// KeyDown and KeyUp only, like the arrows.
constexpr NamedKey kNamedKeys[] = {
    {"escape", platform::vk::kEscape, 27}, {"return", platform::vk::kReturn, 13},
    {"tab", platform::vk::kTab, 9},        {"backspace", platform::vk::kBack, 8},
    {"up", platform::vk::kUp, 0},          {"down", platform::vk::kDown, 0},
    {"left", platform::vk::kLeft, 0},      {"right", platform::vk::kRight, 0}};

// Decodes UTF-8 into code points (platform::DecodeUtf8 says what malformed bytes give).
std::vector<char32_t> DecodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < text.size();) {
    out.push_back(platform::DecodeUtf8(text, at));
  }
  return out;
}

bool IsMenu(const platform::TopLevel* t) {
  return t->Kind() == platform::WindowKind::PopupMenu;
}

// Printable means no C0 control and no DEL. Every code point from 0x80 up counts, U+FFFD included.
bool IsTyped(char32_t c) {
  return c >= 0x20 && c != 0x7F;
}

// Sets `flag` for the lifetime of the object and puts back its earlier value after, also when the send
// it brackets re-enters the driver.
class FlagScope {
public:
  // The earlier value is kept so that nested scopes unwind correctly: an inner scope puts back
  // true and the outer one puts back false.
  explicit FlagScope(bool& flag) : mFlag(flag), mBefore(flag) { mFlag = true; }
  ~FlagScope() { mFlag = mBefore; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

private:
  bool& mFlag;
  bool mBefore;
};

} // namespace

float WheelNotchesFor(double dy) {
  // Example: dy 1.5 gives 180 and then 1.5 notches. dy -0.5 gives -60, fmod keeps -60, adding
  // 65536 gives 65476, and that maps back to -60, or -0.5. dy 300 gives 36000, which wraps to
  // -29536, or about -246.13.
  const double rounded = std::round(dy * 120.0);
  // Infinite or NaN deltas scroll nothing.
  if (!std::isfinite(rounded)) {
    return 0.f;
  }
  // fmod is exact, so this is the low 16 bits of the integer whatever its size.
  double low = std::fmod(rounded, 65536.0);
  if (low < 0) {
    low += 65536.0;
  }
  const int delta = low >= 32768.0 ? static_cast<int>(low) - 65536 : static_cast<int>(low);
  return static_cast<float>(delta) / 120.f;
}

LinuxInput::LinuxInput(platform::Window& windowIn, std::function<float()> uiScaleIn, const bool* closed)
    : window(windowIn), uiScale(std::move(uiScaleIn)), hostClosed(closed) {}

float LinuxInput::Scale() const {
  // A missing callback, or a scale of zero or less, falls back to 1.
  const float scale = uiScale ? uiScale() : 1.f;
  return scale > 0.f ? scale : 1.f;
}

void LinuxInput::SendMouse(platform::Event event, float x, float y) {
  const float scale = Scale();
  // Script coordinates are scaled and then truncated toward zero, for example scale 1.5 and x 10.5
  // give 15.
  event.x = std::trunc(scale * x);
  event.y = std::trunc(scale * y);
  // The window filter lets a mouse event through while `injecting` is set, so only these synthetic
  // events reach the editor during a run.
  FlagScope injecting(DriverFlags().injecting);
  window.Send(event);
}

void LinuxInput::Hover(float x, float y) {
  platform::Event e;
  e.type = platform::EventType::MouseMove;
  SendMouse(e, x, y);
}

void LinuxInput::ButtonDown(std::int32_t button, float x, float y, std::int32_t clicks) {
  platform::Event e;
  e.type = platform::EventType::MouseDown;
  const bool right = button == kButtonRight;
  e.button = right ? platform::MouseButton::Right : platform::MouseButton::Left;
  // Only a left press can be a double click. Two or more clicks send 2, and a right press always
  // sends 1.
  e.clicks = !right && clicks >= 2 ? 2 : 1;
  e.mods.leftButton = !right;
  e.mods.rightButton = right;
  SendMouse(e, x, y);
}

void LinuxInput::DragMove(std::int32_t button, float x, float y) {
  platform::Event e;
  e.type = platform::EventType::MouseMove;
  // Button 0 is the left button here, and any other value is the right one.
  e.mods.leftButton = button == 0;
  e.mods.rightButton = button != 0;
  SendMouse(e, x, y);
}

void LinuxInput::ButtonUp(std::int32_t button, float x, float y, std::int32_t) {
  platform::Event e;
  e.type = platform::EventType::MouseUp;
  e.button = button != 0 ? platform::MouseButton::Right : platform::MouseButton::Left;
  SendMouse(e, x, y);
}

void LinuxInput::Wheel(float x, float y, double dy) {
  platform::Event e;
  e.type = platform::EventType::Wheel;
  e.wheelDy = WheelNotchesFor(dy);
  SendMouse(e, x, y);
}

bool LinuxInput::Key(const KeyCombo& combination, std::string& detail) {
  int vk = 0;
  char32_t character = 0;
  bool named = false;
  // Names compare exactly and case-sensitively, so "Escape" is not named and is sent as the
  // character 'E'.
  for (const NamedKey& key : kNamedKeys) {
    if (combination.key == key.name) {
      vk = key.vk;
      character = key.character;
      named = true;
    }
  }
  if (!named) {
    // Bytes that are not UTF-8 become U+FFFD, as the system converts such text; only no text at all
    // cannot be sent.
    const std::vector<char32_t> decoded = DecodeUtf8(combination.key);
    if (decoded.empty()) {
      detail = "bad key";
      return false;
    }
    // Only the first code point is sent, so "ab" presses 'a'.
    character = decoded[0];
    if (combination.shift) {
      character = static_cast<char32_t>(std::towupper(static_cast<std::wint_t>(character)));
    }
    // When no virtual key is found (0), no KeyDown or KeyUp goes out, only the Char event.
    vk = platform::VirtualKeyForChar(character);
  }
  // Cmd is pressed as Ctrl.
  const bool ctrl = combination.ctrl || combination.cmd;
  auto& keyboard = platform::KeyboardState::Instance();
  // The saved table is kept in the object so that a tick running nested inside one of the sends
  // below can put the real state back through RestoreKeyboard.
  savedKeyboard = keyboard.Get();
  platform::KeyboardState::Table synthetic = savedKeyboard;
  const auto press = [&synthetic](int a, int b) {
    // ORs 0x80 into both the generic and the left-hand entry of the modifier, keeping that entry's
    // other bits.
    synthetic[static_cast<std::size_t>(a)] |= 0x80;
    synthetic[static_cast<std::size_t>(b)] |= 0x80;
  };
  if (ctrl) {
    press(platform::vk::kControl, platform::vk::kLeftControl);
  }
  if (combination.shift) {
    press(platform::vk::kShift, platform::vk::kLeftShift);
  }
  if (combination.alt) {
    press(platform::vk::kMenu, platform::vk::kLeftMenu);
  }
  // The table is installed before any send so the editor sees the modifiers when it reads the
  // keyboard state.
  keyboard.Set(synthetic);
  keyboardSaved = true;

  platform::Event down;
  down.type = platform::EventType::KeyDown;
  down.vk = vk;
  down.mods.shift = combination.shift;
  down.mods.ctrl = ctrl;
  down.mods.alt = combination.alt;
  if (IsTyped(character)) {
    down.utf8 = platform::EncodeUtf8(character);
  }
  if (vk != 0) {
    window.Send(down);
  }
  // The layer's character events are typed text (as its X11 backend makes them): none for control
  // characters or while Ctrl or Alt is held.
  if (IsTyped(character) && !ctrl && !combination.alt && !IsHostClosed()) {
    platform::Event typed;
    typed.type = platform::EventType::Char;
    typed.utf8 = platform::EncodeUtf8(character);
    typed.mods = down.mods;
    window.Send(typed);
  }
  if (vk != 0 && !IsHostClosed()) {
    platform::Event up = down;
    up.type = platform::EventType::KeyUp;
    window.Send(up);
  }
  // RestoreKeyboard clears `keyboardSaved`, so a nested tick that already restored the table makes
  // this call do nothing.
  RestoreKeyboard();
  detail = "to editor";
  return true;
}

void LinuxInput::RestoreKeyboard() {
  if (keyboardSaved) {
    platform::KeyboardState::Instance().Set(savedKeyboard);
    keyboardSaved = false;
  }
}

void LinuxInput::Type(const std::string& text) {
  // Unlike Key, every code point is sent, control characters included, as Char events with no key
  // events and no modifiers.
  for (const char32_t c : DecodeUtf8(text)) {
    if (IsHostClosed()) {
      return;
    }
    platform::Event typed;
    typed.type = platform::EventType::Char;
    typed.utf8 = platform::EncodeUtf8(c);
    window.Send(typed);
  }
}

bool LinuxInput::CanCapture(std::string& detail) {
  if (!window.IsVisible()) {
    detail = "editor window not visible";
    return false;
  }
  return true;
}

void LinuxInput::CloseHostWindow() {
  // The close is posted, where every other action is sent.
  window.Post(platform::MakeEvent(platform::EventType::Close));
}

namespace {

// Collects visible dialogs owned by the editor window, leaving the editor itself out.
std::vector<platform::TopLevel*> OpenDialogsOf(const platform::Window& window) {
  std::vector<platform::TopLevel*> dialogs;
  for (platform::TopLevel* t : platform::WindowRegistry::Instance().List()) {
    if (t != &window && t->Kind() == platform::WindowKind::Dialog && t->IsVisible() &&
        platform::WindowRegistry::IsOwnedBy(t, &window)) {
      dialogs.push_back(t);
    }
  }
  return dialogs;
}

} // namespace

bool LinuxInput::IsModalOpen() {
  return !OpenDialogsOf(window).empty();
}

void LinuxInput::CancelModals() {
  auto& registry = platform::WindowRegistry::Instance();
  const std::vector<platform::TopLevel*> dialogs = OpenDialogsOf(window);
  // A cancel may close and free other windows: each one is looked up again before it is touched.
  for (platform::TopLevel* dialog : dialogs) {
    // The list is read again on each pass because an earlier Cancel may have removed entries.
    const auto& live = registry.List();
    if (std::find(live.begin(), live.end(), dialog) != live.end()) {
      dialog->Cancel();
    }
  }
}

namespace {

// The search stops at the first visible popup owned by the editor. A popup that is not a
// MenuWindow yields null here.
platform::MenuWindow* OpenMenuOf(const platform::Window& window) {
  for (platform::TopLevel* t : platform::WindowRegistry::Instance().List()) {
    if (IsMenu(t) && t->IsVisible() && platform::WindowRegistry::IsOwnedBy(t, &window)) {
      return dynamic_cast<platform::MenuWindow*>(t);
    }
  }
  return nullptr;
}

} // namespace

bool LinuxInput::IsNativeMenuOpen() {
  return OpenMenuOf(window) != nullptr;
}

// There are three outcomes: no menu, an item chosen, or the menu's ChooseItem refusing the name.
std::int32_t LinuxInput::ChooseNativeMenuItem(const std::string& item, std::string& detail) {
  platform::MenuWindow* menu = OpenMenuOf(window);
  if (menu == nullptr) {
    detail = "no native menu";
    return kNoNativeMenu;
  }
  return menu->ChooseItem(item, detail) ? kNativeMenuChosen : kNativeMenuFailed;
}

void LinuxInput::CancelNativeMenu() {
  if (platform::MenuWindow* menu = OpenMenuOf(window)) {
    menu->Cancel();
  }
}

std::string LinuxInput::EnvironmentJson() {
  const char* display = std::getenv("DISPLAY");
  // DISPLAY counts as an interactive desktop only when it is set and not empty.
  const bool interactive = display != nullptr && display[0] != '\0';
  // Members are returned without braces so that the caller can splice them into a larger object.
  return std::string("\"interactiveDesktop\":") + (interactive ? "true" : "false") +
         ",\"windowVisible\":" + (window.IsVisible() ? "true" : "false") +
         ",\"delivery\":\"Window::Send\",\"realMouse\":\"" + (IsDroppingRealMouse() ? "dropped" : "passed") +
         "\"";
}

} // namespace mwui
