#pragma once

// The mix-in of the controls that hold flavor art (plate, illustration, knobs). Their bitmaps load on
// first need per flavor and stay for the life of the control, so switching back to a flavor shown
// before loads nothing.

class Tarragon;

class FlavorArt {
public:
  explicit FlavorArt(Tarragon* owner) : plugin(owner) {}
  virtual ~FlavorArt() = default;
  FlavorArt(const FlavorArt&) = delete;
  FlavorArt& operator=(const FlavorArt&) = delete;

  // Loads what the control needs to show flavor 0..10 (already clamped) and does not hold yet. UI thread.
  virtual void LoadFlavorArt(int flavor) = 0;

protected:
  Tarragon* plugin; // not owned
};
