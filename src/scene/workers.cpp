#include "scene/workers.h"

#include <algorithm>

namespace orlesk {

Workers::Workers(int threads) {
  helpers_.reserve(std::size_t(std::max(threads, 1) - 1));
  for (int i = 1; i < threads; ++i) helpers_.emplace_back([this] { helperLoop(); });
}

Workers::~Workers() {
  stop_ = true;
  generation_.fetch_add(1);
  generation_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

int Workers::allCores() { return int(std::max(1u, std::thread::hardware_concurrency())); }

void Workers::takeTasks() {
  for (int i = nextTask_.fetch_add(1); i < taskCount_; i = nextTask_.fetch_add(1))
    call_(context_, i);
}

void Workers::runTasks(int tasks, Call call, void* context) {
  if (helpers_.empty() || tasks <= 1) {
    for (int i = 0; i < tasks; ++i) call(context, i);
    return;
  }
  taskCount_ = tasks;
  call_ = call;
  context_ = context;
  nextTask_ = 0;
  busy_ = int(helpers_.size());
  generation_.fetch_add(1);
  generation_.notify_all();
  takeTasks();
  // The helpers may still finish their last tasks; a short spin covers the
  // usual case before sleeping.
  for (int spin = 0; spin < 4096 && busy_.load() != 0; ++spin) __builtin_ia32_pause();
  for (int left = busy_.load(); left != 0; left = busy_.load()) busy_.wait(left);
}

void Workers::helperLoop() {
  uint32_t seen = 0;
  for (;;) {
    uint32_t now = generation_.load();
    for (int spin = 0; spin < 4096 && now == seen; ++spin) {
      __builtin_ia32_pause();
      now = generation_.load();
    }
    while (now == seen) {
      generation_.wait(seen);
      now = generation_.load();
    }
    seen = now;
    if (stop_) return;
    takeTasks();
    if (busy_.fetch_sub(1) == 1) busy_.notify_one();
  }
}

}  // namespace orlesk
