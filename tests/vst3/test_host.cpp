/*
 * A small VST3 host for the tests: it loads a bundle with dlopen, calls the bundle's entry and
 * exit functions and gets its factory. Instance takes a component from a factory and queries the
 * other interfaces from it; Block, ParamChanges and EventList make up the data for one process
 * call, MemoryStream carries state, and ComponentHandler records what the plug-in reports. RunLoop
 * stands in for the host's Linux run loop: it keeps registered timers and descriptors, calls their
 * handlers through Walked, and records as a fault any change a handler makes to the table being
 * walked. Every host object answers queryInterface through the same Answer rule.
 */
#include "test_host.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "framework/vst3/utf16.h"

namespace vst3test {

namespace {

// Matches FUnknown or the one interface, adds a reference for the caller, and sets obj to null on
// a miss; a null obj is refused before anything is written.
template <typename Interface>
tresult Answer(Interface* self, const TUID interfaceId, void** obj) {
  if (obj == nullptr) {
    return kInvalidArgument;
  }
  if (FUnknown::iid.matches(interfaceId) || Interface::iid.matches(interfaceId)) {
    self->addRef();
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// Returns a pointer holding a reference the caller must release, or null when from is null or does
// not offer the interface.
template <typename Interface>
Interface* Query(FUnknown* from) {
  void* obj = nullptr;
  if (from == nullptr || from->queryInterface(Interface::iid.bytes, &obj) != kResultOk) {
    return nullptr;
  }
  return static_cast<Interface*>(obj);
}

} // namespace

Module::Module(const std::string& path) {
  // RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps the
  // bundle's symbols out of the global namespace.
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(symbol("ModuleEntry"));
  // entered stays false without an entry function or when it returns false, and then the
  // destructor skips ModuleExit.
  entered = entry != nullptr && entry(handle);
}

Module::~Module() {
  if (handle == nullptr) {
    return;
  }
  if (entered) {
    if (auto exit = reinterpret_cast<bool (*)()>(symbol("ModuleExit"))) {
      exit();
    }
  }
  dlclose(handle);
}

void* Module::symbol(const char* name) const {
  return handle != nullptr ? dlsym(handle, name) : nullptr;
}

// Each call asks the bundle again; the tests release what it returns.
IPluginFactory* Module::factory() const {
  auto get = reinterpret_cast<IPluginFactory* (*)()>(symbol("GetPluginFactory"));
  return get != nullptr ? get() : nullptr;
}

tresult MemoryStream::queryInterface(const TUID interfaceId, void** obj) noexcept {
  return Answer(this, interfaceId, obj);
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) noexcept {
  if (buffer == nullptr || numBytes < 0) {
    return kInvalidArgument;
  }
  // Bytes past the end count as none: with 10 bytes and position 12 after a seek, available is
  // max(0, -2) = 0.
  const int64 available = std::max<int64>(0, static_cast<int64>(bytes.size()) - position);
  const int32 n = static_cast<int32>(std::min<int64>(numBytes, available));
  if (n > 0) {
    std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(n));
  }
  position += n;
  if (numBytesRead != nullptr) {
    *numBytesRead = n;
  }
  // A short read normally succeeds with the smaller count reported; shortReadFails turns it into
  // kResultFalse, e.g. 8 bytes asked with 4 left.
  return shortReadFails && n < numBytes ? kResultFalse : kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) noexcept {
  if (buffer == nullptr || numBytes < 0) {
    return kInvalidArgument;
  }
  // Writing beyond the end grows the buffer, zero-filling any gap left by a seek past it.
  const auto end = static_cast<std::size_t>(position + numBytes);
  if (bytes.size() < end) {
    bytes.resize(end);
  }
  std::memcpy(bytes.data() + position, buffer, static_cast<std::size_t>(numBytes));
  position += numBytes;
  if (numBytesWritten != nullptr) {
    *numBytesWritten = numBytes;
  }
  return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) noexcept {
  // Any mode other than set or current seeks from the end.
  const int64 base = mode == kIBSeekSet   ? 0
                     : mode == kIBSeekCur ? position
                                          : static_cast<int64>(bytes.size());
  // A target before the start is refused; one past the end is allowed.
  if (base + pos < 0) {
    return kInvalidArgument;
  }
  position = base + pos;
  if (result != nullptr) {
    *result = position;
  }
  return kResultOk;
}

tresult MemoryStream::tell(int64* pos) noexcept {
  if (pos == nullptr) {
    return kInvalidArgument;
  }
  *pos = position;
  return kResultOk;
}

tresult ParamQueue::queryInterface(const TUID interfaceId, void** obj) noexcept {
  return Answer(this, interfaceId, obj);
}

tresult ParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) noexcept {
  if (index < 0 || index >= getPointCount()) {
    return kInvalidArgument;
  }
  sampleOffset = points[static_cast<std::size_t>(index)].first;
  value = points[static_cast<std::size_t>(index)].second;
  return kResultOk;
}

// Points are appended in call order, without sorting by offset.
tresult ParamQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) noexcept {
  index = getPointCount();
  points.emplace_back(sampleOffset, value);
  return kResultOk;
}

tresult ParamChanges::queryInterface(const TUID interfaceId, void** obj) noexcept {
  return Answer(this, interfaceId, obj);
}

IParamValueQueue* ParamChanges::getParameterData(int32 index) noexcept {
  if (index < 0 || index >= getParameterCount()) {
    return nullptr;
  }
  return &queues[static_cast<std::size_t>(index)];
}

// An id already present reuses its queue, so each id has at most one; a new id is appended.
IParamValueQueue* ParamChanges::addParameterData(const ParamID& id, int32& index) noexcept {
  for (std::size_t i = 0; i < queues.size(); ++i) {
    if (queues[i].id == id) {
      index = static_cast<int32>(i);
      return &queues[i];
    }
  }
  index = getParameterCount();
  queues.emplace_back(id);
  return &queues.back();
}

// Appends one point for id, making its queue if needed.
void ParamChanges::add(ParamID id, int32 sampleOffset, ParamValue normalized) {
  int32 index = 0;
  int32 pointIndex = 0;
  addParameterData(id, index)->addPoint(sampleOffset, normalized, pointIndex);
}

tresult EventList::queryInterface(const TUID interfaceId, void** obj) noexcept {
  return Answer(this, interfaceId, obj);
}

tresult EventList::getEvent(int32 index, Event& e) noexcept {
  if (index < 0 || index >= getEventCount()) {
    return kInvalidArgument;
  }
  e = events[static_cast<std::size_t>(index)];
  return kResultOk;
}

tresult EventList::addEvent(Event& e) noexcept {
  events.push_back(e);
  return kResultOk;
}

void EventList::noteOn(int32 offset, int16 pitch, float velocity, int16 channel) {
  Event e{};
  e.sampleOffset = offset;
  e.type = Event::kNoteOnEvent;
  // No tuning or length, and note id -1.
  e.noteOn = NoteOnEvent{channel, pitch, 0.0f, velocity, 0, -1};
  events.push_back(e);
}

void EventList::noteOff(int32 offset, int16 pitch, float velocity, int16 channel) {
  Event e{};
  e.sampleOffset = offset;
  e.type = Event::kNoteOffEvent;
  // Note id -1 and no tuning.
  e.noteOff = NoteOffEvent{channel, pitch, velocity, -1, 0.0f};
  events.push_back(e);
}

tresult ComponentHandler::queryInterface(const TUID interfaceId, void** obj) noexcept {
  return Answer(this, interfaceId, obj);
}

// The handler methods record each call in order for the tests to inspect, and always succeed.
tresult ComponentHandler::beginEdit(ParamID id) noexcept {
  begins.push_back(id);
  return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue value) noexcept {
  edits.emplace_back(id, value);
  return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id) noexcept {
  ends.push_back(id);
  return kResultOk;
}

tresult ComponentHandler::restartComponent(int32 flags) noexcept {
  restarts.push_back(flags);
  return kResultOk;
}

tresult RunLoop::queryInterface(const TUID interfaceId, void** obj) noexcept {
  return Answer(this, interfaceId, obj);
}

tresult RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) noexcept {
  // Flagged when a timer handler registers a timer while the timer table is walked.
  Changed(Table::Timers, "registerTimer");
  const std::chrono::milliseconds interval(milliseconds);
  // The first tick falls one interval from now.
  timers.push_back(Timer{handler, interval, Clock::now() + interval});
  ++registrations;
  return kResultOk;
}

tresult RunLoop::unregisterTimer(Linux::ITimerHandler* handler) noexcept {
  const auto registered = [handler](const Timer& timer) { return timer.handler == handler; };
  // Only a removal that changes the table counts as a change; an unknown handler is ignored.
  if (std::any_of(timers.begin(), timers.end(), registered)) {
    Changed(Table::Timers, "unregisterTimer");
    std::erase_if(timers, registered);
  }
  return kResultOk;
}

tresult RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) noexcept {
  // Flagged when a descriptor handler registers a descriptor while the descriptor table is walked.
  Changed(Table::Descriptors, "registerEventHandler(fd " + std::to_string(fd) + ")");
  descriptors.push_back(Descriptor{handler, fd});
  return kResultOk;
}

tresult RunLoop::unregisterEventHandler(Linux::IEventHandler* handler) noexcept {
  const auto registered = [handler](const Descriptor& entry) { return entry.handler == handler; };
  const auto it = std::find_if(descriptors.begin(), descriptors.end(), registered);
  if (it != descriptors.end()) {
    Changed(Table::Descriptors, "unregisterEventHandler(fd " + std::to_string(it->fd) + ")");
    std::erase_if(descriptors, registered);
  }
  return kResultOk;
}

void RunLoop::Changed(Table table, const std::string& what) {
  // Acts only while this same table is walked; a change to the other table, or outside any walk,
  // passes.
  if (walking != table) {
    return;
  }
  walkChanged = true;
  const std::string fault = what + " from inside a " +
                            (table == Table::Timers ? "timer's onTimer" : "descriptor handler's onFDIsSet") +
                            ", while the host walks that table";
  faults.push_back(fault);
  // Outside a running test, such as during static destruction, the fault goes to stderr, because
  // ADD_FAILURE needs a current test.
  if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
    ADD_FAILURE() << fault;
  } else {
    std::fprintf(stderr, "host loop: %s\n", fault.c_str());
  }
}

template <typename Call>
bool RunLoop::Walked(Table table, Call&& call) {
  const Table outer = std::exchange(walking, table);
  const bool outerChanged = std::exchange(walkChanged, false);
  ++handlerDepth;
  call();
  --handlerDepth;
  const bool changed = walkChanged;
  walking = outer;
  walkChanged = outerChanged;
  return !changed;
}

void RunLoop::fireTimers() {
  // Calls each timer once, whether due or not, stopping at the first handler that changes the
  // timer table.
  for (std::size_t i = 0; i < timers.size(); ++i) {
    Linux::ITimerHandler* handler = timers[i].handler;
    if (!Walked(Table::Timers, [handler] { handler->onTimer(); })) {
      return;
    }
  }
}

// Polls each descriptor without waiting and calls only readable ones; the count includes a handler
// that changed the table and so ended the walk.
int RunLoop::dispatchReadyDescriptors() {
  int called = 0;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    // A copy, so the call does not rely on the vector's entry staying in place.
    const Descriptor entry = descriptors[i];
    pollfd ready{entry.fd, POLLIN, 0};
    if (poll(&ready, 1, 0) != 1) {
      continue;
    }
    ++called;
    if (!Walked(Table::Descriptors, [entry] { entry.handler->onFDIsSet(entry.fd); })) {
      break;
    }
  }
  return called;
}

// Sleeps in poll until the earliest of end, the next timer due and, when betweenTurns is set,
// kBetweenTurnsEvery from now; then calls readable descriptors, fires due timers and runs
// betweenTurns. Returns false, calling nothing, when it wakes at or after end.
bool RunLoop::Turn(Clock::time_point end) {
  const Clock::time_point now = Clock::now();
  Clock::time_point wakeAt = betweenTurns ? std::min(end, now + kBetweenTurnsEvery) : end;
  for (const Timer& timer : timers) {
    wakeAt = std::min(wakeAt, timer.next);
  }
  std::vector<pollfd> polled;
  for (const Descriptor& entry : descriptors) {
    polled.push_back(pollfd{entry.fd, POLLIN, 0});
  }
  // Rounded up to whole milliseconds, so poll does not wake just before a timer is due: 2.3 ms
  // waits 3 ms, and an overdue time waits 0.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
  const int ready = poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(wait, 0)));
  if (Clock::now() >= end) {
    return false;
  }
  ++wakeUps;
  // The table is the one polled until a handler changes it, which ends the walk.
  for (std::size_t i = 0; ready > 0 && i < polled.size(); ++i) {
    if (polled[i].revents == 0) {
      continue;
    }
    const Descriptor entry = descriptors[i];
    ++descriptorCalls;
    if (!Walked(Table::Descriptors, [entry] { entry.handler->onFDIsSet(entry.fd); })) {
      break;
    }
  }
  const Clock::time_point fired = Clock::now();
  for (std::size_t i = 0; i < timers.size(); ++i) {
    Timer& timer = timers[i];
    // A timer not due at the moment the descriptors finished is left for a later turn.
    if (timer.next > fired) {
      continue;
    }
    timer.next = fired + timer.interval; // like glib: the next tick counts from this one
    ++timerTicks;
    Linux::ITimerHandler* handler = timer.handler;
    if (!Walked(Table::Timers, [handler] { handler->onTimer(); })) {
      break;
    }
  }
  if (betweenTurns) {
    betweenTurns();
  }
  return true;
}

void RunLoop::RunFor(std::chrono::milliseconds span) {
  const Clock::time_point end = Clock::now() + span;
  // Ends at the deadline, or when a turn wakes past it.
  while (Clock::now() < end && Turn(end)) {
  }
}

// done is checked before every turn, so a condition already true returns at once; false means
// limit passed first.
bool RunLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) {
      return false;
    }
    // A turn sleeps no longer than it takes to look at `done` again for what the test does itself.
    (void)Turn(std::min(end, Clock::now() + 2 * kBetweenTurnsEvery));
  }
  return true;
}

// True when no registered descriptor is readable at this moment.
bool RunLoop::Drained() const {
  return std::none_of(descriptors.begin(), descriptors.end(), [](const Descriptor& entry) {
    pollfd p{entry.fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  });
}

tresult HostApplication::queryInterface(const TUID interfaceId, void** obj) noexcept {
  // IRunLoop is answered by the run loop object itself, and only when one was given; otherwise the
  // host offers none.
  if (runLoop != nullptr && Linux::IRunLoop::iid.matches(interfaceId)) {
    return runLoop->queryInterface(interfaceId, obj);
  }
  return Answer(this, interfaceId, obj);
}

tresult HostApplication::getName(String128 name) noexcept {
  iplug::vst3::CopyUtf8ToUtf16("Tarragon test host", name, 128);
  return kResultOk;
}

// The host makes no objects for the plug-in.
tresult HostApplication::createInstance(TUID, TUID, void** obj) noexcept {
  if (obj != nullptr) {
    *obj = nullptr;
  }
  return kNotImplemented;
}

// Every pointer stays null when creation fails; each of the other interfaces is queried from the
// component and is null when not offered.
Instance::Instance(IPluginFactory& factory, const char* cid) {
  void* obj = nullptr;
  if (factory.createInstance(cid, IComponent::iid.bytes, &obj) != kResultOk) {
    return;
  }
  component = static_cast<IComponent*>(obj);
  processor = Query<IAudioProcessor>(component);
  controller = Query<IEditController>(component);
  midiMapping = Query<IMidiMapping>(component);
  unitInfo = Query<IUnitInfo>(component);
  contextRequirements = Query<IProcessContextRequirements>(component);
}

Instance::~Instance() {
  // Releases each reference taken in the constructor, the component last.
  for (FUnknown* p : std::initializer_list<FUnknown*>{contextRequirements, unitInfo, midiMapping, controller,
                                                      processor, component}) {
    if (p != nullptr) {
      p->release();
    }
  }
}

// Four buffers per precision: 0 and 1 for input, 2 and 3 for output. Both precisions are
// allocated, but only the chosen one is wired into the buses.
Block::Block(int32 numSamples, bool doublePrecision) : useDouble(doublePrecision) {
  const auto n = static_cast<std::size_t>(numSamples);
  for (int c = 0; c < 4; ++c) {
    floats[c].assign(n, 0.0f);
    doubles[c].assign(n, 0.0);
    floatPtrs[c] = floats[c].data();
    doublePtrs[c] = doubles[c].data();
  }
  inputBus.numChannels = 2;
  outputBus.numChannels = 2;
  if (useDouble) {
    inputBus.channelBuffers64 = doublePtrs;
    outputBus.channelBuffers64 = doublePtrs + 2;
  } else {
    inputBus.channelBuffers32 = floatPtrs;
    outputBus.channelBuffers32 = floatPtrs + 2;
  }
  processData.processMode = kRealtime;
  processData.symbolicSampleSize = useDouble ? kSample64 : kSample32;
  processData.numSamples = numSamples;
  processData.numInputs = 1;
  processData.numOutputs = 1;
  processData.inputs = &inputBus;
  processData.outputs = &outputBus;
}

void Block::setInput(int channel, int32 frame, double value) {
  const auto i = static_cast<std::size_t>(frame);
  // Writes both precisions, so either mode reads the same input.
  floats[channel][i] = static_cast<float>(value);
  doubles[channel][i] = value;
}

double Block::output(int channel, int32 frame) const {
  const auto i = static_cast<std::size_t>(frame);
  // Reads from the output buffers of whichever precision the buses use.
  return useDouble ? doubles[2 + channel][i] : floats[2 + channel][i];
}

std::string ToUtf8(const char16* text, std::size_t capacity) {
  return iplug::vst3::Utf16ToUtf8(text, capacity);
}

} // namespace vst3test
