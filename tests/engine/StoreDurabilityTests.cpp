// The store under hostile conditions: planted links, leftovers of interrupted saves, repeated damage,
// unreadable files and every kind of failing disk call.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "../TestSupport.h"
#include "engine/storage/FileIO.h"
#include "engine/storage/KeyValueStore.h"

using namespace eng;
using testsupport::EngineTest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class StoreTest : public EngineTest {
 protected:
  ~StoreTest() override { fileio::ClearFaults(); }
  fs::path store() const { return dir_.path() / "store.txt"; }
  fs::path temp() const { return dir_.path() / "store.txt.tmp"; }
  // A store on disk holding Coin = coin.
  void SaveCoin(int coin) {
    KeyValueStore s(dir_.str());
    s.SetInt("Coin", coin);
    ASSERT_TRUE(s.Save());
  }
  int ErrorLines() const {
    int n = 0;
    for (const auto& l : log_.lines()) n += l.level == Log::Level::Error;
    return n;
  }
  TempDir dir_;
};

}  // namespace

TEST_F(StoreTest, SaveNeverWritesThroughAPlantedLinkOrFile) {
  TempDir elsewhere;
  const fs::path victim = elsewhere.path() / "system-file";
  WriteFile(victim, "precious\n");
  SaveCoin(1);
  // Someone plants a link under the temporary name between two runs (or during one).
  fs::create_symlink(victim, temp());
  KeyValueStore s(dir_.str());
  fs::create_symlink(victim, temp());  // and once more after the load cleared the first
  s.SetInt("Coin", 2);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(ReadFile(victim), "precious\n");
  EXPECT_FALSE(fs::is_symlink(store()));
  EXPECT_EQ(KeyValueStore(dir_.str()).GetInt("Coin"), 2);
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp())));
  log_.MarkSeen(Log::Level::Info, "unfinished save");
}

TEST_F(StoreTest, LeftoverTemporaryFileIsRemovedAtLoadAndTheStoreKept) {
  SaveCoin(40);
  WriteFile(temp(), "serpentine-store 1\nCoin=9");  // a save cut off halfway
  KeyValueStore s(dir_.str());
  EXPECT_EQ(s.GetInt("Coin"), 40);
  EXPECT_FALSE(fs::exists(temp()));
  EXPECT_TRUE(log_.HasContaining(Log::Level::Info, "Removed the unfinished save"));
}

TEST_F(StoreTest, EveryDamagedStartKeepsItsOwnCopy) {
  // Ten damaged starts within the same second used to keep only the last copy.
  std::set<std::string> kept;
  for (int i = 0; i < 10; ++i) {
    WriteFile(store(), "damage " + std::to_string(i));
    KeyValueStore s(dir_.str());
    ASSERT_FALSE(s.setAsidePath().empty());
    kept.insert(s.setAsidePath());
  }
  EXPECT_EQ(kept.size(), 10u);
  std::set<std::string> contents;
  for (const std::string& p : kept) contents.insert(ReadFile(p));
  EXPECT_EQ(contents.size(), 10u) << "no copy overwrote another";
  log_.MarkSeen(Log::Level::Warning, "damaged");
}

TEST_F(StoreTest, UnreadableStoreIsLeftInPlaceAndNotSavedOver) {
  SaveCoin(77);
  const std::string before = ReadFile(store());
  // Permissions (or a passing I/O error) make the file unreadable; it is not damaged.
  fileio::InjectFault(fileio::Op::Open, 1, EACCES);
  KeyValueStore s(dir_.str());
  EXPECT_TRUE(s.values().empty());
  EXPECT_TRUE(s.setAsidePath().empty());
  EXPECT_TRUE(log_.HasContaining(Log::Level::Warning, "cannot be read (Permission denied)"));
  s.SetInt("Coin", 1);
  EXPECT_FALSE(s.Save());
  EXPECT_FALSE(s.Save());
  EXPECT_EQ(ErrorLines(), 1) << "reported once";
  log_.MarkSeen(Log::Level::Error, "Not saving over");
  EXPECT_EQ(ReadFile(store()), before);
  for (const auto& e : fs::directory_iterator(dir_.path())) EXPECT_EQ(e.path().filename(), "store.txt");
}

TEST_F(StoreTest, DamagedStoreThatCannotBeMovedAsideIsNeitherLostNorOverwritten) {
  WriteFile(store(), "not a store");
  fileio::InjectFault(fileio::Op::Rename, 1, EACCES);
  KeyValueStore s(dir_.str());
  EXPECT_TRUE(s.setAsidePath().empty());
  EXPECT_TRUE(log_.HasContaining(Log::Level::Warning, "could not be moved aside: Permission denied"));
  s.SetInt("Coin", 3);
  EXPECT_FALSE(s.Save());
  EXPECT_TRUE(log_.HasContaining(Log::Level::Error, "Not saving over"));
  EXPECT_EQ(ReadFile(store()), "not a store");
}

// Each failing call, once or from then on: the data on disk stays the last good save, the failure is one
// error line however often the game saves, nothing temporary is left, and saving recovers.
TEST_F(StoreTest, FailingDiskCallsKeepTheOldDataAndAreReportedOnce) {
  struct Case {
    const char* name;
    fileio::Op op;
    int nth;
    int err;
    bool forever;
    const char* message;
  };
  const Case cases[] = {
      {"open once", fileio::Op::Open, 1, EIO, false, "Input/output error"},
      {"read-only folder", fileio::Op::Open, 1, EROFS, true, "Read-only file system"},
      {"full disk", fileio::Op::Write, 1, ENOSPC, true, "No space left on device"},
      {"write once", fileio::Op::Write, 1, EIO, false, "Input/output error"},
      {"fsync once", fileio::Op::Fsync, 1, EIO, false, "Input/output error"},
      {"fsync for ever", fileio::Op::Fsync, 1, EIO, true, "Input/output error"},
      {"rename once", fileio::Op::Rename, 1, EXDEV, false, "Invalid cross-device link"},
      {"rename for ever", fileio::Op::Rename, 1, EACCES, true, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    SaveCoin(10);
    log_.Clear();
    KeyValueStore s(dir_.str());
    s.SetInt("Coin", 11);
    fileio::InjectFault(c.op, c.nth, c.err, c.forever);
    EXPECT_FALSE(s.Save());
    if (c.forever) {
      EXPECT_FALSE(s.Save());
    }
    EXPECT_TRUE(s.saveFailing());
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_TRUE(log_.HasContaining(Log::Level::Error, c.message));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp())));
    fileio::ClearFaults();
    EXPECT_EQ(KeyValueStore(dir_.str()).GetInt("Coin"), 10) << "the old data is whole";
    ASSERT_TRUE(s.Save());
    EXPECT_FALSE(s.saveFailing());
    EXPECT_TRUE(log_.HasContaining(Log::Level::Info, "written to"));
    EXPECT_EQ(KeyValueStore(dir_.str()).GetInt("Coin"), 11);
  }
}

// A save that would write what the file already holds (read at load or written last) touches nothing on
// disk; any change, a file gone from under the store, or a save after a failed one writes again.
TEST_F(StoreTest, ASaveThatChangesNothingTouchesNothing) {
  SaveCoin(1);
  KeyValueStore s(dir_.str());
  fileio::ResetCounts();
  fileio::InjectFault(fileio::Op::Open, 1, EIO, true);
  EXPECT_TRUE(s.Save()) << "as loaded";
  s.SetInt("Coin", 1);
  EXPECT_TRUE(s.Save()) << "the same value set again";
  EXPECT_EQ(fileio::faultsInjected(), 0);
  s.SetInt("Coin", 2);
  EXPECT_FALSE(s.Save()) << "a change writes (and meets the failing disk)";
  s.SetInt("Coin", 1);
  EXPECT_FALSE(s.Save()) << "after a failure the next save writes even what the file holds";
  fileio::ClearFaults();
  ASSERT_TRUE(s.Save());
  log_.MarkSeen(Log::Level::Error, "Could not write");
  fs::remove(store());
  EXPECT_TRUE(s.Save());
  EXPECT_EQ(KeyValueStore(dir_.str()).GetInt("Coin"), 1) << "a file removed meanwhile is written again";
  // Someone else's file of the same size in its place (written a moment later) is written over.
  WriteFile(store(), "serpentine-store 1\nCoin=7\n");
  fs::last_write_time(store(), fs::last_write_time(store()) + std::chrono::seconds(1));
  EXPECT_TRUE(s.Save());
  EXPECT_EQ(KeyValueStore(dir_.str()).GetInt("Coin"), 1);
  // A file that does not read as the store writes it (CRLF endings) is written in the store's own form.
  WriteFile(store(), "serpentine-store 1\r\nCoin=1\r\n");
  KeyValueStore crlf(dir_.str());
  EXPECT_TRUE(crlf.Save());
  EXPECT_EQ(ReadFile(store()), "serpentine-store 1\nCoin=1\n");
}

TEST_F(StoreTest, NthCallFaultsCountFromThePlan) {
  SaveCoin(1);
  KeyValueStore s(dir_.str());
  // A save makes one open (the temporary file) and one more for the folder's flush; the second save's
  // temporary open is the third open from here.
  fileio::ResetCounts();
  fileio::InjectFault(fileio::Op::Open, 3, EIO);
  s.SetInt("Coin", 2);
  EXPECT_TRUE(s.Save());
  EXPECT_EQ(fileio::faultsInjected(), 0);
  s.SetInt("Coin", 3);
  EXPECT_FALSE(s.Save());
  EXPECT_EQ(fileio::faultsInjected(), 1);
  EXPECT_EQ(KeyValueStore(dir_.str()).GetInt("Coin"), 2);
  log_.MarkSeen(Log::Level::Error, "Could not write");
}

// Every call a run of saves makes, failed in turn: for each op, the 1st to the 8th call of it from the
// start of four saves, once or from then on, with the errors real disks give. Whatever fails, the file on
// disk is exactly the last save that reported success (a failed save never half-replaces it), each run
// of failures is one error line, nothing temporary is left, and the first save after the disk recovers
// lands.
TEST_F(StoreTest, EveryNthDiskCallFailingLeavesTheLastAcknowledgedSave) {
  const fileio::Op ops[] = {fileio::Op::Open, fileio::Op::Write, fileio::Op::Fsync, fileio::Op::Rename};
  const char* opNames[] = {"open", "write", "fsync", "rename"};
  const int errs[] = {EIO, ENOSPC, EROFS, EACCES, EXDEV};
  constexpr int kSaves = 4;
  long plans = 0, failedSaves = 0;
  fileio::ResetCounts();
  for (int o = 0; o < 4; ++o) {
    for (int nth = 1; nth <= 8; ++nth) {
      for (bool forever : {false, true}) {
        const int err = errs[(o + nth) % 5];
        SCOPED_TRACE(std::string(opNames[o]) + " #" + std::to_string(nth) + (forever ? " for ever" : " once") +
                     ": " + std::strerror(err));
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        SaveCoin(100);
        log_.Clear();
        KeyValueStore s(dir_.str());
        fileio::InjectFault(ops[o], nth, err, forever);
        ++plans;
        int acked = 100, failureRuns = 0;
        bool failing = false;
        // Calls of the failing op so far: a save opens and flushes its file, then (once the file is in
        // place) opens and flushes the folder; it writes and renames once.
        int calls = 0;
        auto hit = [&] {
          ++calls;
          return forever ? calls >= nth : calls == nth;
        };
        for (int i = 1; i <= kSaves; ++i) {
          s.SetInt("Coin", 100 + i);
          const bool ok = s.Save();
          const bool twoPerSave = ops[o] == fileio::Op::Open || ops[o] == fileio::Op::Fsync;
          const bool fileCallFails = hit();
          if (!fileCallFails && twoPerSave) hit();  // the folder's, which cannot fail the save
          EXPECT_EQ(ok, !fileCallFails) << "save " << i;
          if (ok) {
            acked = 100 + i;
          } else {
            ++failedSaves;
            failureRuns += !failing;
          }
          failing = !ok;
          EXPECT_FALSE(fs::exists(fs::symlink_status(temp()))) << "after save " << i;
        }
        EXPECT_EQ(ErrorLines(), failureRuns);
        fileio::ClearFaults();
        EXPECT_EQ(KeyValueStore(dir_.str()).GetInt("Coin"), acked);
        s.SetInt("Coin", 200);
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(KeyValueStore(dir_.str()).GetInt("Coin"), 200);
        for (const auto& e : fs::directory_iterator(dir_.path())) EXPECT_EQ(e.path().filename(), "store.txt");
        log_.MarkSeen(Log::Level::Error, "the data saved before is kept");
      }
    }
  }
  std::printf("store fault sweep: %ld plans, %ld faults injected, %ld saves failed, %ld disk calls\n", plans,
              fileio::faultsInjected(), failedSaves, fileio::callsMade());
}
