// One locked queue: a single order for events of every thread.
#include "core/event_queue.h"

namespace tarvio {

bool EventQueue::push(PageEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
  if (!ready_ || drain_scheduled_) return false;
  drain_scheduled_ = true;
  return true;
}

std::vector<PageEvent> EventQueue::take() {
  std::lock_guard lock(mutex_);
  drain_scheduled_ = false;
  if (!ready_) return {};
  std::vector<PageEvent> out;
  out.swap(events_);
  return out;
}

void EventQueue::set_ready(bool ready) {
  std::lock_guard lock(mutex_);
  ready_ = ready;
}

}  // namespace tarvio
