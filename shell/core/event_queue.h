// Events for the page, from any thread, kept in the order they were emitted
// and held back while the page is not ready to receive them.
#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tarvio {

struct PageEvent {
  std::string name;
  nlohmann::json payload;
};

class EventQueue {
 public:
  // Appends one event. Returns true when the caller must schedule a drain on
  // the UI thread (the page is ready and no drain is scheduled yet).
  bool push(PageEvent event);

  // UI thread: takes every queued event, in order, if the page is ready;
  // otherwise takes nothing and keeps them.
  std::vector<PageEvent> take();

  // UI thread: the page can (or, while it loads, cannot) receive events.
  void set_ready(bool ready);

 private:
  std::mutex mutex_;
  std::vector<PageEvent> events_;
  bool ready_ = false;
  bool drain_scheduled_ = false;
};

}  // namespace tarvio
