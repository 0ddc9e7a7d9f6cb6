/*
 * Checks an INI-style settings store from text to typed values and back, then the process-wide
 * user settings kept in such a file. The store's tests parse or set entries, turn them into text
 * with ToString and parse that text again, which holds reader and writer to the same rules. The
 * settings tests point the config folder at a temporary one and call Reset, so that what they see
 * next comes from disk and not from an earlier test.
 */
#include <gtest/gtest.h>

#include "Core/ConfigFile.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/UserSettings.h"
#include "Support/CoreTestTemp.h"

#include <string>
#include <vector>

TEST(ConfigFile, ReadsSectionsAndTypedValues)
{
    FConfigFile Config;
    // One text mixes a UTF-8 byte order mark, a comment, CRLF and LF line ends and spaces around
    // an equals sign. The mark has to be skipped first: left in place, the first line would not
    // start with a semicolon and would count as a malformed entry.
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
    // The outer quotes protect the two spaces at each end, and each escaped quote comes back as a
    // bare one.
    EXPECT_EQ(Text, "  padded \"quoted\"  ");
    // A key with nothing after the equals sign is found and gives an empty string, which keeps it
    // distinct from a missing key.
    EXPECT_TRUE(Config.GetString("RBL.Cinema", "Empty", Text));
    EXPECT_EQ(Text, "");
    float Scale = 0.0f;
    EXPECT_TRUE(Config.GetFloat("RBL.Cinema", "Scale", Scale));
    EXPECT_EQ(Scale, 0.75f);

    // Missing keys and wrong types leave the output alone.
    Volume = 7;
    // Volume is set to 7 beforehand so that a failed read which wrote 0 to its output would show.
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
        "Key=outside any section\n", "[Broken\nKey=1\n", "[S]\nno equals sign\n", "[S]\n=value without key\n",
        "[S]\nKey=\"unterminated\n", "[]\nKey=1\n",      "[ ]\nKey=1\n",
    };
    for (const char* Text : Bad)
    {
        FConfigFile Config;
        EXPECT_FALSE(Config.Parse(Text)) << Text;
        // A failed parse keeps no partial result: in the third text the section [S] is read before
        // the bad line, yet the output is empty.
        EXPECT_EQ(Config.ToString(), "") << Text;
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
    // The replacement keeps the entry's place and its first spelling, so the text below still says
    // CameraShake, second in its section.
    Config.SetInt("reelbrawl.settings", "camerashake", 3); // same key, other case: replaced
    // Sections and keys come out in the order they were first set. The leading space forces
    // quotes, since a reader that trims would lose it, and the line break is escaped so that the
    // entry stays on one line.
    EXPECT_EQ(Config.ToString(), "[Reelbrawl.Settings]\nbHints=True\nCameraShake=3\nGain=0.1\n\n"
                                 "[RBL.Cinema]\nStyle=\" lead space\"\nMulti=\"a\\nb\"\n");

    const std::string Path = Temp / "config/GameUserSettings.ini";
    // Nothing has created the config folder yet, so Save has to make it.
    ASSERT_TRUE(Config.Save(Path));
    FConfigFile Back;
    ASSERT_TRUE(Back.Load(Path));
    EXPECT_EQ(Back.ToString(), Config.ToString());
    float Gain = 0.0f;
    EXPECT_TRUE(Back.GetFloat("Reelbrawl.Settings", "Gain", Gain));
    // Exact equality is intended: the short text 0.1 must parse to the same float that was
    // written.
    EXPECT_EQ(Gain, 0.1f);
    std::string Multi;
    EXPECT_TRUE(Back.GetString("RBL.Cinema", "Multi", Multi));
    EXPECT_EQ(Multi, "a\nb");
    EXPECT_TRUE(Back.RemoveKey("RBL.Cinema", "multi"));
    EXPECT_FALSE(Back.GetString("RBL.Cinema", "Multi", Multi));

    FConfigFile Missing;
    EXPECT_TRUE(Missing.Load(Temp / "none.ini")); // no file yet: empty and fine
    EXPECT_EQ(Missing.ToString(), "");
}

TEST(ConfigFile, WriterRefusesWhatItsReaderRefusesAndRoundTripsTheRest)
{
    struct FCase
    {
        std::string Section;
        std::string Key;
        std::string Value;
        bool bAccepted;
    };
    // Accepted rows need distinct keys within a section, compared without case, because the last
    // loop expects each value to have survived the later rows. The refused names would be misread
    // as text: "[k]" looks like a section header, "; k" and "#k" like comments, and "a=b" would
    // split at its first equals sign. A bracket later in the key, as in "k]", does no harm. The
    // key with a NUL byte needs its explicit length, or the string would end after "k".
    const std::vector<FCase> Cases = {
        // Values: any bytes, quoted where they need it.
        {"S", "Plain", "value", true},
        {"S", "Empty", "", true},
        {"S", "Lead", "  lead", true},
        {"S", "Trail", "trail\t", true},
        {"S", "Quoted", "\"quoted\"", true},
        {"S", "Lines", "a\r\nb\nc", true},
        {"S", "Slashes", "back\\slash\\", true},
        {"S", "Equals", "a=b=c", true},
        {"S", "Brackets", "[k]", true},
        {"S", "Comment", "; not a comment", true},
        {"S", "Hash", "# nor this", true},
        {"S", "Utf8", "caf\xC3\xA9 \xE2\x98\x85", true},
        {"S", "Tab", "\t", true},
        // Names the text form can hold.
        {"Reelbrawl.Settings", "bHints", "True", true},
        {"a]b", "k", "v", true},
        {"[nested]", "k", "v", true},
        {"S", "key with spaces", "v", true},
        {"S", "k]", "v", true},
        // Names it cannot: refused, and nothing changes.
        {"", "k", "v", false},
        {" S", "k", "v", false},
        {"S ", "k", "v", false},
        {"S\nT", "k", "v", false},
        {"S\r", "k", "v", false},
        {"S", "", "v", false},
        {"S", "[k]", "v", false},
        {"S", "; k", "v", false},
        {"S", "#k", "v", false},
        {"S", "a=b", "v", false},
        {"S", " k", "v", false},
        {"S", "k\t", "v", false},
        {"S", "k\nl", "v", false},
        {"S", std::string("k\0l", 3), "v", false},
    };
    FConfigFile Config;
    // An entry from before the table, looked up again at the end to show that neither the accepted
    // nor the refused calls disturb it.
    Config.SetString("Keep", "Me", "1");
    for (const FCase& Case : Cases)
    {
        // Comparing the whole text also catches a refused call that leaves an empty section
        // behind, as " S" could.
        const std::string Before = Config.ToString();
        EXPECT_EQ(Config.SetString(Case.Section, Case.Key, Case.Value), Case.bAccepted)
            << "[" << Case.Section << "] " << Case.Key;
        if (!Case.bAccepted)
        {
            EXPECT_EQ(Config.ToString(), Before) << "[" << Case.Section << "] " << Case.Key;
        }
    }
    // Everything accepted reads back as it was set, and the file as a whole still parses.
    FConfigFile Back;
    ASSERT_TRUE(Back.Parse(Config.ToString())) << Config.ToString();
    EXPECT_EQ(Back.ToString(), Config.ToString());
    std::string Value;
    EXPECT_TRUE(Back.GetString("Keep", "Me", Value));
    for (const FCase& Case : Cases)
    {
        if (Case.bAccepted)
        {
            ASSERT_TRUE(Back.GetString(Case.Section, Case.Key, Value)) << "[" << Case.Section << "] " << Case.Key;
            EXPECT_EQ(Value, Case.Value) << "[" << Case.Section << "] " << Case.Key;
        }
    }
    // The typed setters refuse bad names just as SetString does.
    EXPECT_FALSE(Config.SetInt("S", "", 1));
    EXPECT_FALSE(Config.SetBool("", "k", true));
    EXPECT_FALSE(Config.SetFloat("S", "=", 1.f));
}

TEST(UserSettings, AFlushAfterAFailedLoadKeepsTheUnreadableFile)
{
    FCoreTestTemp Temp;
    FScopedEnv Config("RBL_CONFIG_DIR", Temp / "cfg");
    const std::string Path = Temp / "cfg/GameUserSettings.ini";
    // Volume=3 is readable, but the second header lacks its closing bracket, so the whole file
    // counts as failed.
    const std::string Theirs = "[Reelbrawl.Settings]\nVolume=3\n[RBL.Cinema\nProvider=kling\n";
    ASSERT_TRUE(FFileUtil::MakeDirectory(Temp / "cfg"));
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Path, Theirs));
    // Reset comes after the variable and the file are in place; settings loaded by an earlier test
    // would otherwise still be in use.
    FUserSettings::Reset();
    ASSERT_TRUE(FUserSettings::LoadFailed());
    FUserSettings::Get().SetInt("Reelbrawl.Settings", "Volume", 1);
    ASSERT_TRUE(FUserSettings::Flush());

    std::vector<std::string> Kept;
    for (const std::string& Name : FFileUtil::ListFiles(Temp / "cfg"))
    {
        // The rest of the name varies, so only the prefix is compared; rfind with position 0 can
        // match nowhere but at the start.
        if (Name.rfind("GameUserSettings.ini.damaged-", 0) == 0)
            Kept.push_back(Name);
    }
    ASSERT_EQ(Kept.size(), 1u);
    std::string Read;
    ASSERT_TRUE(FFileUtil::LoadFileToString(Temp / ("cfg/" + Kept[0]), Read));
    EXPECT_EQ(Read, Theirs);
    ASSERT_TRUE(FFileUtil::LoadFileToString(Path, Read));
    // Only what was set after the failed load is written. The old Volume=3 lives on in the kept
    // copy alone.
    EXPECT_EQ(Read, "[Reelbrawl.Settings]\nVolume=1\n");
    EXPECT_FALSE(FUserSettings::LoadFailed());

    // Later flushes write over the new file as usual and keep nothing more.
    ASSERT_TRUE(FUserSettings::Flush());
    // Two files: the settings and the one kept copy.
    EXPECT_EQ(FFileUtil::ListFiles(Temp / "cfg").size(), 2u);
    FUserSettings::Reset();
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

    // Dropping the values in memory makes the read below prove that Flush reached the disk.
    FUserSettings::Reset();
    int32_t Volume = 0;
    EXPECT_TRUE(FUserSettings::Get().GetInt("Reelbrawl.Settings", "Volume", Volume));
    EXPECT_EQ(Volume, 2);

    // A malformed file loads as empty settings, and says so.
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Temp / "cfg/GameUserSettings.ini", "garbage"));
    FUserSettings::Reset();
    EXPECT_TRUE(FUserSettings::LoadFailed());
    EXPECT_EQ(FUserSettings::Get().ToString(), "");
    FUserSettings::Reset();
}
