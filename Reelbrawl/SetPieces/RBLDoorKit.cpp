/*
 * Turns the door kit's JSON into a table of entries keyed by lower-case name and hands out
 * pointers into it. The first lookup reads and parses the file into state shared by the whole
 * process; later lookups only search that table. Parsing is lenient: a bad size, column count or
 * piece path falls back to a default or an empty string, and a door without a usable leaf is left
 * out while the others stay.
 */
#include "SetPieces/RBLDoorKit.h"

#include "World/AssetRegistry.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace
{
constexpr int64_t MaxKitBytes = 1 << 20;

std::string Lower(std::string_view Text)
{
    std::string Out(Text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(Out.begin(), Out.end(), Out.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Out;
}

// A mesh path the kit may name: an asset of the game's content, resolved by the asset registry
// (which refuses empty, "." and ".." components).
std::string ContentPath(const FJson* Value)
{
    if (!Value || !Value->is_string())
    {
        return {};
    }
    const std::string Path = Value->get<std::string>();
    return FStringUtil::StartsWith(Path, "/Game/") && FAssetRegistry::IsValidPath(Path) ? Path : std::string();
}

// bLoaded is kept apart from the map, so an empty map after a failed read still counts as loaded.
struct FKitState
{
    bool bLoaded = false;
    std::unordered_map<std::string, FRBLDoorKitEntry> Doors;
};

FKitState& Kit()
{
    static FKitState State;
    return State;
}
} // namespace

namespace
{
// A leaf's size in cm: 1 to 10000, the default for a value that is no finite number.
float LeafSize(const FJson& Door, const char* Field, float Default)
{
    const double Size = FJsonUtil::GetNumberField(Door, Field, Default);
    return std::isfinite(Size) ? static_cast<float>(std::clamp(Size, 1.0, 10000.0)) : Default;
}
} // namespace

std::unordered_map<std::string, FRBLDoorKitEntry> RBLParseDoorKit(std::string_view JsonText)
{
    std::unordered_map<std::string, FRBLDoorKitEntry> Doors;
    FJson Root;
    if (!FJsonUtil::ParseObject(JsonText, Root))
    {
        return Doors;
    }
    const FJson* List = FJsonUtil::GetObjectField(Root, "doors");
    if (!List)
    {
        return Doors;
    }
    for (auto It = List->begin(); It != List->end(); ++It)
    {
        const FJson& Value = It.value();
        if (!Value.is_object())
        {
            continue;
        }
        FRBLDoorKitEntry Entry;
        Entry.Leaf = ContentPath(FJsonUtil::FindField(Value, "leaf"));
        if (Entry.Leaf.empty())
        {
            continue;
        }
        Entry.LeafB = ContentPath(FJsonUtil::FindField(Value, "leaf_b"));
        Entry.Width = LeafSize(Value, "width", 100.f);
        Entry.Height = LeafSize(Value, "height", 200.f);
        double Columns = 0.0;
        const FJson* ColumnsField = FJsonUtil::FindField(Value, "columns");
        // Anything from 2 up gives 2, so 3 is stored as 2, while 1.9, a string or an absent field
        // gives 1.
        Entry.Columns =
            ColumnsField && ColumnsField->is_number() && FJsonUtil::AsNumber(*ColumnsField, Columns) && Columns >= 2.0
                ? 2
                : 1;
        const FJson* Glass = FJsonUtil::GetArrayField(Value, "glass");
        if (Glass && Glass->size() == 4 &&
            std::all_of(Glass->begin(), Glass->end(), [](const FJson& V) { return V.is_number(); }))
        {
            float F[4];
            for (size_t I = 0; I < 4; ++I)
            {
                F[I] = std::clamp((*Glass)[I].get<float>(), 0.02f, 0.98f);
            }
            // The last member is true only when both spans exceed 0.05 after clamping: [0, 1, 0.5,
            // 0.52] becomes 0.02, 0.98, 0.5, 0.52, and fails because 0.52 is not above 0.55.
            Entry.Glass = {F[0], F[1], F[2], F[3], F[1] > F[0] + 0.05f && F[3] > F[2] + 0.05f};
        }
        if (const FJson* Pieces = FJsonUtil::GetArrayField(Value, "pieces"))
        {
            for (const FJson& Piece : *Pieces)
            {
                // A bad element is stored as an empty path instead of being skipped, so the pieces
                // after it keep their chunk index.
                Entry.Pieces.push_back(ContentPath(&Piece));
            }
        }
        Doors[Lower(It.key())] = std::move(Entry);
    }
    return Doors;
}

const FRBLDoorKitEntry* RBLLoadDoorKit(std::string_view Name)
{
    FKitState& State = Kit();
    if (!State.bLoaded)
    {
        State.bLoaded = true;
        std::string Text;
        if (FFileUtil::LoadFileToString(FPaths::Combine(FPaths::ProjectContentDir(), "RBL/Data/DoorKit.json"), Text,
                                        MaxKitBytes))
        {
            State.Doors = RBLParseDoorKit(Text);
        }
    }
    const auto It = State.Doors.find(Lower(Name));
    // The pointer leads into the shared map and stays good only until RBLForgetDoorKit replaces
    // that map.
    return It == State.Doors.end() ? nullptr : &It->second;
}

void RBLForgetDoorKit()
{
    Kit() = FKitState();
}
