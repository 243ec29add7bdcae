// The VST3 wrapper's object identity, life cycle, buses, state and idle handling.
#include "framework/vst3/iplug_vst3.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "framework/vst3/utf16.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// "1-2 2-2" -> {(1, 2), (2, 2)}: the input and output channel counts the plug-in accepts.
std::vector<std::pair<int, int>> ParseChannelIO(const std::string& text) {
  std::vector<std::pair<int, int>> pairs;
  std::istringstream tokens(text);
  std::string token;
  while (tokens >> token) {
    int inputs = 0;
    int outputs = 0;
    char dash = 0;
    std::istringstream pair(token);
    if (pair >> inputs >> dash >> outputs && dash == '-' && inputs >= 0 && outputs > 0) {
      pairs.emplace_back(inputs, outputs);
    }
  }
  if (pairs.empty()) {
    pairs.emplace_back(2, 2);
  }
  return pairs;
}

} // namespace

IPlugVST3::IPlugVST3(std::unique_ptr<Plugin> plugin)
    : plug(std::move(plugin)), channelIO(ParseChannelIO(plug->GetConfig().channelIOStr)) {
  int widest = 0;
  for (const auto& [inputs, outputs] : channelIO) {
    widest = std::max(widest, std::min(inputs, 2));
  }
  inputChannels = widest;
  midiControllerValues = std::make_unique<std::atomic<double>[]>(vst3::kMidiControllerCount);
  for (int32 c = 0; c < vst3::kMidiControllerCount; ++c) {
    midiControllerValues[static_cast<std::size_t>(c)].store(c == kPitchBend ? 0.5 : 0.0);
  }
  plug->SetHost(this);
  plug->OnParamReset(EParamSource::Init);
  latencyKnownByHost.store(plug->GetLatency());
}

IPlugVST3::~IPlugVST3() {
  terminate();
  plug->SetHost(nullptr);
}

tresult IPlugVST3::queryInterface(const TUID interfaceId, void** obj) noexcept {
  if (obj == nullptr) {
    return kInvalidArgument;
  }
  void* found = nullptr;
  if (FUnknown::iid.matches(interfaceId) || IPluginBase::iid.matches(interfaceId) ||
      IComponent::iid.matches(interfaceId)) {
    found = static_cast<IComponent*>(this);
  } else if (IAudioProcessor::iid.matches(interfaceId)) {
    found = static_cast<IAudioProcessor*>(this);
  } else if (IEditController::iid.matches(interfaceId)) {
    found = static_cast<IEditController*>(this);
  } else if (IMidiMapping::iid.matches(interfaceId)) {
    found = static_cast<IMidiMapping*>(this);
  } else if (IUnitInfo::iid.matches(interfaceId)) {
    found = static_cast<IUnitInfo*>(this);
  } else if (IProcessContextRequirements::iid.matches(interfaceId)) {
    found = static_cast<IProcessContextRequirements*>(this);
  }
  *obj = found;
  if (found == nullptr) {
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

uint32 IPlugVST3::addRef() noexcept {
  return refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 IPlugVST3::release() noexcept {
  const uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    delete this;
  }
  return left;
}

tresult IPlugVST3::initialize(FUnknown* context) noexcept {
  // In simple mode the host may initialise the component and the controller, which are this one object.
  if (initialized) {
    return kResultOk;
  }
  initialized = true;
  void* loop = nullptr;
  if (context != nullptr && context->queryInterface(Linux::IRunLoop::iid.bytes, &loop) == kResultOk &&
      loop != nullptr) {
    auto* runLoop = static_cast<Linux::IRunLoop*>(loop);
    (void)idleWake.ServeOn(*runLoop); // refused: the editor's loop or the entry points serve it
    runLoop->release();
  }
  return kResultOk;
}

tresult IPlugVST3::terminate() noexcept {
  idleWake.StopServing();
  idleOnEditorLoop = false;
  if (componentHandler != nullptr) {
    componentHandler->release();
    componentHandler = nullptr;
  }
  initialized = false;
  return kResultOk;
}

tresult IPlugVST3::getControllerClassId(TUID) noexcept {
  // One object: the host finds the controller by querying this component.
  return kNotImplemented;
}

tresult IPlugVST3::setIoMode(IoMode) noexcept {
  return kResultOk;
}

int32 IPlugVST3::getBusCount(MediaType type, BusDirection dir) noexcept {
  if (type == kAudio) {
    return 1;
  }
  if (type == kEvent && dir == kInput && plug->GetConfig().plugDoesMidiIn) {
    return 1;
  }
  return 0;
}

tresult IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) noexcept {
  if (index != 0 || index >= getBusCount(type, dir)) {
    return kInvalidArgument;
  }
  std::memset(&bus, 0, sizeof(bus));
  bus.mediaType = type;
  bus.direction = dir;
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  if (type == kAudio) {
    bus.channelCount = dir == kInput ? inputChannels : 2;
    vst3::CopyUtf8ToUtf16(dir == kInput ? "Input" : "Output", bus.name, std::size(bus.name));
  } else {
    bus.channelCount = 16;
    vst3::CopyUtf8ToUtf16("MIDI Input", bus.name, std::size(bus.name));
  }
  return kResultOk;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) noexcept {
  return kNotImplemented;
}

tresult IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) noexcept {
  if (index != 0 || index >= getBusCount(type, dir)) {
    return kInvalidArgument;
  }
  if (type == kAudio && dir == kInput) {
    inputBusActive = state != 0;
  }
  return kResultOk;
}

tresult IPlugVST3::setActive(TBool) noexcept {
  // Activation and deactivation both prepare processing: the plug-in resets for the next start.
  Prepare();
  return kResultOk;
}

void IPlugVST3::Prepare() {
  plug->SetSampleRateAndBlockSize(processSetup.sampleRate, processSetup.maxSamplesPerBlock);
  plug->SetConnectedInputChannels(inputBusActive ? inputChannels : 0);
  plug->PrepareProcessing();
  bypassDelay.Clear();
}

tresult IPlugVST3::getComponentState(IBStream* state) noexcept {
  if (state == nullptr) {
    return kInvalidArgument;
  }
  IByteChunk chunk;
  if (!plug->WriteHostState(chunk)) {
    return kResultFalse;
  }
  int32 done = 0;
  while (done < chunk.Size()) {
    int32 written = 0;
    if (state->write(chunk.GetData() + done, chunk.Size() - done, &written) != kResultOk || written <= 0) {
      return kResultFalse;
    }
    done += written;
  }
  return kResultOk;
}

tresult IPlugVST3::setComponentStateFromHost(IBStream* state) noexcept {
  if (state == nullptr) {
    return kInvalidArgument;
  }
  IByteChunk chunk;
  chunk.Resize(kMaxStateBytes + 1);
  int32 total = 0;
  while (total < chunk.Size()) {
    int32 got = 0;
    // Some hosts answer the last, partial read with kResultFalse; the bytes it delivered still count.
    const tresult result = state->read(chunk.GetData() + total, chunk.Size() - total, &got);
    total += std::clamp(got, 0, chunk.Size() - total);
    if (result != kResultOk || got <= 0) {
      break;
    }
  }
  if (total > kMaxStateBytes) {
    return kResultFalse;
  }
  chunk.Resize(total);
  return plug->ReadHostState(chunk) ? kResultOk : kResultFalse;
}

tresult IPlugVST3::setComponentState(IBStream*) noexcept {
  // The component's setState already restored the plug-in; reading the same state again here would
  // count it as a second restore.
  return kResultOk;
}

tresult IPlugVST3::getControllerState(IBStream*) noexcept {
  return kResultOk;
}

tresult IPlugVST3::setControllerState(IBStream*) noexcept {
  return kResultOk;
}

uint32 IPlugVST3::getProcessContextRequirements() noexcept {
  return IProcessContextRequirements::kNeedTempo;
}

void IPlugVST3::BeginEdit(int paramIdx) {
  if (componentHandler != nullptr) {
    componentHandler->beginEdit(static_cast<ParamID>(paramIdx));
  }
}

void IPlugVST3::PerformEdit(int paramIdx, double normalized) {
  if (componentHandler != nullptr) {
    componentHandler->performEdit(static_cast<ParamID>(paramIdx), normalized);
  }
}

void IPlugVST3::EndEdit(int paramIdx) {
  if (componentHandler != nullptr) {
    componentHandler->endEdit(static_cast<ParamID>(paramIdx));
  }
}

void IPlugVST3::LatencyChanged(int) {
  // Set-up or idle thread: the host hears of it at the next idle turn (RunIdle), never from inside
  // setActive or setupProcessing, where a restart request would re-enter the host. A change made by the
  // idle tick itself is reported by the turn that runs it.
  if (!inIdleTurn) {
    idleWake.Send();
  }
}

void IPlugVST3::IdleRequested() {
  idleWake.Send();
}

void IPlugVST3::RunIdle() {
  inIdleTurn = true;
  plug->OnIdleTick();
  inIdleTurn = false;
  const int latency = plug->GetLatency();
  if (componentHandler != nullptr && latency != latencyKnownByHost.load()) {
    latencyKnownByHost.store(latency);
    componentHandler->restartComponent(kLatencyChanged);
  }
}

void IPlugVST3::EditorRunLoopOpened(Linux::IRunLoop& loop) {
  // Refused: the entry points serve it, as without an editor.
  if (!idleWake.Served()) {
    idleOnEditorLoop = idleWake.ServeOn(loop);
  }
}

void IPlugVST3::EditorRunLoopClosed() {
  if (idleOnEditorLoop) {
    idleWake.StopServing();
    idleOnEditorLoop = false;
  }
}

void IPlugVST3::IdleFromEntryPoint() {
  if (idleWake.Served()) {
    return;
  }
  // Host calls come in bursts: the work asked for runs at most once per kEntryIdleInterval.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastEntryIdle >= kEntryIdleInterval) {
    lastEntryIdle = now;
    idleWake.RunIfAsked();
  }
}

} // namespace iplug
