#include "RenderTestWorld.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"
#include "Physics/PhysicsModule.h"

namespace
{
constexpr int Width = 320;
constexpr int Height = 180;

bool IsBlack(const FColor& C)
{
    return C.R < 8 && C.G < 8 && C.B < 8;
}
bool IsRed(const FColor& C)
{
    return C.R > 200 && C.G < 40 && C.B < 40;
}
bool IsGreen(const FColor& C)
{
    return C.G > 200 && C.R < 40 && C.B < 40;
}
} // namespace

// A breakable crate in a world with physics and no floor: freed chunks fall.
class BreakableDraw : public FRenderTestWorld
{
public:
    static void SetUpTestSuite()
    {
        FPhysicsModule::Startup();
        FRenderTestWorld::SetUpTestSuite();
    }

    static void TearDownTestSuite()
    {
        FRenderTestWorld::TearDownTestSuite();
        FPhysicsModule::Shutdown();
    }

protected:
    // A 100 cm crate cut into Chunks pieces; outer faces red, cut faces green (both unlit).
    UBlastMeshComponent* SpawnCrate(const FVector& Location, int32_t Chunks)
    {
        UBlastMesh* Mesh = NewObject<UBlastMesh>();
        EXPECT_TRUE(Mesh->BuildFromStaticMesh(*Shape("/Engine/BasicShapes/Cube.Cube"), Chunks, 5));
        AActor* Actor = World->SpawnActor<AActor>(Location, FRotator(0.0, 0.0, 0.0));
        UBlastMeshComponent* Crate = NewObject<UBlastMeshComponent>(Actor);
        Actor->SetRootComponent(Crate);
        Crate->SetWorldLocation(Location);
        Crate->SetCollisionObjectType(ECC_PhysicsBody);
        Crate->SetCollisionResponseToAllChannels(ECR_Ignore);
        Crate->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
        Crate->SetBlastMesh(Mesh);
        Crate->SetMaterial(0, MakeMaterial(FLinearColor::Red, BLEND_Opaque, MSM_Unlit));
        Crate->SetMaterial(Mesh->GetNumMaterialSlots() - 1, MakeMaterial(FLinearColor::Green, BLEND_Opaque, MSM_Unlit));
        Actor->AddInstanceComponent(Crate);
        Crate->RegisterComponent();
        return Crate;
    }

    static FVector ChunkCenter(const UBlastMeshComponent& Crate, int32_t Chunk)
    {
        return Crate.GetChunkWorldTransform(Chunk).TransformPosition(Crate.GetBlastMesh()->GetChunk(Chunk)->Centroid);
    }

    // The pixel of a world point for a capture at Eye looking along +X; false outside the picture.
    static bool PixelOf(const FVector& Eye, const FVector& Point, int& OutX, int& OutY)
    {
        Project(Eye, Point, Width, Height, OutX, OutY);
        return OutX >= 0 && OutX < Width && OutY >= 0 && OutY < Height;
    }
};

TEST_F(BreakableDraw, WholeCrateShowsItsSourceMesh)
{
    UBlastMeshComponent* Crate = SpawnCrate(FVector(400.0, 0.0, 0.0), 8);
    USceneCaptureComponent2D* Capture = SpawnCapture(FVector::ZeroVector, Width, Height);
    Capture->CaptureScene();
    const std::vector<FColor> Pixels = ReadCapture(Capture);
    // The near face covers the middle; 30 cm beside the crate there is nothing.
    EXPECT_TRUE(IsRed(At(Pixels, Width, Width / 2, Height / 2)));
    int X = 0;
    int Y = 0;
    Project(FVector::ZeroVector, FVector(350.0, 80.0, 0.0), Width, Height, X, Y);
    EXPECT_TRUE(IsBlack(At(Pixels, Width, X, Y)));

    // Without an asset nothing draws.
    Crate->SetBlastMesh(nullptr);
    Capture->CaptureScene();
    EXPECT_TRUE(IsBlack(At(ReadCapture(Capture), Width, Width / 2, Height / 2)));
}

TEST_F(BreakableDraw, FreedChunksShowWhereTheyFellAndNotWhereTheyWere)
{
    const FVector Eye = FVector::ZeroVector;
    UBlastMeshComponent* Crate = SpawnCrate(FVector(400.0, 0.0, 0.0), 8);
    USceneCaptureComponent2D* Capture = SpawnCapture(Eye, Width, Height);
    ASSERT_EQ(Crate->ApplyRadialDamage(FVector(400.0, 0.0, 0.0), 100.f, 1000.f, 2000.f), 8);

    // Freed but not yet moved: the pieces fill the crate's place.
    Capture->CaptureScene();
    EXPECT_TRUE(IsRed(At(ReadCapture(Capture), Width, Width / 2, Height / 2)));

    // About 120 cm down after half a second: the crate's place is empty, each chunk is at its body.
    Tick(30);
    Capture->CaptureScene();
    const std::vector<FColor> Pixels = ReadCapture(Capture);
    EXPECT_TRUE(IsBlack(At(Pixels, Width, Width / 2, Height / 2)));
    int Seen = 0;
    for (int32_t Chunk = 0; Chunk < Crate->GetChunkCount(); ++Chunk)
    {
        const FVector Center = ChunkCenter(*Crate, Chunk);
        ASSERT_LT(Center.Z, -60.0);
        int X = 0;
        int Y = 0;
        if (PixelOf(Eye, Center, X, Y))
        {
            const FColor C = At(Pixels, Width, X, Y);
            EXPECT_TRUE(IsRed(C) || IsGreen(C)) << "chunk " << Chunk;
            ++Seen;
        }
    }
    EXPECT_EQ(Seen, Crate->GetChunkCount());

    // Reset: whole again at the component.
    Crate->ResetBlastActors();
    Capture->CaptureScene();
    EXPECT_TRUE(IsRed(At(ReadCapture(Capture), Width, Width / 2, Height / 2)));
}

TEST_F(BreakableDraw, CutFacesShowWhereOneChunkLeft)
{
    const FVector Eye = FVector::ZeroVector;
    UBlastMeshComponent* Crate = SpawnCrate(FVector(400.0, 0.0, 0.0), 12);
    const UBlastMesh& Mesh = *Crate->GetBlastMesh();
    // The chunk whose centre is nearest the camera, freed alone.
    int32_t Near = 0;
    for (int32_t I = 1; I < Mesh.GetChunkCount(); ++I)
    {
        Near = Mesh.GetChunk(I)->Centroid.X < Mesh.GetChunk(Near)->Centroid.X ? I : Near;
    }
    const FVector Was = ChunkCenter(*Crate, Near);
    USceneCaptureComponent2D* Capture = SpawnCapture(Eye, Width, Height);
    int X = 0;
    int Y = 0;
    ASSERT_TRUE(PixelOf(Eye, Was, X, Y));
    Capture->CaptureScene();
    EXPECT_TRUE(IsRed(At(ReadCapture(Capture), Width, X, Y)));

    ASSERT_EQ(Crate->ApplyRadialDamage(Was, 100.f, 1.f, 2.f), 1);
    Tick(30);
    ASSERT_LT(ChunkCenter(*Crate, Near).Z, Was.Z - 100.0);
    Capture->CaptureScene();
    const std::vector<FColor> Pixels = ReadCapture(Capture);
    // Through the gap the camera sees the rest's cut faces; the chunk itself shows below.
    EXPECT_TRUE(IsGreen(At(Pixels, Width, X, Y)));
    ASSERT_TRUE(PixelOf(Eye, ChunkCenter(*Crate, Near), X, Y));
    const FColor Fallen = At(Pixels, Width, X, Y);
    EXPECT_TRUE(IsRed(Fallen) || IsGreen(Fallen));
}

TEST_F(BreakableDraw, ChunksAreCulledByTheirOwnBounds)
{
    // The camera looks at a spot 6 m under the crate: the whole crate is out of its view.
    const FVector Eye(0.0, 0.0, -600.0);
    UBlastMeshComponent* Crate = SpawnCrate(FVector(400.0, 0.0, 0.0), 8);
    USceneCaptureComponent2D* Capture = SpawnCapture(Eye, Width, Height);
    Capture->CaptureScene();
    for (const FColor& C : ReadCapture(Capture))
    {
        ASSERT_TRUE(IsBlack(C));
    }
    ASSERT_EQ(Crate->ApplyRadialDamage(FVector(400.0, 0.0, 0.0), 100.f, 1000.f, 2000.f), 8);

    // Falling chunks pass through the view although the component's bounds stay above it.
    int Frames = 0;
    while (ChunkCenter(*Crate, 0).Z > -600.0 && Frames < 240)
    {
        Tick();
        ++Frames;
    }
    ASSERT_LT(Frames, 240);
    Capture->CaptureScene();
    int X = 0;
    int Y = 0;
    ASSERT_TRUE(PixelOf(Eye, ChunkCenter(*Crate, 0), X, Y));
    const FColor C = At(ReadCapture(Capture), Width, X, Y);
    EXPECT_TRUE(IsRed(C) || IsGreen(C));
}
