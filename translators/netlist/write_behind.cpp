// The thread behind a record thread, and the ring of calls between them.
#include "translators/netlist/write_behind.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/processors.h"

namespace netlist {
namespace {

// A call as it lies in the ring: its head, then its text and a NUL. A call
// that starts near the ring's end goes on into the room behind it, where
// the thread behind reads it as it was laid: the ring's bytes at its start
// that stand for the same places are left as they are, and the room
// behind is free again once the call is made.
struct CallHead {
  Deferred fn;
  int32_t a, b;
  uint32_t size; // of the text
};
constexpr uint32_t kHeadSize = sizeof(CallHead);
constexpr uint32_t kCallMax = kHeadSize + kBehindTextMax + 1;

// 256 KB of calls: some ten thousand pins. The thread behind sleeps until a
// quarter of it waits, the record thread (when the ring is full) until half
// of it is free, so that either sleeps once for thousands of calls.
constexpr uint32_t kRingBytes = 1 << 18;
constexpr uint32_t kWakeBehindAt = kRingBytes / 4, kWakeFeederAt = kRingBytes / 2;
// The record thread lets the thread behind see its calls every this many
// bytes.
constexpr uint32_t kPublishEvery = 4096;
static_assert((kRingBytes & (kRingBytes - 1)) == 0 && kCallMax < kRingBytes / 4);

alignas(64) uint8_t g_ring[kRingBytes + kCallMax];

RecordThread g_behind;
bool g_allowed = true;
bool g_ran = false;

// The record thread's side: the bytes laid, those published, and those the
// thread behind had made when last looked at.
struct alignas(64) Laying {
  uint32_t laid = 0, published = 0, madeSeen = 0;
};
Laying g_lay;

// The thread behind's: the bytes made.
struct alignas(64) Making {
  uint32_t made = 0;
};
Making g_make;

// Room for a call of size bytes: waits while the ring has less.
[[gnu::noinline]] void waitForRoom(uint32_t size) {
  g_lay.madeSeen = g_behind.hand.Emptied();
  if (g_lay.laid + size - g_lay.madeSeen <= kRingBytes) return;
  g_lay.published = g_lay.laid;
  g_lay.madeSeen = g_behind.WaitUntilLeft(g_lay.laid, kRingBytes - size);
}

// Makes every call handed over until the record thread's side says to
// stop, publishing how far it got now and then.
void behindThread() {
  uint32_t filled = g_make.made, published = g_make.made;
  for (;;) {
    if (g_make.made == filled) {
      g_behind.hand.Empty(g_make.made);
      published = g_make.made;
      filled = g_behind.hand.WaitFilled(g_make.made);
      if (g_make.made == filled || g_behind.hand.Abandoned()) return;
    }
    const uint8_t *call = g_ring + g_make.made % kRingBytes;
    CallHead head;
    std::memcpy(&head, call, kHeadSize);
    head.fn(head.a, head.b,
            std::string_view(reinterpret_cast<const char *>(call + kHeadSize), head.size));
    g_make.made += kHeadSize + head.size + 1;
    if (g_make.made - published >= kPublishEvery) {
      g_behind.hand.Empty(g_make.made);
      published = g_make.made;
      if (g_behind.hand.Abandoned()) return;
    }
  }
}

void publishMade() { g_behind.hand.Empty(g_make.made); }

// A call that is not laid in the ring on the common path: laid once there
// is room.
void lay(Deferred fn, int a, int b, std::string_view text);
[[gnu::noinline]] void layWhenRoom(Deferred fn, int a, int b, std::string_view text) {
  waitForRoom(kHeadSize + uint32_t(text.size()) + 1);
  lay(fn, a, b, text);
}

// Lays a call in the ring, where there is room for it. The bytes of the
// ring could be anything's as far as the compiler knows: what the copy
// needs is kept in locals.
[[gnu::always_inline]] inline void lay(Deferred fn, int a, int b, std::string_view text) {
  const size_t n = text.size();
  const char *const from = text.data();
  const uint32_t laid = g_lay.laid, next = laid + kHeadSize + uint32_t(n) + 1;
  uint8_t *const call = g_ring + laid % kRingBytes;
  const int32_t numbers[2] = {int32_t(a), int32_t(b)};
  const uint32_t size = uint32_t(n);
  std::memcpy(call + offsetof(CallHead, fn), &fn, sizeof fn);
  std::memcpy(call + offsetof(CallHead, a), numbers, sizeof numbers);
  std::memcpy(call + offsetof(CallHead, size), &size, sizeof size);
  uint8_t *const to = call + kHeadSize;
  // Most texts are short: two loads that may overlap, as many bytes as the
  // text has, rather than a call.
  if (n >= 8 && n <= 16) {
    uint64_t x, y;
    std::memcpy(&x, from, 8);
    std::memcpy(&y, from + n - 8, 8);
    std::memcpy(to, &x, 8);
    std::memcpy(to + n - 8, &y, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t x, y;
    std::memcpy(&x, from, 4);
    std::memcpy(&y, from + n - 4, 4);
    std::memcpy(to, &x, 4);
    std::memcpy(to + n - 4, &y, 4);
  } else if (n > 0 && n < 4) {
    const uint8_t first = uint8_t(from[0]), middle = uint8_t(from[n / 2]),
                  last = uint8_t(from[n - 1]);
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
  to[n] = 0;
  g_lay.laid = next;
  if (next - g_lay.published >= kPublishEvery) {
    g_lay.published = next;
    g_behind.hand.Fill(next);
  }
}

} // namespace

bool g_writingBehind = false;

bool StartWriteBehind(RecordThread &feeder) {
  g_writingBehind = false;
  g_ran = false;
  if (!g_allowed || platform::UsableProcessors() < 3) return false;
  g_lay = Laying{};
  g_make = Making{};
  g_behind.feeder = &feeder;
  g_behind.hand.Reset(0, kWakeBehindAt, kWakeFeederAt);
  if (!g_behind.Start(&behindThread, &publishMade)) return false;
  g_writingBehind = g_ran = true;
  return true;
}

bool WritingBehind() { return g_writingBehind; }

void LayBehind(Deferred fn, int a, int b, std::string_view text) {
  if (g_lay.laid + kHeadSize + uint32_t(text.size()) + 1 - g_lay.madeSeen > kRingBytes)
    return layWhenRoom(fn, a, b, text);
  lay(fn, a, b, text);
}

void PublishWriteBehind() {
  if (!g_writingBehind || g_lay.published == g_lay.laid) return;
  g_lay.published = g_lay.laid;
  g_behind.hand.Fill(g_lay.laid);
}

void DrainWriteBehind() {
  if (!g_writingBehind) return;
  try {
    g_behind.Drain(g_lay.laid);
  } catch (...) {
    g_writingBehind = false; // the thread behind ended early, and is joined
    throw;
  }
}

void StopWriteBehind() {
  if (!g_writingBehind) return;
  g_writingBehind = false;
  if (g_behind.Running()) g_behind.Stop(g_lay.laid);
  g_behind.feeder = nullptr;
}

void AbandonWriteBehind() {
  g_writingBehind = false;
  g_behind.Abandon();
  g_behind.feeder = nullptr;
}

void AllowWriteBehind(bool allow) { g_allowed = allow; }
bool WriteBehindRan() { return g_ran; }

} // namespace netlist
