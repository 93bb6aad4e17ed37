// Following the current file on disk: which file the page follows, the text
// the shell itself last read or wrote there, bursts of change reports turned
// into one look at the file, and what that look tells the page. No I/O and no
// timers here: the shell reads the file and keeps the time.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace tarvio {

// How long the file must stay quiet before it is read again.
// WHY: editors write a file in several steps (truncate, write, rename a
// copy over it); the page should see the text they end with, once.
inline constexpr unsigned kFollowSettleMs = 150;

// What a look at the followed file means for the page.
enum class FollowVerdict {
  none,     // nothing the page must hear: the shell's own text, a turn at work, an unreadable moment
  changed,  // another program changed the file: the page gets its new text
  removed,  // the file is gone (removed, or renamed away): said once
};

// Any thread; every method takes the one lock.
class FileFollower {
 public:
  // The page's current file, or the empty string for none. True when the
  // watch must move to another file.
  bool follow(const std::string& path);
  std::string path() const;

  // The shell read or wrote `text` at `path` (Open, Save, a turn's read-back).
  // WHY: a change whose text is what the shell itself put there or last
  // handed to the page is no news to the page.
  void known(const std::string& path, std::string text);
  // The known text of the followed file, if the shell has one.
  bool has_known(const std::string& path) const;

  // A chat turn works on `path` from hold until release: its writes are the
  // turn's own, and the page hears of them with the turn's end. `text` is the
  // file the turn left, which becomes the known text (empty: unreadable).
  void hold(const std::string& path);
  void release(const std::string& path, const std::string& text);

  // The platform saw the file change: a ticket for the look due after
  // kFollowSettleMs; only the latest ticket is due (a burst gives one look).
  unsigned poke();
  bool due(unsigned ticket) const;

  // The look: whether `path` exists and, when it does and could be read, its
  // text. Decides what the page hears, and keeps the text as known.
  FollowVerdict settle(const std::string& path, bool exists, const std::optional<std::string>& text);

 private:
  mutable std::mutex mutex_;
  std::string path_;
  std::string known_path_;
  std::string known_text_;
  std::string held_;
  unsigned ticket_ = 0;
  bool removal_said_ = false;
};

}  // namespace tarvio
