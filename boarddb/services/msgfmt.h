// Formatting with a message text of the control file as the format, with
// the arguments checked at compile time against the message's signature in
// the catalogue (data/messages/; the catalogue compiler also checks each
// text against its signature, so text and arguments agree). The result is
// bounded by the destination size.
//
//   char line[256];
//   kv::MsgFormat<33195>(line, sizeof line, long(count));
#pragma once

#include <cstddef>
#include <cstdio>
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

template <unsigned Id, typename... Args> int MsgFormat(char *dst, size_t size, Args... args) {
  static_assert(msgsig::kSig<Id> != nullptr, "message id not in the catalogue (data/messages/)");
  static_assert(msgcheck::matches<Args...>(msgsig::kSig<Id>),
                "arguments do not agree with the message's signature");
  if constexpr (sizeof...(Args) == 0)
    return std::snprintf(dst, size, "%s", LangStr(uint16_t(Id)));
  else
    return std::snprintf(dst, size, LangStr(uint16_t(Id)), args...);
}

} // namespace kv
