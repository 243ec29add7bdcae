/*
 * The one process-wide clipboard, built on first use as a function-local static.
 */
#include "framework/platform/clipboard.h"

namespace platform {

Clipboard& Clipboard::Instance() {
  static Clipboard clipboard;
  return clipboard;
}

} // namespace platform
