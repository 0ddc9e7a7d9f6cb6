/*
 * Checks the path from theme kit data to a placed mesh: JSON text becomes a piece description, a
 * lookup picks one by theme and slot, and fitting turns it into a transform for the slot's box.
 * The lookup tests set up their content folder before the first lookup, because the kit file is
 * read once and then kept. The parsing and fitting tests need no file: they pass JSON text,
 * hand-built descriptions and meshes that carry nothing but bounds. The last test registers meshes
 * under different roots and checks which paths a kit may load from.
 */
#include "KitTestSupport.h"
#include "SetTestFixture.h"

#include "Locations/RBLKitFiles.h"
#include "Locations/RBLPlanEnums.h"
#include "Locations/RBLThemeKits.h"

#include "World/AssetRegistry.h"
#include "World/Object.h"
#include "World/StaticMesh.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Quat.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
FRBLKitPieceDesc Parse(const char* Text)
{
    // A parse failure is reported with its text but does not stop the test, so the checks on the
    // returned description still run and may fail as well.
    FJson Object;
    EXPECT_TRUE(FJsonUtil::ParseObject(Text, Object)) << Text;
    return RBLParseKitPiece(Object);
}

// The mesh gets bounds and no geometry, which is enough for the fitting tests because they work
// from the box alone.
UStaticMesh* MeshWithBounds(const FVector& Min, const FVector& Max)
{
    UStaticMesh* Mesh = NewObject<UStaticMesh>();
    Mesh->SetBounds(FBox(Min, Max));
    return Mesh;
}

// Compares axis by axis, so a failure shows which axis is off; the label tells apart the many
// calls within one test.
void ExpectNear(const FVector& A, const FVector& B, const char* What)
{
    EXPECT_NEAR(A.X, B.X, 1e-3) << What;
    EXPECT_NEAR(A.Y, B.Y, 1e-3) << What;
    EXPECT_NEAR(A.Z, B.Z, 1e-3) << What;
}
} // namespace

TEST(ThemeKits, PieceObjectsReadByTheFileRules)
{
    // An empty object shows the value each field keeps when its key is absent. The checks below on
    // malformed fields expect these same values.
    const FRBLKitPieceDesc Defaults = Parse("{}");
    EXPECT_EQ(Defaults.Mesh, "/Engine/BasicShapes/Cube.Cube");
    EXPECT_TRUE(Defaults.Material.empty());
    EXPECT_FALSE(Defaults.Native || Defaults.Box || Defaults.Flight || Defaults.Tile);
    EXPECT_EQ(Defaults.Surface, -1);
    EXPECT_EQ(Defaults.Health, -1);
    EXPECT_FLOAT_EQ(Defaults.Scale, 1.f);

    EXPECT_TRUE(Parse(R"({"fit": "Box"})").Box);
    EXPECT_TRUE(Parse(R"({"fit": "TILE"})").Tile);
    // Stretch has no flag of its own: it is the state with all four flags off, the same as giving
    // no fit.
    const FRBLKitPieceDesc Stretch = Parse(R"({"fit": "stretch"})");
    EXPECT_FALSE(Stretch.Native || Stretch.Box || Stretch.Flight || Stretch.Tile);
    // Fractional health is rounded to the nearest whole number, not cut off: 2.5 gives 3 while
    // 2.49 gives 2.
    EXPECT_EQ(Parse(R"({"health": 2.5})").Health, 3);
    EXPECT_EQ(Parse(R"({"health": 2.49})").Health, 2);
    // A vector with too few numbers is dropped whole, so 10 and 20 do not reach X and Y. One with
    // too many keeps its first three.
    EXPECT_EQ(Parse(R"({"low": [10, 20]})").Low, FVector::ZeroVector);
    EXPECT_EQ(Parse(R"({"high": [1, 2, 3, 4]})").High, FVector(1.0, 2.0, 3.0));
    // An unknown surface name gives the same -1 as no surface at all. Known names match in any
    // case.
    EXPECT_EQ(Parse(R"({"surface": "Stone"})").Surface, -1);
    EXPECT_EQ(Parse(R"({"surface": "gLaSs"})").Surface, 4);
    // A bare mesh name is only completed with its object name and gets no folder, unlike a bare
    // material name, which is placed under the kit materials folder.
    EXPECT_EQ(Parse(R"({"mesh": "N"})").Mesh, "N.N");
    // An empty mesh that is written out stays empty; the default cube stands in only when the key
    // is absent.
    EXPECT_EQ(Parse(R"({"mesh": ""})").Mesh, "");
    EXPECT_EQ(Parse(R"({"mesh": "/Game/Kit/SM_A"})").Mesh, "/Game/Kit/SM_A.SM_A");
    EXPECT_EQ(Parse(R"({"mesh": "/Game/Kit/SM_A.Other"})").Mesh, "/Game/Kit/SM_A.Other");
    EXPECT_EQ(Parse(R"({"material": "MI_X"})").Material, "/Game/RBL/Materials/MI_X.MI_X");
    // A piece's material that already has a path is kept as written, without an object name added.
    // Sky materials differ: theirs is completed.
    EXPECT_EQ(Parse(R"({"material": "/Game/M/MI_Y"})").Material, "/Game/M/MI_Y");
    const FRBLKitPieceDesc Tiles = Parse(R"({"variants": ["/Game/K/SM_B", 3, "/Game/K/SM_C.SM_C"]})");
    // The number among the variants is skipped and the names around it close up. The size must
    // hold before the two entries are indexed.
    ASSERT_EQ(Tiles.Variants.size(), 2u);
    EXPECT_EQ(Tiles.Variants[0], "/Game/K/SM_B.SM_B");
    EXPECT_EQ(Tiles.Variants[1], "/Game/K/SM_C.SM_C");
    EXPECT_FLOAT_EQ(Parse(R"({"yaw": -90, "scale": 2.5})").Yaw, -90.f);

    // A field that is no number leaves its default, whatever number came before it.
    const FRBLKitPieceDesc Words = Parse(R"({"scale": 2.5, "yaw": "left", "health": "much"})");
    EXPECT_FLOAT_EQ(Words.Scale, 2.5f);
    EXPECT_FLOAT_EQ(Words.Yaw, 0.f);
    EXPECT_EQ(Words.Health, -1);
    EXPECT_FLOAT_EQ(Parse(R"({"scale": "big"})").Scale, 1.f);
    // Nothing is put in front of an empty name, so "no material" does not turn into a bare folder
    // path.
    EXPECT_EQ(RBLExpandKitMaterial(""), "");
}

TEST(ThemeKits, ThemeEntryBeforeSlotEntryBeforeFallbackWithoutCase)
{
    FKitContentFolder Folder({{std::string("RBL/Data/ThemeKits.json"),
                               R"({"slots": {"Cover_Crate": {"material": "MI_Slot"}, "Bad": 3},
                                   "themes": {"Office": {"cover_crate": {"material": "MI_Office"}},
                                              "Mall": [1, 2]}})"}});
    const uint8_t Office = static_cast<uint8_t>(ERBLTheme::Office);
    const uint8_t House = static_cast<uint8_t>(ERBLTheme::House);
    // The theme's entry wins although the slot list has the same slot. The three spellings of the
    // name differ only in case.
    EXPECT_EQ(RBLFindKitPiece(Office, "COVER_CRATE").Material, "/Game/RBL/Materials/MI_Office.MI_Office");
    // House has no entry in the file, so the lookup goes on to the general slot list.
    EXPECT_EQ(RBLFindKitPiece(House, "Cover_Crate").Material, "/Game/RBL/Materials/MI_Slot.MI_Slot");
    // An entry that is no object counts as missing, and the slot falls through to the material
    // chosen by its prefix. The malformed Mall theme does not spoil the rest of the file either.
    EXPECT_EQ(RBLFindKitPiece(House, "Bad").Material, "/Game/RBL/Materials/MI_RBL_Concrete.MI_RBL_Concrete");

    // The file is read once per process: a new file changes nothing until the kits are forgotten.
    FFileUtil::SaveStringToFile(Folder.GetPath() + "/RBL/Data/ThemeKits.json",
                                R"({"slots": {"Cover_Crate": {"material": "MI_Later"}}})");
    EXPECT_EQ(RBLFindKitPiece(House, "Cover_Crate").Material, "/Game/RBL/Materials/MI_Slot.MI_Slot");
}

TEST(ThemeKits, FallbackMaterialByTheSlotsPrefix)
{
    // With no kit file in the folder, each lookup below has to end at the fallback.
    FKitContentFolder Empty;
    struct FCase
    {
        const char* Slot;
        const char* Material;
    };
    const FCase Cases[] = {
        {"Wall_Brick", "MI_RBL_Brick"},        {"wall_office", "MI_RBL_Brick"},    {"Ceiling_Tile", "MI_RBL_Metal"},
        {"Platform_Steel", "MI_RBL_Metal"},    {"Rack_Tall", "MI_RBL_Metal"},      {"Glass_Window", "MI_RBL_Glass"},
        {"Cover_Desk", "MI_RBL_DojoWood"},     {"Bench_Crate", "MI_RBL_DojoWood"}, {"Decoy_Crate", "MI_RBL_DojoWood"},
        {"Floor_Concrete", "MI_RBL_Concrete"}, {"Walls", "MI_RBL_Brick"},          {"", "MI_RBL_Concrete"},
    };
    // The prefix needs no underscore after it, as "Walls" still gets brick, and case does not
    // matter. Names that match no prefix, the empty one included, end at concrete.
    for (const FCase& Case : Cases)
    {
        const FRBLKitPieceDesc Desc = RBLFindKitPiece(0, Case.Slot);
        const std::string M(Case.Material);
        EXPECT_EQ(Desc.Material, "/Game/RBL/Materials/" + M + "." + M) << Case.Slot;
        EXPECT_EQ(Desc.Mesh, "/Engine/BasicShapes/Cube.Cube") << Case.Slot;
        EXPECT_FALSE(Desc.Box || Desc.Tile || Desc.Flight || Desc.Native) << Case.Slot;
    }
    // Skies have no fallback: without a file the list is empty.
    EXPECT_TRUE(RBLFindKitSkies("day").empty());
}

TEST(ThemeKits, SkiesNeedMeshAndMaterialAndCompleteBoth)
{
    FKitContentFolder Folder(
        {{std::string("RBL/Data/ThemeKits.json"),
          R"({"skies": {"day": [{"mesh": "/Game/S/SM_Dome", "material": "M_Day", "tint": [0.5, 0.25, 1]},
                                                     {"mesh": "/Game/S/SM_Dome"},
                                                     {"mesh": "/Game/S/SM_Dome", "material": "/Game/S/M_Own", "tint": [2]},
                                                     {"material": "M_Day"}, {"mesh": 3, "material": "M_Day"},
                                                     {"mesh": "/Game/S/SM_Dome", "material": 7},
                                                     {"mesh": "/Game/S/SM_Dusk", "material": "M_Dusk", "tint": ["red", 0.5, 0.5]}],
                                             "night": [], "dusk": {"mesh": "x"}}})"}});
    // Of the seven entries only the first, third and last survive. The others lack a mesh or a
    // material, or give a number where a name belongs.
    const std::vector<FRBLSkyPiece>& Day = RBLFindKitSkies("DAY");
    ASSERT_EQ(Day.size(), 3u) << "a sky without a mesh and a material named in words is no sky";
    EXPECT_EQ(Day[0].Mesh, "/Game/S/SM_Dome.SM_Dome");
    EXPECT_EQ(Day[0].Material, "/Game/RBL/Materials/M_Day.M_Day");
    EXPECT_FLOAT_EQ(Day[0].Tint.G, 0.25f);
    // The tint lists three numbers, so alpha stays at 1.
    EXPECT_FLOAT_EQ(Day[0].Tint.A, 1.f);
    EXPECT_EQ(Day[1].Material, "/Game/S/M_Own.M_Own");
    // A tint with a single number is ignored as a whole, so red is 1 and not the 2 from the file.
    EXPECT_FLOAT_EQ(Day[1].Tint.R, 1.f);
    // A tint with a word in it is no tint: the sky stays white.
    EXPECT_EQ(Day[2].Mesh, "/Game/S/SM_Dusk.SM_Dusk");
    EXPECT_FLOAT_EQ(Day[2].Tint.R, 1.f);
    EXPECT_FLOAT_EQ(Day[2].Tint.G, 1.f);
    EXPECT_TRUE(RBLFindKitSkies("night").empty());
    // A sky entry that is a single object instead of a list gives no skies.
    EXPECT_TRUE(RBLFindKitSkies("dusk").empty());
}

TEST(ThemeKits, CompletesObjectPaths)
{
    // The last part of the path is repeated after a dot. A path that already has a dot, or is
    // empty, comes back unchanged.
    EXPECT_EQ(RBLCompleteObjectPath("/Game/RBL/Meshes/SM_A"), "/Game/RBL/Meshes/SM_A.SM_A");
    EXPECT_EQ(RBLCompleteObjectPath("SM_B"), "SM_B.SM_B");
    EXPECT_EQ(RBLCompleteObjectPath("/Game/A.B"), "/Game/A.B");
    EXPECT_EQ(RBLCompleteObjectPath(""), "");
}

TEST(ThemeKits, FitsNativeBoxAndDefaultPieces)
{
    // Bottom is the centre of the slot box's underside, and Size holds the full side lengths in
    // centimetres.
    const FVector Bottom(100.0, 200.0, 10.0);
    const FVector Size(200.0, 60.0, 100.0);

    FRBLKitPieceDesc Native;
    Native.Native = true;
    Native.Scale = 1.5f;
    Native.Yaw = 10.f;
    // A native piece ignores Size and needs no mesh. It takes its own scale on all axes, and its
    // yaw adds to the slot's: 20 + 10 = 30.
    const FTransform N = RBLFitKitPiece(Native, Bottom, Size, 20.f, nullptr);
    ExpectNear(N.GetLocation(), Bottom, "native location");
    ExpectNear(N.GetScale3D(), FVector(1.5), "native scale");
    EXPECT_NEAR(N.Rotator().Yaw, 30.0, 1e-4);

    // A box-fit mesh whose bounds are off its origin: stretched to the box, its bottom centre on Bottom.
    FRBLKitPieceDesc Box;
    Box.Box = true;
    UStaticMesh* Mesh = MeshWithBounds(FVector(0.0, -10.0, 5.0), FVector(100.0, 30.0, 55.0));
    const FTransform B = RBLFitKitPiece(Box, Bottom, Size, 0.f, Mesh);
    // The bounds measure 100 by 40 by 50, so the scales are 200/100, 60/40 and 100/50.
    ExpectNear(B.GetScale3D(), FVector(2.0, 1.5, 2.0), "box scale");
    ExpectNear(B.TransformPosition(FVector(50.0, 10.0, 5.0)), Bottom, "box bottom centre");
    // The corner lies (50, 20, 50) from the bottom centre of the bounds, which the scale turns
    // into (100, 30, 100).
    ExpectNear(B.TransformPosition(FVector(100.0, 30.0, 55.0)), Bottom + FVector(100.0, 30.0, 100.0), "box corner");

    // Without usable bounds (a side of 1 cm or less) the box fit is the default cube fit, and so is
    // a piece that is no box fit, even with a mesh.
    FRBLKitPieceDesc Stretch;
    struct FDefaultCase
    {
        const FRBLKitPieceDesc* Desc;
        UStaticMesh* Mesh;
    };
    const FDefaultCase Defaults[] = {
        {&Box, nullptr},
        {&Box, MeshWithBounds(FVector(0.0), FVector(100.0, 1.0, 50.0))},
        {&Box, MeshWithBounds(FVector(0.0), FVector(1.0, 30.0, 50.0))},
        {&Box, MeshWithBounds(FVector(0.0), FVector(100.0, 30.0, 1.0))},
        {&Stretch, Mesh},
    };
    for (const FDefaultCase& Case : Defaults)
    {
        const FTransform D = RBLFitKitPiece(*Case.Desc, Bottom, Size, 0.f, Case.Mesh);
        // The default fit assumes a 100 cm cube centred on its origin, so it is raised by half the
        // box height, 100 / 2 = 50, to stand on Bottom. Its scale is Size / 100, here (2, 0.6, 1).
        ExpectNear(D.GetLocation(), Bottom + FVector(0.0, 0.0, 50.0), "default location");
        ExpectNear(D.GetScale3D(), Size / 100.0, "default scale");
    }
    // A side just over the centimetre is fitted.
    for (const FVector& Thin : {FVector(1.2, 30.0, 50.0), FVector(100.0, 1.2, 50.0), FVector(100.0, 30.0, 1.2)})
    {
        const FTransform T = RBLFitKitPiece(Box, Bottom, Size, 0.f, MeshWithBounds(FVector(0.0), Thin));
        ExpectNear(T.GetScale3D(), FVector(Size.X / Thin.X, Size.Y / Thin.Y, Size.Z / Thin.Z), "thin box scale");
    }
}

TEST(ThemeKits, BoxFitSwapsSidesForAKitTurnWithinOneDegreeOfSideways)
{
    // All sides are 100, so the X and Y scales differ only through the box sides they are matched
    // to.
    UStaticMesh* Mesh = MeshWithBounds(FVector(-50.0), FVector(50.0));
    const FVector Size(200.0, 60.0, 100.0);
    struct FCase
    {
        float KitYaw;
        bool bSwapped;
    };
    // 89 lies within the degree of the rule, so it swaps like 90; 88 does not.
    const FCase Cases[] = {{0.f, false},  {90.f, true},   {-270.f, true}, {89.f, true},   {91.f, true},  {88.f, false},
                           {270.f, true}, {180.f, false}, {-90.5f, true}, {88.8f, false}, {91.2f, false}};
    for (const FCase& Case : Cases)
    {
        FRBLKitPieceDesc Desc;
        Desc.Box = true;
        Desc.Yaw = Case.KitYaw;
        const FVector Scale = RBLFitKitPiece(Desc, FVector::ZeroVector, Size, 0.f, Mesh).GetScale3D();
        // Turned sideways, the mesh's X axis runs along the box's Y side, so it must be scaled to
        // 60 instead of 200. Without the swap the turned piece would stick out of the box on one
        // side and fall short on the other.
        EXPECT_NEAR(Scale.X, Case.bSwapped ? 0.6 : 2.0, 1e-6) << Case.KitYaw;
        EXPECT_NEAR(Scale.Y, Case.bSwapped ? 2.0 : 0.6, 1e-6) << Case.KitYaw;
        // The public yaw test has to agree with the swap made inside the fit, including whole
        // turns such as -270, which equals 90.
        EXPECT_EQ(RBLIsSidewaysYaw(Case.KitYaw), Case.bSwapped) << Case.KitYaw;
    }
}

// A kit names assets of the game's content and the engine's basic content only.
using FKitAssets = FSetTest;

TEST_F(FKitAssets, OnlyFromTheGamesContentAndTheEngine)
{
    ASSERT_NE(FAssetRegistry::CreateAsset<UStaticMesh>("/Temp/Kit/SM_Outside.SM_Outside"), nullptr);
    ASSERT_NE(FAssetRegistry::CreateAsset<UStaticMesh>("/Game/Test/SM_Inside.SM_Inside"), nullptr);
    // The outside mesh can be found in the registry, so the null from the kit loader below comes
    // from its path and not from a missing asset.
    EXPECT_NE(FAssetRegistry::Find<UStaticMesh>("/Temp/Kit/SM_Outside.SM_Outside"), nullptr);
    EXPECT_EQ(RBLLoadKitAsset<UStaticMesh>("/Temp/Kit/SM_Outside.SM_Outside"), nullptr);
    // A path with a step upward is refused even though it would lead back to the mesh that exists.
    EXPECT_EQ(RBLLoadKitAsset<UStaticMesh>("/Game/Test/../Test/SM_Inside.SM_Inside"), nullptr);
    EXPECT_EQ(RBLLoadKitAsset<UStaticMesh>("Game/Test/SM_Inside.SM_Inside"), nullptr);
    EXPECT_NE(RBLLoadKitAsset<UStaticMesh>("/Game/Test/SM_Inside.SM_Inside"), nullptr);
    // The engine's cube must stay loadable, since it is the default mesh of a piece.
    EXPECT_NE(RBLLoadKitAsset<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"), nullptr);
}
