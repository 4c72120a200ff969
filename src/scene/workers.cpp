#include "scene/workers.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orlesk {

namespace {

// A helper spins this long for the next run before it sleeps: enough to
// bridge the short serial steps between a frame's runs and between frames
// (a futex wake-up costs 50 to 100 µs here), short enough that an idle pool
// sleeps at once. The caller waits up to four times as long for the last
// tasks of a run.
constexpr std::chrono::microseconds kSpinTime{50};

// A frame that holds the helpers lasts a few milliseconds; this bounds the
// spin of a hold that is never released.
constexpr std::chrono::microseconds kHeldSpinTime{20000};

void futexWait(std::atomic<uint32_t>& word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
          nullptr, 0);
}

void futexWake(std::atomic<uint32_t>& word, int count) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
          nullptr, 0);
}

// Pauses until ready() holds or the time is up; whether it holds.
template <class Ready>
bool spinFor(std::chrono::microseconds time, Ready ready) {
  const auto end = std::chrono::steady_clock::now() + time;
  for (;;) {
    // A pause is about 35 ns here; the clock is read every 32.
    for (int i = 0; i < 32; ++i) {
      if (ready()) return true;
      __builtin_ia32_pause();
    }
    if (std::chrono::steady_clock::now() >= end) return ready();
  }
}

// Whole CPUs of a quota of `quota` microseconds per `period`, rounded up;
// 0 for none.
int wholeCpus(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return int(std::min<long long>((quota + period - 1) / period, 1 << 20));
}

// The lowest of a and b that is set (0 is unset).
int lowerSet(int a, int b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// The CPU quota of the cgroup at dir and of every cgroup above it up to
// root, as whole CPUs (0: none). Version 2 keeps "quota period" or "max
// period" in cpu.max, version 1 the two numbers in files of their own.
int quotaAbove(std::string dir, const std::string& root, bool v2) {
  int cpus = 0;
  for (;;) {
    long long quota = 0, period = 0;
    if (v2) {
      if (std::FILE* f = std::fopen((dir + "/cpu.max").c_str(), "r")) {
        char text[32] = {};
        if (std::fscanf(f, "%31s %lld", text, &period) == 2) {
          char* end = nullptr;
          quota = std::strtoll(text, &end, 10);
          if (end == text || *end != '\0') quota = 0;  // "max": no quota
        }
        std::fclose(f);
      }
    } else {
      if (std::FILE* f = std::fopen((dir + "/cpu.cfs_quota_us").c_str(), "r")) {
        if (std::fscanf(f, "%lld", &quota) != 1) quota = 0;
        std::fclose(f);
      }
      if (std::FILE* f = std::fopen((dir + "/cpu.cfs_period_us").c_str(), "r")) {
        if (std::fscanf(f, "%lld", &period) != 1) period = 0;
        std::fclose(f);
      }
    }
    cpus = lowerSet(cpus, wholeCpus(quota, period));
    if (dir.size() <= root.size()) return cpus;
    dir.erase(std::max(dir.rfind('/'), root.size()));
  }
}

}  // namespace

int Workers::cpuQuota(const std::string& cgroupFile, const std::string& root) {
  std::FILE* f = std::fopen(cgroupFile.c_str(), "r");
  if (f == nullptr) return 0;
  int cpus = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // "id:controllers:path"; version 2 has id 0 and no controllers.
    std::string entry(line);
    while (!entry.empty() && (entry.back() == '\n' || entry.back() == '\r')) entry.pop_back();
    const std::size_t first = entry.find(':'), second = entry.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = entry.substr(first + 1, second - first - 1);
    const std::string path = entry.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    const std::string trimmed = path == "/" ? std::string() : path;
    if (controllers.empty()) {
      cpus = lowerSet(cpus, quotaAbove(root + trimmed, root, true));
    } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
      for (const std::string& mount : {root + "/cpu", root + "/cpu,cpuacct"})
        cpus = lowerSet(cpus, quotaAbove(mount + trimmed, mount, false));
    }
  }
  std::fclose(f);
  return cpus;
}

Workers::Workers(int threads) {
  helpers_.reserve(std::size_t(std::max(threads, 1) - 1));
  for (int i = 1; i < threads; ++i) helpers_.emplace_back([this, i] { helperLoop(i); });
}

Workers::~Workers() {
  stop_.store(true);
  holding_.store(false);
  generation_.fetch_add(1);
  futexWake(generation_, INT_MAX);
  for (std::thread& t : helpers_) t.join();
}

int Workers::allCores() {
  int cores = 0;
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) cores = CPU_COUNT(&mask);
  if (cores <= 0) cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int quota = cpuQuota("/proc/self/cgroup", "/sys/fs/cgroup");
  if (quota > 0) cores = std::min(cores, quota);
  return std::max(cores, 1);
}

void Workers::takeTasks(int thread) {
  uint64_t t = ticket_.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t next = uint32_t(t & 0xFFFF), count = uint32_t(t >> 16) & 0xFFFF;
    if (next >= count) return;
    if (!ticket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel,
                                       std::memory_order_acquire))
      continue;
    call_(context_, firstTask_ + int(next), thread);
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == int(count)) done_.notify_one();
    t = ticket_.load(std::memory_order_acquire);
  }
}

void Workers::runTasks(int tasks, Call call, void* context) {
  if (helpers_.empty() || tasks <= 1) {
    for (int i = 0; i < tasks; ++i) call(context, i, 0);
    return;
  }
  // A ticket holds at most kMaxTasks; longer runs go in pieces.
  for (int first = 0; first < tasks; first += kMaxTasks) {
    const int count = std::min(tasks - first, kMaxTasks);
    call_ = call;
    context_ = context;
    firstTask_ = first;
    done_.store(0, std::memory_order_relaxed);
    ++runNumber_;
    ticket_.store(uint64_t(runNumber_) << 32 | uint64_t(count) << 16, std::memory_order_release);
    // The bump and the look at sleepers_ are both sequentially consistent,
    // as are a helper's count and its wait's look at generation_: either
    // the helper sees the new run or this thread sees the helper.
    generation_.fetch_add(1, std::memory_order_seq_cst);
    wakeHelpers(1);
    takeTasks(0);
    // Every task is taken; those still running end soon, as a rule.
    int left = count;
    const auto finished = [&] { return (left = done_.load(std::memory_order_acquire)) == count; };
    if (!spinFor(kSpinTime * 4, finished)) {
      while (left != count) {
        done_.wait(left, std::memory_order_acquire);
        left = done_.load(std::memory_order_acquire);
      }
    }
  }
}

void Workers::wakeHelpers(int count) {
  if (sleepers_.load(std::memory_order_seq_cst) > 0) futexWake(generation_, count);
}

void Workers::helperLoop(int thread) {
  uint32_t seen = 0;
  for (;;) {
    uint32_t now = seen;
    const auto started = [&] {
      return (now = generation_.load(std::memory_order_acquire)) != seen;
    };
    const auto startedOrLetGo = [&] {
      return started() || !holding_.load(std::memory_order_relaxed);
    };
    bool ready = spinFor(kSpinTime, started);
    if (!ready && holding_.load(std::memory_order_relaxed)) {
      // Held: on until the next run comes or the hold ends, then as ever.
      spinFor(kHeldSpinTime, startedOrLetGo);
      ready = started() || spinFor(kSpinTime, started);
    }
    if (!ready) {
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      while (now == seen) {
        futexWait(generation_, seen);
        now = generation_.load(std::memory_order_acquire);
      }
      sleepers_.fetch_sub(1, std::memory_order_seq_cst);
      // The caller woke one helper; the first awake wakes the others.
      wakeHelpers(INT_MAX);
    }
    seen = now;
    if (stop_.load()) return;
    takeTasks(thread);
  }
}

}  // namespace orlesk
