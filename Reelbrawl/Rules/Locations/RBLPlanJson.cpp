/*
 * Turns a location plan into compact JSON text and back. Writing walks from the root down through
 * shell, entrances and setups, building each element as its own object and moving it into its
 * parent's array. Reading resets the plan, checks version and theme, then follows the same walk,
 * where a missing or unusable value mostly leaves a default and a broken limit ends the reading.
 * Writer and reader are pairs that must agree on keys, on what is left out and on the values kept,
 * or a plan written, read and written again would change its text.
 */
#include "Locations/RBLPlanJson.h"

#include "Locations/RBLPlanVocabulary.h"

#include "Core/JsonWriter.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

namespace
{
// Round half up, kept where an int64 and a double agree exactly (plans never come near).
std::int64_t WholeNumber(double V)
{
    // 9.0e15 lies just under 2^53, up to which every whole number has its own double, and far
    // inside int64, so the cast below cannot overflow.
    constexpr double Limit = 9.0e15;
    // NaN would pass through clamp unchanged, because its comparisons are false, and casting it to
    // an integer is undefined.
    if (std::isnan(V))
    {
        return 0;
    }
    // Halves go upward on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. Infinities end at
    // the limits.
    return static_cast<std::int64_t>(std::clamp(std::floor(V + 0.5), -Limit, Limit));
}

// round-half-up(c x 255) in single precision, kept in 0..255 (what the reader keeps).
std::int32_t ColorStep(float C)
{
    // A component of 0.5 gives floor(127.5 + 0.5) = 128; one of 2.0 gives 510, which the clamp
    // below cuts to 255.
    const float Step = std::floor(C * 255.0f + 0.5f);
    if (std::isnan(Step))
    {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(Step, 0.0f, 255.0f));
}

FJson VectorValue(const FVector& V)
{
    return FJson::array({WholeNumber(V.X), WholeNumber(V.Y), WholeNumber(V.Z)});
}

// Whether the vector is written as [0, 0, 0] (and so reads back as the zero vector).
bool IsZeroAsWritten(const FVector& V)
{
    // A component of 0.4 counts as zero here and 0.5 does not. Testing the raw value instead would
    // write a key holding only zeros, which would read back as zero and vanish on the next write.
    return WholeNumber(V.X) == 0 && WholeNumber(V.Y) == 0 && WholeNumber(V.Z) == 0;
}

// The second gag as the reader keeps it: only these three come as a setup's second.
ERBLGag ReadableSecond(ERBLGag Second)
{
    // Applied on writing as well as on reading: a value the reader would turn into None is already
    // written as None, so the second text equals the first.
    return Second == ERBLGag::Heavy || Second == ERBLGag::BehindYou || Second == ERBLGag::HighGround ? Second
                                                                                                     : ERBLGag::None;
}

// ---- writing ----

void WritePiece(FJson& Out, const FRBLPlanPiece& Piece)
{
    Out["name"] = Piece.name;
    Out["slot"] = Piece.slot;
    RBLJsonWriteVector(Out, "at", Piece.at);
    RBLJsonWriteVector(Out, "size", Piece.size);
    Out["yaw"] = Piece.yaw;
    Out["collide"] = Piece.collide;
    Out["lane"] = Piece.lane;
}

// Recess, path and head recess are written only when they hold something. The reader leaves the
// entrance's own initial value for an absent key, so this works only while those fields start as
// zero or empty.
void WriteEntrance(FJson& Out, const FRBLPlanEntrance& Entrance)
{
    Out["index"] = Entrance.index;
    Out["setup"] = Entrance.setup;
    Out["side"] = static_cast<int>(Entrance.side);
    Out["kind"] = Entrance.kind;
    Out["label"] = Entrance.label;
    RBLJsonWriteVector(Out, "at", Entrance.at);
    Out["yaw"] = Entrance.yaw;
    Out["width"] = Entrance.width;
    Out["height"] = Entrance.height;
    if (Entrance.recess != 0)
    {
        Out["recess"] = Entrance.recess;
    }
    if (!Entrance.path.empty())
    {
        // The points are flattened into one array of numbers: two points give x, y, z, x, y, z.
        // The reader takes them back in threes.
        FJson& Path = RBLJsonWriteArrayStart(Out, "path");
        for (const FVector& Point : Entrance.path)
        {
            Path.push_back(WholeNumber(Point.X));
            Path.push_back(WholeNumber(Point.Y));
            Path.push_back(WholeNumber(Point.Z));
        }
    }
    // headYaw depends on headRecess: while that is zero the yaw is not written, and it reads back
    // as its initial value.
    if (Entrance.headRecess != 0)
    {
        Out["headRecess"] = Entrance.headRecess;
        Out["headYaw"] = Entrance.headYaw;
    }
}

// Writes the keys shared by all types first, then either the cast keys or slot, size and the few
// keys of the other type. ReadActor splits at the same place, so a field moved between the
// branches has to move in both.
void WriteActor(FJson& Out, const FRBLPlanActor& Actor)
{
    Out["type"] = static_cast<int>(Actor.type);
    Out["name"] = Actor.name;
    Out["label"] = Actor.label;
    Out["hint"] = Actor.hint;
    Out["role"] = Actor.role;
    RBLJsonWriteVector(Out, "at", Actor.at);
    Out["yaw"] = Actor.yaw;
    Out["cuttable"] = Actor.cuttable;
    Out["movable"] = Actor.movable;
    Out["startsCut"] = Actor.startsCut;
    Out["challenge"] = Actor.challenge;
    // The reader gives the zero vector for a missing key, so leaving out a zero fall loses
    // nothing.
    if (!IsZeroAsWritten(Actor.fall))
    {
        RBLJsonWriteVector(Out, "fall", Actor.fall);
    }
    if (Actor.type == ERBLPlanActorType::Cast)
    {
        Out["weapon"] = static_cast<int>(Actor.weapon);
        Out["armored"] = Actor.armored;
        Out["closeCombat"] = Actor.closeCombat;
        Out["boss"] = Actor.boss;
        Out["civilian"] = Actor.civilian;
        Out["near"] = Actor.near;
        Out["seated"] = Actor.seated;
        // For cast other than a boss the two vectors are dropped and read back as zero, whatever
        // the plan held.
        if (Actor.boss)
        {
            RBLJsonWriteVector(Out, "auxA", Actor.auxA);
            RBLJsonWriteVector(Out, "auxB", Actor.auxB);
        }
        Out["health"] = Actor.health;
        Out["scale"] = Actor.scale;
        Out["firstShot"] = Actor.firstShot;
        Out["burst"] = Actor.burst;
        Out["shots"] = Actor.shots;
        Out["aimError"] = Actor.aimError;
        Out["range"] = Actor.range;
        Out["entrance"] = Actor.entrance;
        Out["enterAfter"] = Actor.enterAfter;
        Out["wave"] = Actor.wave;
        Out["bossPhase"] = Actor.bossPhase;
        Out["seed"] = Actor.seed;
        return;
    }
    Out["slot"] = Actor.slot;
    RBLJsonWriteVector(Out, "size", Actor.size);
    switch (Actor.type)
    {
    case ERBLPlanActorType::Pickup:
        Out["weapon"] = static_cast<int>(Actor.weapon);
        break;
    case ERBLPlanActorType::Prop:
        Out["surface"] = Actor.surface;
        Out["breakHealth"] = Actor.breakHealth;
        Out["breakable"] = Actor.breakable;
        break;
    case ERBLPlanActorType::Car:
        Out["speed"] = Actor.speed;
        Out["distance"] = Actor.distance;
        Out["enterAfter"] = Actor.enterAfter;
        // A car keeps its circuit in auxA, the field a boss uses under the key "auxA"; the type
        // read first tells the reader which key to look for.
        if (!IsZeroAsWritten(Actor.auxA))
        {
            RBLJsonWriteVector(Out, "circuit", Actor.auxA);
        }
        break;
    default:
        break;
    }
}

// Enums are written as their numeric values here and in the other writers. Reordering enumerators
// or inserting one would change the meaning of texts already written, and the ranges in the
// matching ReadClamped calls would have to follow.
void WriteSetup(FJson& Out, const FRBLPlanSetup& Setup)
{
    Out["index"] = Setup.index;
    Out["gag"] = static_cast<int>(Setup.gag);
    Out["second"] = static_cast<int>(ReadableSecond(Setup.second));
    Out["finalStand"] = Setup.finalStand;
    Out["title"] = Setup.title;
    Out["hint"] = Setup.hint;
    RBLJsonWriteVector(Out, "mark", Setup.mark);
    Out["markYaw"] = Setup.markYaw;
    RBLJsonWriteVector(Out, "boundsMin", Setup.boundsMin);
    RBLJsonWriteVector(Out, "boundsMax", Setup.boundsMax);
    Out["film"] = Setup.film;
    Out["minEdits"] = Setup.minEdits;
    Out["waves"] = Setup.waves;
    Out["noTable"] = Setup.noTable;
    Out["challengeMinEdits"] = Setup.challengeMinEdits;
    Out["challengeNote"] = Setup.challengeNote;
    if (!Setup.variant.empty())
    {
        Out["variant"] = Setup.variant;
    }
    if (Setup.only != ERBLWeapon::None)
    {
        Out["only"] = static_cast<int>(Setup.only);
    }
    // For a Room the extents are left out and so read back as zero vectors; every other shape
    // carries both.
    if (Setup.shape != ERBLSetShape::Room)
    {
        Out["shape"] = static_cast<int>(Setup.shape);
        RBLJsonWriteVector(Out, "extentMin", Setup.extentMin);
        RBLJsonWriteVector(Out, "extentMax", Setup.extentMax);
    }
    FJson& Actors = RBLJsonWriteArrayStart(Out, "actors");
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        FJson Element = FJson::object();
        WriteActor(Element, Actor);
        Actors.push_back(std::move(Element));
    }
    // This adds a key to Out, so it comes after the last use of Actors, which refers to a value
    // inside Out.
    FJson& Solutions = RBLJsonWriteArrayStart(Out, "solutions");
    for (const FRBLPlanSolution& Answer : Setup.solutions)
    {
        FJson Element = FJson::object();
        Element["note"] = Answer.note;
        Element["cost"] = Answer.cost;
        FJson& Steps = RBLJsonWriteArrayStart(Element, "steps");
        for (const FRBLPlanStep& Step : Answer.steps)
        {
            FJson StepObject = FJson::object();
            StepObject["verb"] = static_cast<int>(Step.verb);
            StepObject["actor"] = Step.actor;
            RBLJsonWriteVector(StepObject, "to", Step.to);
            StepObject["toYaw"] = Step.toYaw;
            StepObject["entrance"] = Step.entrance;
            Steps.push_back(std::move(StepObject));
        }
        // Moved only when the steps are complete, because Steps refers to an array inside Element.
        Solutions.push_back(std::move(Element));
    }
}

// ---- reading: keys without regard to case, values of the wrong kind keep their defaults ----

const FJson* Field(const FJson& Object, std::string_view Key)
{
    // Null means both "no such key" and "not an object", so callers need a single test.
    if (!Object.is_object())
    {
        return nullptr;
    }
    // A linear search: if two keys differ only in case, such as "Yaw" and "yaw", the first one met
    // wins. The pointer returned leads into Object and holds only while Object lives unchanged.
    for (const auto& Member : Object.items())
    {
        if (FStringUtil::EqualsIgnoreCase(Member.key(), Key))
        {
            return &Member.value();
        }
    }
    return nullptr;
}

// Value keeps what it held when the key is missing, is not taken as a number, or is not finite or
// out of range, so callers set the default beforehand. Halves go away from zero: 12.5 reads as 13
// and -12.5 as -13.
void ReadInt(const FJson& Object, std::string_view Key, std::int32_t& Value)
{
    double Number = 0.0;
    if (const FJson* Found = Field(Object, Key); Found && FJsonUtil::AsNumber(*Found, Number) && std::isfinite(Number))
    {
        const double Rounded = std::round(Number);
        // Compared as doubles before the cast, which is undefined for a value that does not fit.
        // 2147483647.4 rounds to the maximum and is kept; 2147483647.5 rounds one above it and is
        // ignored.
        if (Rounded >= std::numeric_limits<std::int32_t>::min() && Rounded <= std::numeric_limits<std::int32_t>::max())
        {
            Value = static_cast<std::int32_t>(Rounded);
        }
    }
}

// An int read into an enum-like byte, clamped to Lo..Hi.
template <typename E> void ReadClamped(const FJson& Object, std::string_view Key, E& Value, int Lo, int Hi)
{
    // Goes through a full int so that a large number is clamped before it is narrowed: with the
    // range 0..23, 260 gives 23 and -1 gives 0. A missing key keeps the present value, which is
    // clamped too.
    std::int32_t Number = static_cast<std::int32_t>(Value);
    ReadInt(Object, Key, Number);
    Value = static_cast<E>(std::clamp(Number, Lo, Hi));
}

// Unlike ReadInt and ReadString this overwrites Value at once, so a missing key or a string gives
// bDefault and not what the field held. Numbers are accepted: 0 is false, 0.5 and 2 are true.
void ReadBool(const FJson& Object, std::string_view Key, bool& Value, bool bDefault = false)
{
    Value = bDefault;
    const FJson* Found = Field(Object, Key);
    if (!Found)
    {
        return;
    }
    if (Found->is_boolean())
    {
        Value = Found->get<bool>();
    }
    else if (Found->is_number())
    {
        Value = Found->get<double>() != 0.0;
    }
}

// No conversion takes place: a number or null under Key leaves Value as it was.
void ReadString(const FJson& Object, std::string_view Key, std::string& Value)
{
    if (const FJson* Found = Field(Object, Key); Found && Found->is_string())
    {
        Value = Found->get<std::string>();
    }
}

// Null for a missing key and for a value of another kind alike; an empty array is still returned
// as an array.
const FJson* ReadArray(const FJson& Object, std::string_view Key)
{
    const FJson* Found = Field(Object, Key);
    return Found && Found->is_array() ? Found : nullptr;
}

// Reads each element of the array under Key into a new entry at the end of Out (a missing key
// or a value that is no array reads nothing). False for an array of more than Max elements, and
// at the first element that is not an object or that a bool-returning Read refuses.
template <typename T, typename FRead>
bool ReadObjects(const FJson& Object, std::string_view Key, std::size_t Max, std::vector<T>& Out, FRead Read)
{
    const FJson* Array = ReadArray(Object, Key);
    if (!Array)
    {
        return true;
    }
    // Checked before the first entry is made, so an oversized array adds nothing to Out. Exactly
    // Max elements are accepted.
    if (Array->size() > Max)
    {
        return false;
    }
    for (const FJson& Element : *Array)
    {
        if (!Element.is_object())
        {
            return false;
        }
        // The entry is added before it is read, so a refused element stays in Out partly filled.
        // The reference holds because Out does not grow again until the next turn.
        T& Entry = Out.emplace_back();
        // Decided at compile time, since a void result cannot be tested: readers that cannot fail
        // return void, those with limits of their own return bool.
        if constexpr (std::is_void_v<std::invoke_result_t<FRead, const FJson&, T&>>)
        {
            Read(Element, Entry);
        }
        else if (!Read(Element, Entry))
        {
            return false;
        }
    }
    return true;
}

// Each step kept in 0..255, where a step read back is written as the same step again.
FLinearColor ReadColor(const FJson& Object, std::string_view Key)
{
    // A missing or malformed colour arrives as the zero vector and so becomes black. Steps are
    // clamped but not rounded: 300 gives 1.0 and -5 gives 0. Alpha is not in the text and is set
    // to 1.
    const FVector V = RBLJsonReadVector(Object, Key);
    auto Step = [](double C) { return static_cast<float>(std::clamp(std::isnan(C) ? 0.0 : C, 0.0, 255.0)) / 255.0f; };
    return FLinearColor(Step(V.X), Step(V.Y), Step(V.Z), 1.0f);
}

// Missing "collide" and "lane" keys give false, whatever the piece started with, while a missing
// yaw keeps its initial value.
void ReadPiece(const FJson& In, FRBLPlanPiece& Piece)
{
    ReadString(In, "name", Piece.name);
    ReadString(In, "slot", Piece.slot);
    Piece.at = RBLJsonReadVector(In, "at");
    Piece.size = RBLJsonReadVector(In, "size");
    ReadInt(In, "yaw", Piece.yaw);
    ReadBool(In, "collide", Piece.collide);
    ReadBool(In, "lane", Piece.lane);
}

// Refuses an entrance only for a path that is too long; other bad values fall back field by field.
bool ReadEntrance(const FJson& In, FRBLPlanEntrance& Entrance)
{
    ReadInt(In, "index", Entrance.index);
    ReadInt(In, "setup", Entrance.setup);
    ReadClamped(In, "side", Entrance.side, 0, 4);
    ReadString(In, "kind", Entrance.kind);
    ReadString(In, "label", Entrance.label);
    Entrance.at = RBLJsonReadVector(In, "at");
    ReadInt(In, "yaw", Entrance.yaw);
    ReadInt(In, "width", Entrance.width);
    ReadInt(In, "height", Entrance.height);
    ReadInt(In, "recess", Entrance.recess);
    const FJson* Path = ReadArray(In, "path");
    // The limit counts points and the array holds numbers, so 256 points allow 768 entries. One
    // more makes the whole plan fail.
    if (Path && Path->size() > 3 * RBLPlanMaxPathPoints)
    {
        return false;
    }
    if (Path && Path->size() > 2)
    {
        // A single entry that is not a number drops the whole path, because skipping just that
        // entry would shift every later coordinate into the wrong axis.
        const bool bNumbers = std::all_of(Path->begin(), Path->end(), [](const FJson& V) { return V.is_number(); });
        // I + 2 keeps the whole triple inside the array: of 7 numbers two points are read and the
        // seventh is ignored.
        for (std::size_t I = 0; bNumbers && I + 2 < Path->size(); I += 3)
        {
            Entrance.path.emplace_back((*Path)[I].get<double>(), (*Path)[I + 1].get<double>(),
                                       (*Path)[I + 2].get<double>());
        }
    }
    ReadInt(In, "headRecess", Entrance.headRecess);
    ReadInt(In, "headYaw", Entrance.headYaw);
    return true;
}

// The type is read first because it decides which keys are looked up below.
void ReadActor(const FJson& In, FRBLPlanActor& Actor)
{
    ReadClamped(In, "type", Actor.type, 0, 4);
    ReadString(In, "name", Actor.name);
    ReadString(In, "label", Actor.label);
    ReadString(In, "hint", Actor.hint);
    ReadString(In, "role", Actor.role);
    Actor.at = RBLJsonReadVector(In, "at");
    ReadInt(In, "yaw", Actor.yaw);
    ReadBool(In, "cuttable", Actor.cuttable);
    ReadBool(In, "movable", Actor.movable);
    ReadBool(In, "startsCut", Actor.startsCut);
    ReadBool(In, "challenge", Actor.challenge);
    Actor.fall = RBLJsonReadVector(In, "fall");
    // Looked up for every type, although only cast and pickups have it written; for the others it
    // stays at its initial value.
    ReadClamped(In, "weapon", Actor.weapon, 0, 23);
    if (Actor.type == ERBLPlanActorType::Cast)
    {
        ReadBool(In, "armored", Actor.armored);
        ReadBool(In, "closeCombat", Actor.closeCombat);
        ReadBool(In, "boss", Actor.boss);
        ReadBool(In, "civilian", Actor.civilian);
        ReadBool(In, "near", Actor.near);
        ReadBool(In, "seated", Actor.seated);
        Actor.auxA = RBLJsonReadVector(In, "auxA");
        Actor.auxB = RBLJsonReadVector(In, "auxB");
        ReadInt(In, "health", Actor.health);
        ReadInt(In, "scale", Actor.scale);
        ReadInt(In, "firstShot", Actor.firstShot);
        ReadInt(In, "burst", Actor.burst);
        ReadInt(In, "shots", Actor.shots);
        ReadInt(In, "aimError", Actor.aimError);
        ReadInt(In, "range", Actor.range);
        ReadInt(In, "entrance", Actor.entrance);
        ReadInt(In, "enterAfter", Actor.enterAfter);
        ReadInt(In, "wave", Actor.wave);
        ReadInt(In, "bossPhase", Actor.bossPhase);
        ReadInt(In, "seed", Actor.seed);
        return;
    }
    // All types but cast look up the same keys. The writer leaves out those a type does not use,
    // so a prop's speed, for example, keeps its initial value.
    ReadString(In, "slot", Actor.slot);
    Actor.size = RBLJsonReadVector(In, "size");
    ReadInt(In, "surface", Actor.surface);
    ReadInt(In, "breakHealth", Actor.breakHealth);
    // The one flag here whose absence means true. It is written for props alone, so cars and
    // pickups read back as breakable.
    ReadBool(In, "breakable", Actor.breakable, true);
    ReadInt(In, "speed", Actor.speed);
    ReadInt(In, "distance", Actor.distance);
    ReadInt(In, "enterAfter", Actor.enterAfter);
    Actor.auxA = RBLJsonReadVector(In, "circuit");
}

void ReadStep(const FJson& In, FRBLPlanStep& Step)
{
    ReadClamped(In, "verb", Step.verb, 0, 4);
    ReadString(In, "actor", Step.actor);
    Step.to = RBLJsonReadVector(In, "to");
    ReadInt(In, "toYaw", Step.toYaw);
    ReadInt(In, "entrance", Step.entrance);
}

// Fails only through its steps: more than RBLPlanMaxSteps of them, or one that is not an object.
bool ReadSolution(const FJson& In, FRBLPlanSolution& Answer)
{
    ReadString(In, "note", Answer.note);
    ReadInt(In, "cost", Answer.cost);
    return ReadObjects(In, "steps", RBLPlanMaxSteps, Answer.steps, ReadStep);
}

bool ReadSetup(const FJson& In, FRBLPlanSetup& Setup)
{
    ReadInt(In, "index", Setup.index);
    ReadClamped(In, "gag", Setup.gag, 0, 15);
    ReadClamped(In, "second", Setup.second, 0, 16);
    // Must follow the clamp: a number such as 40 first becomes 16, and the filter then decides
    // whether that value may stand as a second gag.
    Setup.second = ReadableSecond(Setup.second);
    ReadBool(In, "finalStand", Setup.finalStand);
    ReadString(In, "title", Setup.title);
    ReadString(In, "hint", Setup.hint);
    Setup.mark = RBLJsonReadVector(In, "mark");
    ReadInt(In, "markYaw", Setup.markYaw);
    Setup.boundsMin = RBLJsonReadVector(In, "boundsMin");
    Setup.boundsMax = RBLJsonReadVector(In, "boundsMax");
    ReadInt(In, "film", Setup.film);
    ReadInt(In, "minEdits", Setup.minEdits);
    ReadInt(In, "waves", Setup.waves);
    ReadBool(In, "noTable", Setup.noTable);
    ReadInt(In, "challengeMinEdits", Setup.challengeMinEdits);
    ReadString(In, "challengeNote", Setup.challengeNote);
    ReadString(In, "variant", Setup.variant);
    ReadClamped(In, "only", Setup.only, 0, 23);
    ReadClamped(In, "shape", Setup.shape, 0, 4);
    Setup.extentMin = RBLJsonReadVector(In, "extentMin");
    Setup.extentMax = RBLJsonReadVector(In, "extentMax");
    // The && stops at the first refusal, so solutions are not read once the actors have failed.
    return ReadObjects(In, "actors", RBLPlanMaxActors, Setup.actors, ReadActor) &&
           ReadObjects(In, "solutions", RBLPlanMaxAnswers, Setup.solutions, ReadSolution);
}
} // namespace

void RBLJsonWriteColour(FJson& Writer, std::string_view Key, const FLinearColor& Color)
{
    Writer[std::string(Key)] = FJson::array({ColorStep(Color.R), ColorStep(Color.G), ColorStep(Color.B)});
}

void RBLJsonWriteVector(FJson& Writer, std::string_view Key, const FVector& Vector)
{
    Writer[std::string(Key)] = VectorValue(Vector);
}

// Any value already under Key is replaced by an empty array. The reference leads into Writer, so
// finish filling the array before adding another key, as that may move the members and leave the
// reference dangling.
FJson& RBLJsonWriteArrayStart(FJson& Writer, std::string_view Key)
{
    FJson& Array = Writer[std::string(Key)];
    Array = FJson::array();
    return Array;
}

FVector RBLJsonReadVector(const FJson& Object, std::string_view Key)
{
    const FJson* Found = Field(Object, Key);
    // The size is tested before the elements are indexed. A caller cannot tell a missing or
    // malformed vector from a written [0, 0, 0].
    if (!Found || !Found->is_array() || Found->size() != 3 || !(*Found)[0].is_number() || !(*Found)[1].is_number() ||
        !(*Found)[2].is_number())
    {
        return FVector(0.0, 0.0, 0.0);
    }
    return FVector((*Found)[0].get<double>(), (*Found)[1].get<double>(), (*Found)[2].get<double>());
}

std::string RBLPlanToJson(const FRBLLocationPlan& Plan)
{
    FJson Root = FJson::object();
    Root["version"] = 1;
    Root["seed"] = Plan.seed;
    Root["runSeed"] = Plan.runSeed;
    Root["location"] = Plan.location;
    // Written by name; the reader also accepts a number.
    Root["theme"] = RBLThemeName(Plan.theme);
    Root["depth"] = Plan.depth;
    Root["heat"] = Plan.heat;
    // Zero unlocks, a zero run level and an empty modifier are left out, which relies on a default
    // plan holding the same values.
    if (Plan.unlocks != 0)
    {
        Root["unlocks"] = Plan.unlocks;
    }
    if (Plan.runLevel != 0)
    {
        Root["runLevel"] = Plan.runLevel;
    }
    if (!Plan.modifier.empty())
    {
        Root["modifier"] = Plan.modifier;
    }
    RBLJsonWriteColour(Root, "sun", Plan.sun);
    RBLJsonWriteColour(Root, "sky", Plan.sky);
    Root["sunIntensity"] = Plan.sunIntensity;
    Root["skyIntensity"] = Plan.skyIntensity;
    Root["sunYaw"] = Plan.sunYaw;
    Root["sunPitch"] = Plan.sunPitch;
    Root["projectilePool"] = Plan.projectilePool;
    // Each of the three arrays below is filled completely before the next key is added to Root, as
    // its reference requires.
    FJson& Shell = RBLJsonWriteArrayStart(Root, "shell");
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        FJson Element = FJson::object();
        WritePiece(Element, Piece);
        Shell.push_back(std::move(Element));
    }
    FJson& Entrances = RBLJsonWriteArrayStart(Root, "entrances");
    for (const FRBLPlanEntrance& Entrance : Plan.entrances)
    {
        FJson Element = FJson::object();
        WriteEntrance(Element, Entrance);
        Entrances.push_back(std::move(Element));
    }
    FJson& Setups = RBLJsonWriteArrayStart(Root, "setups");
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        FJson Element = FJson::object();
        WriteSetup(Element, Setup);
        Setups.push_back(std::move(Element));
    }
    return FJsonWriter::WriteCompact(Root);
}

bool RBLPlanFromJson(FRBLLocationPlan& OutPlan, std::string_view Text)
{
    // The reset comes before anything can fail, so a refused text never leaves values of an
    // earlier plan behind.
    OutPlan = FRBLLocationPlan();
    FJson Root;
    if (!FJsonUtil::ParseObject(Text, Root))
    {
        return false;
    }
    const FJson* VersionField = Field(Root, "version");
    // Compared as a double, so 1.0 passes like 1, while the string "1" is refused.
    if (!VersionField || !VersionField->is_number() || VersionField->get<double>() != 1.0)
    {
        return false;
    }
    ReadInt(Root, "seed", OutPlan.seed);
    ReadInt(Root, "runSeed", OutPlan.runSeed);
    ReadInt(Root, "location", OutPlan.location);

    const FJson* ThemeField = Field(Root, "theme");
    std::string ThemeText;
    if (ThemeField && ThemeField->is_string())
    {
        ThemeText = ThemeField->get<std::string>();
    }
    else if (ThemeField && ThemeField->is_number())
    {
        // A numeric theme becomes text so that both forms go through RBLParseTheme, which alone
        // decides whether it is known.
        FJsonWriter::AppendNumber(ThemeText, ThemeField->get<double>());
    }
    else
    {
        // Unlike most fields the theme has no fallback: without it the text is refused.
        return false;
    }
    if (!RBLParseTheme(ThemeText, OutPlan.theme))
    {
        return false;
    }

    ReadInt(Root, "depth", OutPlan.depth);
    ReadInt(Root, "heat", OutPlan.heat);
    ReadInt(Root, "unlocks", OutPlan.unlocks);
    ReadInt(Root, "runLevel", OutPlan.runLevel);
    ReadString(Root, "modifier", OutPlan.modifier);
    OutPlan.sun = ReadColor(Root, "sun");
    OutPlan.sky = ReadColor(Root, "sky");
    // Set here so that a text lacking these keys gets these values whatever a default plan holds.
    // The pool's 48 is also the smallest the validator accepts.
    OutPlan.sunIntensity = 120;
    OutPlan.skyIntensity = 80;
    OutPlan.sunYaw = 0;
    OutPlan.sunPitch = 0;
    OutPlan.projectilePool = 48;
    ReadInt(Root, "sunIntensity", OutPlan.sunIntensity);
    ReadInt(Root, "skyIntensity", OutPlan.skyIntensity);
    ReadInt(Root, "sunYaw", OutPlan.sunYaw);
    ReadInt(Root, "sunPitch", OutPlan.sunPitch);
    ReadInt(Root, "projectilePool", OutPlan.projectilePool);

    // A missing array counts as success in ReadObjects, so the separate test for empty setups is
    // what refuses a text without them. Shell and entrances may be absent.
    return ReadObjects(Root, "shell", RBLPlanMaxShellPieces, OutPlan.shell, ReadPiece) &&
           ReadObjects(Root, "entrances", RBLPlanMaxEntrances, OutPlan.entrances, ReadEntrance) &&
           ReadObjects(Root, "setups", RBLPlanMaxSetups, OutPlan.setups, ReadSetup) && !OutPlan.setups.empty();
}
