// The ads hand-off under load: 4 threads deliver 10,000 callbacks while the scene keeps changing. Each
// callback runs at most once, only on the main thread and never after its target is destroyed; every
// callback whose target outlives the run runs exactly once. Built into the ThreadSanitizer preset too.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/services/ads/MainThreadHandoff.h"

namespace {

// A scene object a callback is aimed at. Only the main thread touches these fields.
struct HandoffTarget : eng::Behaviour<HandoffTarget> {
  int id = 0;
  std::set<int>* live = nullptr;
  void OnDestroy() override {
    if (live) live->erase(id);
  }
};

class AdsHandoffStress : public testsupport::EngineTest {};

TEST_F(AdsHandoffStress, FourThreadsTenThousandCallbacksWhileScenesChange) {
  constexpr int kThreads = 4;
  constexpr int kCallbacks = 10000;
  constexpr int kBatch = 100;
  constexpr int kTargetsPerScene = 40;

  std::set<int> live;  // ids of targets alive right now
  std::vector<HandoffTarget*> current;
  int nextTargetId = 0;
  int scenesBuilt = 0;
  engine().scenes().RegisterScene("Stress", [&] {
    ++scenesBuilt;
    current.clear();
    for (int i = 0; i < kTargetsPerScene; ++i) {
      auto* t = engine().tree().CreateGameObject("Target")->AddComponent<HandoffTarget>();
      t->id = nextTargetId++;
      t->live = &live;
      live.insert(t->id);
      current.push_back(t);
    }
  });
  ASSERT_TRUE(engine().scenes().LoadSceneImmediate("Stress"));

  // Per callback, written on the main thread only.
  std::vector<int> runs(kCallbacks, 0);
  std::vector<int> targetOf(kCallbacks, -1);
  int offMain = 0, afterDeath = 0;
  const std::thread::id mainThread = std::this_thread::get_id();

  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> work;
  bool closing = false;
  std::atomic<int> invoked{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (;;) {
        std::function<void()> fn;
        {
          std::unique_lock lock(m);
          cv.wait(lock, [&] { return closing || !work.empty(); });
          if (work.empty()) return;
          fn = std::move(work.front());
          work.pop_front();
        }
        fn();  // hands the call to the main loop
        invoked.fetch_add(1);
      }
    });

  std::mt19937 rng(7);
  int frame = 0;
  std::vector<int> mustNotRun, mustRun;  // batches
  for (int b = 0; b < kCallbacks / kBatch; ++b) {
    {
      std::lock_guard lock(m);
      for (int k = 0; k < kBatch; ++k) {
        int i = b * kBatch + k;
        HandoffTarget* target = current[rng() % current.size()];
        targetOf[i] = target->id;
        int targetId = target->id;
        work.push_back(eng::ads::HandOff(engine(), eng::Ref<HandoffTarget>(target), std::function<void()>([&, i, target, targetId] {
                                           ++runs[i];
                                           if (std::this_thread::get_id() != mainThread) ++offMain;
                                           if (!live.count(targetId) || target->id != targetId) ++afterDeath;
                                         })));
      }
    }
    cv.notify_all();
    auto waitForPosts = [&] {
      while (invoked.load() < (b + 1) * kBatch) std::this_thread::yield();
    };
    if (b % 10 == 4) {
      // Once in ten batches: let the threads post all of it, then change the scene before the queue is
      // drained. None of these may run.
      waitForPosts();
      EXPECT_TRUE(engine().scenes().LoadSceneImmediate("Stress"));
      mustNotRun.push_back(b);
      continue;
    }
    if (b % 10 == 7) {
      // And once in ten: everything posted, one frame drains it, then the scene goes. All of these run.
      waitForPosts();
      Step(1);
      EXPECT_TRUE(engine().scenes().LoadSceneImmediate("Stress"));
      mustRun.push_back(b);
      continue;
    }
    // Otherwise frames run while the threads deliver, and a scene change is requested every third frame
    // (not during the last batch, whose targets must all be reached).
    bool last = b == kCallbacks / kBatch - 1;
    for (int f = 0; f < 3 || invoked.load() < (b + 1) * kBatch; ++f) {
      if (++frame % 3 == 0 && !last) engine().scenes().LoadScene("Stress");
      Step(1);
    }
  }
  {
    std::lock_guard lock(m);
    closing = true;
  }
  cv.notify_all();
  for (auto& t : threads) t.join();
  Step(2);  // drain what is left

  int ran = 0, everRanTwice = 0, survivors = 0, survivorsMissed = 0;
  for (int i = 0; i < kCallbacks; ++i) {
    ran += runs[i];
    if (runs[i] > 1) ++everRanTwice;
    if (live.count(targetOf[i])) {
      ++survivors;
      if (runs[i] != 1) ++survivorsMissed;
    }
  }
  EXPECT_EQ(invoked.load(), kCallbacks);
  EXPECT_EQ(everRanTwice, 0);
  EXPECT_EQ(offMain, 0);
  EXPECT_EQ(afterDeath, 0);
  EXPECT_EQ(survivorsMissed, 0);
  EXPECT_GT(scenesBuilt, 90);
  EXPECT_GT(survivors, 0);
  int wrongDrops = 0, wrongRuns = 0;
  for (int b : mustNotRun)
    for (int k = 0; k < kBatch; ++k) wrongRuns += runs[b * kBatch + k] != 0;
  for (int b : mustRun)
    for (int k = 0; k < kBatch; ++k) wrongDrops += runs[b * kBatch + k] != 1;
  EXPECT_EQ(wrongRuns, 0);
  EXPECT_EQ(wrongDrops, 0);
  EXPECT_GT(ran, survivors);
  engine_.reset();  // the targets go while the set they report to still exists
}

}  // namespace
