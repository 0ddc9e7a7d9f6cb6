#include <gtest/gtest.h>

#include "Core/ConfigFile.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/UserSettings.h"
#include "CoreTestTemp.h"

TEST(ConfigFile, ReadsSectionsAndTypedValues)
{
    FConfigFile Config;
    ASSERT_TRUE(Config.Parse("\xEF\xBB\xBF; options\r\n"
                             "[Reelbrawl.Settings]\r\n"
                             "bBlood=True\r\n"
                             "bHaptics = false\r\n"
                             "Volume=3\r\n"
                             "\r\n"
                             "[RBL.Cinema]\n"
                             "Provider=runway\n"
                             "Prompt=\"  padded \\\"quoted\\\"  \"\n"
                             "Scale=0.75\n"
                             "Empty=\n"));
    bool bValue = false;
    EXPECT_TRUE(Config.GetBool("Reelbrawl.Settings", "bBlood", bValue));
    EXPECT_TRUE(bValue);
    EXPECT_TRUE(Config.GetBool("reelbrawl.settings", "BHAPTICS", bValue)); // names without case
    EXPECT_FALSE(bValue);
    int32_t Volume = 0;
    EXPECT_TRUE(Config.GetInt("Reelbrawl.Settings", "Volume", Volume));
    EXPECT_EQ(Volume, 3);
    std::string Text;
    EXPECT_TRUE(Config.GetString("RBL.Cinema", "Prompt", Text));
    EXPECT_EQ(Text, "  padded \"quoted\"  ");
    EXPECT_TRUE(Config.GetString("RBL.Cinema", "Empty", Text));
    EXPECT_EQ(Text, "");
    float Scale = 0.0f;
    EXPECT_TRUE(Config.GetFloat("RBL.Cinema", "Scale", Scale));
    EXPECT_EQ(Scale, 0.75f);

    // Missing keys and wrong types leave the output alone.
    Volume = 7;
    EXPECT_FALSE(Config.GetInt("RBL.Cinema", "Provider", Volume));
    EXPECT_FALSE(Config.GetInt("RBL.Cinema", "Missing", Volume));
    EXPECT_FALSE(Config.GetInt("Nowhere", "Volume", Volume));
    EXPECT_EQ(Volume, 7);
    bValue = true;
    EXPECT_FALSE(Config.GetBool("RBL.Cinema", "Provider", bValue));
    EXPECT_TRUE(bValue);
}

TEST(ConfigFile, MalformedTextFailsVisibly)
{
    const char* Bad[] = {
        "Key=outside any section\n", "[Broken\nKey=1\n",          "[S]\nno equals sign\n",
        "[S]\n=value without key\n", "[S]\nKey=\"unterminated\n", "[]\nKey=1\n",
    };
    for (const char* Text : Bad)
    {
        FConfigFile Config;
        EXPECT_FALSE(Config.Parse(Text)) << Text;
        EXPECT_TRUE(Config.IsEmpty()) << Text;
    }
}

TEST(ConfigFile, WriteAndReadBack)
{
    FCoreTestTemp Temp;
    FConfigFile Config;
    Config.SetBool("Reelbrawl.Settings", "bHints", true);
    Config.SetInt("Reelbrawl.Settings", "CameraShake", 2);
    Config.SetFloat("Reelbrawl.Settings", "Gain", 0.1f);
    Config.SetString("RBL.Cinema", "Style", " lead space");
    Config.SetString("RBL.Cinema", "Multi", "a\nb");
    Config.SetInt("reelbrawl.settings", "camerashake", 3); // same key, other case: replaced
    EXPECT_TRUE(Config.IsDirty());
    EXPECT_EQ(Config.ToString(), "[Reelbrawl.Settings]\nbHints=True\nCameraShake=3\nGain=0.1\n\n"
                                 "[RBL.Cinema]\nStyle=\" lead space\"\nMulti=\"a\\nb\"\n");

    const std::string Path = Temp / "config/GameUserSettings.ini";
    ASSERT_TRUE(Config.Save(Path));
    FConfigFile Back;
    ASSERT_TRUE(Back.Load(Path));
    EXPECT_EQ(Back.ToString(), Config.ToString());
    float Gain = 0.0f;
    EXPECT_TRUE(Back.GetFloat("Reelbrawl.Settings", "Gain", Gain));
    EXPECT_EQ(Gain, 0.1f);
    std::string Multi;
    EXPECT_TRUE(Back.GetString("RBL.Cinema", "Multi", Multi));
    EXPECT_EQ(Multi, "a\nb");
    EXPECT_TRUE(Back.RemoveKey("RBL.Cinema", "multi"));
    EXPECT_FALSE(Back.GetString("RBL.Cinema", "Multi", Multi));

    FConfigFile Missing;
    EXPECT_TRUE(Missing.Load(Temp / "none.ini")); // no file yet: empty and fine
    EXPECT_TRUE(Missing.IsEmpty());
}

TEST(UserSettings, LivesInTheConfigFolderAndFlushes)
{
    FCoreTestTemp Temp;
    FScopedEnv Config("RBL_CONFIG_DIR", Temp / "cfg");
    FUserSettings::Reset();
    EXPECT_EQ(FUserSettings::GetFilePath(), Temp / "cfg/GameUserSettings.ini");
    EXPECT_FALSE(FUserSettings::LoadFailed());
    FUserSettings::Get().SetInt("Reelbrawl.Settings", "Volume", 2);
    EXPECT_TRUE(FUserSettings::Flush());
    EXPECT_FALSE(FFileUtil::Exists(Temp / "cfg/GameUserSettings.ini.tmp"));

    FUserSettings::Reset();
    int32_t Volume = 0;
    EXPECT_TRUE(FUserSettings::Get().GetInt("Reelbrawl.Settings", "Volume", Volume));
    EXPECT_EQ(Volume, 2);

    // A malformed file loads as empty settings, and says so.
    ASSERT_TRUE(FFileUtil::SaveStringToFile("garbage", Temp / "cfg/GameUserSettings.ini"));
    FUserSettings::Reset();
    EXPECT_TRUE(FUserSettings::LoadFailed());
    EXPECT_TRUE(FUserSettings::Get().IsEmpty());
    FUserSettings::Reset();
}
