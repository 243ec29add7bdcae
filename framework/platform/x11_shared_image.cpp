/*
 * Manages one MIT-SHM image the size of the frame. Ensure makes or remakes it and attaches its
 * segment to the server, Put copies an area into it and asks the server to draw it, and Release
 * undoes all of this in reverse order. Any failure in Ensure goes through Fail, which releases
 * everything and sets mUnavailable, so every later Ensure returns false at once. mInFlight marks a
 * put that the server may not have read yet.
 */
#include "framework/platform/x11_shared_image.h"

#include "framework/platform/x11_errors.h"

#include <X11/Xutil.h>
#include <cstddef>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform {
bool SharedImage::Ensure(Display* d, Visual* visual, int width, int height) {
  if (mUnavailable) {
    return false;
  }
  // An image of the same size is reused; any other size first tears the old one down.
  if (mImage && mImage->width == width && mImage->height == height) {
    return true;
  }
  Release(d);
  if (!XShmQueryExtension(d)) {
    mUnavailable = true;
    return false;
  }
  // Depth 24 with no data yet: the pixel buffer is the shared segment attached below.
  mImage = XShmCreateImage(d, visual, 24, ZPixmap, nullptr, &mInfo, static_cast<unsigned>(width),
                           static_cast<unsigned>(height));
  if (!mImage) {
    mUnavailable = true;
    return false;
  }
  // Sized from the image's own row stride, which may be more than width × 4.
  const auto bytes = static_cast<std::size_t>(mImage->bytes_per_line) * static_cast<std::size_t>(height);
  mInfo.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (mInfo.shmid < 0) {
    Fail(d);
    return false;
  }
  mInfo.shmaddr = static_cast<char*>(shmat(mInfo.shmid, nullptr, 0));
  // shmat reports failure as (void*)-1, not as null.
  if (mInfo.shmaddr == reinterpret_cast<char*>(-1)) {
    mInfo.shmaddr = nullptr;
    shmctl(mInfo.shmid, IPC_RMID, nullptr);
    Fail(d);
    return false;
  }
  mImage->data = mInfo.shmaddr;
  mInfo.readOnly = False;
  // The server refuses to attach when it cannot see our memory; that arrives as an X error.
  XSync(d, False);
  Bool attached = False;
  bool refused = false;
  {
    const XErrorCatcher catcher(d);
    attached = XShmAttach(d, &mInfo);
    // The sync makes the server answer the attach while the catcher still lives.
    XSync(d, False);
    refused = catcher.Caught();
  }
  // Marked for removal now: the segment goes away with its last user, even if this process dies.
  shmctl(mInfo.shmid, IPC_RMID, nullptr);
  if (!attached || refused) {
    Fail(d);
    return false;
  }
  mAttached = true;
  return true;
}

void SharedImage::Put(Display* d, ::Window window, GC gc, const unsigned char* pixels, int stride, int x,
                      int y, int w, int h) {
  if (mInFlight) {
    XSync(d, False); // the server may still be reading the last area: wait before writing over it
    mInFlight = false;
  }
  const auto lineBytes = static_cast<std::size_t>(w) * 4;
  for (int row = y; row < y + h; ++row) {
    // Each row goes to the same position in both buffers at 4 bytes per pixel. The image offset
    // steps by bytes_per_line and the frame offset by stride.
    std::memcpy(mImage->data + static_cast<std::ptrdiff_t>(row) * mImage->bytes_per_line + x * 4,
                pixels + static_cast<std::ptrdiff_t>(row) * stride + x * 4, lineBytes);
  }
  // The last argument is False, so no completion event is asked for; the next Put syncs instead.
  XShmPutImage(d, window, gc, mImage, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), False);
  mInFlight = true;
}

void SharedImage::Release(Display* d) {
  if (mAttached) {
    // The detach is synced before shmdt, so the server lets go of the segment before our mapping
    // goes.
    XShmDetach(d, &mInfo);
    XSync(d, False);
    mAttached = false;
  }
  if (mInfo.shmaddr) {
    shmdt(mInfo.shmaddr);
    mInfo.shmaddr = nullptr;
  }
  if (mImage) {
    // data points into the shared segment, which shmdt has already unmapped. It is cleared so that
    // XDestroyImage does not free it.
    mImage->data = nullptr;
    XDestroyImage(mImage);
    mImage = nullptr;
  }
  mInFlight = false;
}

void SharedImage::Fail(Display* d) {
  Release(d);
  mUnavailable = true;
}

} // namespace platform
