// Formatting with a message text of the control file as the format, with
// the arguments checked at compile time against the message's signature in
// the catalogue (data/messages/; the catalogue compiler also checks each
// text against its signature, so text and arguments agree). The result is
// bounded by the destination size.
//
//   char line[256];
//   kv::MsgFormat<33195>(line, sizeof line, long(count));
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "boarddb/msgsig.h"
#include "boarddb/services/lang.h"

namespace kv {
namespace msgcheck {

// The checks are constexpr rather than consteval: clang 14 refuses a
// consteval call on a parameter of another consteval function. They run in
// a static_assert, so they are evaluated while compiling all the same.
template <typename T> using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

// Whether one argument of type T fits the conversion that begins at sig[i]
// (a length letter and a conversion letter); i moves past it.
template <typename T> constexpr bool fits(const char *sig, int &i) {
  using U = Bare<T>;
  bool isLong = sig[i] == 'l' && sig[i + 1] != 'l';
  bool isLongLong = sig[i] == 'l' && sig[i + 1] == 'l';
  bool isShort = sig[i] == 'h';
  i += isLongLong ? 2 : (isLong || isShort) ? 1 : 0;
  char c = sig[i];
  if (c == '\0') return false;
  ++i;
  constexpr bool integral = std::is_integral_v<U> && !std::is_same_v<U, bool>;
  if (c == 's')
    return std::is_same_v<std::decay_t<U>, const char *> || std::is_same_v<std::decay_t<U>, char *>;
  if (c == 'f' || c == 'e' || c == 'g' || c == 'E' || c == 'G') return std::is_floating_point_v<U>;
  if (!integral) return false;
  if (isLongLong) return sizeof(U) == sizeof(long long);
  if (isLong) return sizeof(U) == sizeof(long);
  // Without a length: anything that promotes to an int-sized argument.
  bool isSigned = c == 'd' || c == 'i' || c == 'c';
  if (sizeof(U) < sizeof(int)) return true;
  return sizeof(U) == sizeof(int) && (std::is_signed_v<U> == isSigned || c == 'c');
}

template <typename... Args> constexpr bool matches(const char *sig) {
  if (sig == nullptr) return false;
  int i = 0;
  bool ok = (fits<Args>(sig, i) && ...);
  return ok && sig[i] == '\0';
}

} // namespace msgcheck

// Most messages put names into a text: a status line per component and per
// net. snprintf parses the text and goes through a stream for that every
// time; these do the same copy directly, with snprintf's result and its
// bound (at most size - 1 characters and a NUL, the full length returned).
namespace msgput {

template <typename T>
constexpr bool isString = std::is_same_v<std::decay_t<msgcheck::Bare<T>>, const char *> ||
                          std::is_same_v<std::decay_t<msgcheck::Bare<T>>, char *>;

// Appends n characters of s past the total so far, as far as room allows.
inline void append(char *dst, size_t room, size_t &total, const char *s, size_t n) {
  if (total < room) std::memcpy(dst + total, s, n < room - total ? n : room - total);
  total += n;
}

inline int finish(char *dst, size_t size, size_t total) {
  if (size > 0) dst[total < size - 1 ? total : size - 1] = '\0';
  return int(total);
}

// The text as it is.
inline int PutText(char *dst, size_t size, const char *text) {
  size_t total = 0;
  append(dst, size > 0 ? size - 1 : 0, total, text, std::strlen(text));
  return finish(dst, size, total);
}

// The format with each bare %s replaced by the next argument and %% by %;
// -1 and nothing written when the format has any other conversion, a
// conversion without its argument, or a null argument, or when the result
// would not fit an int: those are left to snprintf.
template <size_t N>
int PutStrings(char *dst, size_t size, const char *format, const char *const (&args)[N]) {
  // The whole format is looked at before anything is written, so that
  // snprintf finds the buffer as the caller left it. The text between two
  // conversions is taken a run at a time.
  const char *const end = format + std::strlen(format);
  size_t lengths[N] = {};
  size_t used = 0, total = 0;
  for (const char *p = format;;) {
    const char *q = static_cast<const char *>(std::memchr(p, '%', size_t(end - p)));
    if (q == nullptr) {
      total += size_t(end - p);
      break;
    }
    total += size_t(q - p);
    if (q[1] == '%') {
      ++total;
    } else {
      if (q[1] != 's' || used == N || args[used] == nullptr) return -1;
      lengths[used] = std::strlen(args[used]);
      total += lengths[used++];
    }
    p = q + 2;
  }
  if (total > size_t(INT_MAX)) return -1;
  const size_t room = size > 0 ? size - 1 : 0;
  size_t at = 0, next = 0;
  for (const char *p = format;;) {
    const char *q = static_cast<const char *>(std::memchr(p, '%', size_t(end - p)));
    if (q == nullptr) {
      append(dst, room, at, p, size_t(end - p));
      break;
    }
    append(dst, room, at, p, size_t(q - p));
    if (q[1] == 's') {
      append(dst, room, at, args[next], lengths[next]);
      ++next;
    } else {
      append(dst, room, at, "%", 1);
    }
    p = q + 2;
  }
  return finish(dst, size, at);
}

} // namespace msgput

template <unsigned Id, typename... Args> int MsgFormat(char *dst, size_t size, Args... args) {
  static_assert(msgsig::kSig<Id> != nullptr, "message id not in the catalogue (data/messages/)");
  static_assert(msgcheck::matches<Args...>(msgsig::kSig<Id>),
                "arguments do not agree with the message's signature");
  if constexpr (sizeof...(Args) == 0) {
    return msgput::PutText(dst, size, LangStr(uint16_t(Id)));
  } else if constexpr ((msgput::isString<Args> && ...)) {
    const char *format = LangStr(uint16_t(Id));
    const char *const list[] = {args...};
    const int put = msgput::PutStrings(dst, size, format, list);
    return put >= 0 ? put : std::snprintf(dst, size, format, args...);
  } else {
    return std::snprintf(dst, size, LangStr(uint16_t(Id)), args...);
  }
}

} // namespace kv
