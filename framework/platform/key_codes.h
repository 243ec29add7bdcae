#pragma once

// Windows virtual-key codes: the one set of key codes the window layer's events and keyboard state
// table, the graphics layer, the standalone and the automation driver speak. Letters and digits are their
// upper-case ASCII codes ('Q', '7').

namespace platform::vk {

inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kMenu = 0x12; // Alt
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kDelete = 0x2E;
inline constexpr int kF1 = 0x70; // F1..F12 follow in order
// The left-hand modifier keys, which a keyboard state table marks beside the generic ones.
inline constexpr int kLeftShift = 0xA0;
inline constexpr int kLeftControl = 0xA2;
inline constexpr int kLeftMenu = 0xA4;
inline constexpr int kComma = 0xBC;

} // namespace platform::vk
