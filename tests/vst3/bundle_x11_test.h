// The built bundle loaded once for a suite of checks, as a host keeps it loaded, beside the host's own
// connection to the X server. Needs an X server (run under tests/support/with_x_server.sh).
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>

#include "test_host.h"

namespace vst3test {

class BundleX11Test : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    display = XOpenDisplay(nullptr);
    module = std::make_unique<Module>(TARRAGON_BUNDLE_SO);
    factory = module->factory();
  }
  static void TearDownTestSuite() {
    if (factory != nullptr) {
      factory->release();
      factory = nullptr;
    }
    if (display != nullptr) {
      XCloseDisplay(display);
      display = nullptr;
    }
    module.reset();
  }
  void SetUp() override {
    ASSERT_NE(display, nullptr) << "no X display";
    ASSERT_NE(factory, nullptr) << "factory";
  }

  static inline Display* display = nullptr;
  static inline std::unique_ptr<Module> module;
  static inline IPluginFactory* factory = nullptr;
};

} // namespace vst3test
