/*
 * Saves the locked scene as a text file in the Takes folder of the project's saved data. Pieces
 * whose edits cost nothing are left out; the others are listed with the last take's figures, then
 * the text is encoded and written. The result is false when the path is refused or the save fails.
 */
#include "SceneFlow/RBLGameMode.h"

#include "Cinema/RBLSaveStringAtomic.h"

#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTakeRules.h"
#include "SceneFlow/RBLTakeSummary.h"

#include "World/World.h"

#include "Core/Paths.h"

bool ARBLGameMode::WriteLockedScene()
{
    std::vector<FRBLLockedEdit> Edits;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        const ARBLSceneActor* Piece = Weak.Get();
        if (!Piece ||
            RBLPieceEditCost(Piece->bTracked, Piece->bCut, Piece->bStartsCut, Piece->bMoved, Piece->bFreeMove) == 0)
        {
            continue;
        }
        FRBLLockedEdit Edit;
        Edit.Actor = Piece->GetName();
        Edit.bMoved = Piece->bMoved;
        Edit.bCut = Piece->bCut;
        // The place comes from the piece's home transform, not from where the actor stands now,
        // and is filled in for cut pieces as well as moved ones.
        Edit.Location = Piece->HomeTransform.GetLocation();
        Edit.Yaw = Piece->HomeTransform.Rotator().Yaw;
        Edits.push_back(Edit);
    }

    const UWorld* World = GetWorld();
    // Without a world the map name is empty, and the scene is still formatted and named.
    const std::string MapName = World ? World->GetMapName() : std::string();
    const std::string Text =
        RBLFormatLockedScene(MapName, LastTakeNumber, LastTakeSeconds, LastTakeKills, LastTakeEdits, Edits);
    const std::string FileName =
        RBLLockedSceneFileName(bGeneratedLevel, Plan.runSeed, Plan.location, CurrentSetup, SceneIndex, MapName);

    // A map name that would lead out of the folder is not written.
    const std::string Folder = FPaths::Combine(FPaths::ProjectSavedDir(), "Takes");
    std::string Path;
    return FPaths::CombineSafe(Folder, FileName, Path) && RBLSaveStringAtomic(Path, RBLEncodeSavedText(Text));
}
