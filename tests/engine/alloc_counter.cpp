#include "alloc_counter.h"

#include <cstdlib>
#include <new>

// clang's sanitizer runtimes are linked whole into the executable, their operator new included, so a
// replacement of ours would be defined twice. There the runtime's allocation hook does the counting.
#define FE_TEST_COUNT_THROUGH_SANITIZER_HOOK 0
#if defined(__clang__)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#undef FE_TEST_COUNT_THROUGH_SANITIZER_HOOK
#define FE_TEST_COUNT_THROUGH_SANITIZER_HOOK 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

thread_local std::size_t allocationsOnThisThread = 0;

#if !FE_TEST_COUNT_THROUGH_SANITIZER_HOOK

void* CountedAllocate(std::size_t size) {
  ++allocationsOnThisThread;
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}

void* CountedAllocateAligned(std::size_t size, std::align_val_t alignment) {
  ++allocationsOnThisThread;
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) {
    return p;
  }
  throw std::bad_alloc();
}

#endif

} // namespace

namespace fe_test {

std::size_t ThreadAllocationTotal() {
  return allocationsOnThisThread;
}

} // namespace fe_test

#if FE_TEST_COUNT_THROUGH_SANITIZER_HOOK

// Called by the runtime on the allocating thread after every heap allocation, malloc and new alike.
extern "C" void __sanitizer_malloc_hook(const volatile void*, std::size_t) {
  ++allocationsOnThisThread;
}

#else

void* operator new(std::size_t size) {
  return CountedAllocate(size);
}
void* operator new[](std::size_t size) {
  return CountedAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return CountedAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return CountedAllocateAligned(size, alignment);
}
// The nothrow forms too: the library's own would allocate outside the count and free through ours.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocationsOnThisThread;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++allocationsOnThisThread;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

#endif
