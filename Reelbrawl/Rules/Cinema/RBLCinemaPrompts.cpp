/*
 * Turns a scene's shots and beats into the English prompts that ask an AI service to restyle a
 * still or a clip, and picks the reference pictures that go with them. A still prompt works from
 * the shot facts at one frame; a clip prompt gathers camera phrases, action and people from the
 * shots that overlap its span, then fits the text to a length limit. The reference groups read
 * from references.json are optional and replace the scene's own wording where they have words.
 * Prompt and picture list are built by separate calls that share the same picking rules, so the
 * picture numbers in the text hold only while both get the same scene, span or frame, and
 * references.
 */
#include "Cinema/RBLCinemaPrompts.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Core/Utf8.h"

#include <algorithm>
#include <climits>

namespace
{
const char* const FingersVideo =
    " The source's fingers are crude: give every hand natural, correctly formed fingers that "
    "grip what it holds, with the hand where it is.";
const char* const FingersStill =
    " The screenshot's fingers are crude: give every hand natural, correctly formed fingers "
    "that grip what it holds, with the hand where it is.";

// Lengths are counted in code points, not bytes, so an accented letter stored as two bytes uses up
// one character of the limit. FUtf8::Left is given the same limit when a text has to be cut.
size_t Chars(const std::string& Text)
{
    return FUtf8::CodePointCount(Text);
}

bool Contains(const std::string& Text, const char* Sub)
{
    return FStringUtil::Contains(Text, Sub, true);
}

// The facts of the shot at a frame: the last shot that holds it, or a present, framed lead.
struct FShotFacts
{
    // These defaults stand when no shot holds the frame: the lead counts as present and prominent,
    // with no attackers, so a still prompt then describes the lead in full.
    bool bHero = true;
    float HeroSize = 1.0f;
    int32_t Attackers = 0;

    // A heroSize of 0.25 is the border between a lead worth describing or casting in the still and
    // one treated as part of a wide shot. It also decides whether the lead's face picture goes
    // with the clip.
    bool IsProminent() const { return bHero && HeroSize >= 0.25f; }
};

FShotFacts ShotFactsAt(const FRBLCinemaScene& Scene, int32_t Frame)
{
    FShotFacts Facts;
    for (const FRBLCinemaShot& Shot : Scene.shots)
    {
        // Shots are half-open, so a shot from 10 to 20 holds frame 19 but not 20. The loop runs on
        // after a match, which lets a later shot in the list override an earlier one.
        if (Shot.first <= Frame && Frame < Shot.end)
        {
            Facts.bHero = Shot.hero;
            Facts.HeroSize = Shot.heroSize;
            // A negative count means the number of attackers is not known; here it becomes 0, so
            // the still prompt mentions no other fighters.
            Facts.Attackers = std::max(0, Shot.attackers);
        }
    }
    return Facts;
}

// Both ranges are half-open: a shot from 10 to 20 and a span from 20 to 30 give 20 < 20 and do not
// overlap, so a clip takes nothing from the shot that ends where it starts.
bool Overlaps(const FRBLCinemaShot& Shot, int32_t First, int32_t End)
{
    return std::max(First, Shot.first) < std::min(End, Shot.end);
}

// The first match wins, and a detail that is empty or names none of these gives "prop gun", so the
// sentence about the lead's weapon is complete in either case.
std::string PropWeapon(const std::string& Detail)
{
    if (Contains(Detail, "pistol"))
        return "prop pistol";
    if (Contains(Detail, "rifle"))
        return "prop rifle";
    if (Contains(Detail, "shotgun"))
        return "prop shotgun";
    if (Contains(Detail, "launcher"))
        return "prop launcher";
    return "prop gun";
}

// A picture value of the reference file: a bare name of a file in Folder, else nothing.
std::string PicturePath(const FJson& Group, const char* Key, const std::string& Folder)
{
    std::string Name;
    if (!FJsonUtil::TryGetStringField(Group, Key, Name) || Name.empty() ||
        !FStringUtil::EqualsIgnoreCase(FPaths::GetCleanFilename(Name), Name) || !FPaths::IsSafeComponent(Name))
    {
        // An empty path stands for "no picture" throughout this code, so a bad name, a name with a
        // folder in it or a missing file drops just that picture and leaves the group's words
        // usable.
        return std::string();
    }
    const std::string Path = Folder + "/" + Name;
    return FFileUtil::FileExists(Path) ? Path : std::string();
}

// A group absent from the file leaves Out untouched, which means empty here, because the parser
// resets all groups first.
void ReadGroup(const FJson& Root, const char* Key, const std::string& Folder, FRBLCinemaReference& Out)
{
    const FJson* Group = FJsonUtil::GetObjectField(Root, Key);
    if (!Group)
    {
        return;
    }
    FJsonUtil::TryGetStringField(*Group, "words", Out.words);
    FJsonUtil::TryGetStringField(*Group, "take", Out.take);
    FJsonUtil::TryGetStringField(*Group, "one", Out.one);
    FJsonUtil::TryGetStringField(*Group, "many", Out.many);
    Out.figure = PicturePath(*Group, "figure", Folder);
    Out.sheet = PicturePath(*Group, "sheet", Folder);
    Out.face = PicturePath(*Group, "face", Folder);
}

// Casting from a group needs both halves: the words that describe the person and the full figure
// picture. The face and sheet pictures do not count towards it.
bool HasWordsAndFigure(const FRBLCinemaReference& Group)
{
    return !Group.words.empty() && !Group.figure.empty();
}

// The "who" of a clip or still: the lead, and the attackers drawn from the cast.
std::string MakeWho(bool bLeadFirst, int32_t Attackers, const std::string& Hero, const std::string& Cast)
{
    // With the lead and three attackers this gives "<hero> and up to three <cast>", with one
    // attacker "<hero> and one of the <cast>". The cast text therefore has to read well after both
    // "one of the" and a number. Without the lead, the attackers' part stands alone.
    std::string Who = bLeadFirst ? Hero : std::string();
    if (Attackers >= 1)
    {
        if (!Who.empty())
        {
            Who += " and ";
        }
        Who += Attackers == 1 ? std::string("one of the") : "up to " + RBLNumberWord(Attackers);
        Who += " " + Cast;
    }
    return Who;
}

// Returns only the end of a sentence, starting with a space and "is"; the caller puts the subject
// before it, such as "Anyone in blue in Figure 1". Empty when the scene's props name no
// bystanders, which callers test before they write the subject.
std::string BystanderClause(const FRBLCinemaScene& Scene, const FRBLCinemaReferences* References)
{
    if (!Contains(Scene.props, "bystanders"))
    {
        return std::string();
    }
    if (References && !References->Bystanders.words.empty())
    {
        return " is a bystander, not a fighter: each of them becomes " + References->Bystanders.words +
               ", where they stand.";
    }
    return " is a bystander, not a fighter: they stay ordinary people in blue everyday clothes.";
}
} // namespace

std::string RBLCinemaReferencesDir()
{
    return FPaths::Combine(FPaths::ProjectContentDir(), "RBL/Data/CinemaReferences");
}

// True when at least the lead or the cast has both words and a figure; bystanders alone are not
// enough. After a successful parse Out holds whatever was found, even when the result is false.
bool RBLParseCinemaReferences(const std::string& Text, const std::string& Folder, FRBLCinemaReferences& Out)
{
    Out = FRBLCinemaReferences();
    FJson Root;
    if (!FJsonUtil::ParseObject(Text, Root))
    {
        return false;
    }
    ReadGroup(Root, "lead", Folder, Out.Lead);
    ReadGroup(Root, "cast", Folder, Out.Cast);
    ReadGroup(Root, "bystanders", Folder, Out.Bystanders);
    return HasWordsAndFigure(Out.Lead) || HasWordsAndFigure(Out.Cast);
}

bool RBLLoadCinemaReferences(FRBLCinemaReferences& Out)
{
    // Cleared before the file is read, so a missing file leaves empty groups and not those of an
    // earlier load.
    Out = FRBLCinemaReferences();
    const std::string Folder = RBLCinemaReferencesDir();
    std::string Text;
    if (!FFileUtil::LoadFileToString(Folder + "/references.json", Text))
    {
        return false;
    }
    return RBLParseCinemaReferences(Text, Folder, Out);
}

std::string RBLNumberWord(int32_t Value)
{
    static const char* const Words[13] = {"no",    "one",   "two",  "three", "four",   "five",  "six",
                                          "seven", "eight", "nine", "ten",   "eleven", "twelve"};
    // The table covers 0 to 12, with 0 as "no"; 13 and above, and negative values, come out as
    // digits.
    return Value >= 0 && Value <= 12 ? std::string(Words[Value]) : std::to_string(Value);
}

// The camera name decides first, in the order of the tests, and the field of view only when no
// name matches. A camera with none of these words, a fov of 40 and a speed of 0.5 gives "a medium
// shot in slow motion".
std::string RBLDescribeShot(const FRBLCinemaShot& Shot)
{
    const std::string& Name = Shot.camera;
    std::string Phrase;
    if (Shot.drone || Contains(Name, "DRONE"))
        Phrase = "an aerial shot circling the action";
    else if (Contains(Name, "MASTER"))
        Phrase = "a wide master shot";
    else if (Contains(Name, "SHOULDER"))
        Phrase = "an over-the-shoulder shot";
    else if (Contains(Name, "HERO"))
        Phrase = "a low-angle shot";
    else if (Contains(Name, "PROFILE"))
        Phrase = "a side-on shot";
    else if (Contains(Name, "LONG"))
        Phrase = "a telephoto close shot";
    else if (Contains(Name, "REVERSE"))
        Phrase = "a reverse angle";
    else if (Contains(Name, "TOP"))
        Phrase = "a high overhead shot";
    else if (Shot.fov < 35.0f)
        Phrase = "a telephoto shot";
    else if (Shot.fov < 56.0f)
        Phrase = "a medium shot";
    else
        Phrase = "a wide shot";
    if (Shot.speed < 0.95f)
    {
        Phrase += " in slow motion";
    }
    return Phrase;
}

// Counts the beats of each shot inside the part of it that First to End covers, then turns the
// counts into phrases in a fixed order: entrances, gun, blows, throws, kills, falls, effects. The
// order of the beats in time is not kept. Empty when nothing countable is on screen.
std::string RBLDescribeAction(const FRBLCinemaScene& Scene, int32_t First, int32_t End)
{
    int32_t Gunshots = 0, Punches = 0, Throws = 0, Kills = 0, Falls = 0, Entrances = 0;
    bool bAttackers = false;
    bool bHaveDetail = false;
    std::string GunDetail;
    std::vector<std::string> Effects;

    for (const FRBLCinemaShot& Shot : Scene.shots)
    {
        const int32_t From = std::max(First, Shot.first);
        const int32_t To = std::min(End, Shot.end);
        if (From >= To)
        {
            continue;
        }
        // A negative attacker count means it is unknown who is in the picture, so the lead's
        // actions count even when hero is false.
        const bool bOnScreen = Shot.hero || Shot.attackers < 0;
        // Limit is how many attackers the shot can show: unknown becomes no limit, and 0
        // suppresses all beats that need an attacker in view.
        const int32_t Limit = Shot.attackers < 0 ? INT_MAX : Shot.attackers;
        bAttackers = bAttackers || Limit != 0;
        // Starts again for each shot, because the limit belongs to the shot and not to the whole
        // clip.
        int32_t Downs = 0;
        for (const FRBLCinemaBeat& Beat : Scene.beats)
        {
            if (Beat.frame < From || Beat.frame >= To)
            {
                continue;
            }
            switch (Beat.kind)
            {
            case ERBLCinemaBeat::Gunshot:
                if (bOnScreen)
                {
                    ++Gunshots;
                    // The first gunshot on screen that has a detail names the weapon for the whole
                    // clip; later ones do not change it.
                    if (!bHaveDetail && !Beat.detail.empty())
                    {
                        GunDetail = Beat.detail;
                        bHaveDetail = true;
                    }
                }
                break;
            case ERBLCinemaBeat::Punch:
                // Needs both sides in the picture: the lead who strikes and at least one attacker
                // to be struck.
                Punches += bOnScreen && Limit != 0 ? 1 : 0;
                break;
            case ERBLCinemaBeat::Throw:
                Throws += bOnScreen && Limit != 0 ? 1 : 0;
                break;
            case ERBLCinemaBeat::Kill:
            case ERBLCinemaBeat::Fall:
                // Kills and falls share one allowance, so the prompt does not ask for more bodies
                // than the shot shows. With 2 attackers and the beats kill, kill, fall, Kills
                // becomes 2 and the fall is left out.
                if (Downs < Limit)
                {
                    ++Downs;
                    (Beat.kind == ERBLCinemaBeat::Kill ? Kills : Falls) += 1;
                }
                break;
            case ERBLCinemaBeat::Entrance:
                Entrances += Limit != 0 ? 1 : 0;
                break;
            default:
                // The remaining kinds of beat bring their own words in detail. They are taken
                // whoever is in the shot, and each text once, ignoring case, so a repeated effect
                // does not fill the prompt.
                if (!Beat.detail.empty() && std::none_of(Effects.begin(), Effects.end(),
                                                         [&Beat](const std::string& E)
                                                         { return FStringUtil::EqualsIgnoreCase(E, Beat.detail); }))
                {
                    Effects.push_back(Beat.detail);
                }
                break;
            }
        }
    }

    std::vector<std::string> Phrases;
    if (Entrances > 0 && bAttackers)
    {
        Phrases.push_back(RBLNumberWord(Entrances) +
                          (Entrances == 1 ? " more stunt performer runs" : " more stunt performers run") + " in");
    }
    if (Gunshots > 0)
    {
        // The number of shots fired is left out; one or twenty give the same phrase.
        Phrases.push_back("the lead aims a " + PropWeapon(GunDetail));
    }
    if (bAttackers)
    {
        if (Punches == 1)
            Phrases.push_back("the lead lands a choreographed punch");
        else if (Punches > 1)
            Phrases.push_back("the lead lands " + RBLNumberWord(Punches) + " choreographed blows");
        if (Throws > 0)
            Phrases.push_back("the lead grapples a stunt performer and throws him");
        if (Kills == 1)
            Phrases.push_back("one stunt performer drops to the ground");
        else if (Kills > 1)
            Phrases.push_back(RBLNumberWord(Kills) + " stunt performers drop to the ground");
        if (Falls == 1)
            Phrases.push_back("one stunt performer takes a high fall");
        else if (Falls > 1)
            Phrases.push_back(RBLNumberWord(Falls) + " stunt performers take high falls");
    }
    Phrases.insert(Phrases.end(), Effects.begin(), Effects.end());
    // The phrases contain "stunt performer" and "stunt performers" literally, and
    // RBLBuildVideoPrompt replaces those words with the cast's own. A change of wording here has
    // to be made there too.
    return FStringUtil::Join(Phrases, ", ");
}

// Decides which face pictures go with a clip. Both the picture list and the numbered sentences in
// the video prompt come from this result, which keeps them in step.
FRBLReferenceGroups RBLPickReferenceGroups(const FRBLCinemaScene& Scene, const FRBLClipSpan& Span,
                                           const FRBLCinemaReferences& References)
{
    FRBLReferenceGroups Groups;
    bool bAnyHero = false;
    bool bAnyAttacker = false;
    for (const FRBLCinemaShot& Shot : Scene.shots)
    {
        if (Overlaps(Shot, Span.First, Span.End))
        {
            bAnyHero = bAnyHero || Shot.hero;
            bAnyAttacker = bAnyAttacker || Shot.attackers >= 1;
        }
    }
    // The lead's face is left out when the lead is prominent at the scene's still frame, the same
    // test that lets a still cast the lead from the figure picture. With a heroSize of 0.1 at that
    // frame, the face picture goes along instead.
    Groups.bLead =
        bAnyHero && !References.Lead.face.empty() && !ShotFactsAt(Scene, Scene.PickStillFrame()).IsProminent();
    Groups.bCast = bAnyAttacker && !References.Cast.face.empty();
    Groups.bBystanders = Contains(Scene.props, "bystanders") && !References.Bystanders.face.empty();
    return Groups;
}

// The order lead, cast, bystanders is a contract with RBLBuildVideoPrompt, which numbers the
// pictures from image 2 in this order. The still, image 1, is not in this list.
void RBLClipReferencePictures(const FRBLCinemaScene& Scene, const FRBLClipSpan& Span,
                              const FRBLCinemaReferences& References, std::vector<std::string>& OutPaths)
{
    OutPaths.clear();
    const FRBLReferenceGroups Groups = RBLPickReferenceGroups(Scene, Span, References);
    if (Groups.bLead)
        OutPaths.push_back(References.Lead.face);
    if (Groups.bCast)
        OutPaths.push_back(References.Cast.face);
    if (Groups.bBystanders)
        OutPaths.push_back(References.Bystanders.face);
}

namespace
{
// Shared by the still's prompt and its picture list, so "Figure 2" is mentioned exactly when the
// lead's figure is handed over.
bool StillCastsLead(const FRBLCinemaScene& Scene, int32_t Frame, const FRBLCinemaReferences* References)
{
    return References && ShotFactsAt(Scene, Frame).IsProminent() && HasWordsAndFigure(References->Lead);
}
} // namespace

void RBLStillReferencePictures(const FRBLCinemaScene& Scene, int32_t Frame, const FRBLCinemaReferences& References,
                               std::vector<std::string>& OutPaths)
{
    OutPaths.clear();
    if (StillCastsLead(Scene, Frame, &References))
    {
        OutPaths.push_back(References.Lead.figure);
    }
}

// Two layouts: HiggsfieldReal gets a fixed opening plus the parts that still fit, while other
// services get a text built from the look's style and shortened level by level. A MaxChars below 1
// means no limit.
std::string RBLBuildVideoPrompt(const FRBLCinemaScene& Scene, const FRBLClipSpan& Span, ERBLCinemaService Service,
                                int32_t Look, int32_t MaxChars, const FRBLCinemaReferences* References)
{
    const bool bReal = Service == ERBLCinemaService::HiggsfieldReal;
    const std::string& HeroText = References && !References->Lead.words.empty() ? References->Lead.words : Scene.hero;
    // The cast's reference words apply only to HiggsfieldReal and only together with a figure; the
    // lead's words, one line above, replace the scene's for every service.
    const bool bCastFromReferences = bReal && References && HasWordsAndFigure(References->Cast);
    const std::string& CastText = bCastFromReferences ? References->Cast.words : Scene.cast;

    std::vector<std::string> Cameras;
    bool bAnyHero = false;
    int32_t MaxAttackers = 0;
    for (const FRBLCinemaShot& Shot : Scene.shots)
    {
        if (!Overlaps(Shot, Span.First, Span.End))
        {
            continue;
        }
        const std::string Phrase = RBLDescribeShot(Shot);
        // Only neighbours are merged: wide, wide, medium, wide becomes wide, medium, wide, which
        // keeps the rhythm of the cuts.
        if (Cameras.empty() || !FStringUtil::EqualsIgnoreCase(Cameras.back(), Phrase))
        {
            Cameras.push_back(Phrase);
        }
        bAnyHero = bAnyHero || Shot.hero;
        // The largest count in any one shot, hence "up to" in the text. It starts at 0, so shots
        // with an unknown, negative count do not lower it.
        MaxAttackers = std::max(MaxAttackers, Shot.attackers);
    }

    std::string Action = RBLDescribeAction(Scene, Span.First, Span.End);
    if (bCastFromReferences && !References->Cast.one.empty() && !References->Cast.many.empty())
    {
        // The plural has to go first: "stunt performer" is also the start of "stunt performers",
        // so the other order would leave the singular wording with a stray "s".
        FStringUtil::ReplaceInline(Action, "stunt performers", References->Cast.many);
        FStringUtil::ReplaceInline(Action, "stunt performer", References->Cast.one);
    }
    // With no attackers the lead is named even if no shot shows him, so the sentence is never left
    // without a person.
    const std::string Who = MakeWho(bAnyHero || MaxAttackers < 1, MaxAttackers, HeroText, CastText);
    const bool bLimited = MaxChars >= 1;
    const size_t Limit = bLimited ? static_cast<size_t>(MaxChars) : 0;

    if (bReal)
    {
        const FRBLReferenceGroups Groups =
            References ? RBLPickReferenceGroups(Scene, Span, *References) : FRBLReferenceGroups();
        std::string Text;
        if (References && Groups.Any())
        {
            Text = "Footage in the look of image 1, which is a frame of this film. Follow the source video exactly: "
                   "the same motion, camera, framing, cuts and timing. Do not add people or objects.";
            // Image 1 is the still, so the face pictures start at 2 and the number moves on only
            // for groups that are sent. With cast and bystanders but no lead, they are images 2
            // and 3.
            int32_t Image = 2;
            if (Groups.bLead)
            {
                Text += FStringUtil::Printf(" Image %d is close-ups of the lead, for the lead's head from every side.",
                                            Image++);
            }
            if (Groups.bCast)
            {
                const std::string Many =
                    References->Cast.many.empty() ? std::string("rest of the cast") : References->Cast.many;
                Text += FStringUtil::Printf(" Image %d is close-ups of the %s, for their heads and what they wear.",
                                            Image++, Many.c_str());
            }
            if (Groups.bBystanders)
            {
                Text += FStringUtil::Printf(" Image %d is close-ups of the bystanders, the people in blue in the "
                                            "source video, for their heads and what they wear.",
                                            Image++);
            }
        }
        else
        {
            Text = "Footage in the look of the reference image. Follow the source video exactly: the same motion, "
                   "camera, framing, cuts and timing. Do not add people or objects.";
        }
        // A part goes in whole or not at all, so no sentence is cut in half. A long part that is
        // skipped does not stop a shorter one after it, and the calls below therefore run in order
        // of priority.
        auto AppendIfFits = [&](const std::string& Part)
        {
            if (!bLimited || Chars(Text) + Chars(Part) <= Limit)
            {
                Text += Part;
            }
        };
        AppendIfFits(FingersVideo);
        AppendIfFits(" The video shows a film stunt sequence with " + Who + (Action.empty() ? "" : ": " + Action) +
                     ".");
        if (References && Contains(Scene.props, "bystanders") && !References->Bystanders.words.empty())
        {
            AppendIfFits(" Anyone in blue is a bystander, not a fighter: " + References->Bystanders.words + ".");
        }
        // The cut matters only when the opening alone, which is added without a test, is longer
        // than the limit.
        return bLimited ? FUtf8::Left(Text, Limit) : Text;
    }

    const FRBLCinemaLook& Row = RBLGetCinemaLook(Service, Look);
    const bool bPreset = Row.PresetId != nullptr;
    std::string StyleSentence;
    // A preset's sentence already asks for movement, cuts and camera to be preserved, which is why
    // Compose leaves out its own "Keep the camera" sentence for presets. The preset test comes
    // before the photoreal one.
    if (bPreset)
        StyleSentence = FStringUtil::Printf(
            "Preserve the original movement, timing, cuts and camera composition exactly. %s.", Row.Style);
    else if (Row.bPhotoreal)
        StyleSentence = FStringUtil::Printf(
            "Transform the visual style of the entire video from video-game graphics into %s.", Row.Style);
    else
        StyleSentence = FStringUtil::Printf("Transform the visual style of the entire video into %s.", Row.Style);

    // Builds the prompt at one of five levels of detail. Level 0 has everything; 1 drops the light
    // and the camera list; 2 drops the photoreal sentence; 3 drops the action; 4 keeps just the
    // style and, without a preset, the order to keep the camera. For a look that is not photoreal,
    // levels 1 and 2 give the same text.
    auto Compose = [&](int32_t Level)
    {
        std::string Text = StyleSentence;
        if (Row.bPhotoreal && Level <= 1)
        {
            Text += " Replace the flat game surfaces and figures with the real thing: every surface and object in "
                    "real, worn materials, and the people real, with natural skin, hair and clothing: " +
                    Who + ".";
            if (Level == 0 && !Scene.light.empty())
            {
                Text += " " + Scene.light;
            }
        }
        if (!bPreset)
        {
            Text += " Keep the camera, composition, cuts, timing and every movement exactly as in the source video. "
                    "Do not add any new people, objects or shots.";
        }
        if (Level >= 4)
        {
            return Text;
        }
        Text += FingersVideo;
        Text += " The video shows a film stunt sequence at " + Scene.setting;
        // The people are named once: in the photoreal sentence at levels 0 and 1, otherwise here.
        // Without this test they would either be named twice or be lost when that sentence is
        // dropped.
        if (!(Row.bPhotoreal && Level <= 1))
        {
            Text += ", with " + Who;
        }
        if (Level <= 2 && !Action.empty())
        {
            Text += ": " + Action;
        }
        Text += ".";
        // "Cuts between" needs at least two phrases, and a list of more than eight is left out
        // altogether, not shortened.
        if (Level == 0 && Cameras.size() >= 2 && Cameras.size() <= 8)
        {
            Text += " It cuts between " + FStringUtil::Join(Cameras, ", ") + ".";
        }
        return Text;
    };

    if (!bLimited)
    {
        return Compose(0);
    }
    // Takes the first level that fits, which is the most detailed one. Only level 4 is cut, so the
    // other levels are used with their sentences whole.
    for (int32_t Level = 0; Level <= 4; ++Level)
    {
        std::string Text = Compose(Level);
        if (Chars(Text) <= Limit)
        {
            return Text;
        }
        if (Level == 4)
        {
            return FUtf8::Left(Text, Limit);
        }
    }
    return std::string();
}

// Has two forms. When the lead can be cast, the text speaks of Figure 1, the screenshot, and
// Figure 2, the lead's figure picture; otherwise it describes the people in words only. Nothing
// here limits the length.
std::string RBLBuildStillPrompt(const FRBLCinemaScene& Scene, int32_t Frame, ERBLCinemaService Service, int32_t Look,
                                const FRBLCinemaReferences* References)
{
    const FRBLCinemaLook& Row = RBLGetCinemaLook(Service, Look);
    const FShotFacts Facts = ShotFactsAt(Scene, Frame);
    const std::string Clause = BystanderClause(Scene, References);
    std::string Text;

    if (StillCastsLead(Scene, Frame, References))
    {
        Text = FStringUtil::Printf(
            "Edit Figure 1, a video-game screenshot, into a still from %s. The result is Figure 1's picture and "
            "nothing else: exactly the same people, in exactly the same places, sizes and poses, with the same walls, "
            "doors and objects and the same camera. Nobody is added and nobody is removed.",
            Row.Style);
        Text += " Figure 2 is a casting and wardrobe reference only: it must not appear in the picture itself, and "
                "its pose and white background are not used.";
        // The scene's own description of the lead points out who in the screenshot is meant, and
        // Figure 2 shows who plays him. The reference words are not used in this sentence, only
        // the optional take.
        Text += " The lead in Figure 1, " + Scene.hero + ", is played by the person in Figure 2";
        Text += References->Lead.take.empty() ? std::string(".") : ": " + References->Lead.take + ".";
        // Other fighters have no picture of their own in a still, so the cast's words have to
        // carry their look. Without those words, or with an unknown count, the sentence is left
        // out.
        if (Facts.Attackers >= 1 && !References->Cast.words.empty())
        {
            Text += " Every other fighter in Figure 1 becomes one of the " + References->Cast.words;
            Text += References->Cast.take.empty() ? std::string(", where they stand.")
                                                  : ", where they stand: " + References->Cast.take + ".";
        }
        Text += " Each keeps their own figure's pose, size and position and holds what it holds.";
        if (!Clause.empty())
        {
            Text += " Anyone in blue in Figure 1" + Clause;
        }
        if (Row.bPhotoreal)
        {
            Text += " Make every surface the real thing, in real worn materials.";
        }
        if (!Scene.light.empty())
        {
            Text += " " + Scene.light;
        }
        return Text + FingersStill;
    }

    const std::string& HeroText = References && !References->Lead.words.empty() ? References->Lead.words : Scene.hero;
    const std::string& CastText = References && !References->Cast.words.empty() ? References->Cast.words : Scene.cast;
    // Used only when the lead is prominent, so there it always begins with the lead.
    const std::string Who = MakeWho(Facts.bHero || Facts.Attackers == 0, Facts.Attackers, HeroText, CastText);

    Text = FStringUtil::Printf(
        "Turn this video-game screenshot into a still from %s. Keep the exact composition, camera angle, pose and "
        "framing: every wall, door, object and person stays exactly where it is, and nothing is added or removed.",
        Row.Style);
    if (Facts.IsProminent())
    {
        Text += Row.bPhotoreal ? " Make every surface the real thing, in real worn materials, and the people real, "
                                 "with natural skin, hair and real clothing: " +
                                     Who + "."
                               : " It shows " + Who + ".";
        // Without references the bystanders go unmentioned in this form, although the clause has a
        // default text for them.
        if (References && !Clause.empty())
        {
            Text += " Anyone in blue" + Clause;
        }
    }
    else if (Facts.bHero)
    {
        // Describing the lead here could make the service enlarge him, so a lead under 0.25 gets
        // this sentence in place of a description. A frame without the lead gets neither, just the
        // composition, the light and the fingers.
        Text += " It is a wide shot: the people in it are small and far from the camera, and stay exactly that small "
                "and that far away.";
        if (Row.bPhotoreal)
        {
            Text += " Make every surface the real thing, in real worn materials, and the people real, with natural "
                    "skin, hair and real clothing.";
        }
    }
    if (!Scene.light.empty())
    {
        Text += " " + Scene.light;
    }
    return Text + FingersStill;
}
