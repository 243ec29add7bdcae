#pragma once

// Counters of the editor's gestures on the plug-in. The UI automation driver reads them to check that its
// synthetic input produced real gestures. Counters only grow. UI thread only, so plain fields.

namespace iplug {

struct GestureLog {
  int begins = 0;
  int ends = 0;
  int sends = 0;
  int lastBeginParam = -1;
  int lastSentParam = -1;
  double lastSentValue = 0.0; // normalised 0..1

  void CountBegin(int param) {
    ++begins;
    lastBeginParam = param;
  }
  void CountSend(int param, double normalized) {
    ++sends;
    lastSentValue = normalized;
    lastSentParam = param;
  }
  void CountEnd() { ++ends; }
};

} // namespace iplug
