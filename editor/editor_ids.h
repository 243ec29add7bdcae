#pragma once

// Control tags and group names of the editor layout. The flavor view shows and hides the groups; the
// automation port finds the flip switch, the output knob and the PERFORM chip by their tags.

#include "product_info.h"

inline constexpr int kTagFlipSwitch = 900;
inline constexpr int kTagOutputKnob = 902;
inline constexpr int kTagPerformChip = 903;
inline constexpr int kTagSourceButtons = 904;

inline constexpr const char* kGroupFront = "front";
inline constexpr const char* kGroupSimple = "simple";
inline constexpr const char* kGroupTwin = "twin";
inline constexpr const char* kGroupScream = "scream";
inline constexpr const char* kGroupTwinMode = "twinMode";
inline constexpr const char* kGroupScreamMode = "screamMode";
inline constexpr const char* kGroupGateFront = "gateFront";
inline constexpr const char* kGroupBack = "back";
inline constexpr const char* kGroupDualBack = "dualBack";
inline constexpr const char* kGroupTwinBack = "twinBack";
inline constexpr const char* kGroupGateBack = "gateBack";
inline constexpr const char* kGroupChaosBack = "chaosBack";
inline constexpr const char* kGroupKeytrack = "keytrack";
inline constexpr const char* kGroupSense = "sense";
inline constexpr const char* kGroupQuality = "quality";
inline constexpr const char* kGroupChaosQuality = "chaosQuality";
inline constexpr const char* kGroupPerform = "perform";

// The plate on which the filter panel is drawn, and the two window sizes.
inline constexpr float kPlateWidth = static_cast<float>(product::kPlateWidth);
inline constexpr float kPlateHeight = static_cast<float>(product::kPlateHeight);
