// The follower's state; see file_follower.h.
#include "core/file_follower.h"

#include <utility>

namespace tarvio {

bool FileFollower::follow(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path == path_) return false;
  path_ = path;
  removal_said_ = false;
  return true;
}

std::string FileFollower::path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

void FileFollower::known(const std::string& path, std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  known_path_ = path;
  known_text_ = std::move(text);
  if (path == path_) removal_said_ = false;
}

bool FileFollower::has_known(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !path.empty() && path == known_path_;
}

void FileFollower::hold(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = path;
}

void FileFollower::release(const std::string& path, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_ == path) held_.clear();
  // WHY: a read-back that failed is the empty text; the file then keeps the
  // known text it had, and the next look reports what is there.
  if (!text.empty()) {
    known_path_ = path;
    known_text_ = text;
  }
}

unsigned FileFollower::poke() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ++ticket_;
}

bool FileFollower::due(unsigned ticket) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ticket == ticket_;
}

FollowVerdict FileFollower::settle(const std::string& path, bool exists, const std::optional<std::string>& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path.empty() || path != path_ || path == held_) return FollowVerdict::none;
  if (!exists) {
    if (removal_said_) return FollowVerdict::none;
    removal_said_ = true;
    return FollowVerdict::removed;
  }
  removal_said_ = false;
  // WHY: a file caught half written (not UTF-8 yet) or unreadable for a
  // moment is looked at again with the next change.
  if (!text) return FollowVerdict::none;
  const bool news = known_path_ != path || known_text_ != *text;
  known_path_ = path;
  known_text_ = *text;
  return news ? FollowVerdict::changed : FollowVerdict::none;
}

}  // namespace tarvio
