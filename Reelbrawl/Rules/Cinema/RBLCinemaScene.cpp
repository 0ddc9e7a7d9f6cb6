/*
 * Writes a scene's shot sheet as JSON, reads it back and picks the frame that best stands for the
 * scene. The writer takes the struct as it is, while the reader expects damaged text: it fills a
 * local scene and moves it to the caller only after the last check. The picture format and frame
 * count are checked first, because shots, clips and the still are then held against the frame
 * count. Saving and loading derive the same path from the movie's name, so both meet at one file.
 */
#include "Cinema/RBLCinemaScene.h"

#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLSaveStringAtomic.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Core/StringUtil.h"
#include "Core/Utf8.h"

#include <algorithm>
#include <cmath>

namespace
{
// The order follows ERBLCinemaBeat: the writer indexes by the enum value and the reader casts the
// index back, so a new beat needs its word at the matching place and the literal 7s and 6 raised.
const char* const BeatWords[7] = {"gunshot", "punch", "kill", "fall", "throw", "entrance", "effect"};

// Caps on what one file can make the reader hold. Shots and beats past their cap are ignored, but
// a 65th clip empties the clip list, as a cut-off list would no longer cover the movie.
constexpr size_t MaxShots = 4096;
constexpr size_t MaxBeats = 16384;
constexpr size_t MaxClips = 64;

// Scale is ten to the number of decimals kept: with 100, 0.456 becomes 45.6, then 46, then 0.46.
double RoundTo(double Value, double Scale)
{
    return std::round(Value * Scale) / Scale;
}

// A side-file name: 5 to 40 characters of letters, digits, "-", "." and "_", no "..", ending in Ext.
bool IsSideFileName(const std::string& Name, const char* Ext)
{
    if (Name.size() < 5 || Name.size() > 40 || !FStringUtil::EndsWith(Name, Ext, true) ||
        Name.find("..") != std::string::npos)
    {
        return false;
    }
    // No slash is among the allowed characters, so a name taken from the file cannot lead into
    // another folder.
    return std::all_of(Name.begin(), Name.end(),
                       [](char C)
                       {
                           return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') ||
                                  C == '-' || C == '.' || C == '_';
                       });
}

void ReadString(const FJson& Obj, const char* Key, std::string& Out)
{
    FJsonUtil::TryGetStringField(Obj, Key, Out);
}

// Numbers are read only from JSON numbers: a number written as text (or a boolean) is left out.
bool IsNumberField(const FJson& Obj, const char* Key)
{
    const FJson* Field = FJsonUtil::FindField(Obj, Key);
    return Field && Field->is_number();
}

// A missing or non-numeric field leaves Out alone, so the struct's initial value serves as the
// default.
void ReadInt(const FJson& Obj, const char* Key, int32_t& Out)
{
    if (IsNumberField(Obj, Key))
        FJsonUtil::TryGetIntField(Obj, Key, Out);
}

void ReadFloat(const FJson& Obj, const char* Key, float& Out)
{
    double Value = 0.0;
    if (IsNumberField(Obj, Key) && FJsonUtil::TryGetNumberField(Obj, Key, Value))
    {
        Out = static_cast<float>(Value);
    }
}

void ReadBool(const FJson& Obj, const char* Key, bool& Out)
{
    FJsonUtil::TryGetBoolField(Obj, Key, Out);
}
} // namespace

const char* RBLCinemaBeatWord(ERBLCinemaBeat Kind)
{
    const uint8_t Index = static_cast<uint8_t>(Kind);
    return BeatWords[Index < 7 ? Index : 6];
}

std::string RBLWriteCinemaScene(const FRBLCinemaScene& Scene)
{
    FJson Root = FJson::object();
    Root["version"] = 1;
    Root["title"] = Scene.title;
    Root["setting"] = Scene.setting;
    Root["light"] = Scene.light;
    Root["hero"] = Scene.hero;
    Root["cast"] = Scene.cast;
    Root["props"] = Scene.props;
    Root["look"] = Scene.look;
    Root["fps"] = Scene.fps;
    Root["width"] = Scene.width;
    Root["height"] = Scene.height;
    Root["frames"] = Scene.frames;
    Root["luma"] = RoundTo(Scene.luma, 1000.0);

    FJson Shots = FJson::array();
    for (const FRBLCinemaShot& Shot : Scene.shots)
    {
        FJson S = FJson::object();
        S["first"] = Shot.first;
        S["end"] = Shot.end;
        S["camera"] = Shot.camera;
        S["fov"] = std::round(static_cast<double>(Shot.fov));
        S["drone"] = Shot.drone;
        S["handheld"] = Shot.handheld;
        S["pushIn"] = Shot.pushIn;
        S["speed"] = RoundTo(Shot.speed, 100.0);
        S["attackers"] = Shot.attackers;
        S["hero"] = Shot.hero;
        S["heroSize"] = RoundTo(Shot.heroSize, 100.0);
        Shots.push_back(std::move(S));
    }
    Root["shots"] = std::move(Shots);

    FJson Beats = FJson::array();
    for (const FRBLCinemaBeat& Beat : Scene.beats)
    {
        FJson B = FJson::object();
        B["kind"] = RBLCinemaBeatWord(Beat.kind);
        B["frame"] = Beat.frame;
        if (!Beat.detail.empty())
        {
            B["detail"] = Beat.detail;
        }
        Beats.push_back(std::move(B));
    }
    Root["beats"] = std::move(Beats);

    if (!Scene.clips.empty())
    {
        FJson Clips = FJson::array();
        for (const FRBLCinemaClip& Clip : Scene.clips)
        {
            FJson C = FJson::object();
            C["first"] = Clip.first;
            C["end"] = Clip.end;
            C["file"] = Clip.file;
            Clips.push_back(std::move(C));
        }
        Root["clips"] = std::move(Clips);
    }
    // Name and frame are written as a pair or not at all; the reader likewise takes both or
    // neither.
    if (!Scene.stillFile.empty() && Scene.stillFrame >= 0)
    {
        Root["stillFile"] = Scene.stillFile;
        Root["stillFrame"] = Scene.stillFrame;
    }
    return FJsonWriter::WritePretty(Root);
}

bool RBLReadCinemaScene(const std::string& Text, FRBLCinemaScene& Out)
{
    FJson Root;
    int32_t Version = 0;
    if (!FJsonUtil::ParseObject(Text, Root) || !FJsonUtil::TryGetIntField(Root, "version", Version) || Version != 1)
    {
        return false;
    }
    // The integer helper alone does not settle the version: the field must also be a JSON number
    // equal to 1, which refuses "1" as text and 1.5.
    const FJson* VersionValue = FJsonUtil::FindField(Root, "version");
    if (!VersionValue || !VersionValue->is_number() || VersionValue->get<double>() != 1.0)
    {
        return false;
    }

    FRBLCinemaScene Scene;
    ReadString(Root, "title", Scene.title);
    ReadString(Root, "setting", Scene.setting);
    ReadString(Root, "light", Scene.light);
    ReadString(Root, "hero", Scene.hero);
    ReadString(Root, "cast", Scene.cast);
    ReadString(Root, "props", Scene.props);
    ReadInt(Root, "look", Scene.look);
    ReadInt(Root, "fps", Scene.fps);
    ReadInt(Root, "width", Scene.width);
    ReadInt(Root, "height", Scene.height);
    ReadInt(Root, "frames", Scene.frames);
    ReadFloat(Root, "luma", Scene.luma);
    // The lower bound is -1, not 0, because -1 marks a movie whose brightness was not sampled.
    Scene.luma = std::clamp(Scene.luma, -1.0f, 1.0f);

    // This must come before the lists: a frame count of at least 1 gives the clamps below a valid
    // range, and clip ends are compared with it.
    if (Scene.fps < 1 || Scene.fps > 120 || Scene.frames < 1 || Scene.frames > 432000 || Scene.width < 16 ||
        Scene.width > 8192 || Scene.height < 16 || Scene.height > 8192)
    {
        return false;
    }

    if (const FJson* Shots = FJsonUtil::GetArrayField(Root, "shots"))
    {
        for (const FJson& Element : *Shots)
        {
            if (Scene.shots.size() >= MaxShots)
            {
                break;
            }
            if (!Element.is_object())
            {
                continue;
            }
            FRBLCinemaShot Shot;
            ReadInt(Element, "first", Shot.first);
            ReadInt(Element, "end", Shot.end);
            ReadString(Element, "camera", Shot.camera);
            ReadFloat(Element, "fov", Shot.fov);
            ReadBool(Element, "drone", Shot.drone);
            ReadBool(Element, "handheld", Shot.handheld);
            ReadBool(Element, "pushIn", Shot.pushIn);
            ReadFloat(Element, "speed", Shot.speed);
            ReadInt(Element, "attackers", Shot.attackers);
            ReadBool(Element, "hero", Shot.hero);
            ReadFloat(Element, "heroSize", Shot.heroSize);
            Shot.heroSize = std::clamp(Shot.heroSize, 0.0f, 1.0f);
            // first is settled before end, giving 0 <= first <= end <= frames. In a 100-frame
            // scene, first 120 and end 50 both become 100, an empty shot that PickStillFrame
            // passes over.
            Shot.first = std::clamp(Shot.first, 0, Scene.frames);
            Shot.end = std::clamp(Shot.end, Shot.first, Scene.frames);
            Scene.shots.push_back(std::move(Shot));
        }
    }

    if (const FJson* Beats = FJsonUtil::GetArrayField(Root, "beats"))
    {
        for (const FJson& Element : *Beats)
        {
            if (Scene.beats.size() >= MaxBeats)
            {
                break;
            }
            std::string Word;
            if (!Element.is_object() || !FJsonUtil::TryGetStringField(Element, "kind", Word))
            {
                continue;
            }
            int32_t Kind = -1;
            for (int32_t I = 0; I < 7; ++I)
            {
                if (FStringUtil::EqualsIgnoreCase(Word, BeatWords[I]))
                {
                    Kind = I;
                }
            }
            // An unknown word skips the beat instead of turning it into an "effect".
            if (Kind < 0)
            {
                continue;
            }
            FRBLCinemaBeat Beat;
            Beat.kind = static_cast<ERBLCinemaBeat>(Kind);
            ReadInt(Element, "frame", Beat.frame);
            ReadString(Element, "detail", Beat.detail);
            Beat.detail = FUtf8::Left(Beat.detail, 80);
            Scene.beats.push_back(std::move(Beat));
        }
    }

    if (const FJson* Clips = FJsonUtil::GetArrayField(Root, "clips"))
    {
        // Clips must tile the movie: Expected is where the next one has to begin. With 300 frames,
        // 0-120 and 120-300 pass, while 0-120 and 130-300 leave a gap and lose the whole list.
        int32_t Expected = 0;
        for (const FJson& Element : *Clips)
        {
            FRBLCinemaClip Clip;
            bool bGood = Element.is_object() && Scene.clips.size() < MaxClips;
            if (bGood)
            {
                bGood = FJsonUtil::TryGetIntField(Element, "first", Clip.first) &&
                        FJsonUtil::TryGetIntField(Element, "end", Clip.end) &&
                        FJsonUtil::TryGetStringField(Element, "file", Clip.file);
            }
            bGood = bGood && Clip.first == Expected && Clip.end > Clip.first && Clip.end <= Scene.frames &&
                    IsSideFileName(Clip.file, ".mp4");
            if (!bGood)
            {
                Scene.clips.clear();
                break;
            }
            Expected = Clip.end;
            Scene.clips.push_back(std::move(Clip));
        }
        // The loop proves only that there are no gaps; the last clip must also reach the end of
        // the movie.
        if (!Scene.clips.empty() && Scene.clips.back().end != Scene.frames)
        {
            Scene.clips.clear();
        }
    }

    std::string StillFile;
    int32_t StillFrame = -1;
    // If a condition fails, the scene keeps an empty name and frame -1, and the rest of the file
    // is still accepted.
    if (FJsonUtil::TryGetStringField(Root, "stillFile", StillFile) &&
        FJsonUtil::TryGetIntField(Root, "stillFrame", StillFrame) && StillFrame >= 0 && StillFrame < Scene.frames &&
        IsSideFileName(StillFile, ".png"))
    {
        Scene.stillFile = StillFile;
        Scene.stillFrame = StillFrame;
    }

    Out = std::move(Scene);
    return true;
}

int32_t FRBLCinemaScene::PickStillFrame() const
{
    if (!stillFile.empty() && stillFrame >= 0 && stillFrame < frames)
    {
        return stillFrame;
    }
    int32_t Candidate = frames / 2;
    float Best = -1.0f;
    const float Fps = static_cast<float>(fps);
    for (const FRBLCinemaShot& Shot : shots)
    {
        const int32_t Length = Shot.end - Shot.first;
        if (Length <= 0)
        {
            continue;
        }
        // A shot scores by length, capped at three seconds so that a long shot cannot win on
        // length alone, times how well it shows the lead. At 30 fps, 120 frames with lead size 0.4
        // and two attackers give 90 * 0.65 * 3 = 175.5; 300 frames without the lead give 90 * 0.05
        // = 4.5.
        const float Weight = Shot.hero ? Shot.heroSize + 0.25f : 0.05f;
        float Factor = 1.0f;
        if (Shot.hero && Shot.attackers > 0)
        {
            Factor *= 1.5f;
        }
        if (Shot.hero && Shot.heroSize >= 0.25f)
        {
            Factor *= 2.0f;
        }
        const float Score = std::min(static_cast<float>(Length), 3.0f * Fps) * Weight * Factor;
        // Strictly greater, so the earlier shot wins a tie.
        if (Score > Best)
        {
            Best = Score;
            Candidate = (Shot.first + Shot.end) / 2;
        }
    }
    // clamp needs an upper bound not below the lower one, so scenes of zero or one frame are
    // answered before it is reached.
    return frames <= 1 ? 0 : std::clamp(Candidate, 0, frames - 1);
}

std::string RBLCinemaScenePath(const std::string& Movie)
{
    return RBLChangeExtension(Movie, "cinema.json");
}

bool RBLSaveCinemaScene(const std::string& Movie, const FRBLCinemaScene& Scene)
{
    return RBLSaveStringAtomic(RBLCinemaScenePath(Movie), RBLWriteCinemaScene(Scene));
}

bool RBLLoadCinemaScene(const std::string& Movie, FRBLCinemaScene& Out)
{
    std::string Text;
    return FFileUtil::LoadFileToString(RBLCinemaScenePath(Movie), Text) && RBLReadCinemaScene(Text, Out);
}
