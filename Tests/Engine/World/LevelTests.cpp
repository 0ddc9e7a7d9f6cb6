// Levels: map files, deferred level opening with URL options, what survives a level change.
#include "Support/GameTestWorld.h"

#include "World/Actor.h"
#include "World/ActorIterator.h"
#include "World/AssetRegistry.h"
#include "World/GameInstanceSubsystem.h"
#include "World/GameModeBase.h"
#include "World/GameplayStatics.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/Pawn.h"
#include "World/PlayerController.h"
#include "World/PlayerStart.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/WeakObjectPtr.h"
#include "World/World.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Shared by the two logging actors across levels. FLevelTest::SetUp clears it before each test.
std::vector<std::string> GLevelLog;

// Asks for a level change in its first Tick.
class ALevelRequester : public AActor
{
public:
    using Super = AActor;
    ALevelRequester() { PrimaryActorTick.bCanEverTick = true; }
    void Tick(float DeltaSeconds) override
    {
        Super::Tick(DeltaSeconds);
        // Keeps this to one request per actor, so the log holds one "asked" and the level change
        // counter can be expected to rise by exactly 1.
        if (!bAsked)
        {
            bAsked = true;
            // The options cover two integer values and one bare flag with no value, which the URL
            // test reads back from the new level.
            FGameplayStatics::OpenLevel(this, FName("/Game/Test/L_Target"), true, "Seed=7?Heat=3?MartialTraining");
            // Runs after OpenLevel has returned, so the entry also shows that the calling actor
            // goes on executing in its old level.
            GLevelLog.push_back("asked");
        }
    }
    bool bAsked = false;
};

class ALevelPostLogger : public AActor
{
public:
    using Super = AActor;
    ALevelPostLogger()
    {
        PrimaryActorTick.bCanEverTick = true;
        // A late tick group puts this actor's entry after the requester's in the same frame. The
        // log can then show that the old level finished its frame after the request.
        PrimaryActorTick.TickGroup = TG_PostUpdateWork;
    }
    void Tick(float DeltaSeconds) override
    {
        Super::Tick(DeltaSeconds);
        // The expected entries use the short name, such as "post L_Start", not the package path.
        GLevelLog.push_back("post " + GetWorld()->GetMapName());
    }
};

class ULevelTestKeeper : public UGameInstanceSubsystem
{
public:
    using Super = UGameInstanceSubsystem;
    // A value with no effect on the engine. Finding 42 here after the level change shows that the
    // object kept its state as well as its address.
    int32_t Counter = 0;
};

class ALevelTestPawn : public APawn
{
public:
    using Super = APawn;
    // The root component gives the pawn a location and rotation, which the player start test reads
    // back.
    ALevelTestPawn() { SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root")); }
};

class ALevelTestGameMode : public AGameModeBase
{
public:
    using Super = AGameModeBase;
    ALevelTestGameMode() { DefaultPawnClass = StaticClass<ALevelTestPawn>(); }
};

// Classes are given by name without the C++ prefix. Actor names stay unset, so tests find these
// actors by type, and an empty list gives a map without actors.
FMapData MakeMap(const char* Path, std::vector<const char*> Classes)
{
    FMapData Map;
    Map.PackagePath = Path;
    for (const char* C : Classes)
    {
        FMapActorData A;
        A.Class = C;
        Map.Actors.push_back(A);
    }
    return Map;
}

class FLevelTest : public FGameTestFixture
{
protected:
    void SetUp() override
    {
        // These calls come before the base SetUp, so the classes, the game instance subsystem
        // among them, are known before the fixture does its own work.
        StaticClass<ALevelRequester>();
        StaticClass<ALevelPostLogger>();
        StaticClass<ULevelTestKeeper>();
        StaticClass<ALevelTestGameMode>();
        FGameTestFixture::SetUp();
        // Cleared last, so anything logged during the base SetUp is dropped too.
        GLevelLog.clear();
    }
};
} // namespace

TEST_F(FLevelTest, LevelOpenedDuringAFrameOpensAtItsEndAndKeepsOnlyGameInstanceSubsystems)
{
    // The target has to be registered before the step, because the request made during the frame
    // looks it up when the frame ends.
    FMapFile::RegisterMap(MakeMap("/Game/Test/L_Target", {"LevelPostLogger"}));
    ASSERT_TRUE(Game().OpenMap(MakeMap("/Game/Test/L_Start", {"LevelRequester", "LevelPostLogger"})));
    UWorld* OldWorld = GetWorld();
    ULevelTestKeeper* Keeper = Game().GetGameInstance()->GetSubsystem<ULevelTestKeeper>();
    ASSERT_NE(Keeper, nullptr);
    Keeper->Counter = 42;
    // Weak pointers are taken while the old level still exists. After the step they are the way to
    // ask about the old objects, since the raw OldWorld pointer must not be followed any more.
    TWeakObjectPtr<AActor> OldActor(*TActorIterator<ALevelRequester>(OldWorld));
    TWeakObjectPtr<UWorld> WeakOldWorld(OldWorld);
    // The count is taken after L_Start has opened, so the later check measures only the change
    // that the actor asked for.
    const int32_t ChangesBefore = Game().GetEngine()->GetLevelChangeCount();

    // One step covers both halves: the actors tick in L_Start, then the pending change opens
    // L_Target.
    Game().Step(1);

    // The rest of the asking frame ran in the old level.
    ASSERT_GE(GLevelLog.size(), 2u);
    EXPECT_EQ(GLevelLog[0], "asked");
    EXPECT_EQ(GLevelLog[1], "post L_Start");
    // Then the level changed.
    EXPECT_EQ(Game().GetEngine()->GetLevelChangeCount(), ChangesBefore + 1);
    EXPECT_FALSE(WeakOldWorld.IsValid());
    EXPECT_FALSE(OldActor.IsValid());
    ASSERT_NE(GetWorld(), nullptr);
    EXPECT_EQ(GetWorld()->GetMapName(), "L_Target");
    // The same address and the same counter value together show that the subsystem was kept and
    // not created again.
    EXPECT_EQ(Game().GetGameInstance()->GetSubsystem<ULevelTestKeeper>(), Keeper);
    EXPECT_EQ(Keeper->Counter, 42);
    // An iterator that finds no actor converts to false. L_Target lists only a LevelPostLogger, so
    // a requester found here would have been carried over.
    EXPECT_FALSE(TActorIterator<ALevelRequester>(GetWorld())) << "everything else is rebuilt";

    Game().Step(1);
    // Only the last entry is checked, because this first full frame in the new level need not be
    // the only one that logged there.
    EXPECT_EQ(GLevelLog.back(), "post L_Target");
}

TEST_F(FLevelTest, UrlOptionsReachTheNewLevel)
{
    FMapFile::RegisterMap(MakeMap("/Game/Test/L_Target", {}));
    ASSERT_TRUE(Game().OpenMap(MakeMap("/Game/Test/L_Start", {"LevelRequester"})));
    Game().Step(1);
    ASSERT_EQ(GetWorld()->GetMapName(), "L_Target");
    const FURL& URL = GetWorld()->GetURL();
    // The option was written "Seed", so this lookup in lower case also checks that keys ignore
    // case.
    EXPECT_EQ(URL.GetIntOption("seed", 0), 7);
    EXPECT_EQ(URL.GetIntOption("Heat", 0), 3);
    EXPECT_TRUE(URL.HasOption("MartialTraining"));
    EXPECT_FALSE(URL.HasOption("CombatPractice"));
    // The game mode gets the same options as one string, read through the static helpers. The
    // fallback of -1 differs from every value in the string, so it shows that "Depth" is absent.
    const std::string& Options = GetWorld()->GetAuthGameMode()->OptionsString;
    EXPECT_TRUE(FGameplayStatics::HasOption(Options, "martialtraining"));
    EXPECT_EQ(FGameplayStatics::GetIntOption(Options, "Seed", -1), 7);
    EXPECT_EQ(FGameplayStatics::GetIntOption(Options, "Depth", -1), -1);
    EXPECT_EQ(FGameplayStatics::ParseOption(Options, "Heat"), "3");
}

TEST(UrlOptions, ParseTable)
{
    struct FCase
    {
        const char* Url;
        const char* Key;
        bool bHas;
        const char* Value;
        // What GetIntOption returns with a fallback of 99, so 99 means that the key is absent or
        // its value is not an integer.
        int32_t Int;
    };
    // The rows separate cases that are easily confused: a bare flag is present with an empty
    // value, "Flagged" must not answer for "Flag", "abc" is readable as text but not as a number,
    // and a URL may have options with no map name.
    const FCase Cases[] = {
        {"/Game/RBL/Maps/L_Dojo?CombatPractice=1", "CombatPractice", true, "1", 1},
        {"L_Generated?Seed=-12?Theme=Noir", "seed", true, "-12", -12},
        {"L_Generated?Seed=abc", "Seed", true, "abc", 99},
        {"L_Generated?Flag", "Flag", true, "", 99},
        {"L_Generated?Flagged=1", "Flag", false, "", 99},
        {"L_Generated", "Seed", false, "", 99},
        {"?Seed=3", "Seed", true, "3", 3},
    };
    for (const FCase& C : Cases)
    {
        const FURL URL(C.Url);
        EXPECT_EQ(URL.HasOption(C.Key), C.bHas) << C.Url;
        EXPECT_EQ(URL.GetOption(C.Key), C.Value) << C.Url;
        EXPECT_EQ(URL.GetIntOption(C.Key, 99), C.Int) << C.Url;
    }
    // The bare option comes back without an equals sign, so "Y" and "Y=" are not mixed up when a
    // URL is written out.
    EXPECT_EQ(FURL("L_A?X=1?Y").ToString(), "L_A?X=1?Y");
    EXPECT_EQ(FURL("L_A?X=1").Map, "L_A");
}

TEST_F(FLevelTest, MapWithUnknownClassAndBadPropertyLoadsTheRestAndReports)
{
    // Five faults are planted: an unknown class, a text value for a number, a mesh that does not
    // exist, a component the actor lacks and a location that is not a list. Floor is correct and
    // shows that the rest still loads.
    const char* Json = R"({
        "version": 1,
        "actors": [
            { "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -50],
              "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
            { "class": "NoSuchClass", "name": "Ghost" },
            { "class": "StaticMeshActor", "name": "Crate", "location": [200, 0, 0],
              "properties": { "CustomTimeDilation": "fast", "Tags": ["Loot"] },
              "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Nope.Nope" },
                              "Missing": { "bVisible": false } } },
            { "class": "StaticMeshActor", "name": "Bent", "location": "here" }
        ]
    })";
    // Faults inside single actors do not make the load fail; they go into the load report.
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_Broken")) << Game().GetLastError();
    UWorld* World = GetWorld();
    auto* Floor = Cast<AStaticMeshActor>(World->FindActorByName("Floor"));
    auto* Crate = Cast<AStaticMeshActor>(World->FindActorByName("Crate"));
    ASSERT_NE(Floor, nullptr);
    ASSERT_NE(Crate, nullptr);
    EXPECT_NE(World->FindActorByName("Bent"), nullptr) << "a bad transform field is dropped, not the actor";
    EXPECT_EQ(World->FindActorByName("Ghost"), nullptr);
    // Compared by pointer, so the component must refer to the registry's own mesh object and not
    // to a copy.
    EXPECT_EQ(Floor->GetStaticMeshComponent()->GetStaticMesh(),
              FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"));
    EXPECT_TRUE(Floor->GetActorLocation().Equals(FVector(0.0, 0.0, -50.0)));
    EXPECT_TRUE(Crate->ActorHasTag("Loot")) << "good properties of an actor with a bad one still apply";
    // The text "fast" is rejected, so the property keeps its default of 1.
    EXPECT_FLOAT_EQ(Crate->CustomTimeDilation, 1.f);

    const std::vector<std::string>& Skipped = World->GetLoadReport().Skipped;
    // Both words must be in the same entry, so each fault is tied to its actor without fixing the
    // exact wording of the message.
    auto Mentions = [&](const char* A, const char* B)
    {
        for (const std::string& S : Skipped)
        {
            if (S.find(A) != std::string::npos && S.find(B) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    };
    // One entry per planted fault. The exact count also catches a fault reported twice or a
    // complaint about something valid.
    EXPECT_EQ(Skipped.size(), 5u);
    EXPECT_TRUE(Mentions("Ghost", "NoSuchClass"));
    EXPECT_TRUE(Mentions("Crate", "CustomTimeDilation"));
    EXPECT_TRUE(Mentions("Crate", "/Engine/BasicShapes/Nope.Nope"));
    EXPECT_TRUE(Mentions("Crate", "Missing"));
    EXPECT_TRUE(Mentions("Bent", "location"));
    // Floor, Crate and Bent count as loaded although two of them had faults; Ghost was never
    // created.
    EXPECT_EQ(World->GetLoadReport().ActorsLoaded, 3);
}

TEST_F(FLevelTest, PlayerGetsTheGameModesPawnAtTheFirstPlayerStart)
{
    FMapData Map = MakeMap("/Game/Test/L_Players", {});
    Map.GameMode = "LevelTestGameMode";
    FMapActorData StartA;
    StartA.Class = "PlayerStart";
    StartA.Name = "StartA";
    StartA.Transform = FTransform(FRotator(10.0, 30.0, 5.0), FVector(100.0, 200.0, 90.0));
    // StartB copies the class and rotation of StartA and differs in name and position, so the
    // pawn's location tells which start was used.
    FMapActorData StartB = StartA;
    StartB.Name = "StartB";
    StartB.Transform.SetTranslation(FVector(-500.0, 0.0, 0.0));
    // The order matters: the first start in the list is the one expected to be used.
    Map.Actors = {StartA, StartB};
    ASSERT_TRUE(Game().OpenMap(Map));

    APlayerController* PC = GetWorld()->GetFirstPlayerController();
    ASSERT_NE(PC, nullptr);
    auto* Pawn = Cast<ALevelTestPawn>(PC->GetPawn());
    ASSERT_NE(Pawn, nullptr);
    EXPECT_TRUE(Pawn->GetActorLocation().Equals(FVector(100.0, 200.0, 90.0), 1e-6));
    // The start was built with pitch 10, yaw 30 and roll 5. The pawn takes the 30 and stays
    // upright.
    EXPECT_NEAR(Pawn->GetActorRotation().Yaw, 30.0, 1e-6);
    EXPECT_NEAR(Pawn->GetActorRotation().Pitch, 0.0, 1e-6) << "only the start's yaw is used";
    EXPECT_EQ(Pawn->GetController(), PC);
    // The pawn is passed only as a way to reach its world, and player 0 of that world must lead
    // back to the same pawn.
    EXPECT_EQ(FGameplayStatics::GetPlayerPawn(Pawn, 0), Pawn);
    // No step has been made, so opening the map must itself have spawned the pawn and begun play
    // on it.
    EXPECT_TRUE(Pawn->HasActorBegunPlay());
}

TEST_F(FLevelTest, MissingMapKeepsTheCurrentLevel)
{
    ASSERT_TRUE(Game().OpenMap(MakeMap("/Game/Test/L_Stay", {})));
    UWorld* World = GetWorld();
    // Opening directly reports failure at once through the return value and the last error, which
    // must name the map.
    EXPECT_FALSE(Game().OpenMap("/Game/Test/L_DoesNotExist"));
    EXPECT_NE(Game().GetLastError().find("L_DoesNotExist"), std::string::npos);
    EXPECT_EQ(GetWorld(), World);
    // This request is deferred, so it can only fail during the step. The failure is then read from
    // the engine's travel error, and the world pointer must still be the same.
    FGameplayStatics::OpenLevel(World, FName("L_AlsoMissing"));
    Game().Step(1);
    EXPECT_EQ(GetWorld(), World);
    EXPECT_FALSE(Game().GetEngine()->GetLastTravelError().empty());
}

TEST(MapFilePaths, PackagePathsMapToContentFiles)
{
    // Read at run time, so the expected paths follow whatever content folder is configured.
    const std::string Content = FPaths::ProjectContentDir();
    struct FCase
    {
        const char* Package;
        std::string Expected;
    };
    // Both /Game/RBL/Maps and /Game/Maps lead to the Maps folder, and a repeated object name after
    // a dot is dropped. Other RBL folders keep their RBL part. A parent segment, an empty segment,
    // a different root or a bare name gives an empty string.
    const FCase Cases[] = {
        {"/Game/RBL/Maps/L_MainMenu", Content + "/Maps/L_MainMenu.json"},
        {"/Game/RBL/Maps/L_MainMenu.L_MainMenu", Content + "/Maps/L_MainMenu.json"},
        {"/Game/Maps/Practice/L_Dojo", Content + "/Maps/Practice/L_Dojo.json"},
        {"/Game/RBL/Data/Kit", Content + "/RBL/Data/Kit.json"},
        {"/Game/RBL/Maps/../Secrets", ""},
        {"/Game/RBL//Maps/L_A", ""},
        {"/Engine/Maps/L_A", ""},
        {"L_MainMenu", ""},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FMapFile::GetMapFilePath(C.Package), C.Expected) << C.Package;
    }
}

TEST_F(FLevelTest, PackageExistsForMapsAndAssets)
{
    // A registered map has no file, so this covers the lookup in memory; the checks below cover a
    // map file and an engine asset.
    FMapFile::RegisterMap(MakeMap("/Game/Test/L_Registered", {}));
    EXPECT_TRUE(FPackageName::DoesPackageExist("/Game/Test/L_Registered"));
    EXPECT_TRUE(FPackageName::DoesPackageExist("/Game/RBL/Maps/L_Demo"));
    EXPECT_TRUE(FPackageName::DoesPackageExist("/Engine/BasicShapes/Cube"));
    EXPECT_FALSE(FPackageName::DoesPackageExist("/Game/RBL/Maps/L_NoSuchLevel"));
    // A parent segment makes the name invalid, whatever the path would lead to.
    EXPECT_FALSE(FPackageName::DoesPackageExist("/Game/RBL/Maps/../L_Demo"));
}

TEST(MapFilePaths, ShortNamesResolveIntoTheGivenFolder)
{
    // The folder is shared by the whole process, so it is kept here and put back at the end for
    // later tests.
    const std::string Kept = FMapFile::GetShortNameFolder();
    ASSERT_TRUE(FMapFile::SetShortNameFolder("/Game/Maps/"));
    EXPECT_EQ(FMapFile::ResolveMapName("L_Demo"), "/Game/Maps/L_Demo");
    ASSERT_TRUE(FMapFile::SetShortNameFolder("/Game/Studio/Maps/"));
    // The same file answers under another prefix, because the folder only decides how the result
    // is written: both prefixes stand for Content/Maps.
    EXPECT_EQ(FMapFile::ResolveMapName("L_Demo"), "/Game/Studio/Maps/L_Demo");
    EXPECT_EQ(FMapFile::ResolveMapName("L_NoSuchLevel"), "");
    // Only folders whose maps are the files under Content/Maps.
    for (const char* Refused :
         {"", "/Game/Studio/", "/Game/Studio/Maps", "/Game/A/B/Maps/", "/Engine/Maps/", "/Game/../Maps/"})
    {
        // The refused values are empty, do not end in Maps, lack the final slash, nest too deeply,
        // use another root or contain a parent segment.
        EXPECT_FALSE(FMapFile::SetShortNameFolder(Refused)) << Refused;
    }
    // Six refused calls came after the last accepted one, so a refusal must leave the current
    // folder as it was.
    EXPECT_EQ(FMapFile::GetShortNameFolder(), "/Game/Studio/Maps/");
    FMapFile::SetShortNameFolder(Kept);
}

TEST(MapFilePaths, TheSearchStaysInsideTheContentFolderAndEnds)
{
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char Template[] = "/tmp/rbl-maplinks-XXXXXX";
    ASSERT_NE(::mkdtemp(Template), nullptr);
    const std::string Root = Template;
    const std::string Maps = Root + "/Content/Maps";
    const std::string Map = R"({"version": 1, "actors": []})";
    ASSERT_TRUE(FFileUtil::MakeDirectory(Maps + "/Stage/Deep"));
    ASSERT_TRUE(FFileUtil::MakeDirectory(Root + "/Elsewhere"));
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Maps + "/Stage/Deep/L_Deep.json", Map));
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Root + "/Elsewhere/L_Far.json", Map));
    // Links out of the content folder (to a folder of maps, to a map, to the root of the file
    // system), a link inside it, and two links back up that would branch without end.
    ASSERT_EQ(::symlink((Root + "/Elsewhere").c_str(), (Maps + "/Far").c_str()), 0);
    ASSERT_EQ(::symlink((Root + "/Elsewhere/L_Far.json").c_str(), (Maps + "/L_Linked.json").c_str()), 0);
    ASSERT_EQ(::symlink("/", (Maps + "/root").c_str()), 0);
    ASSERT_EQ(::symlink("Stage/Deep", (Maps + "/Alias").c_str()), 0);
    // A relative link is resolved from the folder that holds it: this one leads from Stage back to
    // Maps, and UpUp leads from Stage/Deep to the same place.
    ASSERT_EQ(::symlink("..", (Maps + "/Stage/Up").c_str()), 0);
    ASSERT_EQ(::symlink("../..", (Maps + "/Stage/Deep/UpUp").c_str()), 0);

    const char* Kept = std::getenv("RBL_CONTENT_DIR");
    // The text is copied before setenv runs, because changing the variable can invalidate the
    // pointer that getenv returned. Kept is afterwards used only to tell whether the variable was
    // set.
    const std::string KeptContent = Kept ? Kept : "";
    ::setenv("RBL_CONTENT_DIR", (Root + "/Content").c_str(), 1);
    const std::string KeptFolder = FMapFile::GetShortNameFolder();
    ASSERT_TRUE(FMapFile::SetShortNameFolder("/Game/Maps/"));

    // Two routes reach this file: Alias/L_Deep and Stage/Deep/L_Deep. The one through the link is
    // expected; it is one folder less deep and also comes first by name.
    EXPECT_EQ(FMapFile::ResolveMapName("L_Deep"), "/Game/Maps/Alias/L_Deep");
    // A name that is nowhere makes the search visit everything it is willing to enter, so this
    // call returns only if the links back up do not trap it.
    EXPECT_EQ(FMapFile::ResolveMapName("L_Missing"), "");
    EXPECT_EQ(FMapFile::ResolveMapName("L_Far"), "");
    EXPECT_EQ(FMapFile::ResolveMapName("L_Linked"), "");
    // Full package paths get the same check as short names, so spelling out the path does not open
    // a way round it.
    EXPECT_EQ(FMapFile::ResolveMapName("/Game/Maps/L_Linked"), "");
    EXPECT_EQ(FMapFile::ResolveMapName("/Game/Maps/Far/L_Far"), "");
    FMapData Data;
    std::vector<std::string> Skipped;
    std::string Error;
    // Load is checked on its own, since it can be called without ResolveMapName. The next call
    // loads a map through ordinary folders, which shows that the test's content folder itself
    // works.
    EXPECT_FALSE(FMapFile::Load("/Game/Maps/Far/L_Far", Data, Skipped, Error));
    EXPECT_TRUE(FMapFile::Load("/Game/Maps/Stage/Deep/L_Deep", Data, Skipped, Error)) << Error;

    FMapFile::SetShortNameFolder(KeptFolder);
    // A variable that was unset must be removed again, since an empty value is a different state.
    if (Kept)
        ::setenv("RBL_CONTENT_DIR", KeptContent.c_str(), 1);
    else
        ::unsetenv("RBL_CONTENT_DIR");
    ::unlink((Maps + "/root").c_str());
    // The link to the file system root has been removed by this point, so the recursive delete
    // does not meet it.
    FFileUtil::DeleteDirectory(Root);
}

TEST_F(FLevelTest, DemoMapLoadsCleanly)
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Demo")) << Game().GetLastError();
    const FMapLoadReport& Report = GetWorld()->GetLoadReport();
    // The first skipped entry is printed on failure. The empty check is needed because front() on
    // an empty vector is undefined.
    EXPECT_TRUE(Report.IsClean()) << (Report.Skipped.empty() ? "" : Report.Skipped.front());
    EXPECT_GT(Report.ActorsLoaded, 0);
    EXPECT_TRUE(TActorIterator<APlayerStart>(GetWorld()));
    // Runs the loaded level for 90 frames with no check afterwards; a crash or a failed assertion
    // on the way is what would show a problem.
    Game().Step(90);
}

TEST(MapFileJson, RoundTripKeepsActorsAndValues)
{
    FMapData Map;
    Map.PackagePath = "/Game/Test/L_Round";
    Map.GameMode = "GameModeBase";
    Map.bHasGravityZ = true;
    Map.GravityZ = -490.f;
    FMapActorData A;
    A.Class = "StaticMeshActor";
    A.Name = "Box";
    // Rotation, translation and scale all differ from their defaults, so losing any of them would
    // break the comparison below.
    A.Transform = FTransform(FRotator(0.0, 45.0, 0.0), FVector(1.0, 2.0, 3.0), FVector(2.0, 2.0, 2.0));
    A.Properties["Tags"] = FJson::array({"X"});
    Map.Actors.push_back(A);

    FMapData Back;
    std::vector<std::string> Skipped;
    std::string Error;
    ASSERT_TRUE(FMapFile::ParseJson(FMapFile::ToJson(Map), Back, Skipped, Error)) << Error;
    EXPECT_TRUE(Skipped.empty());
    ASSERT_EQ(Back.Actors.size(), 1u);
    EXPECT_EQ(Back.GameMode, "GameModeBase");
    EXPECT_FLOAT_EQ(Back.GravityZ, -490.f);
    EXPECT_EQ(Back.Actors[0].Name, FName("Box"));
    // Transforms are compared with a tolerance because they hold floating-point values; the
    // properties must match exactly.
    EXPECT_TRUE(Back.Actors[0].Transform.Equals(A.Transform, 1e-6));
    EXPECT_EQ(Back.Actors[0].Properties, A.Properties);

    // Starts from the document that just parsed, so the version number is the only reason left for
    // a refusal.
    FJson Bad = FMapFile::ToJson(Map);
    Bad["version"] = 2;
    EXPECT_FALSE(FMapFile::ParseJson(Bad, Back, Skipped, Error));
}
