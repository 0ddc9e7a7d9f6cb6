/*
 * Reads the kit file into lower-case lookup tables and answers what mesh, material and fit a slot
 * has in a theme. The first lookup loads the tables, and later ones share the same static state
 * until it is reloaded or forgotten. A lookup tries the theme's entry, then the general slot
 * entry, then a built-in cube, so it does not fail on an unknown slot. The resulting description
 * goes to the fitting function, which turns it and a plan box into a transform.
 */
#include "Locations/RBLThemeKits.h"

#include "Locations/RBLKitFiles.h"
#include "Locations/RBLPlanVocabulary.h"

#include "World/StaticMesh.h"

#include "Core/Json.h"
#include "Core/MathUtil.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/StringUtil.h"

#include <cmath>
#include <unordered_map>

namespace
{
// bLoaded records that a load was tried, not that it succeeded.
struct FKitTables
{
    bool bLoaded = false;
    std::unordered_map<std::string, FRBLKitPieceDesc> Slots;  // lower-case slot
    std::unordered_map<std::string, FRBLKitPieceDesc> Themes; // lower-case "theme/slot"
    std::unordered_map<std::string, std::vector<FRBLSkyPiece>> Skies;
};

// The single shared instance, created on first use. There is no lock around its contents.
FKitTables& Tables()
{
    static FKitTables State;
    return State;
}

// The tables store lower-case keys, so lowering the searched key is what makes lookups ignore
// case. The pointer refers into the map and is good only until the tables are replaced.
template <class TMap> const typename TMap::mapped_type* FindKey(const TMap& Map, std::string_view Key)
{
    const auto It = Map.find(FStringUtil::ToLower(Key));
    return It == Map.end() ? nullptr : &It->second;
}

// Out is written only after three numbers have been read, so a short or malformed array leaves the
// caller's default whole. Elements past the third are ignored.
bool ReadVector(const FJson& Object, std::string_view Key, FVector& Out)
{
    const FJson* Array = FJsonUtil::GetArrayField(Object, Key);
    if (!Array || Array->size() < 3)
    {
        return false;
    }
    double V[3] = {0.0, 0.0, 0.0};
    for (size_t I = 0; I < 3; ++I)
    {
        if (!FJsonUtil::AsNumber((*Array)[I], V[I]))
        {
            return false;
        }
    }
    Out = FVector(V[0], V[1], V[2]);
    return true;
}

// A sky needs both its mesh and its material as strings; otherwise bOutValid is false and the
// caller drops it. A bad tint does not reject the sky, it just stays white.
FRBLSkyPiece ParseSky(const FJson& Object, bool& bOutValid)
{
    FRBLSkyPiece Sky;
    const FJson* Mesh = FJsonUtil::FindField(Object, "mesh");
    const FJson* Material = FJsonUtil::FindField(Object, "material");
    bOutValid = Mesh && Mesh->is_string() && Material && Material->is_string();
    if (!bOutValid)
    {
        return Sky;
    }
    Sky.Mesh = RBLCompleteObjectPath(Mesh->get<std::string>());
    // Expansion comes first and handles bare names, which then already contain a dot. Completion
    // is left to act on paths such as "/Game/A/B", which become "/Game/A/B.B".
    Sky.Material = RBLCompleteObjectPath(RBLExpandKitMaterial(Material->get<std::string>()));
    if (const FJson* Tint = FJsonUtil::GetArrayField(Object, "tint"); Tint && Tint->size() >= 3)
    {
        double C[3];
        if (FJsonUtil::AsNumber((*Tint)[0], C[0]) && FJsonUtil::AsNumber((*Tint)[1], C[1]) &&
            FJsonUtil::AsNumber((*Tint)[2], C[2]))
        {
            Sky.Tint = FLinearColor(static_cast<float>(C[0]), static_cast<float>(C[1]), static_cast<float>(C[2]), 1.f);
        }
    }
    return Sky;
}
} // namespace

std::string RBLCompleteObjectPath(std::string_view Path)
{
    // A dot anywhere in the path counts as already complete, which makes a second call on the
    // result harmless.
    if (Path.empty() || Path.find('.') != std::string_view::npos)
    {
        return std::string(Path);
    }
    const size_t Slash = Path.rfind('/');
    const std::string_view Name = Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
    return std::string(Path) + "." + std::string(Name);
}

std::string RBLExpandKitMaterial(std::string_view Name)
{
    if (Name.empty() || Name.front() == '/')
    {
        return std::string(Name);
    }
    const std::string N(Name);
    return "/Game/RBL/Materials/" + N + "." + N;
}

// Starts from the struct's defaults and overwrites only the fields that are present with the right
// type, so an empty object yields the plain cube.
FRBLKitPieceDesc RBLParseKitPiece(const FJson& Object)
{
    FRBLKitPieceDesc Desc;
    std::string Text;
    if (FJsonUtil::TryGetStringField(Object, "mesh", Text))
    {
        Desc.Mesh = RBLCompleteObjectPath(Text);
    }
    if (FJsonUtil::TryGetStringField(Object, "material", Text))
    {
        Desc.Material = RBLExpandKitMaterial(Text);
    }
    // One text is compared with all four names, so at most one flag becomes true. An unknown name
    // clears all four and means the scaled cube.
    if (FJsonUtil::TryGetStringField(Object, "fit", Text))
    {
        Desc.Native = FStringUtil::EqualsIgnoreCase(Text, "native");
        Desc.Box = FStringUtil::EqualsIgnoreCase(Text, "box");
        Desc.Flight = FStringUtil::EqualsIgnoreCase(Text, "flight");
        Desc.Tile = FStringUtil::EqualsIgnoreCase(Text, "tile");
    }
    if (const FJson* Variants = FJsonUtil::GetArrayField(Object, "variants"))
    {
        for (const FJson& Variant : *Variants)
        {
            if (Variant.is_string())
            {
                Desc.Variants.push_back(RBLCompleteObjectPath(Variant.get<std::string>()));
            }
        }
    }
    ReadVector(Object, "low", Desc.Low);
    ReadVector(Object, "high", Desc.High);
    if (FJsonUtil::TryGetStringField(Object, "surface", Text))
    {
        Desc.Surface = RBLSurfaceFromName(Text, -1);
    }
    double Number = 0.0;
    // The explicit number check means a quoted value such as "2" keeps the default.
    if (const FJson* Field = FJsonUtil::FindField(Object, "scale"); Field && Field->is_number())
    {
        FJsonUtil::AsNumber(*Field, Number);
        Desc.Scale = static_cast<float>(Number);
    }
    if (const FJson* Field = FJsonUtil::FindField(Object, "yaw"); Field && Field->is_number())
    {
        FJsonUtil::AsNumber(*Field, Number);
        Desc.Yaw = static_cast<float>(Number);
    }
    if (const FJson* Field = FJsonUtil::FindField(Object, "health"); Field && Field->is_number())
    {
        FJsonUtil::AsNumber(*Field, Number);
        Desc.Health = RBLRoundHalfUpClamped(Number);
    }
    return Desc;
}

// Replaces all tables at once, which invalidates pointers and references handed out from the old
// ones.
void RBLLoadThemeKits()
{
    FKitTables& State = Tables();
    State = FKitTables();
    // Set before the file is read, so a missing file is not tried again on every lookup.
    State.bLoaded = true;

    FJson Root;
    if (!RBLReadKitFile("RBL/Data/ThemeKits.json", Root))
    {
        return;
    }
    if (const FJson* Slots = FJsonUtil::GetObjectField(Root, "slots"))
    {
        for (auto It = Slots->begin(); It != Slots->end(); ++It)
        {
            if (It.value().is_object())
            {
                // Keys that differ only in case share one entry, and the one visited last replaces
                // the other.
                State.Slots[FStringUtil::ToLower(It.key())] = RBLParseKitPiece(It.value());
            }
        }
    }
    if (const FJson* Themes = FJsonUtil::GetObjectField(Root, "themes"))
    {
        for (auto Theme = Themes->begin(); Theme != Themes->end(); ++Theme)
        {
            if (!Theme.value().is_object())
            {
                continue;
            }
            for (auto It = Theme.value().begin(); It != Theme.value().end(); ++It)
            {
                if (It.value().is_object())
                {
                    // A theme entry is parsed from the defaults and not layered over the general
                    // slot entry: a field it omits, such as health, stays unset even when the
                    // slot's entry has it.
                    State.Themes[FStringUtil::ToLower(Theme.key() + "/" + It.key())] = RBLParseKitPiece(It.value());
                }
            }
        }
    }
    if (const FJson* Skies = FJsonUtil::GetObjectField(Root, "skies"))
    {
        for (auto It = Skies->begin(); It != Skies->end(); ++It)
        {
            if (!It.value().is_array())
            {
                continue;
            }
            // Sky keys that differ only in case add to the same list instead of replacing it. A
            // key with no valid entry leaves an empty list, which callers see exactly as a missing
            // key.
            std::vector<FRBLSkyPiece>& List = State.Skies[FStringUtil::ToLower(It.key())];
            for (const FJson& Entry : It.value())
            {
                bool bValid = false;
                if (Entry.is_object())
                {
                    FRBLSkyPiece Sky = ParseSky(Entry, bValid);
                    if (bValid)
                    {
                        List.push_back(std::move(Sky));
                    }
                }
            }
        }
    }
}

void RBLForgetThemeKits()
{
    // Clears bLoaded along with the maps, and that is what makes the next lookup read the file.
    Tables() = FKitTables();
}

// The first matching prefix decides: "Wall_Brick" gets the brick material, while "Floor" matches
// none and gets concrete. The mesh stays the struct's default cube.
FRBLKitPieceDesc RBLKitFallbackPiece(std::string_view Slot)
{
    struct FRule
    {
        const char* Prefix;
        const char* Material;
    };
    static constexpr FRule Rules[] = {
        {"Wall", "MI_RBL_Brick"},     {"Ceiling", "MI_RBL_Metal"},  {"Platform", "MI_RBL_Metal"},
        {"Rack", "MI_RBL_Metal"},     {"Glass", "MI_RBL_Glass"},    {"Cover", "MI_RBL_DojoWood"},
        {"Bench", "MI_RBL_DojoWood"}, {"Decoy", "MI_RBL_DojoWood"},
    };
    FRBLKitPieceDesc Desc;
    const char* Material = "MI_RBL_Concrete";
    for (const FRule& Rule : Rules)
    {
        if (FStringUtil::StartsWith(Slot, Rule.Prefix, true))
        {
            Material = Rule.Material;
            break;
        }
    }
    Desc.Material = RBLExpandKitMaterial(Material);
    return Desc;
}

// Returns a copy, so the caller's description outlives a reload of the tables.
FRBLKitPieceDesc RBLFindKitPiece(uint8_t Theme, std::string_view Slot)
{
    FKitTables& State = Tables();
    if (!State.bLoaded)
    {
        RBLLoadThemeKits();
    }
    const std::string Key = std::string(RBLThemeName(static_cast<int32_t>(Theme))) + "/" + std::string(Slot);
    if (const FRBLKitPieceDesc* Found = FindKey(State.Themes, Key))
    {
        return *Found;
    }
    if (const FRBLKitPieceDesc* Found = FindKey(State.Slots, Slot))
    {
        return *Found;
    }
    return RBLKitFallbackPiece(Slot);
}

// The result is a reference into the tables, to be used before they are next loaded or forgotten.
// A miss refers to a static empty list, so it never dangles.
const std::vector<FRBLSkyPiece>& RBLFindKitSkies(std::string_view Key)
{
    static const std::vector<FRBLSkyPiece> None;
    FKitTables& State = Tables();
    if (!State.bLoaded)
    {
        RBLLoadThemeKits();
    }
    const std::vector<FRBLSkyPiece>* Found = FindKey(State.Skies, Key);
    return Found ? *Found : None;
}

bool RBLIsSidewaysYaw(float Yaw)
{
    // fmod keeps the sign and the outer fabs removes it: -270 leaves -90 and counts as sideways,
    // as does 89, while 0 and 180 are 90 away and do not.
    return std::fabs(std::fabs(std::fmod(Yaw, 180.f)) - 90.f) <= 1.f;
}

// Chooses between three fits. Flight and tile descriptions have no case of their own here and take
// the cube fit at the end.
FTransform RBLFitKitPiece(const FRBLKitPieceDesc& Desc, const FVector& BottomCenter, const FVector& Size, float Yaw,
                          const UStaticMesh* BoundsMesh)
{
    const FQuat R = FRotator(0.0, static_cast<double>(Yaw + Desc.Yaw), 0.0).Quaternion();
    // The native fit ignores Size and puts the mesh's own origin at the bottom centre.
    if (Desc.Native)
    {
        return FTransform(R, BottomCenter, FVector(Desc.Scale));
    }
    if (Desc.Box && BoundsMesh)
    {
        const FBox Bounds = BoundsMesh->GetBoundingBox();
        const FVector Side = Bounds.Max - Bounds.Min;
        // A mesh with invalid bounds or a side of 1 cm or less cannot be divided by sensibly and
        // falls through to the cube fit.
        if (Bounds.IsValid() && Side.X > 1.0 && Side.Y > 1.0 && Side.Z > 1.0)
        {
            // Only the kit's own turn swaps the sides, since the plan's yaw turns the whole box.
            // For a box of 300 x 20 x 250 and a mesh of 20 x 100 x 50 with a kit yaw of 90, A is
            // 20 and B is 300, giving scale (1, 3, 5).
            const bool bSideways = RBLIsSidewaysYaw(Desc.Yaw);
            const double A = bSideways ? Size.Y : Size.X;
            const double B = bSideways ? Size.X : Size.Y;
            const FVector Scale(A / Side.X, B / Side.Y, Size.Z / Side.Z);
            // The anchor is the bottom centre of the scaled bounds. It is turned before being
            // subtracted, so meshes whose origin is not at the bottom centre still land in the
            // box.
            const FVector Anchor((Bounds.Min.X + Bounds.Max.X) * 0.5 * Scale.X,
                                 (Bounds.Min.Y + Bounds.Max.Y) * 0.5 * Scale.Y, Bounds.Min.Z * Scale.Z);
            return FTransform(R, BottomCenter - R.RotateVector(Anchor), Scale);
        }
    }
    // The engine cube is 100 cm wide and centred on its origin, hence the division and the lift by
    // half the height: a size of 200 x 20 x 300 gives scale (2, 0.2, 3) and a lift of 150.
    return FTransform(R, FVector(BottomCenter.X, BottomCenter.Y, BottomCenter.Z + Size.Z * 0.5), Size / 100.0);
}
