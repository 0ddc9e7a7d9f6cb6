/*
 * Registers one console variable of each type and drives them by name, through text and through
 * command lines, checking the typed values behind the returned pointers. The steps build on each
 * other: the scene variable goes from 4 to 12 to 7, and later checks rely on that last value.
 */
#include <gtest/gtest.h>

#include "Core/ConsoleManager.h"

TEST(ConsoleVariables, RegisterFindAndSetByName)
{
    // The manager is shared by the whole process, and registering a known name keeps its old
    // value, so these names must not be used by other tests.
    FConsoleManager& Manager = FConsoleManager::Get();
    FConsoleVariable* Scene = Manager.RegisterInt("rbl.Test.Scene", 4, "Scene index to open");
    FConsoleVariable* Volume = Manager.RegisterFloat("rbl.Test.Volume", 0.8f, "Music volume");
    FConsoleVariable* Costume = Manager.RegisterString("rbl.Test.Costume", "suit", "Film costume");
    FConsoleVariable* Sheen = Manager.RegisterBool("rbl.Test.Sheen", true, "Glass sheen");
    ASSERT_TRUE(Scene && Volume && Costume && Sheen);
    EXPECT_EQ(Scene->GetInt(), 4);
    EXPECT_EQ(Volume->GetFloat(), 0.8f);
    EXPECT_EQ(Costume->GetString(), "suit");
    EXPECT_TRUE(Sheen->GetBool());
    EXPECT_EQ(Scene->GetHelp(), "Scene index to open");

    EXPECT_EQ(Manager.Find("RBL.test.scene"), Scene);
    EXPECT_EQ(Manager.Find("rbl.Test.Missing"), nullptr);

    EXPECT_TRUE(Manager.SetByName("rbl.Test.Scene", "12"));
    EXPECT_EQ(Scene->GetInt(), 12);
    // The text must be an integer as a whole: "1.5" is refused, not cut to 1, and the value stays
    // 12.
    EXPECT_FALSE(Manager.SetByName("rbl.Test.Scene", "twelve"));
    EXPECT_FALSE(Manager.SetByName("rbl.Test.Scene", "1.5"));
    EXPECT_EQ(Scene->GetInt(), 12);
    EXPECT_TRUE(Manager.SetByName("rbl.Test.Volume", "0.25"));
    EXPECT_EQ(Volume->GetFloat(), 0.25f);
    EXPECT_TRUE(Manager.SetByName("rbl.Test.Sheen", "off"));
    EXPECT_FALSE(Sheen->GetBool());
    EXPECT_FALSE(Manager.SetByName("rbl.Test.Sheen", "maybe"));
    EXPECT_TRUE(Manager.SetByName("rbl.Test.Costume", "tux"));
    EXPECT_EQ(Costume->GetString(), "tux");
    EXPECT_FALSE(Manager.SetByName("rbl.Test.Missing", "1"));

    EXPECT_TRUE(Manager.ProcessCommand("  rbl.Test.Scene   7 "));
    EXPECT_EQ(Scene->GetInt(), 7);
    // A name without a value is accepted and changes nothing; the scene is still 7 further down.
    EXPECT_TRUE(Manager.ProcessCommand("rbl.Test.Scene"));
    EXPECT_FALSE(Manager.ProcessCommand("rbl.Nope 1"));

    // Registering again keeps the variable and its value; another type is refused.
    EXPECT_EQ(Manager.RegisterInt("rbl.Test.Scene", 4, "again"), Scene);
    EXPECT_EQ(Scene->GetInt(), 7);
    EXPECT_EQ(Manager.RegisterFloat("rbl.Test.Scene", 1.0f, "other type"), nullptr);

    // Reads convert between types.
    EXPECT_EQ(Volume->GetString(), "0.25");
    EXPECT_EQ(Sheen->GetString(), "False");
    EXPECT_EQ(Scene->GetFloat(), 7.0f);
}
