/*
 * Checks a holder of one shared service: a lookup builds the default lazily and keeps it,
 * installing another hands back the one replaced, and installing null returns the holder to a
 * default. The factory's calls are counted in a global, so the test that reads it resets it first.
 */
#include <gtest/gtest.h>

#include "platform/core/InstalledService.h"

namespace {

struct Service {
    int id = 0;
};

int g_made = 0;

std::shared_ptr<Service> MakeDefault() {
    ++g_made;
    return std::make_shared<Service>(Service{-1});
}

}  // namespace

TEST(InstalledService, TheDefaultIsMadeOnFirstUseAndComesBackWhenNothingIsInstalled) {
    g_made = 0;
    platform::InstalledService<Service> service(&MakeDefault);
    EXPECT_EQ(g_made, 0) << "made only when looked up";
    const std::shared_ptr<Service> first = service.Current();
    EXPECT_EQ(first->id, -1);
    EXPECT_EQ(service.Current(), first) << "made once";

    auto installed = std::make_shared<Service>(Service{7});
    EXPECT_EQ(service.Install(installed), first) << "the one replaced";
    EXPECT_EQ(service.Current(), installed);
    EXPECT_EQ(first->id, -1) << "a caller keeps what it got";

    EXPECT_EQ(service.Install(nullptr), installed);
    EXPECT_EQ(service.Current()->id, -1) << "back to a default";
    // Two, because the first default left the holder when 7 was installed; the lookup after the
    // null calls the factory again.
    EXPECT_EQ(g_made, 2);
}

TEST(InstalledService, WithoutADefaultNothingAnswersUntilInstalled) {
    platform::InstalledService<Service> service;
    EXPECT_EQ(service.Current(), nullptr);
    auto installed = std::make_shared<Service>(Service{3});
    EXPECT_EQ(service.Install(installed), nullptr);
    EXPECT_EQ(service.Current(), installed);
}
