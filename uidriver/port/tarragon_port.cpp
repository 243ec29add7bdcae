/*
 * Gives the automation driver its view of this plug-in's editor. CollectControls walks the
 * editor's controls into entries made of a label, an id, a parameter, the control and a rect.
 * Locate keeps only entries whose clipped centre hits their own control, orders them in reading
 * order and matches a selector against them. SetSurface flips the back panel or switches the
 * flavor, and the flavor change is bracketed by gesture counting and host notification. Parameter
 * names map to indices through a name-key map built once at construction. Every method fetches the
 * editor through GetUI on each call and fails softly when there is none.
 */
#include "uidriver/port/tarragon_port.h"

#include "editor/editor_ids.h"
#include "editor/lit_buttons.h"
#include "editor/modular_knob.h"
#include "editor/perform/perform_controls.h"
#include "editor/personality_selector.h"
#include "editor/preset_bar.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "framework/graphics/stock_controls.h"
#include "framework/platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace {

// Once the miss list passes this size, one more ", ..." is added, so it can exceed the limit by
// its last item.
constexpr std::size_t kMissListLimitBytes = 1500;

// Only ASCII letters change, so UTF-8 bytes pass through untouched.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

mwui::Rect ToRect(const iplug::IRECT& r) {
  return mwui::Rect{r.L, r.T, r.R, r.B};
}

// The control would receive a mouse event at the point: it is shown, takes the mouse (or takes it
// while disabled), and its target contains the point.
bool IsCandidateHit(const iplug::IControl& c, float x, float y) {
  return !c.IsHidden() && !c.GetIgnoreMouse() && (!c.IsDisabled() || c.GetMouseEventsWhenDisabled()) &&
         c.GetTargetRECT().Contains(x, y);
}

// An all-zero rect counts as not laid out, and a 0x0 editor shows nothing. The rect is clipped to
// the editor, and its centre is hit-tested from the topmost control down. The first hit must be
// the entry's own control, or the entry is covered. Example: (-10,0,30,20) in a 100x100 editor
// clips to (0,0,30,20) with centre (15,10).
bool VisibleControlRect(iplug::igraphics::IGraphics& editor, const ControlEntry& entry, mwui::Rect& out) {
  if (entry.control == nullptr || entry.control->IsHidden()) {
    return false;
  }
  const auto w = static_cast<float>(editor.Width());
  const auto h = static_cast<float>(editor.Height());
  const mwui::Rect r = entry.rect;
  if ((r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) || (w == 0 && h == 0)) {
    return false;
  }
  if (!(r.right >= 0 && r.left < w && r.bottom >= 0 && r.top < h)) {
    return false;
  }
  const mwui::Rect c{std::max(r.left, 0.f), std::max(r.top, 0.f), std::min(r.right, w),
                     std::min(r.bottom, h)};
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
    return false;
  }
  const float cx = (c.left + c.right) * 0.5f;
  const float cy = (c.top + c.bottom) * 0.5f;
  for (int i = editor.NControls() - 1; i >= 0; --i) {
    iplug::IControl* candidate = editor.GetControl(i);
    if (candidate != nullptr && IsCandidateHit(*candidate, cx, cy)) {
      if (candidate != entry.control) {
        return false;
      }
      // The result is scaled by the draw scale into port coordinates. The hit test itself stays in
      // editor units.
      const float s = editor.GetDrawScale();
      out = mwui::Rect{c.left * s, c.top * s, c.right * s, c.bottom * s};
      return true;
    }
  }
  return false;
}

std::string KnobCaption(const ModularKnob& knob, Tarragon& plugin) {
  const int param = knob.GetParamIdx();
  const auto value = [&plugin](int p) { return std::trunc(plugin.GetParam(p)->Value()); };
  // The speed knob's caption follows the truncated source value: 0 gives release, 1 gives rate,
  // and anything else gives decay.
  if (param == fe::kParamSpeed) {
    const double source = value(fe::kParamSource);
    return source == 0 ? "release" : source == 1 ? "rate" : "decay";
  }
  if (param == fe::kParamType && value(fe::kParamFlavor) == fe::kFlavorAcid) {
    return "narrow";
  }
  if (param == fe::kParamCutoff && value(fe::kParamFlavor) == fe::kFlavorGate) {
    return "brightness";
  }
  return knob.Label();
}

std::string LitButtonsId(const LitButtons& buttons) {
  if (buttons.GetTag() == kTagFlipSwitch) {
    return "tr-flip";
  }
  switch (buttons.GetParamIdx()) {
  case fe::kParamSource:
    return "tr-source";
  case fe::kParamPing:
    return "tr-strike";
  case fe::kParamProcessing:
    return "tr-processing";
  case fe::kParamTwinDual:
  case fe::kParamScreamDual:
    return "tr-dual";
  case fe::kParamTwinLink:
    return "tr-link";
  default:
    return {};
  }
}

// A control with at most one segment gives a single entry. Otherwise there is a caption entry for
// the whole control and then one entry per equal-width cell, for example a width of 90 with 3
// segments gives cells 30 wide.
void AddLitButtons(LitButtons& buttons, std::vector<ControlEntry>& out) {
  const auto& segments = buttons.Segments();
  const int n = static_cast<int>(segments.size());
  const double v = buttons.GetValue();
  const bool hasParam = buttons.GetParamIdx() >= 0;
  const auto segmentLabel = [&](int i) -> std::string {
    if (hasParam) {
      return segments[static_cast<std::size_t>(i)];
    }
    // Without a parameter the labels say which segment is lit. Example: n 3 and v 0.5 round to
    // index 1, so segment 1 is "front" and the others are "back". A single segment is lit only
    // above 0.5.
    const bool lit = (n == 1 && v > 0.5) || (n > 1 && i == static_cast<int>(std::round((n - 1) * v)));
    return lit ? "front" : "back";
  };
  const iplug::IRECT& t = buttons.GetTargetRECT();
  const int param = buttons.GetParamIdx();
  if (n <= 1) {
    out.push_back(
        {n == 1 ? segmentLabel(0) : std::string{}, LitButtonsId(buttons), param, &buttons, ToRect(t)});
    return;
  }
  out.push_back({buttons.Caption() != nullptr ? buttons.Caption() : "", LitButtonsId(buttons), param,
                 &buttons, ToRect(t)});
  const float cell = (t.R - t.L) / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    // Segment entries have no id, so id selectors reach only the caption entry.
    out.push_back(
        {segmentLabel(i), "", param, &buttons,
         mwui::Rect{t.L + cell * static_cast<float>(i), t.T, t.L + cell * static_cast<float>(i + 1), t.B}});
  }
}

} // namespace

// Keeps ASCII letters and digits with their case, so "Cut-off Freq" gives "CutoffFreq".
std::string ParamNameKey(const std::string& name) {
  std::string key;
  for (const char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key += c;
    }
  }
  return key;
}

// The surfaces are "back" plus "flavor-" and each flavor name lower-cased, matching what
// SetSurface accepts.
std::vector<std::string> ListSurfaces() {
  std::vector<std::string> surfaces{"back"};
  for (const char* name : fe::kFlavorNames) {
    surfaces.push_back("flavor-" + Lower(name));
  }
  return surfaces;
}

// The first matching type in the chain decides the entry, and controls of other types give none.
// Entries follow control index order, which Locate's stable sort keeps for ties.
std::vector<ControlEntry> CollectControls(iplug::igraphics::IGraphics& editor, Tarragon& plugin) {
  std::vector<ControlEntry> out;
  // The first LATCH chip in index order is the XY latch, and every later one is the wah latch.
  bool latchSeen = false;
  for (int i = 0; i < editor.NControls(); ++i) {
    iplug::IControl* c = editor.GetControl(i);
    if (c == nullptr) {
      continue;
    }
    const mwui::Rect target = ToRect(c->GetTargetRECT());
    if (auto* knob = dynamic_cast<ModularKnob*>(c)) {
      out.push_back({KnobCaption(*knob, plugin), c->GetTag() == kTagOutputKnob ? "tr-output" : "",
                     knob->GetParamIdx(), c, target});
    } else if (auto* buttons = dynamic_cast<LitButtons*>(c)) {
      AddLitButtons(*buttons, out);
    } else if (dynamic_cast<PersonalitySelector*>(c) != nullptr) {
      // The flavor value is truncated and clamped to 0 through 10 before it indexes the names.
      const double flavor = std::clamp(std::trunc(plugin.GetParam(fe::kParamFlavor)->Value()), 0.0, 10.0);
      out.push_back(
          {fe::kFlavorNames[static_cast<std::size_t>(flavor)], "tr-flavor", fe::kParamFlavor, c, target});
    } else if (dynamic_cast<PresetBar*>(c) != nullptr) {
      // The preset bar uses its full rect, not its target rect, cut into a 30-pixel previous zone,
      // a 30-pixel next zone and the name between them.
      const iplug::IRECT& r = c->GetRECT();
      out.push_back({"", "tr-preset-prev", -1, c, {r.L, r.T, r.L + 30, r.B}});
      out.push_back({"", "tr-preset-name", -1, c, {r.L + 30, r.T, r.R - 30, r.B}});
      out.push_back({"", "tr-preset-next", -1, c, {r.R - 30, r.T, r.R, r.B}});
    } else if (auto* chip = dynamic_cast<PerfChip*>(c)) {
      const std::string label = chip->Label();
      std::string id;
      if (c->GetTag() == kTagPerformChip) {
        id = "tr-perform";
      } else if (label == "COMPACT") {
        id = "tr-compact";
      } else if (label == "EXPAND") {
        id = "tr-expand";
      } else if (label == "SET") {
        id = "tr-set";
      } else if (label == "LATCH") {
        id = latchSeen ? "tr-wah-latch" : "tr-xy-latch";
        latchSeen = true;
      }
      out.push_back({label, id, -1, c, target});
    } else if (dynamic_cast<PerfXYPad*>(c) != nullptr) {
      out.push_back({"XY SWEEP", "tr-xy", -1, c, target});
    } else if (dynamic_cast<PerfWahStrip*>(c) != nullptr) {
      out.push_back({"WAH", "tr-wah", -1, c, target});
    } else if (auto* hold = dynamic_cast<PerfHoldButton*>(c)) {
      // The id comes from the lower-cased label, so a label HOLD gives "tr-hold".
      out.push_back({hold->Label(), "tr-" + Lower(hold->Label()), hold->GetParamIdx(), c, target});
    } else if (dynamic_cast<PerfStrikePad*>(c) != nullptr) {
      out.push_back({"STRIKE", "tr-strike-pad", -1, c, target});
    } else if (dynamic_cast<iplug::igraphics::IVSliderControl*>(c) != nullptr) {
      out.push_back({"TRIGGER SENSE", "tr-trigger-sense", c->GetParamIdx(), c, target});
    }
  }
  return out;
}

TarragonMWUIPort::TarragonMWUIPort(Tarragon& pluginIn, iplug::GestureLog& logIn)
    : plugin(&pluginIn), log(&logIn) {
  for (int i = 0; i < plugin->NParams(); ++i) {
    // emplace keeps the first index when two parameter names reduce to the same key.
    nameKeys.emplace(ParamNameKey(plugin->GetParam(i)->GetName()), i);
  }
}

bool TarragonMWUIPort::Locate(const mwui::Selector& selector, mwui::Rect& rect, std::string& detail) {
  iplug::igraphics::IGraphics* editor = plugin->GetUI();
  if (editor == nullptr) {
    detail = "(no editor)";
    return false;
  }
  struct Candidate {
    mwui::Rect visible;
    // The pointer points into `entries`, which lives until Locate returns.
    const ControlEntry* entry;
  };
  const std::vector<ControlEntry> entries = CollectControls(*editor, *plugin);
  std::vector<Candidate> candidates;
  for (const ControlEntry& entry : entries) {
    mwui::Rect visible;
    if (VisibleControlRect(*editor, entry, visible)) {
      candidates.push_back({visible, &entry});
    }
  }
  // Reading order sorts by 4-pixel bands of the visible top, then by left. For example, tops 10
  // and 13 share band 2 and sort by left, while top 16 falls in band 4.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    const double rowA = std::floor(static_cast<double>(a.visible.top) * 0.25);
    const double rowB = std::floor(static_cast<double>(b.visible.top) * 0.25);
    return rowA != rowB ? rowA < rowB : a.visible.left < b.visible.left;
  });
  int seen = 0;
  // The selector name is looked up once as a parameter name key. It is only used by parameter
  // selectors.
  const auto key = nameKeys.find(selector.name);
  for (const Candidate& c : candidates) {
    bool match = false;
    switch (selector.kind) {
    case mwui::kSelectorKnob:
      // `seen` counts only candidates whose label matches, so nth is 1-based among equal labels in
      // reading order. An nth of zero or less never matches.
      match = c.entry->label == selector.name && ++seen == selector.nth;
      break;
    case mwui::kSelectorId:
      match = !c.entry->id.empty() && c.entry->id == selector.name;
      break;
    case mwui::kSelectorParam:
      // The first visible candidate bound to the parameter wins, whichever segment or caption
      // entry that is.
      match = c.entry->parameter >= 0 && key != nameKeys.end() && key->second == c.entry->parameter;
      break;
    default:
      break;
    }
    if (match) {
      rect = c.visible;
      return true;
    }
  }
  // On a miss, detail lists the label, or else the id, of each visible candidate in reading order.
  detail.clear();
  for (const Candidate& c : candidates) {
    const std::string& item = c.entry->label.empty() ? c.entry->id : c.entry->label;
    if (item.empty()) {
      continue;
    }
    detail += detail.empty() ? item : ", " + item;
    if (detail.size() > kMissListLimitBytes) {
      detail += ", ...";
      break;
    }
  }
  return false;
}

std::string TarragonMWUIPort::SetSurface(const std::string& name, bool open) {
  iplug::igraphics::IGraphics* editor = plugin->GetUI();
  if (editor == nullptr) {
    return "no editor";
  }
  if (name == "back") {
    iplug::IControl* flip = editor->GetControlWithTag(kTagFlipSwitch);
    if (flip == nullptr) {
      return "no flip switch";
    }
    // The value is only written when the panel state differs, and this path does no gesture
    // counting or host notification.
    if ((flip->GetValue() > 0.5) != open) {
      flip->SetValue(open ? 1.0 : 0.0);
      flip->SetDirty(true);
    }
    return {};
  }
  // Only opening a flavor is served. Closing one, or any name without the "flavor-" prefix, is
  // unsupported.
  if (name.size() < 7 || name.compare(0, 7, "flavor-") != 0 || !open) {
    return "unsupported";
  }
  int flavor = -1;
  // The loop does not stop at a match, so the last matching flavor index is kept.
  for (std::size_t i = 0; i < fe::kFlavorNames.size(); ++i) {
    if ("flavor-" + Lower(fe::kFlavorNames[i]) == name) {
      flavor = static_cast<int>(i);
    }
  }
  if (flavor < 0) {
    return "unsupported";
  }
  iplug::IControl* selector = nullptr;
  for (int i = 0; i < editor->NControls(); ++i) {
    if (dynamic_cast<PersonalitySelector*>(editor->GetControl(i)) != nullptr) {
      selector = editor->GetControl(i);
    }
  }
  if (selector == nullptr) {
    return "no flavor selector";
  }
  if (selector->IsHidden()) {
    return "the flavor selector is hidden";
  }
  // The gesture count brackets the applied value, and the host notification wraps it, so the
  // change is both counted and reported as a UI edit.
  log->CountBegin(fe::kParamFlavor);
  plugin->BeginInformHostOfParamChangeFromUI(fe::kParamFlavor);
  // The flavor index is converted to the parameter's normalized range before it is applied.
  selector->ApplyTypedValue(plugin->GetParam(fe::kParamFlavor)->ToNormalized(flavor));
  log->CountEnd();
  plugin->EndInformHostOfParamChangeFromUI(fe::kParamFlavor);
  return {};
}

int TarragonMWUIPort::ParamCount() {
  return plugin->NParams();
}

double TarragonMWUIPort::ParamValue(int index) {
  return plugin->GetParam(index)->GetNormalized();
}

int TarragonMWUIPort::ParamIndex(const std::string& nameKey) {
  const auto found = nameKeys.find(nameKey);
  return found == nameKeys.end() ? -1 : found->second;
}

std::string TarragonMWUIPort::ParamName(int index) {
  return ParamNameKey(plugin->GetParam(index)->GetName());
}

int TarragonMWUIPort::LocateMenuItem(const std::string&, mwui::Rect&, std::string& detail) {
  // The layer's menus are windows that the driver's input chooses from; the port draws none of its own.
  detail = "editor menus are chosen through the window layer";
  // Always answers "not yet" with this detail.
  return mwui::kMenuNotYet;
}

bool TarragonMWUIPort::GetTextEntry(mwui::Rect& rect, std::string& text) {
  iplug::igraphics::IGraphics* editor = plugin->GetUI();
  if (editor == nullptr) {
    return false;
  }
  const iplug::igraphics::TextEntryStatus status = editor->GetTextEntryStatus();
  if (!status.open) {
    return false;
  }
  // Scaled into port coordinates the same way Locate scales its rects.
  const float s = editor->GetDrawScale();
  rect = mwui::Rect{status.rect.L * s, status.rect.T * s, status.rect.R * s, status.rect.B * s};
  // The entry's UTF-16 text is returned as UTF-8.
  text = platform::Utf16ToUtf8(status.text);
  return true;
}

bool TarragonMWUIPort::CanQuit() {
  const iplug::igraphics::IGraphics* editor = plugin->GetUI();
  // Quitting is only allowed when the editor runs standalone.
  return editor != nullptr && editor->IsStandalone();
}

std::shared_ptr<mwui::Driver> StartTarragonDriver(Tarragon& plugin) {
  // Whether the driver is wanted is checked with a bare config before the editor is required.
  if (!mwui::IsDriverWanted(mwui::DriverConfig{"tilted-rake", {}, {}})) {
    return nullptr;
  }
  iplug::igraphics::IGraphics* editor = plugin.GetUI();
  if (editor == nullptr) {
    return nullptr;
  }
  // The scale callback captures the raw editor pointer, and LinuxInput multiplies script
  // coordinates by its screen scale.
  mwui::DriverConfig config{"tilted-rake", ListSurfaces(), [editor] { return editor->GetScreenScale(); }};
  return mwui::StartDriver(config, editor->GetWindow(),
                           std::make_unique<TarragonMWUIPort>(plugin, plugin.gestureLog));
}
