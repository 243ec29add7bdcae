#pragma once

// The mix-in of the controls that hold flavor art (plate, illustration, knobs). A control holds the art
// of the flavor shown only: a flavor's art is about 30 MiB, mostly knob sheets. The graphics layer's
// shared cache keeps the art shown most recently, so switching back to a flavor shown a moment ago
// decodes nothing, while the art of flavors left long ago is let go.

#include <cstddef>

class Tarragon;

class FlavorArt {
public:
  explicit FlavorArt(Tarragon* owner) : plugin(owner) {}
  virtual ~FlavorArt() = default;
  FlavorArt(const FlavorArt&) = delete;
  FlavorArt& operator=(const FlavorArt&) = delete;

  // Loads what the control needs to show flavor 0..10 (already clamped) and does not hold yet, and lets go
  // of the other flavors' art. UI thread.
  virtual void LoadFlavorArt(int flavor) = 0;

protected:
  // Lets go of every bitmap of `bitmaps` but the one at `kept`.
  template <class Bitmaps>
  static void ReleaseAllBut(Bitmaps& bitmaps, std::size_t kept) {
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
      if (i != kept) {
        bitmaps[i] = {};
      }
    }
  }

  Tarragon* plugin; // not owned
};
