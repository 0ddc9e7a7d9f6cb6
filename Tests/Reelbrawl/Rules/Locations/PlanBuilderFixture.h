/*
 * Gives the placement tests a plan and a builder working on it, without running the whole
 * generation. The constructor fills the params and the plan's header and ties the builder to them;
 * BeginSetup must then run before anything is placed or counted, as it picks the current setup and
 * lays its room. Calling it again moves on to another setup while the shell goes on growing in the
 * same plan. RBLTestDumpPlan turns the result into text for comparing.
 */
#pragma once

#include "Locations/RBLPlanBuilder.h"
#include "Locations/RBLSeedHash.h"

#include "Core/StringUtil.h"

#include <memory>
#include <string>

// A plan builder on a hand-made stage: the tests lay the room themselves (floor, four walls,
// the mark and its blocker circles) so that the placement routines can be exercised alone.
struct FStageBuilder
{
    FRBLGenParams Params;
    FRBLLocationPlan Plan;
    FRBLPlanBuilder B;

    explicit FStageBuilder(ERBLTheme Theme = ERBLTheme::Warehouse, int Depth = 3, int Seed = 11)
    {
        Params.seed = Seed;
        Params.theme = Theme;
        Params.depth = Depth;
        // Theme and depth are folded into one number before hashing: theme 5 at depth 3 gives 35.
        // This stays unique while theme numbers are below 10.
        Plan.seed = static_cast<std::int32_t>(RBLSeedHash(Seed, 0, static_cast<int>(Theme) + 10 * Depth));
        Plan.runSeed = Seed;
        Plan.theme = Theme;
        Plan.depth = Depth;
        B = FRBLPlanBuilder::Init(Params, Plan, 0);
    }

    // A setup laid as a plain stage of the given size starting at StartX.
    void BeginSetup(int Index, ERBLSetShape Shape, int StartX, int Length, int Width, int Height)
    {
        B.setupIndex = Index;
        // The list only grows, so laying a lower Index keeps the later setups, and this step
        // leaves actors already in the setup.
        if (static_cast<int>(Plan.setups.size()) <= Index)
        {
            Plan.setups.resize(Index + 1);
        }
        Plan.setups[Index].index = Index;
        // Attempt 0 and Index 1 give stream 101. The city stream below leaves the attempt out, so
        // it is the same on each attempt.
        B.setupStream = RBLMakeStream(Plan.seed, B.attempt * 1000 + 100 + Index, 0);
        B.cityStream = RBLMakeStream(Plan.seed, Index + 7000, 0);
        // Copied before the openAir test and the floor and wall kits below read it.
        B.tmpl = *B.templateRow;
        B.shape = Shape;
        B.startX = static_cast<float>(StartX);
        B.minX = StartX;
        // What the previous setup left in the builder is dropped here; otherwise its boxes, lanes
        // and counters would carry over into this one.
        B.blockers.clear();
        B.solidBoxes.clear();
        B.coverBoxes.clear();
        B.tallBoxes.clear();
        B.fireLines.clear();
        B.occluders.clear();
        B.lanes.clear();
        B.entranceCache.clear();
        B.frontSlot = -1;
        B.entranceLetter = 0;
        B.castOrder = 0;
        B.benchCount = 0;
        B.hasPlatform = false;
        B.platformSide = 1;
        // Taken before the first AddShellPiece, so it marks where this setup's pieces start in the
        // shared shell.
        B.firstPiece = static_cast<int>(Plan.shell.size());
        const bool bOutdoor = Shape == ERBLSetShape::Street || Shape == ERBLSetShape::Towers ||
                              Shape == ERBLSetShape::Rooftops || B.tmpl.openAir;
        // Only these three shapes are pushed 760 along; an open-air template with another shape
        // gets the low walls but starts at StartX. startX keeps the unshifted value: StartX 0
        // gives minX 760 and a mark at 1380.
        if (Shape == ERBLSetShape::Street || Shape == ERBLSetShape::Towers || Shape == ERBLSetShape::Rooftops)
        {
            B.minX = StartX + 760;
        }
        B.openAir = bOutdoor;
        // Outdoors the Height argument is ignored.
        const int H = bOutdoor ? 100 : Height;
        // Whole-number division: a Width of 901 gives 450.
        B.halfWidth = Width / 2;
        B.wallHeight = H;
        B.maxX = B.minX + Length;
        B.mark = FVector(B.minX + 620, 0, 0);
        B.contentMaxX = static_cast<float>(B.maxX);
        Plan.setups[Index].shape = Shape;
        const double L = Length;
        const double T = bOutdoor ? 30 : 20;
        // Centred 10 below zero and 20 thick, so its top lies at height 0.
        B.AddShellPiece("Floor", B.tmpl.floorKit, FVector(B.minX + L / 2, 0, -10), FVector(L, Width, 20), true, false,
                        0);
        // Side walls stand outside the floor: with Width 900 and T 20 the centre is at 460 and the
        // inner face at 450. The end walls are 2 * T longer to close the corners.
        B.AddShellPiece("Wall", B.tmpl.wallKit, FVector(B.minX + L / 2, -(B.halfWidth + T / 2), H / 2.0),
                        FVector(L, T, H), true, true, 0);
        B.AddShellPiece("Wall", B.tmpl.wallKit, FVector(B.minX + L / 2, B.halfWidth + T / 2, H / 2.0), FVector(L, T, H),
                        true, true, 0);
        B.AddShellPiece("Wall", B.tmpl.wallKit, FVector(B.minX - T / 2, 0, H / 2.0), FVector(T, Width + 2 * T, H), true,
                        true, 0);
        // A street is left without a wall at its far end.
        if (Shape != ERBLSetShape::Street)
        {
            B.AddShellPiece("Wall", B.tmpl.wallKit, FVector(B.maxX + T / 2, 0, H / 2.0), FVector(T, Width + 2 * T, H),
                            true, true, 0);
        }
        B.AddCircle(B.mark, 150);
        B.AddCircle(B.mark + FVector(55, 100, 0), 95);
        B.AddCircle(B.mark + FVector(-40, -100, 0), 95);
        // Comes last, when the room's limits, mark and circles are all in place.
        B.BuildShapeShell();
    }

    // Needs an earlier BeginSetup. A later one with a higher Index may move the list, so don't
    // hold the reference across it.
    FRBLPlanSetup& Setup() { return Plan.setups[B.setupIndex]; }

    // Looks at the current setup alone and compares the whole role, ignoring case.
    int CountActors(const char* Role) const
    {
        int Count = 0;
        for (const FRBLPlanActor& Actor : Plan.setups[B.setupIndex].actors)
        {
            Count += FStringUtil::EqualsIgnoreCase(Actor.role, Role) ? 1 : 0;
        }
        return Count;
    }

    // Searches the whole plan's shell, earlier setups included, and a part of the name is enough.
    int CountPieces(const char* NamePart) const
    {
        int Count = 0;
        for (const FRBLPlanPiece& Piece : Plan.shell)
        {
            Count += FStringUtil::Contains(Piece.name, NamePart) ? 1 : 0;
        }
        return Count;
    }
};

// Every field of a plan, printed with full precision, so two plans can be compared exactly.
std::string RBLTestDumpPlan(const FRBLLocationPlan& Plan);
