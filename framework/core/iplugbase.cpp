/*
 * Implements the plug-in base. A parameter change arrives from the host's processor, from the
 * host's controller side or from the editor; each path sets the IParam first and then runs the
 * hooks that suit its thread. Three arrays sized by nParams (parameters, echo filters, echo flags)
 * share one index, and GetParam guards every access to them. Host state is the plug-in's chunk
 * followed by a bypass flag. Preset recall and state load both end in OnStateRestored, which by
 * default pushes values to an attached editor.
 */
#include "framework/core/iplugbase.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace iplug {

const char* ParamSourceName(EParamSource source) {
  switch (source) {
  case EParamSource::Init:
    return "Init";
  case EParamSource::Host:
    return "host";
  case EParamSource::UI:
    return "UI";
  case EParamSource::Preset:
    return "Preset";
  }
  return "";
}

Plugin::Plugin(const InstanceInfo& info, const Config& configuration)
    : mInstanceInfo(info), mConfig(configuration) {
  // A negative count becomes 0 so the size_t casts below cannot wrap to a huge allocation; NParams
  // then reports 0 and every index fails GetParam.
  if (mConfig.nParams < 0) {
    mConfig.nParams = 0;
  }
  mParams = std::make_unique<IParam[]>(static_cast<std::size_t>(mConfig.nParams));
  mEchoFilters = std::make_unique<HostEchoFilter[]>(static_cast<std::size_t>(mConfig.nParams));
  mFiltersEchoes.assign(static_cast<std::size_t>(mConfig.nParams), false);
  // A negative preset count reserves nothing, and MakePresetFromChunk compares against the same
  // count, so it then accepts no slot.
  mPresets.reserve(static_cast<std::size_t>(mConfig.nPresets > 0 ? mConfig.nPresets : 0));
  mLatency.store(mConfig.latency, std::memory_order_relaxed);
  mEditorWidth = mConfig.plugWidth;
  mEditorHeight = mConfig.plugHeight;
}

Plugin::~Plugin() = default;

void Plugin::OnParamValueChange(int) {}
void Plugin::OnEditorParamChange(int, EParamSource) {}
void Plugin::PrepareProcessing() {}

void Plugin::ProcessAudioBlock(double**, double** outputs, int frames) {
  if (outputs == nullptr || frames <= 0) {
    return;
  }
  // Clears exactly two output channels and skips null ones, matching the header's promise of two
  // outputs.
  for (int channel = 0; channel < 2; ++channel) {
    if (outputs[channel] != nullptr) {
      std::memset(outputs[channel], 0, sizeof(double) * static_cast<std::size_t>(frames));
    }
  }
}

void Plugin::QueueMidiMessage(const IMidiMsg&) {}
bool Plugin::WriteStateChunk(IByteChunk&) {
  return true;
}
int Plugin::ReadStateChunk(const IByteChunk&, int) {
  return -1;
}
void Plugin::OnStateRestored() {
  PushAllParamsToControls();
}
void Plugin::OnIdleTick() {}
void Plugin::OnEditorOpened() {
  PushAllParamsToControls();
}
void Plugin::OnEditorClosed() {}

void Plugin::BeginEditFromEditor(int paramIdx) {
  BeginInformHostOfParamChangeFromUI(paramIdx);
}

void Plugin::SendValueFromEditor(int paramIdx, double normalized) {
  SendParameterValueFromUI(paramIdx, normalized);
}

void Plugin::EndEditFromEditor(int paramIdx) {
  EndInformHostOfParamChangeFromUI(paramIdx);
}

void Plugin::OnParamChange(int paramIdx, EParamSource, int) {
  if (paramIdx >= 0 && paramIdx < NParams()) {
    OnParamValueChange(paramIdx);
  }
}

void Plugin::OnParamReset(EParamSource source) {
  for (int i = 0; i < NParams(); ++i) {
    // Each index gets both hooks, in index order; no value changes here, so the hooks see what the
    // IParams already hold.
    OnParamChange(i, source);
    OnEditorParamChange(i, source);
  }
}

void Plugin::BeginInformHostOfParamChangeFromUI(int paramIdx) {
  if (mHost != nullptr && GetParam(paramIdx) != nullptr) {
    mHost->BeginEdit(paramIdx);
  }
}

void Plugin::EndInformHostOfParamChangeFromUI(int paramIdx) {
  if (mHost != nullptr && GetParam(paramIdx) != nullptr) {
    mHost->EndEdit(paramIdx);
  }
}

void Plugin::SendParameterValueFromUI(int paramIdx, double normalized) {
  IParam* param = GetParam(paramIdx);
  if (param == nullptr || !std::isfinite(normalized)) {
    return;
  }
  // The value is stored rounded and clamped, and the later GetNormalized reads pass on that stored
  // value, not the raw input. For example, a switch sent 0.7 becomes plain 1, so the host receives
  // 1.
  param->SetNormalized(normalized);
  if (mHost != nullptr) {
    // The filter remembers the exact value PerformEdit is about to send, so a playback of that
    // edit through SetParameterFromHostProcessor can be recognised.
    if (mFiltersEchoes[static_cast<std::size_t>(paramIdx)]) {
      mEchoFilters[paramIdx].Remember(param->GetNormalized());
    }
    mHost->PerformEdit(paramIdx, param->GetNormalized());
  }
  // The hooks run whether or not a host is connected.
  OnParamChange(paramIdx, EParamSource::UI);
  OnEditorParamChange(paramIdx, EParamSource::UI);
}

void Plugin::PushParamToControls(int paramIdx) {
  const IParam* param = GetParam(paramIdx);
  if (mEditorView != nullptr && param != nullptr) {
    mEditorView->ApplyParamValueToControls(paramIdx, param->GetNormalized());
  }
}

void Plugin::PushAllParamsToControls() {
  for (int i = 0; i < NParams(); ++i) {
    PushParamToControls(i);
  }
}

void Plugin::SetHost(IHost* hostInterface) {
  mHost = hostInterface;
}

void Plugin::SetParameterFromHostProcessor(int paramIdx, double normalized, int sampleOffset) {
  IParam* param = GetParam(paramIdx);
  if (param == nullptr || !std::isfinite(normalized)) {
    return;
  }
  // An echo is dropped before SetNormalized, so neither the stored value nor OnParamChange sees
  // that edit a second time.
  if (mFiltersEchoes[static_cast<std::size_t>(paramIdx)] && mEchoFilters[paramIdx].TakeEcho(normalized)) {
    return;
  }
  // Only the value and OnParamChange: this path runs on the audio thread, so the UI-thread hook
  // and the control push are left out.
  param->SetNormalized(normalized);
  OnParamChange(paramIdx, EParamSource::Host, sampleOffset);
}

void Plugin::SetParameterFromHostController(int paramIdx, double normalized) {
  IParam* param = GetParam(paramIdx);
  if (param == nullptr || !std::isfinite(normalized)) {
    return;
  }
  param->SetNormalized(normalized);
  OnParamChange(paramIdx, EParamSource::Host);
  OnEditorParamChange(paramIdx, EParamSource::Host);
  // Unlike the editor's own pass, this one pushes the value to the controls, because the change
  // did not start there.
  PushParamToControls(paramIdx);
}

void Plugin::SetFiltersHostEchoes(int paramIdx) {
  if (GetParam(paramIdx) != nullptr) {
    mFiltersEchoes[static_cast<std::size_t>(paramIdx)] = true;
  }
}

IParam* Plugin::GetParam(int paramIdx) {
  return paramIdx >= 0 && paramIdx < NParams() ? &mParams[static_cast<std::size_t>(paramIdx)] : nullptr;
}

const IParam* Plugin::GetParam(int paramIdx) const {
  return paramIdx >= 0 && paramIdx < NParams() ? &mParams[static_cast<std::size_t>(paramIdx)] : nullptr;
}

void Plugin::SetSampleRateAndBlockSize(double rate, int maxBlock) {
  mSampleRate = rate;
  mBlockSize = maxBlock;
}

void Plugin::SetTransportTempo(double beatsPerMinute) {
  mTempo.store(std::isfinite(beatsPerMinute) ? beatsPerMinute : 0.0, std::memory_order_relaxed);
}

void Plugin::SetConnectedInputChannels(int channels) {
  mConnectedInputs.store(channels > 0 ? channels : 0, std::memory_order_relaxed);
}

void Plugin::RequestIdleTick() {
  if (mHost != nullptr) {
    mHost->IdleRequested();
  }
}

void Plugin::SetLatency(int samples) {
  mLatency.store(samples, std::memory_order_relaxed);
  if (mHost != nullptr) {
    mHost->LatencyChanged(samples);
  }
}

bool Plugin::WriteHostState(IByteChunk& chunk) {
  if (!WriteStateChunk(chunk)) {
    return false;
  }
  // The flag follows the plug-in state so ReadHostState finds it at the position ReadStateChunk
  // returns.
  chunk.PutI32(GetBypassed() ? 1 : 0);
  return true;
}

bool Plugin::ReadHostState(const IByteChunk& chunk) {
  const int position = ReadStateChunk(chunk, 0);
  if (position < 0) {
    return false;
  }
  std::int32_t bypassFlag = 0;
  // A state without the 4 trailing bytes keeps the current bypass flag; OnStateRestored runs in
  // either case.
  if (chunk.GetI32(bypassFlag, position) >= 0) {
    SetBypassed(bypassFlag != 0);
  }
  OnStateRestored();
  return true;
}

bool Plugin::MakePresetFromChunk(std::string name, const IByteChunk& chunk) {
  if (NPresets() >= mConfig.nPresets) {
    return false;
  }
  mPresets.push_back(IPreset{std::move(name), chunk});
  return true;
}

const IPreset* Plugin::GetPreset(int index) const {
  return index >= 0 && index < NPresets() ? &mPresets[static_cast<std::size_t>(index)] : nullptr;
}

bool Plugin::RestorePreset(int index) {
  const IPreset* preset = GetPreset(index);
  // Only ReadStateChunk reads the preset chunk, so a recall leaves the bypass flag unchanged.
  if (preset == nullptr || ReadStateChunk(preset->chunk, 0) < 0) {
    return false;
  }
  OnStateRestored();
  return true;
}

void Plugin::SetEditorSize(int width, int height) {
  mEditorWidth = width;
  mEditorHeight = height;
}

void Plugin::SetEditorFunctions(MakeGraphicsFunc makeGraphics, LayoutFunc layout) {
  mMakeGraphicsFunc = std::move(makeGraphics);
  mLayoutFunc = std::move(layout);
}

igraphics::IGraphics* Plugin::MakeEditorGraphics() {
  return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr;
}

bool Plugin::LayoutEditor(igraphics::IGraphics& graphics) {
  if (!mLayoutFunc) {
    return false;
  }
  mLayoutFunc(graphics);
  return true;
}

void Plugin::AttachEditor(igraphics::IGraphics& graphics, IEditorView& view) {
  mEditorGraphics = &graphics;
  mEditorView = &view;
  // The pointers are set before the hook so its default PushAllParamsToControls reaches the new
  // view.
  OnEditorOpened();
}

void Plugin::DetachEditor() {
  // The early return limits OnEditorClosed to one call per attached editor, even when DetachEditor
  // is called again.
  if (mEditorGraphics == nullptr && mEditorView == nullptr) {
    return;
  }
  OnEditorClosed();
  // The pointers are cleared only after the hook, so OnEditorClosed can still reach the graphics
  // and the view.
  mEditorGraphics = nullptr;
  mEditorView = nullptr;
}

} // namespace iplug
