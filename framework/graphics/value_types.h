// Plain value types shared by the drawing layer, the controls and the editor: rectangles, colours,
// blending, text styles, mouse modifiers, key presses and fill patterns. Any thread may use them.
#pragma once

#include "framework/platform/key_codes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace iplug::igraphics {

// Logical-pixel rectangle (left, top, right, bottom).
struct IRECT {
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return 0.5f * (L + R); }
  constexpr float MH() const { return 0.5f * (T + B); }
  constexpr bool Empty() const { return !(R > L && B > T); }

  // Half-open: a point on the right or bottom edge is outside, so adjacent rectangles never share a point.
  constexpr bool Contains(float x, float y) const { return L <= x && x < R && T <= y && y < B; }
  constexpr bool Contains(const IRECT& r) const { return r.L >= L && r.R <= R && r.T >= T && r.B <= B; }
  constexpr bool Intersects(const IRECT& r) const { return L < r.R && r.L < R && T < r.B && r.T < B; }

  constexpr IRECT Intersect(const IRECT& r) const {
    IRECT out{std::max(L, r.L), std::max(T, r.T), std::min(R, r.R), std::min(B, r.B)};
    return out.Empty() ? IRECT{} : out;
  }
  // The union ignores empty rectangles, so an empty accumulator can start a union of dirty areas.
  constexpr IRECT Union(const IRECT& r) const {
    if (Empty()) {
      return r;
    }
    if (r.Empty()) {
      return *this;
    }
    return {std::min(L, r.L), std::min(T, r.T), std::max(R, r.R), std::max(B, r.B)};
  }

  constexpr IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }
  constexpr void Translate(float dx, float dy) { *this = GetTranslated(dx, dy); }
  // Positive padding grows the rectangle on every side; negative padding shrinks it.
  constexpr IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
  constexpr IRECT GetPadded(float l, float t, float r, float b) const { return {L + l, T + t, R + r, B + b}; }
  constexpr IRECT GetInset(float p) const { return GetPadded(-p); }
  constexpr void Pad(float p) { *this = GetPadded(p); }

  constexpr bool operator==(const IRECT&) const = default;
};

// Colour with alpha, each channel 0..255, written (alpha, red, green, blue).
struct IColor {
  int A = 255, R = 0, G = 0, B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  constexpr bool operator==(const IColor&) const = default;
};

inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};
inline constexpr IColor COLOR_GRAY{255, 127, 127, 127};

// Normal ("over") blending with an overall opacity weight 0..1.
struct IBlend {
  float weight = 1.f;
};

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

// A text style. An empty font id selects the framework's default font ("Roboto-Regular").
struct IText {
  float size = 14.f;
  IColor FGColor = COLOR_BLACK;
  std::string font;
  EAlign align = EAlign::Center;
  EVAlign VAlign = EVAlign::Middle;
  float angle = 0.f;
  IColor TextEntryBGColor = COLOR_WHITE;
  IColor TextEntryFGColor = COLOR_BLACK;

  IText() = default;
  explicit IText(float sizePx, const IColor& color = COLOR_BLACK, const char* fontId = nullptr,
                 EAlign horizontal = EAlign::Center, EVAlign vertical = EVAlign::Middle, float angleDeg = 0.f,
                 const IColor& entryBG = COLOR_WHITE, const IColor& entryFG = COLOR_BLACK)
      : size(sizePx), FGColor(color), font(fontId ? fontId : ""), align(horizontal), VAlign(vertical),
        angle(angleDeg), TextEntryBGColor(entryBG), TextEntryFGColor(entryFG) {}
};

// Mouse buttons and modifier keys of one pointer event; touchId 0 is the mouse.
struct IMouseMod {
  bool L = false, R = false, S = false, C = false, A = false;
  std::uint64_t touchId = 0;
};

// The window layer's virtual-key codes, as IKeyPress::VK carries them.
namespace vk = ::platform::vk;

struct IKeyPress {
  int VK = 0;
  char utf8[5] = {0, 0, 0, 0, 0};
  bool S = false, C = false, A = false;

  IKeyPress() = default;
  IKeyPress(const char* text, int virtualKey, bool shift = false, bool ctrl = false, bool alt = false)
      : VK(virtualKey), S(shift), C(ctrl), A(alt) {
    if (text) {
      std::strncpy(utf8, text, 4);
    }
  }
};

struct IColorStop {
  IColor color;
  float offset = 0.f;
};

enum class EPatternType { Solid, Linear, Radial };

// A fill pattern: a solid colour or a two-stop gradient that pads beyond its ends.
struct IPattern {
  EPatternType type = EPatternType::Solid;
  std::array<float, 4> geometry{}; // linear: x1, y1, x2, y2; radial: cx, cy, r
  std::array<IColorStop, 2> stops{};

  IPattern() = default;
  IPattern(const IColor& c) : stops{IColorStop{c, 0.f}, IColorStop{c, 1.f}} {} // NOLINT: implicit on purpose

  static IPattern CreateLinearGradient(float x1, float y1, float x2, float y2, const IColorStop& s0,
                                       const IColorStop& s1) {
    IPattern p;
    p.type = EPatternType::Linear;
    p.geometry = {x1, y1, x2, y2};
    p.stops = {s0, s1};
    return p;
  }
  static IPattern CreateRadialGradient(float cx, float cy, float r, const IColorStop& s0,
                                       const IColorStop& s1) {
    IPattern p;
    p.type = EPatternType::Radial;
    p.geometry = {cx, cy, r, 0.f};
    p.stops = {s0, s1};
    return p;
  }
};

enum class EFillRule { Winding, EvenOdd };

struct IFillOptions {
  EFillRule fillRule = EFillRule::Winding;
  bool preserve = false;
};

} // namespace iplug::igraphics

// The graphics names are also reachable as iplug::IGraphics, iplug::IControl, ...
namespace iplug {
using namespace igraphics;
} // namespace iplug
