/*
 * Checks what a host sees of Tarragon's parameters, how Set stores stepped values, and the
 * plug-in's configuration and factory presets. kDeclared gives, per id, the kind, shape, label,
 * step and default display text, while names, defaults and ranges come from fe::kParamSpecs, so
 * both tables must agree on ids and on fe::kParamCount. Preset slots are compared value by value
 * with GetFactoryPresets, which ties their chunk layout to the parameter count.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "plugin/factory_presets.h"
#include "plugin/tarragon.h"

namespace {

using Kind = iplug::IParam::Kind;
using Shape = iplug::IParam::Shape::Id;

// One row of kDeclared; defaultText is what GetDisplayText gives right after construction, before
// any Set.
struct Declared {
  int id;
  Kind kind;
  Shape shape;
  const char* label;
  double step;
  const char* defaultText;
};

// Every parameter as the host sees it after construction.
const Declared kDeclared[] = {
    {0, Kind::List, Shape::Linear, "", 1, "CREAM"},
    {1, Kind::Continuous, Shape::Exp, "Hz", 0.01, "1200.00"},
    {2, Kind::Continuous, Shape::Linear, "", 0.001, "0.350"},
    {3, Kind::Continuous, Shape::Linear, "", 0.001, "0.000"},
    {4, Kind::Continuous, Shape::Linear, "", 0.001, "0.100"},
    {5, Kind::List, Shape::Linear, "", 1, "FOLLOW"},
    {6, Kind::Continuous, Shape::Linear, "", 0.001, "0.000"},
    {7, Kind::Continuous, Shape::Linear, "", 0.001, "0.400"},
    {8, Kind::Continuous, Shape::Linear, "", 0.001, "1.000"},
    {9, Kind::Switch, Shape::Linear, "", 1, "off"},
    {10, Kind::List, Shape::Linear, "", 1, "High"},
    {11, Kind::Continuous, Shape::Linear, "", 0.001, "1.000"},
    {12, Kind::Continuous, Shape::Linear, "", 0.001, "0.500"},
    {13, Kind::Switch, Shape::Linear, "", 1, "on"},
    {14, Kind::Continuous, Shape::Exp, "Hz", 0.01, "600.00"},
    {15, Kind::Continuous, Shape::Exp, "Hz", 0.01, "1800.00"},
    {16, Kind::Continuous, Shape::Linear, "", 0.001, "0.350"},
    {17, Kind::Continuous, Shape::Linear, "", 0.001, "0.350"},
    {18, Kind::Continuous, Shape::Linear, "", 0.001, "0.000"},
    {19, Kind::Continuous, Shape::Linear, "", 0.001, "0.000"},
    {20, Kind::Continuous, Shape::Linear, "", 0.001, "0.500"},
    {21, Kind::Switch, Shape::Linear, "", 1, "off"},
    {22, Kind::Switch, Shape::Linear, "", 1, "off"},
    {23, Kind::Continuous, Shape::Exp, "Hz", 0.01, "200.00"},
    {24, Kind::Continuous, Shape::Exp, "Hz", 0.01, "2000.00"},
    {25, Kind::Continuous, Shape::Linear, "", 0.001, "0.350"},
    {26, Kind::Continuous, Shape::Linear, "", 0.001, "0.350"},
    {27, Kind::Continuous, Shape::Exp, "x", 0.01, "1.00"},
    {28, Kind::Continuous, Shape::Linear, "", 0.001, "1.000"},
    {29, Kind::Continuous, Shape::Linear, "dB", 0.1, "0.0"},
    {30, Kind::Continuous, Shape::Linear, "", 0.001, "1.000"},
    {31, Kind::Continuous, Shape::Linear, "", 0.001, "0.000"},
    {32, Kind::Continuous, Shape::Linear, "", 0.001, "0.000"},
    {33, Kind::Switch, Shape::Linear, "", 1, "off"},
    {34, Kind::Continuous, Shape::Linear, "", 0.001, "0.500"},
    {35, Kind::Continuous, Shape::Linear, "", 0.001, "0.350"},
    {36, Kind::Switch, Shape::Linear, "", 1, "off"},
    {37, Kind::Continuous, Shape::Linear, "", 0.001, "0.500"},
    {38, Kind::Switch, Shape::Linear, "", 1, "off"},
    {39, Kind::Switch, Shape::Linear, "", 1, "off"},
    {40, Kind::Switch, Shape::Linear, "", 1, "off"},
    {41, Kind::Continuous, Shape::Linear, "", 0.001, "0.000"},
};

TEST(TarragonParameters, DeclaredAsTheHostSeesThem) {
  Tarragon plugin{iplug::InstanceInfo{}};
  ASSERT_EQ(plugin.NParams(), fe::kParamCount);
  // Only the row count is checked against the parameter count; each row's id picks both the
  // parameter and its spec, and the ids themselves are not checked for gaps or repeats.
  ASSERT_EQ(std::size(kDeclared), static_cast<std::size_t>(fe::kParamCount));
  for (const Declared& d : kDeclared) {
    const iplug::IParam& p = *plugin.GetParam(d.id);
    const fe::ParamSpec& spec = fe::kParamSpecs[static_cast<std::size_t>(d.id)];
    SCOPED_TRACE(spec.name);
    EXPECT_EQ(p.GetName(), spec.name);
    EXPECT_EQ(p.GetKind(), d.kind);
    EXPECT_EQ(p.GetShape(), d.shape);
    EXPECT_EQ(p.GetLabel(), d.label);
    EXPECT_EQ(p.GetStep(), d.step);
    EXPECT_EQ(p.GetDisplayText(), d.defaultText);
    EXPECT_EQ(p.Value(), spec.defaultValue);
    // The plug-in's cached copy must start equal to the parameter itself.
    EXPECT_EQ(plugin.CachedValue(d.id), spec.defaultValue);
    // List and Switch parameters start their range at 0 whatever spec.min says; only Continuous
    // ones take spec.min.
    EXPECT_EQ(p.GetMin(), d.kind == Kind::Continuous ? spec.min : 0.0);
    EXPECT_EQ(p.GetMax(), spec.max);
    // Exponential shapes place the default on a log scale: for min 10, max 1000 and default 100
    // this gives log 10 / log 100 = 0.5, where the linear formula would give 90 / 990 ≈ 0.091.
    const double expectedNorm = d.shape == Shape::Exp
                                    ? std::log(spec.defaultValue / spec.min) / std::log(spec.max / spec.min)
                                    : (spec.defaultValue - spec.min) / (spec.max - spec.min);
    EXPECT_NEAR(p.GetDefaultNormalized(), expectedNorm, 1e-12);
  }
  const iplug::IParam& flavor = *plugin.GetParam(fe::kParamFlavor);
  // The 11 names map flavor values 0 to 10; 10 is the top that the stepped cases below clamp to.
  ASSERT_EQ(flavor.NValueTexts(), 11);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(flavor.GetValueText(i), fe::kFlavorNames[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(plugin.GetParam(fe::kParamSource)->GetValueText(2), "PLAY");
  EXPECT_EQ(plugin.GetParam(fe::kParamProcessing)->GetValueText(0), "Med");
}

TEST(TarragonParameters, SteppedValuesRoundBeforeClamping) {
  Tarragon plugin{iplug::InstanceInfo{}};
  struct Case {
    int id;
    double in;
    double stored;
    const char* text;
  };
  // Set rounds a stepped value to the nearest step first and clamps after: Flavor 10.6 rounds to
  // 11, which clamps to 10, and Source 1.5 rounds up to 2. Continuous values are not rounded to
  // their step when stored: Output keeps -3.25 and only its one-decimal display shows -3.2, while
  // Cutoff 50000 is only clamped, to 20000.
  const Case cases[] = {
      {fe::kParamProcessing, 0.4, 0, "Med"},
      {fe::kParamFlavor, 3.6, 4, "LIQUID"},
      {fe::kParamFlavor, 10.6, 10, "CHIP"},
      {fe::kParamSource, 1.5, 2, "PLAY"},
      {fe::kParamPing, 0.49, 0, "off"},
      {fe::kParamPing, 0.5, 1, "on"},
      {fe::kParamCutoff, 50000, 20000, "20000.00"},
      {fe::kParamOutput, -3.25, -3.25, "-3.2"},
  };
  for (const Case& c : cases) {
    iplug::IParam& p = *plugin.GetParam(c.id);
    p.Set(c.in);
    EXPECT_EQ(p.Value(), c.stored) << p.GetName() << " " << c.in;
    EXPECT_EQ(p.GetDisplayText(), c.text) << p.GetName() << " " << c.in;
  }
}

TEST(TarragonParameters, ConfigurationTailEditorSizeAndPresetSlots) {
  Tarragon plugin{iplug::InstanceInfo{}};
  const iplug::Config& config = plugin.GetConfig();
  EXPECT_EQ(config.channelIOStr, "1-2 2-2");
  EXPECT_EQ(config.pluginName, "Tilted Rake");
  EXPECT_EQ(config.mfrName, "Marble Works");
  EXPECT_EQ(iplug::VersionString(config.vendorVersion), "1.0.4");
  EXPECT_EQ(config.uniqueID, 0x5472676EU);
  EXPECT_EQ(config.mfrID, 0x4D774678U);
  EXPECT_TRUE(config.plugDoesMidiIn);
  EXPECT_FALSE(config.plugDoesMidiOut);
  EXPECT_EQ(config.plugWidth, 460);
  EXPECT_EQ(plugin.GetTailSize(), iplug::kInfiniteTail);
  EXPECT_EQ(plugin.GetEditorWidth(), 869);
  EXPECT_EQ(plugin.GetEditorHeight(), 652);

  ASSERT_EQ(plugin.NPresets(), kFactoryPresetCount);
  const FactoryPreset* table = GetFactoryPresets();
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    const iplug::IPreset& slot = *plugin.GetPreset(i);
    EXPECT_EQ(slot.name, table[i].name);
    // Each preset chunk is 42 doubles of 8 bytes (336) with no header, unlike the 340 bytes of
    // WriteStateChunk with its 4-byte magic.
    ASSERT_EQ(slot.chunk.Size(), 336) << i;
    for (int id = 0; id < fe::kParamCount; ++id) {
      double v = 0;
      // GetDouble returns the position after the value it read, so parameter id sits at byte 8 ×
      // id and ends at 8 × id + 8; id 41 spans 328 to 336, the chunk's end.
      ASSERT_EQ(slot.chunk.GetDouble(v, 8 * id), 8 * id + 8);
      EXPECT_EQ(v, table[i].values[static_cast<std::size_t>(id)]) << "preset " << i << " param " << id;
    }
  }
}

} // namespace
