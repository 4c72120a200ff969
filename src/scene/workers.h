// A small pool of threads made once at start-up. The frame renderer hands
// it numbered tasks (bands of rows, ranges of vertices); the calling thread
// takes tasks too, and a run returns as soon as every task is done, without
// waiting for the helpers to check in. Nothing is made or allocated per run.
// Sleeping helpers are woken in a cascade: the caller wakes one and goes on
// with its own tasks, and that one wakes the rest.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <type_traits>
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
  // any thread. A task that takes two arguments is told, second, which
  // thread runs it: 0 the caller, 1 to threads() - 1 the helpers, so that
  // it can use that thread's own working storage.
  template <class Task>
  void run(int tasks, Task& task) {
    runTasks(
        tasks,
        [](void* t, int i, int thread) {
          if constexpr (std::is_invocable_v<Task&, int, int>) {
            (*static_cast<Task*>(t))(i, thread);
          } else {
            (*static_cast<Task*>(t))(i);
            (void)thread;
          }
        },
        const_cast<void*>(static_cast<const void*>(&task)));
  }

  static constexpr int kMaxTasks = 65535;

  // While held (between hold() and release(), on the calling thread), idle
  // helpers keep spinning instead of sleeping, so that the several runs of
  // one frame do not each pay for waking them. Held for at most a frame.
  void hold() { holding_.store(true, std::memory_order_relaxed); }
  void release() { holding_.store(false, std::memory_order_relaxed); }

  // The thread count of all cores this process may run on: the affinity
  // mask, lowered to the cgroup's CPU quota when one is set.
  static int allCores();

  // The CPU quota of the cgroups that cgroupFile (as /proc/self/cgroup
  // reads) names under root, and of those above them, in whole CPUs rounded
  // up; 0 when none is set.
  static int cpuQuota(const std::string& cgroupFile, const std::string& root);

 private:
  using Call = void (*)(void*, int, int);
  void runTasks(int tasks, Call call, void* context);
  void helperLoop(int thread);
  void takeTasks(int thread);
  void wakeHelpers(int count);

  std::vector<std::thread> helpers_;
  // The run being handed out: its number (high 32 bits), its task count
  // (16 bits) and the next task to take (low 16 bits). A task is taken by
  // a compare-and-swap on the whole word, so a helper that comes late to a
  // finished run finds another number there and takes nothing of the next.
  std::atomic<uint64_t> ticket_{0};
  // Bumped once per run; helpers sleep on it (a futex word).
  std::atomic<uint32_t> generation_{0};
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  // Helpers asleep on generation_, or about to be.
  std::atomic<int> sleepers_{0};
  std::atomic<bool> holding_{false};
  std::atomic<int> done_{0};
  std::atomic<bool> stop_{false};
  uint32_t runNumber_ = 0;
  // Written before a run's ticket is published and read only by a thread
  // holding one of its tasks, so never while the next run is set up.
  Call call_ = nullptr;
  void* context_ = nullptr;
  int firstTask_ = 0;
};

}  // namespace orlesk
