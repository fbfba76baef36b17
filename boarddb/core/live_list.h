// The objects of one kind whose threads run, for the exit handler that
// stops them: each links the next through its member nextLive_, and the
// list is touched by its owners and by that handler under one lock.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <mutex>

namespace kv {

template <class T> class LiveList {
public:
  void Add(T *t) {
    std::lock_guard lock(mutex_);
    t->nextLive_ = head_;
    head_ = t;
  }
  void Remove(T *t) {
    std::lock_guard lock(mutex_);
    for (T **p = &head_; *p; p = &(*p)->nextLive_)
      if (*p == t) {
        *p = t->nextLive_;
        return;
      }
  }
  // The first of them, left on the list; null when there is none.
  T *First() {
    std::lock_guard lock(mutex_);
    return head_;
  }
  // The first of them, taken off the list; null when there is none.
  T *TakeFirst() {
    std::lock_guard lock(mutex_);
    T *t = head_;
    if (t) head_ = t->nextLive_;
    return t;
  }

private:
  std::mutex mutex_;
  T *head_ = nullptr;
};

} // namespace kv
