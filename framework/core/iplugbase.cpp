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
    : instanceInfo(info), config(configuration) {
  if (config.nParams < 0) {
    config.nParams = 0;
  }
  params = std::make_unique<IParam[]>(static_cast<std::size_t>(config.nParams));
  echoFilters = std::make_unique<HostEchoFilter[]>(static_cast<std::size_t>(config.nParams));
  filtersEchoes.assign(static_cast<std::size_t>(config.nParams), false);
  presets.reserve(static_cast<std::size_t>(config.nPresets > 0 ? config.nPresets : 0));
  latency.store(config.latency, std::memory_order_relaxed);
  editorWidth = config.plugWidth;
  editorHeight = config.plugHeight;
}

Plugin::~Plugin() = default;

void Plugin::OnParamValueChange(int) {}
void Plugin::OnEditorParamChange(int, EParamSource) {}
void Plugin::PrepareProcessing() {}

void Plugin::ProcessAudioBlock(double**, double** outputs, int frames) {
  if (outputs == nullptr || frames <= 0) {
    return;
  }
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
    OnParamChange(i, source);
    OnEditorParamChange(i, source);
  }
}

void Plugin::BeginInformHostOfParamChangeFromUI(int paramIdx) {
  if (host != nullptr && GetParam(paramIdx) != nullptr) {
    host->BeginEdit(paramIdx);
  }
}

void Plugin::EndInformHostOfParamChangeFromUI(int paramIdx) {
  if (host != nullptr && GetParam(paramIdx) != nullptr) {
    host->EndEdit(paramIdx);
  }
}

void Plugin::SendParameterValueFromUI(int paramIdx, double normalized) {
  IParam* param = GetParam(paramIdx);
  if (param == nullptr || !std::isfinite(normalized)) {
    return;
  }
  param->SetNormalized(normalized);
  if (host != nullptr) {
    if (filtersEchoes[static_cast<std::size_t>(paramIdx)]) {
      echoFilters[paramIdx].Remember(param->Value());
    }
    host->PerformEdit(paramIdx, param->GetNormalized());
  }
  OnParamChange(paramIdx, EParamSource::UI);
  OnEditorParamChange(paramIdx, EParamSource::UI);
}

void Plugin::PushParamToControls(int paramIdx) {
  const IParam* param = GetParam(paramIdx);
  if (editorView != nullptr && param != nullptr) {
    editorView->ApplyParamValueToControls(paramIdx, param->GetNormalized());
  }
}

void Plugin::PushAllParamsToControls() {
  for (int i = 0; i < NParams(); ++i) {
    PushParamToControls(i);
  }
}

void Plugin::SetHost(IHost* hostInterface) {
  host = hostInterface;
}

void Plugin::SetParameterFromHostProcessor(int paramIdx, double normalized, int sampleOffset) {
  IParam* param = GetParam(paramIdx);
  if (param == nullptr || !std::isfinite(normalized)) {
    return;
  }
  if (filtersEchoes[static_cast<std::size_t>(paramIdx)] &&
      echoFilters[paramIdx].TakeEcho(param->FromNormalized(normalized))) {
    return;
  }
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
  PushParamToControls(paramIdx);
}

void Plugin::SetFiltersHostEchoes(int paramIdx) {
  if (GetParam(paramIdx) != nullptr) {
    filtersEchoes[static_cast<std::size_t>(paramIdx)] = true;
  }
}

IParam* Plugin::GetParam(int paramIdx) {
  return paramIdx >= 0 && paramIdx < NParams() ? &params[static_cast<std::size_t>(paramIdx)] : nullptr;
}

const IParam* Plugin::GetParam(int paramIdx) const {
  return paramIdx >= 0 && paramIdx < NParams() ? &params[static_cast<std::size_t>(paramIdx)] : nullptr;
}

void Plugin::SetSampleRateAndBlockSize(double rate, int maxBlock) {
  sampleRate = rate;
  blockSize = maxBlock;
}

void Plugin::SetTransportTempo(double beatsPerMinute) {
  tempo.store(std::isfinite(beatsPerMinute) ? beatsPerMinute : 0.0, std::memory_order_relaxed);
}

void Plugin::SetConnectedInputChannels(int channels) {
  connectedInputs.store(channels > 0 ? channels : 0, std::memory_order_relaxed);
}

void Plugin::SetLatency(int samples) {
  latency.store(samples, std::memory_order_relaxed);
  if (host != nullptr) {
    host->LatencyChanged(samples);
  }
}

bool Plugin::WriteHostState(IByteChunk& chunk) {
  if (!WriteStateChunk(chunk)) {
    return false;
  }
  chunk.PutI32(GetBypassed() ? 1 : 0);
  return true;
}

bool Plugin::ReadHostState(const IByteChunk& chunk) {
  const int position = ReadStateChunk(chunk, 0);
  if (position < 0) {
    return false;
  }
  std::int32_t bypassFlag = 0;
  if (chunk.GetI32(bypassFlag, position) >= 0) {
    SetBypassed(bypassFlag != 0);
  }
  OnStateRestored();
  return true;
}

bool Plugin::MakePresetFromChunk(std::string name, const IByteChunk& chunk) {
  if (NPresets() >= config.nPresets) {
    return false;
  }
  presets.push_back(IPreset{std::move(name), chunk});
  return true;
}

const IPreset* Plugin::GetPreset(int index) const {
  return index >= 0 && index < NPresets() ? &presets[static_cast<std::size_t>(index)] : nullptr;
}

bool Plugin::RestorePreset(int index) {
  const IPreset* preset = GetPreset(index);
  if (preset == nullptr || ReadStateChunk(preset->chunk, 0) < 0) {
    return false;
  }
  OnStateRestored();
  return true;
}

void Plugin::SetEditorSize(int width, int height) {
  editorWidth = width;
  editorHeight = height;
}

void Plugin::SetEditorFunctions(MakeGraphicsFunc makeGraphics, LayoutFunc layout) {
  makeGraphicsFunc = std::move(makeGraphics);
  layoutFunc = std::move(layout);
}

igraphics::IGraphics* Plugin::MakeEditorGraphics() {
  return makeGraphicsFunc ? makeGraphicsFunc() : nullptr;
}

bool Plugin::LayoutEditor(igraphics::IGraphics& graphics) {
  if (!layoutFunc) {
    return false;
  }
  layoutFunc(graphics);
  return true;
}

void Plugin::AttachEditor(igraphics::IGraphics& graphics, IEditorView& view) {
  editorGraphics = &graphics;
  editorView = &view;
  OnEditorOpened();
}

void Plugin::DetachEditor() {
  if (editorGraphics == nullptr && editorView == nullptr) {
    return;
  }
  OnEditorClosed();
  editorGraphics = nullptr;
  editorView = nullptr;
}

} // namespace iplug
