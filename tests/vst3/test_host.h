// A small VST3 host for the tests: loads the built bundle with dlopen and supplies the host-side
// objects a plug-in talks to (streams, parameter changes, event lists, component handler).
// Host objects live on the test's stack: their reference counts never free them.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/vst3/abi/ibstream.h"
#include "framework/vst3/abi/ipluginfactory.h"
#include "framework/vst3/abi/ivstaudioprocessor.h"
#include "framework/vst3/abi/ivsteditcontroller.h"
#include "framework/vst3/abi/ivsthostapplication.h"
#include "framework/vst3/abi/ivstunits.h"
#include "framework/vst3/abi/linuxrunloop.h"

namespace vst3test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Answers queryInterface for the listed interfaces and keeps a count that never deletes.
#define VST3TEST_REFCOUNT                                                                                    \
  uint32 addRef() noexcept override {                                                                        \
    return ++refs;                                                                                           \
  }                                                                                                          \
  uint32 release() noexcept override {                                                                       \
    return --refs;                                                                                           \
  }                                                                                                          \
  uint32 refs = 1;

class Module {
public:
  explicit Module(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  [[nodiscard]] bool loaded() const { return handle != nullptr; }
  [[nodiscard]] void* symbol(const char* name) const;
  // A new reference to the module's factory, or null.
  [[nodiscard]] IPluginFactory* factory() const;

private:
  void* handle = nullptr;
  bool entered = false;
};

class MemoryStream final : public IBStream {
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<char> data) : bytes(std::move(data)) {}

  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override;
  VST3TEST_REFCOUNT
  tresult read(void* buffer, int32 numBytes, int32* numBytesRead) noexcept override;
  tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) noexcept override;
  tresult seek(int64 pos, int32 mode, int64* result) noexcept override;
  tresult tell(int64* pos) noexcept override;

  std::vector<char> bytes;
  int64 position = 0;
  // Like some hosts' streams: a read that delivers fewer bytes than asked answers kResultFalse.
  bool shortReadFails = false;
};

class ParamQueue final : public IParamValueQueue {
public:
  explicit ParamQueue(ParamID paramId) : id(paramId) {}

  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override;
  VST3TEST_REFCOUNT
  ParamID getParameterId() noexcept override { return id; }
  int32 getPointCount() noexcept override { return static_cast<int32>(points.size()); }
  tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) noexcept override;
  tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) noexcept override;

  ParamID id;
  std::vector<std::pair<int32, ParamValue>> points;
};

class ParamChanges final : public IParameterChanges {
public:
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override;
  VST3TEST_REFCOUNT
  int32 getParameterCount() noexcept override { return static_cast<int32>(queues.size()); }
  IParamValueQueue* getParameterData(int32 index) noexcept override;
  IParamValueQueue* addParameterData(const ParamID& id, int32& index) noexcept override;

  // Test side: adds one point to the queue of `id`.
  void add(ParamID id, int32 sampleOffset, ParamValue normalized);

  std::deque<ParamQueue> queues;
};

class EventList final : public IEventList {
public:
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override;
  VST3TEST_REFCOUNT
  int32 getEventCount() noexcept override { return static_cast<int32>(events.size()); }
  tresult getEvent(int32 index, Event& e) noexcept override;
  tresult addEvent(Event& e) noexcept override;

  void noteOn(int32 offset, int16 pitch, float velocity, int16 channel = 0);
  void noteOff(int32 offset, int16 pitch, float velocity = 0.0f, int16 channel = 0);

  std::vector<Event> events;
};

class ComponentHandler final : public IComponentHandler {
public:
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override;
  VST3TEST_REFCOUNT
  tresult beginEdit(ParamID id) noexcept override;
  tresult performEdit(ParamID id, ParamValue value) noexcept override;
  tresult endEdit(ParamID id) noexcept override;
  tresult restartComponent(int32 flags) noexcept override;

  std::vector<int32> restarts;
  std::vector<ParamID> begins;
  std::vector<std::pair<ParamID, ParamValue>> edits;
  std::vector<ParamID> ends;
};

// How long a check waits for what only load delays (the X server passing input on, a child process
// starting); such waits end as soon as it happens, so the bound can be generous.
inline constexpr std::chrono::seconds kPatience{30};

// The run loop of a Linux VST3 host, turned when the test says so: a turn sleeps (poll) until a registered
// descriptor is readable or a timer is due, then walks its table of descriptor handlers calling the ready
// ones, then its table of timers calling the due ones (each at its registered interval, the next tick
// counted from this one), then does whatever else the host does between turns. Like the hosts it stands
// for, it walks its live tables while it calls, without a copy: there a handler that registers or
// unregisters a handler of the table being walked breaks the walk, and a timer that unregisters itself
// destroys what is running. Here that change fails the test, says what changed, and ends the walk; changes
// of the other table are fine. Every wake-up of the loop is counted.
class RunLoop : public Linux::IRunLoop {
public:
  using Clock = std::chrono::steady_clock;
  // While betweenTurns is set the loop turns at least this often, to do it.
  static constexpr std::chrono::milliseconds kBetweenTurnsEvery{5};

  virtual ~RunLoop() = default;
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override;
  VST3TEST_REFCOUNT
  tresult registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) noexcept override;
  tresult unregisterEventHandler(Linux::IEventHandler* handler) noexcept override;
  tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) noexcept override;
  tresult unregisterTimer(Linux::ITimerHandler* handler) noexcept override;

  // Calls every registered timer once, now.
  void fireTimers();
  // Calls the handler of each registered descriptor that is readable now; how many were called.
  int dispatchReadyDescriptors();
  // Turns the loop for `span`.
  void RunFor(std::chrono::milliseconds span);
  // Turns the loop until `done()` holds or `limit` has passed; true when it held. The checks wait this
  // way for what load delays (the X server passing input on, a child process starting), with a generous
  // limit, instead of a fixed time that a busy machine outlasts.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // True when no registered descriptor has anything unread.
  [[nodiscard]] bool Drained() const;

  struct Descriptor {
    Linux::IEventHandler* handler;
    int fd;
  };
  struct Timer {
    Linux::ITimerHandler* handler;
    std::chrono::milliseconds interval;
    Clock::time_point next;
  };
  std::vector<Descriptor> descriptors;
  std::vector<Timer> timers;
  std::function<void()> betweenTurns;
  long long wakeUps = 0;
  long long timerTicks = 0;
  long long descriptorCalls = 0;
  long long registrations = 0; // of timers
  // Handler calls of this loop on the stack right now: 0 in a handler means the loop itself called it.
  int handlerDepth = 0;
  // What handlers changed in the table being walked, as reported.
  std::vector<std::string> faults;

private:
  enum class Table { Neither, Descriptors, Timers };
  // One turn, ending by `end`; false when the span ended while the loop slept.
  bool Turn(Clock::time_point end);
  // Calls `handler` of `table`; false when the call changed that table (the walk must end).
  template <typename Call>
  bool Walked(Table table, Call&& call);
  void Changed(Table table, const std::string& what);

  Table walking = Table::Neither;
  bool walkChanged = false;
};

// The host context; offers the run loop when one is given.
class HostApplication final : public IHostApplication {
public:
  explicit HostApplication(RunLoop* loop = nullptr) : runLoop(loop) {}
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override;
  VST3TEST_REFCOUNT
  tresult getName(String128 name) noexcept override;
  tresult createInstance(TUID, TUID, void** obj) noexcept override;

  RunLoop* runLoop;
};

// One plug-in instance with every interface the tests use; released at the end of the scope.
struct Instance {
  Instance(IPluginFactory& factory, const char* cid);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  IEditController* controller = nullptr;
  IMidiMapping* midiMapping = nullptr;
  IUnitInfo* unitInfo = nullptr;
  IProcessContextRequirements* contextRequirements = nullptr;
};

// A block of stereo audio in 32 or 64 bits with its bus records, ready for IAudioProcessor::process.
class Block {
public:
  Block(int32 numSamples, bool doublePrecision);

  ProcessData& data() { return processData; }
  void setInput(int channel, int32 frame, double value);
  [[nodiscard]] double output(int channel, int32 frame) const;

private:
  bool useDouble;
  std::vector<float> floats[4];
  std::vector<double> doubles[4];
  float* floatPtrs[4]{};
  double* doublePtrs[4]{};
  AudioBusBuffers inputBus{};
  AudioBusBuffers outputBus{};
  ProcessData processData{};
};

[[nodiscard]] std::string ToUtf8(const char16* text, std::size_t capacity);

} // namespace vst3test
