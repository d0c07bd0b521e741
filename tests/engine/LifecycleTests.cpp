// The application put away and brought back: each change heard once by every listener, in order, then
// (when hidden) the store written to disk; a report of the state already held changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/services/Lifecycle.h"
#include "engine/storage/KeyValueStore.h"

using namespace eng;
using testsupport::EngineTest;
using testsupport::TempDir;

namespace {

class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, EachChangeIsHeardOnceInOrderAndHidingWritesTheStore) {
  TempDir dir;
  EngineConfig config;
  config.dataDir = dir.str();
  MakeEngine(config);
  auto& lifecycle = engine().services().Get<LifecycleService>();
  std::vector<std::string> heard;
  int once = 0;
  // The first listener takes itself off while it is being called: the others still hear this change.
  once = lifecycle.AddListener([&](bool hidden) {
    heard.push_back(hidden ? "once hidden" : "once shown");
    lifecycle.RemoveListener(once);
  });
  lifecycle.AddListener([&](bool hidden) {
    // The save comes after every listener, so whatever a listener writes (a pause) is in it too.
    KeyValueStore onDisk(dir.str());
    heard.push_back(std::string(hidden ? "hidden" : "shown") + (onDisk.HasKey("ShowAds") ? " saved" : ""));
  });
  engine().store().SetInt("ShowAds", 1);  // written without a save

  lifecycle.SetHidden(false);  // already shown: nothing
  lifecycle.SetHidden(true);
  lifecycle.SetHidden(true);  // already hidden: no second pause, no second save
  EXPECT_TRUE(lifecycle.hidden());
  EXPECT_EQ(KeyValueStore(dir.str()).GetInt("ShowAds", -1), 1);
  lifecycle.SetHidden(false);
  EXPECT_FALSE(lifecycle.hidden());
  EXPECT_EQ(heard, (std::vector<std::string>{"once hidden", "hidden", "shown saved"}));
  EXPECT_TRUE(log_.Has(Log::Level::Info, "Application hidden"));
  EXPECT_TRUE(log_.Has(Log::Level::Info, "Application shown"));
}

}  // namespace
