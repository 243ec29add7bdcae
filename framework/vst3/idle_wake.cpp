/*
 * Ties the wake signal's descriptor to a host run loop: ServeOn registers it and keeps a
 * reference, onFDIsSet and RunIfAsked run the work once a send is taken, and StopServing, also run
 * by the destructor, unregisters and releases.
 */
#include "framework/vst3/idle_wake.h"

namespace iplug::vst3 {

using namespace Steinberg;

IdleWake::~IdleWake() {
  StopServing();
}

bool IdleWake::ServeOn(Linux::IRunLoop& loop) {
  if (mLoop != nullptr) {
    return true;
  }
  // A negative descriptor can never be watched, so serving fails.
  if (mSignal.Fd() < 0 || loop.registerEventHandler(this, mSignal.Fd()) != kResultOk) {
    return false;
  }
  loop.addRef();
  mLoop = &loop;
  return true;
}

void IdleWake::StopServing() {
  if (mLoop != nullptr) {
    mLoop->unregisterEventHandler(this);
    mLoop->release();
    mLoop = nullptr;
  }
}

void IdleWake::RunIfAsked() {
  if (mSignal.Take()) {
    mWork();
  }
}

tresult IdleWake::queryInterface(const TUID interfaceId, void** obj) noexcept {
  if (obj == nullptr) {
    return kInvalidArgument;
  }
  if (FUnknown::iid.matches(interfaceId) || Linux::IEventHandler::iid.matches(interfaceId)) {
    *obj = this;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void IdleWake::onFDIsSet(Linux::FileDescriptor) noexcept {
  RunIfAsked();
}

} // namespace iplug::vst3
