// A small pool of threads made once at start-up. The frame renderer hands
// it numbered tasks (bands of rows, ranges of vertices); the calling thread
// takes tasks too, and a run returns once every task is done. Nothing is
// made or allocated per run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace orlesk {

class Workers {
 public:
  // threads counts the caller: 1 runs every task on the caller alone.
  explicit Workers(int threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int threads() const { return int(helpers_.size()) + 1; }

  // Runs task(i) for i = 0 to tasks - 1, each once, in any order and on
  // any thread.
  template <class Task>
  void run(int tasks, Task& task) {
    runTasks(
        tasks, [](void* t, int i) { (*static_cast<Task*>(t))(i); },
        const_cast<void*>(static_cast<const void*>(&task)));
  }

  // The thread count of all cores.
  static int allCores();

 private:
  using Call = void (*)(void*, int);
  void runTasks(int tasks, Call call, void* context);
  void helperLoop();
  void takeTasks();

  std::vector<std::thread> helpers_;
  std::atomic<uint32_t> generation_{0};
  std::atomic<int> nextTask_{0};
  std::atomic<int> busy_{0};
  std::atomic<bool> stop_{false};
  int taskCount_ = 0;
  Call call_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace orlesk
