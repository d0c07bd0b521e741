#include "engine/core/Object.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace eng::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Sizes are rounded up to 16 bytes, which keeps every block aligned for any ordinary type; larger
// objects than kMaxPooled go to the heap.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kMaxPooled = 512;
constexpr std::size_t kClasses = kMaxPooled / kGranule;
constexpr std::size_t kSlabBytes = 64 * 1024;
// Small blocks of 8-byte alignment: classes of 8 bytes up to kMaxSmall.
constexpr std::size_t kSmallGranule = 8;
constexpr std::size_t kMaxSmall = 64;
constexpr std::size_t kSmallClasses = kMaxSmall / kSmallGranule;

struct FreeBlock {
  FreeBlock* next;
};

// Blocks are cut from slabs; a freed block goes on the list of the thread that frees it, so no list is
// ever shared. Slabs are listed globally so the memory stays reachable (and never freed).
struct Pool {
  FreeBlock* free[kClasses] = {};
  FreeBlock* freeSmall[kSmallClasses] = {};
  SlabCursor slab;
};
thread_local Pool t_pool;

std::mutex& SlabMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::vector<void*>& Slabs() {
  static std::vector<void*>* slabs = new std::vector<void*>;
  return *slabs;
}

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

void* NewSlab(std::size_t bytes) {
  void* slab = ::operator new(bytes);
  std::lock_guard lock(SlabMutex());
  Slabs().push_back(slab);
  return slab;
}

void* Carve(Pool& pool, std::size_t bytes, std::size_t align) {
  return CarveBlock(pool.slab, bytes, align, NewSlab, kSlabBytes);
}

}  // namespace

void* CarveBlock(SlabCursor& slab, std::size_t bytes, std::size_t align, void* (*newSlab)(std::size_t),
                 std::size_t slabBytes) {
  // The room left is measured from the aligned position: a slab need only be 8-byte aligned (the
  // browser build's heap hands out blocks of that alignment), so rounding a cursor at the very end of a
  // slab up to 16 steps past the end, and the block must then come from a new slab.
  auto aligned = [align](std::uintptr_t p) { return (p + align - 1) & ~static_cast<std::uintptr_t>(align - 1); };
  const auto end = reinterpret_cast<std::uintptr_t>(slab.end);
  const std::uintptr_t next = slab.cursor ? aligned(reinterpret_cast<std::uintptr_t>(slab.cursor)) : 0;
  char* at;
  if (slab.cursor && next <= end && end - next >= bytes) {
    at = slab.cursor + (next - reinterpret_cast<std::uintptr_t>(slab.cursor));
  } else {
    char* fresh = static_cast<char*>(newSlab(slabBytes));
    slab.end = fresh + slabBytes;
    at = fresh + (aligned(reinterpret_cast<std::uintptr_t>(fresh)) - reinterpret_cast<std::uintptr_t>(fresh));
  }
  slab.cursor = at + bytes;
  return at;
}

void* AllocateObject(std::size_t size) {
  if (!kPooled || size == 0 || size > kMaxPooled) return ::operator new(size);
  Pool& pool = t_pool;
  const std::size_t c = ClassOf(size);
  if (FreeBlock* b = pool.free[c]) {
    pool.free[c] = b->next;
    return b;
  }
  return Carve(pool, (c + 1) * kGranule, kGranule);
}

void* AllocateSmall(std::size_t size) {
  if (!kPooled || size == 0 || size > kMaxSmall) return AllocateObject(size);
  Pool& pool = t_pool;
  const std::size_t c = (size + kSmallGranule - 1) / kSmallGranule - 1;
  if (FreeBlock* b = pool.freeSmall[c]) {
    pool.freeSmall[c] = b->next;
    return b;
  }
  return Carve(pool, (c + 1) * kSmallGranule, kSmallGranule);
}

void FreeSmall(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (!kPooled || size == 0 || size > kMaxSmall) {
    FreeObject(p, size);
    return;
  }
  Pool& pool = t_pool;
  const std::size_t c = (size + kSmallGranule - 1) / kSmallGranule - 1;
  auto* b = static_cast<FreeBlock*>(p);
  b->next = pool.freeSmall[c];
  pool.freeSmall[c] = b;
}

void FreeObject(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (!kPooled || size == 0 || size > kMaxPooled) {
    ::operator delete(p);
    return;
  }
  Pool& pool = t_pool;
  const std::size_t c = ClassOf(size);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = pool.free[c];
  pool.free[c] = b;
}

}  // namespace eng::detail
