/*
 * Checks that modules start phase by phase, in registration order within a phase, and stop in
 * exactly the reverse order. Fake modules write their starts and stops into one shared list, which
 * the test compares whole at the end. The manager is reached through a process-wide accessor, so
 * the test resets it before and after.
 */
#include "World/ModuleInterface.h"
#include "World/ModuleManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> GEvents;

class FLoggingModule final : public IModuleInterface
{
public:
    explicit FLoggingModule(std::string InName) : Name(std::move(InName)) {}
    void StartupModule() override { GEvents.push_back("start " + Name); }
    void ShutdownModule() override { GEvents.push_back("stop " + Name); }

private:
    std::string Name;
};

FModuleManager::FInitializer Make(const char* Name)
{
    // Captures the bare pointer, so the text must outlive the initializer; the string literals
    // passed here do.
    return [Name] { return std::make_unique<FLoggingModule>(Name); };
}
} // namespace

TEST(ModuleManager, PhasesLoadInOrderAndShutDownInReverse)
{
    FModuleManager& Manager = FModuleManager::Get();
    Manager.ResetForTests();
    GEvents.clear();
    EXPECT_TRUE(Manager.RegisterStaticModule("Late", ELoadingPhase::Default, Make("Late")));
    EXPECT_TRUE(Manager.RegisterStaticModule("EarlyA", ELoadingPhase::PostConfigInit, Make("EarlyA")));
    EXPECT_TRUE(Manager.RegisterStaticModule("EarlyB", ELoadingPhase::PostConfigInit, Make("EarlyB")));
    // A taken name is refused even for another phase; had it replaced the first, "start Again"
    // would break the expected list.
    EXPECT_FALSE(Manager.RegisterStaticModule("EarlyA", ELoadingPhase::Default, Make("Again")));

    Manager.LoadModulesForPhase(ELoadingPhase::PostConfigInit);
    EXPECT_TRUE(Manager.IsModuleLoaded("EarlyA"));
    EXPECT_FALSE(Manager.IsModuleLoaded("Late"));
    Manager.LoadModulesForPhase(ELoadingPhase::PostConfigInit); // loaded ones stay as they are
    Manager.LoadModulesForPhase(ELoadingPhase::Default);
    Manager.ShutdownModules();
    EXPECT_EQ(Manager.GetModule("EarlyB"), nullptr);

    const std::vector<std::string> Expected = {"start EarlyA", "start EarlyB", "start Late",
                                               "stop Late",    "stop EarlyB",  "stop EarlyA"};
    EXPECT_EQ(GEvents, Expected);
    Manager.ResetForTests();
}
