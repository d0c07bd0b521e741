// The service registry: one service per type, made on first use, hooks in the order the services were
// made, and a teardown in which a service going away is no longer handed out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ServiceRegistry.h"

using namespace eng;

namespace {

std::vector<std::string>* g_seen = nullptr;  // what each service saw of the others as it went away

class First : public EngineService {};
class Second : public EngineService {};
class Watcher : public EngineService {
 public:
  ServiceRegistry* registry = nullptr;
  ~Watcher() override {
    if (!registry || !g_seen) return;
    g_seen->push_back(std::string("self ") + (registry->Find<Watcher>() ? "found" : "gone"));
  }
};

TEST(ServiceRegistryTest, MakesOneServicePerTypeOnFirstUseInOrder) {
  ServiceRegistry services;
  EXPECT_EQ(services.Find<Second>(), nullptr);
  Second& second = services.Get<Second>();
  First& first = services.Get<First>();
  EXPECT_EQ(&services.Get<Second>(), &second);
  EXPECT_EQ(services.Find<First>(), &first);
  ASSERT_EQ(services.order().size(), 2u);
  EXPECT_EQ(services.order()[0], &second);
  EXPECT_EQ(services.order()[1], &first);
}

TEST(ServiceRegistryTest, AServiceGoingAwayIsNotFoundWhileTheOthersStillAre) {
  std::vector<std::string> seen;
  g_seen = &seen;
  {
    ServiceRegistry services;
    services.Get<Watcher>().registry = &services;
    services.Get<First>();
    services.Clear();
    EXPECT_TRUE(services.order().empty());
    EXPECT_EQ(services.Find<First>(), nullptr);
  }
  g_seen = nullptr;
  EXPECT_EQ(seen, std::vector<std::string>{"self gone"});
}

}  // namespace
