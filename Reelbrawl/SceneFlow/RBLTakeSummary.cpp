/*
 * Builds the text and file name of a locked scene and turns text into the bytes to save. The scene
 * text is a fixed template around one formatted line per edit. Encoding is a separate step on
 * finished UTF-8 text, and since these functions only return strings, the caller has to combine
 * them.
 */
#include "SceneFlow/RBLTakeSummary.h"

#include "Core/StringUtil.h"
#include "Core/Utf8.h"

namespace
{
// Appends the low byte first. The string serves as a byte buffer and may hold zero bytes, so it
// must be written by its size.
void AppendUtf16Unit(std::string& Out, uint32_t Unit)
{
    Out.push_back(static_cast<char>(Unit & 0xFF));
    Out.push_back(static_cast<char>((Unit >> 8) & 0xFF));
}
} // namespace

std::string RBLFormatLockedEdit(const FRBLLockedEdit& Edit)
{
    // A piece both moved and cut is reported as "move"; its "cut" field still tells the cut state.
    const char* Kind = Edit.bMoved ? "move" : (Edit.bCut ? "cut" : "restore");
    return FStringUtil::Printf(
        "    { \"actor\": \"%s\", \"edit\": \"%s\", \"cut\": %s, \"location\": [%.1f, %.1f, %.1f], \"yaw\": %.1f }",
        Edit.Actor.c_str(), Kind, Edit.bCut ? "true" : "false", Edit.Location.X, Edit.Location.Y, Edit.Location.Z,
        Edit.Yaw);
}

std::string RBLFormatLockedScene(const std::string& Scene, int32_t Take, float Seconds, int32_t Kills,
                                 int32_t EditsUsed, const std::vector<FRBLLockedEdit>& Edits)
{
    std::string Entries;
    for (const FRBLLockedEdit& Edit : Edits)
    {
        // An entry is never empty, so this is true from the second edit on and no comma trails the
        // last one.
        if (!Entries.empty())
        {
            Entries += ",\n";
        }
        Entries += RBLFormatLockedEdit(Edit);
    }
    return FStringUtil::Printf("{\n  \"scene\": \"%s\",\n  \"locked\": true,\n  \"take\": %d,\n"
                               "  \"durationSeconds\": %.2f,\n  \"enemiesKilled\": %d,\n  \"editsUsed\": %d,\n"
                               "  \"edits\": [\n%s\n  ]\n}\n",
                               Scene.c_str(), Take, static_cast<double>(Seconds), Kills, EditsUsed, Entries.c_str());
}

std::string RBLLockedSceneFileName(bool bGeneratedLevel, int32_t RunSeed, int32_t Location, int32_t Setup,
                                   int32_t SceneIndex, const std::string& MapName)
{
    if (bGeneratedLevel)
    {
        return FStringUtil::Printf("Run_%d_L%d_S%d_Locked.json", RunSeed, Location + 1, Setup + 1);
    }
    return FStringUtil::Printf("Scene%02d_%s_Locked.json", SceneIndex + 1, MapName.c_str());
}

std::string RBLEncodeSavedText(const std::string& Text)
{
    bool bAscii = true;
    for (const char C : Text)
    {
        // Where char is signed, bytes from 128 up are negative and would pass as ASCII without the
        // cast.
        if (static_cast<unsigned char>(C) >= 128)
        {
            bAscii = false;
            break;
        }
    }
    if (bAscii)
    {
        return Text;
    }
    std::string Out;
    // Two bytes for the mark, then at most two per input byte of valid UTF-8: one byte becomes
    // two, four stay four.
    Out.reserve(2 + Text.size() * 2);
    AppendUtf16Unit(Out, 0xFEFF);
    size_t Pos = 0;
    char32_t Code = 0;
    while (FUtf8::Next(Text, Pos, Code))
    {
        const uint32_t Value = static_cast<uint32_t>(Code);
        if (Value >= 0x10000)
        {
            // Code points beyond 16 bits need a surrogate pair: 0x1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            const uint32_t Rest = Value - 0x10000;
            AppendUtf16Unit(Out, 0xD800 + (Rest >> 10));
            AppendUtf16Unit(Out, 0xDC00 + (Rest & 0x3FF));
        }
        else
        {
            AppendUtf16Unit(Out, Value);
        }
    }
    return Out;
}
