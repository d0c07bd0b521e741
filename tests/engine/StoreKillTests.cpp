// Saves under SIGKILL: a child process saves a rising counter as fast as it can and says which values
// were saved; it is killed at a random moment, a thousand times. After every kill the store loads
// cleanly with the last value the child saw saved, or a newer one, and no temporary files pile up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "../TestSupport.h"
#include "engine/storage/KeyValueStore.h"

namespace fs = std::filesystem;
using testsupport::EngineTest;
using StoreKillTest = EngineTest;

namespace {

// The child: load, then save Counter = start, start + 1, ... and report each value after its save
// returned. It never returns.
[[noreturn]] void SaveForever(const std::string& dir, int reportFd) {
  eng::KeyValueStore store(dir);
  int value = store.GetInt("Counter", 0);
  for (;;) {
    ++value;
    store.SetInt("Counter", value);
    store.SetInt("Checksum", value ^ 0x5A5A5A);
    if (!store.Save()) _exit(3);
    if (write(reportFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(4);
  }
}

}  // namespace

TEST_F(StoreKillTest, StoreSurvivesAThousandKillsMidSave) {
  constexpr int kKills = 1000;
  testsupport::TempDir dir;
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> delayUs(0, 8000);
  int lastAcked = 0, killedWithTemp = 0, newerThanAck = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      SaveForever(dir.str(), fds[1]);
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: exit " << WEXITSTATUS(status);
    // Every value reported before the kill was saved (its Save had returned).
    int v = 0;
    while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) lastAcked = std::max(lastAcked, v);
    close(fds[0]);

    int temps = 0, others = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      if (name == "store.txt.tmp") ++temps;
      else if (name != "store.txt") ++others;
    }
    ASSERT_EQ(others, 0) << "nothing but the store and at most one unfinished save";
    killedWithTemp += temps;

    log_.Clear();
    eng::KeyValueStore after(dir.str());
    ASSERT_TRUE(after.setAsidePath().empty()) << "the store was damaged after kill " << kill;
    ASSERT_FALSE(log_.HasContaining(eng::Log::Level::Warning, "damaged"));
    const int counter = after.GetInt("Counter", 0);
    ASSERT_GE(counter, lastAcked) << "a saved value was lost at kill " << kill;
    if (after.HasKey("Counter")) {
      ASSERT_EQ(after.GetInt("Checksum", -1), counter ^ 0x5A5A5A) << "keys from two different saves";
    }
    ASSERT_FALSE(fs::exists(dir.path() / "store.txt.tmp")) << "the load clears the unfinished save";
    newerThanAck += counter > lastAcked;
    lastAcked = counter;
    log_.MarkSeen(eng::Log::Level::Info, "unfinished save");
  }
  std::printf("store kill harness: %d kills, %d saves acknowledged, %d kills left an unfinished save, "
              "%d kills landed after a save's rename and before its report\n",
              kKills, lastAcked, killedWithTemp, newerThanAck);
  EXPECT_GT(killedWithTemp, 0) << "no kill ever landed inside a save";
  RecordProperty("kills", kKills);
}
