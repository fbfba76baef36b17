// The texts that futurenetimp fills with names for every component, net
// and merged gate it reports: the message's text is looked up and taken
// apart once a run instead of once a line.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"

namespace futurenet {

// Message Id of N names, filled as kv::MsgFormat<Id> fills it, byte for
// byte, bound and result alike: the text's runs between its conversions
// are found once, and a fill copies them and the names. A text with any
// conversion other than %s and %% is left to MsgFormat.
template <unsigned Id, size_t N> class NameText {
public:
  // Forgets the text: the next fill looks it up again (a new run).
  void Reset() { loaded_ = false; }
  // Looks the text up now: true when from then on a fill of names that are
  // all there reads nothing but this object (no message, no shared buffer),
  // as a thread other than the one that loaded it may fill it then.
  bool Load() {
    if (!loaded_) load();
    return plain_;
  }

  int Fill(char *dst, size_t size, const char *const (&names)[N]) {
    if (!loaded_) load();
    for (const char *name : names)
      if (name == nullptr) return fallback(dst, size, names, std::make_index_sequence<N>{});
    if (!plain_) return fallback(dst, size, names, std::make_index_sequence<N>{});
    // Each conversion takes the next name: as many names as runs less one.
    const size_t used = runs_.size() - 1;
    size_t lengths[N] = {};
    size_t total = fixed_;
    for (size_t i = 0; i < used; ++i) {
      lengths[i] = std::strlen(names[i]);
      total += lengths[i];
    }
    if (total > size_t(INT_MAX)) return fallback(dst, size, names, std::make_index_sequence<N>{});
    const size_t room = size > 0 ? size - 1 : 0;
    size_t at = 0;
    for (size_t i = 0; i < used; ++i) {
      kv::msgput::append(dst, room, at, runs_[i].data(), runs_[i].size());
      kv::msgput::append(dst, room, at, names[i], lengths[i]);
    }
    kv::msgput::append(dst, room, at, runs_.back().data(), runs_.back().size());
    return kv::msgput::finish(dst, size, at);
  }

private:
  // Takes the text apart as the message filler reads it: each bare %s the
  // next name, %% a per cent sign.
  void load() {
    loaded_ = true;
    plain_ = true;
    runs_.assign(1, std::string());
    fixed_ = 0;
    for (const char *p = LangStr(uint16_t(Id)); *p; ++p) {
      if (*p != '%') {
        runs_.back() += *p;
        continue;
      }
      if (p[1] == '%') {
        runs_.back() += '%';
      } else if (p[1] == 's' && runs_.size() <= N) {
        runs_.emplace_back();
      } else {
        plain_ = false;
        return;
      }
      ++p;
    }
    for (const std::string &run : runs_)
      fixed_ += run.size();
  }

  template <size_t... I>
  static int fallback(char *dst, size_t size, const char *const (&names)[N],
                      std::index_sequence<I...>) {
    return kv::MsgFormat<Id>(dst, size, names[I]...);
  }

  bool loaded_ = false;
  bool plain_ = false;
  std::vector<std::string> runs_; // the text around each name: one more than names used
  size_t fixed_ = 0;              // the runs' length together
};

} // namespace futurenet
