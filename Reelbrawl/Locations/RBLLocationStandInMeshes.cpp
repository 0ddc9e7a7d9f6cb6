/*
 * Describes simple box and cylinder meshes for location dressing and hands them out as one shared
 * list. Each description holds a folder, a name, an ordered list of material slots, a breakable
 * flag and a builder function. MakeMeshes fills the list through Kit and In, while Legs, Crate and
 * Building are shapes that several builders share. The number given to a shape call is a position
 * in that description's slot list, so the two must be changed together. Filling the list makes no
 * geometry: the builders are stored and do their work when they are called.
 */
#include "Locations/RBLLocationStandIns.h"

#include <cmath>

// The location kits' stand-in meshes, in cm. Unless noted a mesh stands on z = 0 centred on the
// origin with its length along x; wall decor hangs with its back at x = 0 and its front towards +x;
// ceiling fittings hang with their top at z = 0.

namespace
{
using V = FVector;
using M = FRBLStandInMesh;

// Four legs of a table-like piece inside the box, Thick cm square, from z 0 to Height.
void Legs(M& B, int32_t Slot, double HalfX, double HalfY, double Height, double Thick)
{
    // The two signs give the four corners in turn. For the desk, sofa, gurney, bed and water tank,
    // Height is the underside of the part the legs carry, so moving that part means changing the
    // Height passed here too.
    for (const double Sx : {-1.0, 1.0})
    {
        for (const double Sy : {-1.0, 1.0})
        {
            // The centre is pulled in by half the thickness, so the outer faces lie flush with the
            // box. HalfX 80 and Thick 5 give a centre at 77.5 and a leg from 75 to 80.
            const V C(Sx * (HalfX - Thick * 0.5), Sy * (HalfY - Thick * 0.5), 0.0);
            B.Box(Slot, C - V(Thick * 0.5, Thick * 0.5, 0.0), C + V(Thick * 0.5, Thick * 0.5, Height));
        }
    }
}

// A crate: a body and its edge battens.
void Crate(M& B, double L, double W, double H)
{
    // The body is 3 cm smaller at the sides and top, so the battens stand proud of it. A 200 by
    // 120 by 140 crate gets a body of 194 by 114 by 137.
    B.Box(0, V(-L * 0.5 + 3, -W * 0.5 + 3, 0), V(L * 0.5 - 3, W * 0.5 - 3, H - 3));
    for (const double Sx : {-1.0, 1.0})
    {
        for (const double Sy : {-1.0, 1.0})
        {
            // Upright battens 8 cm square in the four corners. The choice on the sign keeps the
            // lower corner first on both sides: for L = 200 they run from -100 to -92 and from 92
            // to 100.
            B.Box(1, V(Sx > 0 ? L * 0.5 - 8 : -L * 0.5, Sy > 0 ? W * 0.5 - 8 : -W * 0.5, 0),
                  V(Sx > 0 ? L * 0.5 : -L * 0.5 + 8, Sy > 0 ? W * 0.5 : -W * 0.5 + 8, H));
        }
    }
    // The top and bottom battens are full slabs, not open frames, so this one covers the body's
    // top face: for H = 140 it fills 132 to 140 and the body ends inside it at 137.
    B.Box(1, V(-L * 0.5, -W * 0.5, H - 8), V(L * 0.5, W * 0.5, H));
    B.Box(1, V(-L * 0.5, -W * 0.5, 0), V(L * 0.5, W * 0.5, 8));
}

// A building of Storeys floors: a body, a band of windows on every storey on all four sides, a roof
// parapet and a plant room.
void Building(M& B, double L, double W, double H, int32_t Storeys)
{
    B.Box(0, V(-L * 0.5, -W * 0.5, 0), V(L * 0.5, W * 0.5, H));
    // Storeys is a divisor and has to be at least 1.
    const double Storey = H / Storeys;
    for (int32_t S = 0; S < Storeys; ++S)
    {
        // Windows fill the part of a storey between 30 and 80 percent of its height. With storeys
        // of 300 cm, the second one (S = 1) has its band from 390 to 540.
        const double Z0 = S * Storey + Storey * 0.3;
        const double Z1 = S * Storey + Storey * 0.8;
        // One box passes right through the body and shows 4 cm beyond it at both ends, so two
        // boxes make the bands of four sides. Stopping 40 cm short of the corners leaves solid
        // edges between them.
        B.Box(1, V(-L * 0.5 - 4, -W * 0.5 + 40, Z0), V(L * 0.5 + 4, W * 0.5 - 40, Z1));
        B.Box(1, V(-L * 0.5 + 40, -W * 0.5 - 4, Z0), V(L * 0.5 - 40, W * 0.5 + 4, Z1));
    }
    // The parapet is a solid slab 60 cm thick that overhangs the walls by 10 cm, so the visible
    // roof surface lies at H + 60.
    B.Box(2, V(-L * 0.5 - 10, -W * 0.5 - 10, H), V(L * 0.5 + 10, W * 0.5 + 10, H + 60));
    // The plant room starts at H, inside the parapet slab, and must be taller than 60 cm to show.
    // With storeys of 300 cm it is 180 tall and stands 120 above the slab.
    B.Box(2, V(-L * 0.2, -W * 0.2, H), V(L * 0.2, W * 0.2, H + Storey * 0.6));
}

// Shorthand for a piece in the "Kit" folder, breakable unless told otherwise. Each pair in Slots
// is a slot name and its material, and the order of the pairs sets the numbers the builder uses.
FRBLStandInMeshDesc Kit(const char* Name, std::vector<std::pair<const char*, const char*>> Slots,
                        std::function<void(M&)> Build, bool bBreakable = true)
{
    // The description's fields come in a different order from the parameters: the breakable flag
    // stands before the builder.
    return {"Kit", Name, std::move(Slots), bBreakable, std::move(Build)};
}

// The same shorthand with a folder of the caller's choice.
FRBLStandInMeshDesc In(const char* Folder, const char* Name, std::vector<std::pair<const char*, const char*>> Slots,
                       std::function<void(M&)> Build, bool bBreakable = true)
{
    return {Folder, Name, std::move(Slots), bBreakable, std::move(Build)};
}

// The builders outlive this call, so they must not hold references to its locals. Those below
// capture nothing, except the wall tiles, which copy their loop index.
std::vector<FRBLStandInMeshDesc> MakeMeshes()
{
    std::vector<FRBLStandInMeshDesc> Out;

    // ---- set pieces and cover ----
    Out.push_back(Kit("SM_RBL_StairFlight", {{"Treads", "MI_RBL_Concrete"}, {"Stringers", "MI_RBL_Steel"}},
                      [](M& B)
                      {
                          // Ten steps of 30 cm climbing +x from (0, 0, 0) to (300, 0, 300), 150 wide.
                          for (int32_t I = 0; I < 10; ++I)
                          {
                              // Each step is a solid block down to the floor, so the flight has no
                              // open underside. Step 3 runs from x = 90 to 120 with its top at
                              // 120, and the last one tops out at 300.
                              const V Min(30.0 * I, -75.0, 0.0);
                              const V Max(30.0 * (I + 1), 75.0, 30.0 * (I + 1));
                              // The collider takes the same corners as the visible step, so
                              // collision follows the treads. This is the one builder in the list
                              // that adds colliders itself; change both boxes together.
                              B.Box(0, Min, Max).Collider(Min, Max);
                              // The stringers lie outside the 150 cm treads and bring the flight
                              // to 160 wide. Each piece rises 12 cm above its tread and so
                              // overlaps the next: step 3 covers 90 to 132 and step 4 starts at
                              // 120.
                              B.Box(1, V(30.0 * I, -80.0, 30.0 * I), V(30.0 * (I + 1), -75.0, 30.0 * (I + 1) + 12));
                              B.Box(1, V(30.0 * I, 75.0, 30.0 * I), V(30.0 * (I + 1), 80.0, 30.0 * (I + 1) + 12));
                          }
                      }));
    Out.push_back(Kit("SM_RBL_Barrier", {{"Stripes", "MI_RBL_PaintRed"}, {"Frame", "MI_RBL_PaintWhite"}},
                      [](M& B)
                      {
                          for (const double X : {-90.0, 90.0})
                          {
                              B.Box(1, V(X - 5, -25, 0), V(X + 5, 25, 8));
                              B.Box(1, V(X - 4, -4, 0), V(X + 4, 4, 100));
                          }
                          // The boards are 6 cm thick and the posts 8, so the posts show 1 cm on
                          // both faces. The boards also run 6 cm past the posts at each end.
                          B.Box(0, V(-100, -3, 60), V(100, 3, 95));
                          B.Box(1, V(-100, -3, 25), V(100, 3, 40));
                      }));
    Out.push_back(Kit("SM_RBL_Crate", {{"Boards", "MI_RBL_FloorWood"}, {"Battens", "MI_RBL_Bark"}},
                      [](M& B) { Crate(B, 200, 120, 140); }));
    // The batten width and the 3 cm inset do not scale with the crate, so the small one looks
    // heavier framed: its body is 74 by 74 by 67 inside 80 by 80 by 70.
    Out.push_back(Kit("SM_RBL_CrateSmall", {{"Boards", "MI_RBL_Cardboard"}, {"Battens", "MI_RBL_FloorWood"}},
                      [](M& B) { Crate(B, 80, 80, 70); }));
    Out.push_back(Kit("SM_RBL_Desk",
                      {{"Top", "MI_RBL_FloorWood"}, {"Frame", "MI_RBL_Steel"}, {"Screen", "MI_RBL_Screen"}},
                      [](M& B)
                      {
                          B.Box(0, V(-80, -35, 72), V(80, 35, 76));
                          Legs(B, 1, 80, 35, 72, 5);
                          // A panel between the legs on the +y side, ending 20 cm above the floor.
                          // It leaves -y as the open side to sit at.
                          B.Box(0, V(-78, 30, 20), V(78, 33, 72));
                          B.Box(1, V(-10, -5, 76), V(10, 5, 80));
                          B.Box(2, V(-25, -2, 80), V(25, 2, 95));
                      }));
    Out.push_back(Kit("SM_RBL_Sofa", {{"Cushions", "MI_RBL_Fabric"}, {"Feet", "MI_RBL_Rubber"}},
                      [](M& B)
                      {
                          B.Box(0, V(-100, -40, 12), V(100, 45, 50));
                          // The backrest rises on the +y side, so the sofa faces -y. It starts at
                          // 50, the top of the seat.
                          B.Box(0, V(-100, 25, 50), V(100, 45, 100));
                          // The arms overlap the seat by 10 cm and reach 10 cm past it, which
                          // makes the sofa 220 long although the seat is 200.
                          B.Box(0, V(-110, -45, 12), V(-90, 45, 70));
                          B.Box(0, V(90, -45, 12), V(110, 45, 70));
                          Legs(B, 1, 105, 42, 12, 6);
                      }));
    Out.push_back(Kit("SM_RBL_TableTipped", {{"Top", "MI_RBL_FloorWood"}, {"Legs", "MI_RBL_Steel"}},
                      [](M& B)
                      {
                          // The table lies on its long edge: the top is an upright board 100 cm
                          // high near the -y side, and its legs point towards +y behind it.
                          B.Box(0, V(-80, -25, 0), V(80, -19, 100));
                          for (const double X : {-70.0, 70.0})
                          {
                              for (const double Z : {12.0, 88.0})
                              {
                                  B.Box(1, V(X - 3, -19, Z - 3), V(X + 3, 25, Z + 3));
                              }
                          }
                      }));
    Out.push_back(Kit("SM_RBL_Cabinets", {{"Body", "MI_RBL_PaintOlive"}, {"Handles", "MI_RBL_Chrome"}},
                      [](M& B)
                      {
                          for (int32_t I = 0; I < 3; ++I)
                          {
                              // Cabinets repeat every 73.3 cm but are 71 wide, which leaves a gap
                              // of 2.3 between them. The third starts at X0 = 36.6 and fills 37.6
                              // to 108.6.
                              const double X0 = -110 + I * 73.3;
                              B.Box(0, V(X0 + 1, -30, 0), V(X0 + 72, 30, 170));
                              for (int32_t D = 0; D < 4; ++D)
                              {
                                  // Four drawer handles 40 cm apart, the highest from 145 to 150
                                  // on a body 170 tall. They stick out to y = -33, so the fronts
                                  // face -y.
                                  B.Box(1, V(X0 + 28, -33, 25 + D * 40), V(X0 + 45, -30, 30 + D * 40));
                              }
                          }
                      }));
    Out.push_back(Kit("SM_RBL_Gurney",
                      {{"Mattress", "MI_RBL_PaintWhite"}, {"Frame", "MI_RBL_Chrome"}, {"Wheels", "MI_RBL_Rubber"}},
                      [](M& B)
                      {
                          B.Box(0, V(-90, -33, 75), V(90, 33, 92));
                          B.Box(1, V(-95, -35, 68), V(95, 35, 75));
                          Legs(B, 1, 90, 32, 68, 4);
                          for (const double X : {-85.0, 85.0})
                          {
                              for (const double Y : {-30.0, 30.0})
                              {
                                  // The centre height equals the radius, 6, so the wheel comes
                                  // down to the floor. The axis runs along y, and the gurney
                                  // therefore rolls along its length.
                                  B.Cylinder(2, V(X, Y - 3, 6), V(X, Y + 3, 6), 6, 8);
                              }
                          }
                          B.Box(1, V(-95, -35, 92), V(-91, 35, 95));
                      }));
    Out.push_back(Kit("SM_RBL_Kiosk",
                      {{"Walls", "MI_RBL_PaintBlue"}, {"Counter", "MI_RBL_Steel"}, {"Sign", "MI_RBL_LampGlow"}},
                      [](M& B)
                      {
                          B.Box(0, V(-110, -60, 0), V(110, 60, 110));
                          B.Box(1, V(-112, -62, 110), V(112, 62, 116));
                          // Side walls stand only at the two x ends, from the counter top at 116
                          // to the roof at 185, so the kiosk is open towards both y sides.
                          for (const double X : {-106.0, 106.0})
                          {
                              B.Box(0, V(X - 4, -60, 116), V(X + 4, 60, 185));
                          }
                          B.Box(0, V(-112, -62, 185), V(112, 62, 200));
                          // The sign starts where the roof ends, at y = -62, and sticks out 2 cm,
                          // which makes -y the customers' side.
                          B.Box(2, V(-80, -64, 188), V(80, -62, 198));
                      }));
    Out.push_back(Kit("SM_RBL_Skip", {{"Body", "MI_RBL_PaintYellow"}, {"Rim", "MI_RBL_Steel"}},
                      [](M& B)
                      {
                          // Three stacked boxes widen from 210 to 240 to 260 cm and stand in for
                          // sloping sides. Each starts where the one below ends, at 40 and 100, so
                          // a changed height has to be carried upwards.
                          B.Box(0, V(-105, -65, 0), V(105, 65, 40));
                          B.Box(0, V(-120, -70, 40), V(120, 70, 100));
                          B.Box(0, V(-130, -75, 100), V(130, 75, 160));
                          B.Box(1, V(-130, -75, 160), V(130, 75, 170));
                      }));
    Out.push_back(Kit("SM_RBL_Jersey", {{"Concrete", "MI_RBL_Concrete"}, {"Stripe", "MI_RBL_PaintRed"}},
                      [](M& B)
                      {
                          B.Box(0, V(-120, -30, 0), V(120, 30, 25));
                          B.Box(0, V(-120, -18, 25), V(120, 18, 60));
                          B.Box(0, V(-120, -10, 60), V(120, 10, 110));
                          // The stripe is 1 cm proud of the upper section on both faces: 11
                          // against a half width of 10. At an equal width the two surfaces would
                          // coincide and flicker.
                          B.Box(1, V(-120, -11, 85), V(120, 11, 95));
                      }));
    Out.push_back(Kit("SM_RBL_Sandbags", {{"Bags", "MI_RBL_Sandbag"}},
                      [](M& B)
                      {
                          for (int32_t Row = 0; Row < 4; ++Row)
                          {
                              // Odd rows move half a bag, 25 cm, so that the joints do not line up
                              // from row to row.
                              const double Shift = (Row % 2) * 25.0;
                              for (int32_t I = 0; I < 4; ++I)
                              {
                                  const double X0 = -100 + Shift + I * 50.0;
                                  // A bag is cut where the wall ends. In a shifted row the last
                                  // one starts at 75 and would reach 123, so it stops at 100 and
                                  // is 25 long; a piece under 10 would be left out.
                                  const double X1 = std::min(X0 + 48.0, 100.0);
                                  if (X1 - X0 < 10.0)
                                  {
                                      continue;
                                  }
                                  // Rows rise by 25 cm while the radius shrinks from 15 to 12, so
                                  // the wall gets narrower towards the top.
                                  B.Cylinder(0, V(X0, 0, Row * 25 + 12.5), V(X1, 0, Row * 25 + 12.5), 15.0 - Row, 8);
                              }
                          }
                          B.Box(0, V(-100, -30, 0), V(100, 30, 8));
                      }));
    Out.push_back(Kit("SM_RBL_Bench", {{"Slats", "MI_RBL_FloorWood"}, {"Frame", "MI_RBL_Steel"}},
                      [](M& B)
                      {
                          for (int32_t I = 0; I < 3; ++I)
                          {
                              // Slats 10 cm deep repeat every 14, which leaves gaps of 4: they lie
                              // at y = -28 to -18, -14 to -4 and 0 to 10.
                              B.Box(0, V(-90, -28 + I * 14, 42), V(90, -18 + I * 14, 47));
                          }
                          // The backrest is on the +y side, behind the last slat, so the bench
                          // faces -y.
                          B.Box(0, V(-90, 20, 50), V(90, 26, 90));
                          for (const double X : {-80.0, 80.0})
                          {
                              B.Box(1, V(X - 3, -30, 0), V(X + 3, 28, 42));
                          }
                      }));
    Out.push_back(
        Kit("SM_RBL_Rack",
            {{"Uprights", "MI_RBL_PaintBlue"}, {"Beams", "MI_RBL_PaintYellow"}, {"Goods", "MI_RBL_Cardboard"}},
            [](M& B)
            {
                for (const double X : {-118.0, 118.0})
                {
                    for (const double Y : {-38.0, 38.0})
                    {
                        B.Box(0, V(X - 4, Y - 4, 0), V(X + 4, Y + 4, 260));
                    }
                }
                // Each shelf is a full board 8 cm thick, not a pair of rails, with upper faces at
                // 18, 103, 188 and 258.
                for (const double Z : {10.0, 95.0, 180.0, 250.0})
                {
                    B.Box(1, V(-118, -40, Z), V(118, 40, Z + 8));
                }
                // The goods start exactly on a shelf's upper face (18, 103 or 188) and end below
                // the next board. Moving a shelf means moving the boxes on it.
                B.Box(2, V(-105, -30, 18), V(-20, 30, 80));
                B.Box(2, V(10, -32, 18), V(100, 32, 70));
                B.Box(2, V(-100, -30, 103), V(-5, 30, 160));
                B.Box(2, V(30, -28, 188), V(105, 28, 235));
            }));
    Out.push_back(Kit("SM_RBL_Counter", {{"Body", "MI_RBL_FloorWood"}, {"Top", "MI_RBL_Plastic"}},
                      [](M& B)
                      {
                          B.Box(0, V(-118, -35, 0), V(118, 35, 100));
                          B.Box(1, V(-120, -40, 100), V(120, 40, 105));
                      }));
    Out.push_back(Kit("SM_RBL_Bed", {{"Sheets", "MI_RBL_PaintWhite"}, {"Frame", "MI_RBL_Chrome"}},
                      [](M& B)
                      {
                          B.Box(0, V(-100, -45, 50), V(100, 45, 68));
                          B.Box(1, V(-105, -48, 40), V(105, 48, 50));
                          Legs(B, 1, 100, 45, 40, 4);
                          // The headboard starts on the frame at z = 50 and sits at the -x end;
                          // the pillow below is put at the same end.
                          B.Box(1, V(-105, -48, 50), V(-100, 48, 100));
                          B.Box(0, V(-98, -35, 68), V(-70, 35, 78));
                      }));
    Out.push_back(Kit("SM_RBL_Planter",
                      {{"Box", "MI_RBL_Concrete"}, {"Soil", "MI_RBL_Dirt"}, {"Leaves", "MI_RBL_Foliage"}},
                      [](M& B)
                      {
                          B.Box(0, V(-100, -100, 0), V(100, 100, 60));
                          // The box is solid, so the soil is a thin sheet on top of it. Its 8 cm
                          // inset leaves the concrete showing as a rim.
                          B.Box(1, V(-92, -92, 60), V(92, 92, 62));
                          B.Box(2, V(-70, -70, 62), V(70, 70, 90));
                      }));
    Out.push_back(Kit("SM_RBL_CarWreck", {{"Shell", "MI_RBL_Burnt"}, {"Rims", "MI_RBL_Steel"}},
                      [](M& B)
                      {
                          B.Box(0, V(-210, -88, 25), V(210, 88, 80));
                          // The cabin runs from -90 to 110, so it sits 10 cm off centre and gives
                          // the wreck a longer hood at the -x end.
                          B.Box(0, V(-90, -80, 80), V(110, 80, 135));
                          for (const double X : {-140.0, 140.0})
                          {
                              for (const double Y : {-80.0, 80.0})
                              {
                                  // The wheels reach y = 90 while the shell ends at 88, so they
                                  // show 2 cm outside it.
                                  B.Cylinder(1, V(X, Y - 10, 32), V(X, Y + 10, 32), 28, 10);
                              }
                          }
                      }));
    Out.push_back(Kit("SM_RBL_RoofUnit", {{"Casing", "MI_RBL_PaintWhite"}, {"Grille", "MI_RBL_Steel"}},
                      [](M& B)
                      {
                          B.Box(0, V(-110, -80, 10), V(110, 80, 110));
                          B.Box(1, V(-100, -70, 0), V(100, 70, 10));
                          // Two fans of radius 40 centred at -45 and 45 leave 10 cm between them.
                          // They begin on the casing's top at 110.
                          B.Cylinder(1, V(-45, 0, 110), V(-45, 0, 115), 40, 16);
                          B.Cylinder(1, V(45, 0, 110), V(45, 0, 115), 40, 16);
                      }));

    // ---- wall tiles: tall barrier walls along x, 200 long ----
    const char* const WallNames[] = {"SM_RBL_BarrierWallA", "SM_RBL_BarrierWallB", "SM_RBL_BarrierWallC"};
    // Read with the same index as WallNames, so both arrays need an entry for each of the three
    // walls.
    const char* const WallPaints[] = {"MI_RBL_PaintYellow", "MI_RBL_PaintRed", "MI_RBL_PaintBlue"};
    for (int32_t I = 0; I < 3; ++I)
    {
        // The index is captured by value because the builder can run long after the loop has
        // ended. The final false makes the tile unbreakable.
        Out.push_back(Kit(
            WallNames[I], {{"Concrete", "MI_RBL_Concrete"}, {"Stripe", WallPaints[I]}},
            [I](M& B)
            {
                // The concrete is 198 long on a 200 cm tile, so tiles set end to end show a 2 cm
                // joint.
                B.Box(0, V(-99, -30, 0), V(99, 30, 45));
                B.Box(0, V(-99, -12, 45), V(99, 12, 230));
                // The stripe drops 40 cm from one variant to the next, to 150, 110 and 70, so the
                // walls differ in more than colour. It is 1 cm proud of the wall on both faces.
                B.Box(1, V(-99, -13, 150 - I * 40), V(99, 13, 170 - I * 40));
                B.Box(0, V(-60 + I * 30, -5, 222), V(-40 + I * 30, 5, 230));
            },
            false));
    }
    Out.push_back(Kit(
        "SM_RBL_HescoWall", {{"Fill", "MI_RBL_Sandbag"}, {"Mesh", "MI_RBL_PaintOlive"}},
        [](M& B)
        {
            for (const double X : {-50.0, 50.0})
            {
                // Each basket's fill is 96 cm wide inside bands of 100, so the mesh stands 2 cm
                // proud while the bands of the two baskets meet at x = 0.
                B.Box(0, V(X - 48, -48, 0), V(X + 48, 48, 225));
                B.Box(1, V(X - 50, -50, 30), V(X + 50, 50, 34));
                B.Box(1, V(X - 50, -50, 120), V(X + 50, 50, 124));
                // The top band is a full sheet over the fill and ends at 230, the same height as
                // the barrier walls above.
                B.Box(1, V(X - 50, -50, 226), V(X + 50, 50, 230));
            }
        },
        false));

    // ---- city buildings (front towards +x) and the horizon ----
    Out.push_back(In(
        "Backdrop", "SM_RBL_City_Tower",
        {{"Body", "MI_RBL_CityBlock"}, {"Windows", "MI_RBL_CityGlass"}, {"Roof", "MI_RBL_Steel"}},
        [](M& B) { Building(B, 1000, 1000, 4000, 12); }, false));
    // Four storeys of 300 cm; the first window band runs from 90 to 240. The long side, 1600, lies
    // along y and so faces +x.
    Out.push_back(In(
        "Backdrop", "SM_RBL_City_Block",
        {{"Body", "MI_RBL_Facade"}, {"Windows", "MI_RBL_CityGlass"}, {"Roof", "MI_RBL_Concrete"}},
        [](M& B) { Building(B, 800, 1600, 1200, 4); }, false));
    // Nine storeys in 2600 cm come to about 289 each. At 600 deep and 2000 wide, it shows its
    // broad side towards +x.
    Out.push_back(In(
        "Backdrop", "SM_RBL_City_Slab",
        {{"Body", "MI_RBL_FacadeDark"}, {"Windows", "MI_RBL_WindowGlow"}, {"Roof", "MI_RBL_Steel"}},
        [](M& B) { Building(B, 600, 2000, 2600, 9); }, false));
    // Unlike the block and the slab, this one is longer along x than along y, so its narrow side
    // faces +x.
    Out.push_back(In(
        "Backdrop", "SM_RBL_City_Low",
        {{"Body", "MI_RBL_Brick"}, {"Windows", "MI_RBL_CityGlass"}, {"Roof", "MI_RBL_Concrete"}},
        [](M& B) { Building(B, 1500, 800, 600, 2); }, false));
    Out.push_back(In(
        "Backdrop", "SM_RBL_HorizonRing", {{"Silhouette", "MI_RBL_Horizon"}},
        [](M& B)
        {
            // 72 blocks round a ring of 10 m radius, 20 to 120 cm tall (a skyline once scaled).
            for (int32_t I = 0; I < 72; ++I)
            {
                // Steps of 5 degrees: 72 of them close the circle.
                const double A = I * 2.0 * 3.14159265358979 / 72.0;
                // The remainder gives uneven heights that are the same in each build, with no
                // random source. Block 1 is 57 tall, block 2 is 94, and block 3 wraps round to 31.
                const double H = 20.0 + std::fmod(I * 37.0, 100.0);
                // The centre lies at 990 and the block reaches 10 further out, so the outer face
                // is at 1000 cm.
                const V C(std::cos(A) * 990.0, std::sin(A) * 990.0, 0.0);
                // AddBox takes a centre and half sizes, unlike the two corners of Box, hence the H
                // * 0.5 in both places. The turn by A keeps the broad side facing the middle.
                // Blocks are 90 wide and about 86 apart, so the ring has no gaps.
                B.Builder.SetSection(0).AddBox(C + V(0, 0, H * 0.5), V(10.0, 45.0, H * 0.5), FQuat(V(0, 0, 1), A));
            }
        },
        false));

    // ---- street furniture of the backdrop scenes ----
    Out.push_back(In(
        "Backdrop", "SM_RBL_LampPost", {{"Pole", "MI_RBL_Steel"}, {"Lamp", "MI_RBL_LampGlow"}},
        [](M& B)
        {
            B.Cylinder(0, V(0, 0, 0), V(0, 0, 600), 8, 8);
            // The arm reaches out towards +x at the top of the pole, and the lamp hangs under its
            // end, from 575 to 590. Turning the mesh therefore decides which side is lit.
            B.Box(0, V(0, -5, 590), V(150, 5, 600));
            B.Box(1, V(120, -15, 575), V(170, 15, 590));
        },
        false));
    Out.push_back(In(
        "Backdrop", "SM_RBL_Tree", {{"Trunk", "MI_RBL_Bark"}, {"Crown", "MI_RBL_Foliage"}},
        [](M& B)
        {
            B.Cylinder(0, V(0, 0, 0), V(0, 0, 300), 18, 8);
            // The crown starts at 260 and the trunk ends at 300, so the trunk runs 40 cm into it
            // and no gap can show.
            B.Box(1, V(-160, -160, 260), V(160, 160, 520));
            B.Box(1, V(-110, -110, 520), V(110, 110, 640));
        },
        false));
    Out.push_back(In(
        "Backdrop", "SM_RBL_BusStop",
        {{"Frame", "MI_RBL_Steel"}, {"Panels", "MI_RBL_CityGlass"}, {"Ad", "MI_RBL_LampGlow"}},
        [](M& B)
        {
            for (const double Y : {-190.0, 190.0})
            {
                // The posts stand at the back, from x = -70 to -60, and the roof reaches forward
                // over them to x = 80, so the shelter opens towards +x.
                B.Box(0, V(-70, Y - 5, 0), V(-60, Y + 5, 260));
            }
            B.Box(0, V(-80, -200, 260), V(80, 200, 270));
            B.Box(1, V(-70, -190, 20), V(-66, 190, 230));
            // The advert panel ends at x = -71, 1 cm behind the glass, which starts at -70. The
            // gap keeps the two surfaces from coinciding.
            B.Box(2, V(-75, 150, 40), V(-71, 190, 200));
            B.Box(0, V(-60, -150, 40), V(-20, 150, 48));
        },
        false));
    Out.push_back(In(
        "Backdrop", "SM_RBL_ShopRow",
        {{"Walls", "MI_RBL_Shopfront"}, {"Windows", "MI_RBL_WindowGlow"}, {"Awnings", "MI_RBL_PaintRed"}},
        [](M& B)
        {
            // A terrace of three shops, 1800 wide along y, 900 deep, front at +x.
            B.Box(0, V(-450, -900, 0), V(450, 900, 1000));
            for (int32_t I = 0; I < 3; ++I)
            {
                // The shop centres lie at -600, 0 and 600, so three fronts of 600 cm fill the 1800
                // cm wall.
                const double Y = -600.0 + I * 600.0;
                B.Box(1, V(450, Y - 220, 40), V(454, Y + 220, 300));
                // The awning starts 10 cm above the window's top edge and reaches 110 cm out from
                // the wall.
                B.Box(2, V(450, Y - 260, 310), V(560, Y + 260, 330));
                // Two upper floors with a pair of windows each. For the middle shop they cover y =
                // -180 to -40 and 40 to 180, and the higher row ends at 880, below the roof at
                // 1000.
                for (const double Z : {450.0, 720.0})
                {
                    B.Box(1, V(450, Y - 180, Z), V(454, Y - 40, Z + 160));
                    B.Box(1, V(450, Y + 40, Z), V(454, Y + 180, Z + 160));
                }
            }
        },
        false));

    // ---- the film crew ----
    Out.push_back(In(
        "Crew", "SM_RBL_FilmLight", {{"Stand", "MI_RBL_Steel"}, {"Head", "MI_RBL_Rubber"}, {"Lens", "MI_RBL_LampGlow"}},
        [](M& B)
        {
            for (int32_t I = 0; I < 3; ++I)
            {
                // 2.0944 radians is a third of a turn, so the three legs spread evenly.
                const double A = I * 2.0944;
                B.Builder.SetSection(0).AddBeam(V(0, 0, 90), V(std::cos(A) * 55, std::sin(A) * 55, 0), V(0, 0, 1), 3,
                                                3);
            }
            // The pole starts at 60, below the point at 90 where the legs join, and ends at 230,
            // inside the head that begins at 220. Both overlaps hide the joints.
            B.Cylinder(0, V(0, 0, 60), V(0, 0, 230), 3, 6);
            B.Box(1, V(-20, -25, 220), V(20, 25, 265));
            // The lens sits on the head's +x face, so the light points towards +x.
            B.Box(2, V(20, -22, 223), V(22, 22, 262));
        },
        false));
    Out.push_back(In(
        "Crew", "SM_RBL_MonitorCart", {{"Cart", "MI_RBL_Steel"}, {"Screens", "MI_RBL_Screen"}},
        [](M& B)
        {
            B.Box(0, V(-35, -45, 10), V(35, 45, 90));
            B.Box(0, V(-30, -40, 90), V(-20, 40, 150));
            // Two screens with a 4 cm gap between them hang on the +x face of the upright panel,
            // which ends at x = -20.
            B.Box(1, V(-20, -40, 110), V(-18, -2, 145));
            B.Box(1, V(-20, 2, 110), V(-18, 40, 145));
        },
        false));
    Out.push_back(In(
        "Crew", "SM_RBL_DirectorChair", {{"Canvas", "MI_RBL_Fabric"}, {"Frame", "MI_RBL_FloorWood"}},
        [](M& B)
        {
            // The legs go up to 70, past the seat at 60, because the canvas back rests on them.
            // The back is on the +y side, so the chair faces -y.
            Legs(B, 1, 28, 25, 70, 4);
            B.Box(0, V(-26, -23, 60), V(26, 23, 63));
            B.Box(0, V(-28, 20, 70), V(28, 25, 110));
        },
        false));
    Out.push_back(In(
        "Crew", "SM_RBL_CameraCase", {{"Shell", "MI_RBL_Rubber"}, {"Latches", "MI_RBL_Chrome"}},
        [](M& B)
        {
            B.Box(0, V(-45, -30, 0), V(45, 30, 40));
            // One box through the whole case shows 1 cm on both sides, so a single call makes a
            // front and a back latch.
            B.Box(1, V(-30, -31, 28), V(-20, 31, 34));
            B.Box(1, V(20, -31, 28), V(30, 31, 34));
        },
        false));
    Out.push_back(In(
        "Crew", "SM_RBL_CableReel", {{"Drum", "MI_RBL_FloorWood"}, {"Cable", "MI_RBL_Rubber"}},
        [](M& B)
        {
            // The flange's centre height equals its radius, 35, so the reel stands on its rim. The
            // cable's radius of 24 keeps it 11 cm off the floor.
            B.Cylinder(0, V(0, -25, 35), V(0, -20, 35), 35, 12);
            B.Cylinder(0, V(0, 20, 35), V(0, 25, 35), 35, 12);
            B.Cylinder(1, V(0, -20, 35), V(0, 20, 35), 24, 12);
        },
        false));
    Out.push_back(In(
        "Crew", "SM_RBL_AppleBoxes", {{"Boxes", "MI_RBL_FloorWood"}},
        [](M& B)
        {
            B.Box(0, V(-25, -15, 0), V(25, 15, 20));
            // The upper box has the same size as the lower one but is moved by 3 and 2 cm, which
            // makes the stack look set down by hand.
            B.Box(0, V(-22, -13, 20), V(28, 17, 40));
        },
        false));

    // ---- roadside, street and roof dressing (breakable) ----
    Out.push_back(In("Street", "SM_RBL_TrafficCone", {{"Cone", "MI_RBL_PaintRed"}, {"Base", "MI_RBL_Rubber"}},
                     [](M& B)
                     {
                         B.Box(1, V(-22, -22, 0), V(22, 22, 4));
                         // Two cylinders of radius 14 and 8 stand in for the taper. The first
                         // starts on the base at 4 and the second where the first ends, at 30.
                         B.Cylinder(0, V(0, 0, 4), V(0, 0, 30), 14, 10);
                         B.Cylinder(0, V(0, 0, 30), V(0, 0, 70), 8, 10);
                     }));
    Out.push_back(In("Street", "SM_RBL_TrashBin", {{"Bin", "MI_RBL_PaintGreen"}, {"Lid", "MI_RBL_Rubber"}},
                     [](M& B)
                     {
                         B.Box(0, V(-30, -30, 0), V(30, 30, 95));
                         B.Box(1, V(-33, -33, 95), V(33, 33, 102));
                     }));
    Out.push_back(In("Street", "SM_RBL_RoadBarrier", {{"Board", "MI_RBL_PaintYellow"}, {"Feet", "MI_RBL_Rubber"}},
                     [](M& B)
                     {
                         // This piece has its length along y, against the general rule: the feet
                         // stand at -70 and 70 and the board spans 160 cm, with its broad face
                         // towards +x.
                         for (const double Y : {-70.0, 70.0})
                         {
                             B.Box(1, V(-25, Y - 5, 0), V(25, Y + 5, 6));
                             B.Box(1, V(-3, Y - 3, 0), V(3, Y + 3, 100));
                         }
                         B.Box(0, V(-3, -80, 70), V(3, 80, 95));
                     }));
    Out.push_back(In("Street", "SM_RBL_RoadSign", {{"Post", "MI_RBL_Steel"}, {"Face", "MI_RBL_PaintBlue"}},
                     [](M& B)
                     {
                         B.Box(0, V(-4, -4, 0), V(4, 4, 220));
                         // The face begins at x = 4, the post's front, so it covers the post when
                         // seen from +x and the post shows from behind.
                         B.Box(1, V(4, -45, 150), V(7, 45, 215));
                     }));
    Out.push_back(In("Street", "SM_RBL_Hydrant", {{"Body", "MI_RBL_PaintRed"}, {"Caps", "MI_RBL_Chrome"}},
                     [](M& B)
                     {
                         B.Cylinder(0, V(0, 0, 0), V(0, 0, 70), 13, 10);
                         B.Cylinder(1, V(0, 0, 70), V(0, 0, 82), 9, 10);
                         // A single cylinder through the body makes both side outlets: it reaches
                         // 22 and the body's radius is 13, so 9 cm show on each side.
                         B.Cylinder(1, V(0, -22, 45), V(0, 22, 45), 5, 8);
                     }));
    Out.push_back(In("Street", "SM_RBL_NewsBox", {{"Box", "MI_RBL_PaintBlue"}, {"Window", "MI_RBL_CityGlass"}},
                     [](M& B)
                     {
                         B.Box(0, V(-25, -25, 0), V(25, 25, 110));
                         B.Box(1, V(25, -18, 60), V(27, 18, 95));
                     }));
    Out.push_back(In("Street", "SM_RBL_WaterTank", {{"Tank", "MI_RBL_FloorWood"}, {"Legs", "MI_RBL_Steel"}},
                     [](M& B)
                     {
                         Legs(B, 1, 60, 60, 80, 6);
                         // The tank starts at 80, the height given to the legs.
                         B.Cylinder(0, V(0, 0, 80), V(0, 0, 230), 62, 16);
                     }));
    Out.push_back(In("Street", "SM_RBL_RoofVent", {{"Hood", "MI_RBL_Chrome"}, {"Base", "MI_RBL_Steel"}},
                     [](M& B)
                     {
                         B.Box(1, V(-40, -40, 0), V(40, 40, 20));
                         B.Cylinder(0, V(0, 0, 20), V(0, 0, 80), 28, 12);
                     }));

    // ---- wall decor (back at x = 0, front towards +x) ----
    Out.push_back(In("Decor", "SM_RBL_Picture", {{"Frame", "MI_RBL_Bark"}, {"Canvas", "MI_RBL_PaintBlue"}},
                     [](M& B)
                     {
                         // The frame is a full board with the canvas laid 1 cm in front, leaving a
                         // 5 cm border. The picture is centred on z = 0, so its origin is where it
                         // hangs on the wall.
                         B.Box(0, V(0, -45, -32), V(4, 45, 32));
                         B.Box(1, V(4, -40, -27), V(5, 40, 27));
                     }));
    Out.push_back(In("Decor", "SM_RBL_NoticeBoard", {{"Board", "MI_RBL_Cardboard"}, {"Notes", "MI_RBL_Paper"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -60, -40), V(3, 60, 40));
                         B.Box(1, V(3, -50, -5), V(4, -20, 30));
                         B.Box(1, V(3, 5, -30), V(4, 40, 10));
                     }));
    Out.push_back(In("Decor", "SM_RBL_Clock", {{"Rim", "MI_RBL_Rubber"}, {"Face", "MI_RBL_Paper"}},
                     [](M& B)
                     {
                         // The axis runs along x, out from the wall. The face has radius 15 on a
                         // rim of 18, so a ring of 3 cm stays visible.
                         B.Cylinder(0, V(0, 0, 0), V(4, 0, 0), 18, 16);
                         B.Cylinder(1, V(4, 0, 0), V(5, 0, 0), 15, 16);
                     }));
    Out.push_back(In("Decor", "SM_RBL_Extinguisher", {{"Body", "MI_RBL_PaintRed"}, {"Valve", "MI_RBL_Chrome"}},
                     [](M& B)
                     {
                         B.Box(1, V(0, -8, -30), V(2, 8, 30));
                         // The body's centre at x = 10 less its radius of 8 gives 2, just touching
                         // the front of the back plate.
                         B.Cylinder(0, V(10, 0, -30), V(10, 0, 20), 8, 10);
                         B.Box(1, V(6, -3, 20), V(14, 3, 30));
                     }));
    Out.push_back(In("Decor", "SM_RBL_ExitSign", {{"Case", "MI_RBL_PaintWhite"}, {"Glow", "MI_RBL_PaintGreen"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -20, -10), V(8, 20, 10));
                         B.Box(1, V(8, -17, -7), V(9, 17, 7));
                     }));
    Out.push_back(In("Decor", "SM_RBL_WallShelf", {{"Shelf", "MI_RBL_FloorWood"}, {"Goods", "MI_RBL_Cardboard"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -50, -2), V(22, 50, 2));
                         // The goods stand at z = 2, the shelf's upper face, and differ in size so
                         // that the shelf does not look regular.
                         B.Box(1, V(2, -40, 2), V(18, -15, 26));
                         B.Box(1, V(2, 5, 2), V(16, 30, 18));
                     }));
    Out.push_back(In("Decor", "SM_RBL_Whiteboard", {{"Frame", "MI_RBL_Chrome"}, {"Board", "MI_RBL_PaintWhite"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -75, -50), V(3, 75, 50));
                         B.Box(1, V(3, -72, -47), V(4, 72, 47));
                     }));
    Out.push_back(In("Decor", "SM_RBL_PipeRun", {{"Pipes", "MI_RBL_Steel"}},
                     [](M& B)
                     {
                         // Both pipes run at x = 8. With radii of 6 and 4 they stay 2 and 4 cm off
                         // the wall, and a centre distance of 16 leaves 6 cm between them.
                         B.Cylinder(0, V(8, -90, 0), V(8, 90, 0), 6, 8);
                         B.Cylinder(0, V(8, -90, 16), V(8, 90, 16), 4, 8);
                         B.Box(0, V(0, -70, -8), V(3, -60, 24));
                         B.Box(0, V(0, 60, -8), V(3, 70, 24));
                     }));
    Out.push_back(In("Decor", "SM_RBL_WallVent", {{"Grille", "MI_RBL_Chrome"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -30, -20), V(4, 30, 20));
                         for (int32_t I = 0; I < 5; ++I)
                         {
                             // Five slats 3 cm high repeat every 8 cm; the last lies from 16 to
                             // 19, inside the plate's edge at 20.
                             B.Box(0, V(4, -28, -16 + I * 8), V(6, 28, -13 + I * 8));
                         }
                     }));
    Out.push_back(In("Decor", "SM_RBL_AcBox", {{"Casing", "MI_RBL_PaintWhite"}, {"Fan", "MI_RBL_Steel"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -45, -30), V(30, 45, 30));
                         // The fan is set 10 cm off centre: with a radius of 22 it covers y = -12
                         // to 32 on a casing that ends at 45.
                         B.Cylinder(1, V(30, 10, 0), V(31, 10, 0), 22, 12);
                     }));
    Out.push_back(In("Decor", "SM_RBL_ShopSign", {{"Board", "MI_RBL_PaintRed"}, {"Letters", "MI_RBL_LampGlow"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -120, -30), V(10, 120, 30));
                         B.Box(1, V(10, -100, -15), V(12, 100, 15));
                     }));
    Out.push_back(In("Decor", "SM_RBL_DrainPipe", {{"Pipe", "MI_RBL_Steel"}},
                     [](M& B)
                     {
                         // The pipe's centre is at x = 8 with radius 5, so it begins at 3 and
                         // sinks 1 cm into the two brackets, which end at 4.
                         B.Cylinder(0, V(8, 0, -150), V(8, 0, 150), 5, 8);
                         B.Box(0, V(0, -6, -120), V(4, 6, -110));
                         B.Box(0, V(0, -6, 110), V(4, 6, 120));
                     }));

    // ---- floor furniture (back at x = 0, front towards +x, standing on z = 0) ----
    Out.push_back(In("Decor", "SM_RBL_FilingCabinet", {{"Body", "MI_RBL_Steel"}, {"Handles", "MI_RBL_Chrome"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -23, 0), V(60, 23, 130));
                         for (int32_t D = 0; D < 4; ++D)
                         {
                             // Handles repeat every 30 cm, the top one from 110 to 114 on a
                             // cabinet 130 tall.
                             B.Box(1, V(60, -8, 20 + D * 30), V(62, 8, 24 + D * 30));
                         }
                     }));
    Out.push_back(In("Decor", "SM_RBL_Bookshelf", {{"Case", "MI_RBL_FloorWood"}, {"Books", "MI_RBL_PaintBlue"}},
                     [](M& B)
                     {
                         // Bottom, top, two sides and a back leave the case open towards +x, so
                         // the books inside can be seen.
                         B.Box(0, V(0, -50, 0), V(35, 50, 3));
                         B.Box(0, V(0, -50, 177), V(35, 50, 180));
                         B.Box(0, V(0, -50, 0), V(35, -47, 180));
                         B.Box(0, V(0, 47, 0), V(35, 50, 180));
                         B.Box(0, V(0, -50, 0), V(2, 50, 180));
                         for (int32_t S = 0; S < 4; ++S)
                         {
                             B.Box(0, V(0, -47, 45 * S), V(35, 47, 45 * S + 2));
                             // Each row of books is 8 cm shorter than the one below, as if books
                             // were missing. For S = 3 they stand from 137 to 167 and end at y =
                             // -4, under the top board at 177.
                             B.Box(1, V(4, -44, 45 * S + 2), V(28, 20 - S * 8, 45 * S + 32));
                         }
                     }));
    Out.push_back(In("Decor", "SM_RBL_PlantPot", {{"Pot", "MI_RBL_Concrete"}, {"Leaves", "MI_RBL_Foliage"}},
                     [](M& B)
                     {
                         // The centre is moved to x = 25 so that the pot, with its radius of 22,
                         // starts at 3 and does not reach into the wall.
                         B.Cylinder(0, V(25, 0, 0), V(25, 0, 40), 22, 12);
                         B.Box(1, V(5, -25, 40), V(50, 25, 120));
                     }));
    Out.push_back(In("Decor", "SM_RBL_Locker", {{"Doors", "MI_RBL_PaintGreen"}, {"Vents", "MI_RBL_Steel"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -60, 0), V(45, 60, 190));
                         for (int32_t I = 0; I < 3; ++I)
                         {
                             // One vent for each of three doors, 30 wide and repeated every 40:
                             // the last covers y = 25 to 55. The doors themselves are a single
                             // box.
                             B.Box(1, V(45, -55 + I * 40, 160), V(46, -25 + I * 40, 175));
                         }
                     }));
    Out.push_back(In("Decor", "SM_RBL_VendingMachine", {{"Body", "MI_RBL_PaintRed"}, {"Window", "MI_RBL_Screen"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -45, 0), V(75, 45, 185));
                         // The window stops at y = 15 on a front that reaches 45, leaving a plain
                         // strip on the +y side.
                         B.Box(1, V(75, -38, 70), V(77, 15, 170));
                     }));
    Out.push_back(In("Decor", "SM_RBL_WaterCooler", {{"Body", "MI_RBL_PaintWhite"}, {"Bottle", "MI_RBL_Glass"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -16, 0), V(32, 16, 100));
                         B.Cylinder(1, V(16, 0, 100), V(16, 0, 140), 13, 10);
                     }));
    Out.push_back(In("Decor", "SM_RBL_Sideboard", {{"Body", "MI_RBL_FloorWood"}, {"Knobs", "MI_RBL_Chrome"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -80, 10), V(45, 80, 85));
                         Legs(B, 0, 22.5, 80, 10, 5);
                         B.Box(1, V(45, -42, 60), V(47, -38, 64));
                         B.Box(1, V(45, 38, 60), V(47, 42, 64));
                     }));
    Out.push_back(In("Decor", "SM_RBL_MedCart",
                     {{"Body", "MI_RBL_PaintWhite"}, {"Drawers", "MI_RBL_PaintBlue"}, {"Wheels", "MI_RBL_Rubber"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -35, 12), V(50, 35, 100));
                         for (int32_t D = 0; D < 3; ++D)
                         {
                             // Drawer fronts 18 cm high repeat every 25, leaving 7 between them;
                             // the top one ends at 93, below the body's edge at 100.
                             B.Box(1, V(50, -30, 25 + D * 25), V(51, 30, 43 + D * 25));
                         }
                         // One block stands in for the wheels. It is inset by 5 cm and ends at 12,
                         // where the body starts.
                         B.Box(2, V(5, -30, 0), V(45, 30, 12));
                     }));
    Out.push_back(In("Decor", "SM_RBL_AmmoCrates", {{"Crates", "MI_RBL_PaintOlive"}, {"Stencil", "MI_RBL_PaintYellow"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -55, 0), V(45, 55, 35));
                         B.Box(0, V(2, -50, 35), V(43, 45, 70));
                         B.Box(1, V(45, -30, 45), V(46, 10, 60));
                     }));
    Out.push_back(In("Decor", "SM_RBL_PalletStack", {{"Pallets", "MI_RBL_FloorWood"}, {"Wrap", "MI_RBL_Cardboard"}},
                     [](M& B)
                     {
                         B.Box(0, V(0, -60, 0), V(100, 60, 15));
                         B.Box(1, V(5, -55, 15), V(95, 55, 110));
                     }));

    // ---- ceiling fittings (top at z = 0, length along x) ----
    Out.push_back(In("Decor", "SM_RBL_StripLight", {{"Housing", "MI_RBL_PaintWhite"}, {"Tube", "MI_RBL_LampGlow"}},
                     [](M& B)
                     {
                         // The housing hangs from z = 0 down to -8 and the tube goes on to -10, so
                         // the glowing part is what shows from below.
                         B.Box(0, V(-60, -10, -8), V(60, 10, 0));
                         B.Box(1, V(-56, -6, -10), V(56, 6, -8));
                     }));
    Out.push_back(In("Decor", "SM_RBL_Duct", {{"Duct", "MI_RBL_Chrome"}, {"Hangers", "MI_RBL_Steel"}},
                     [](M& B)
                     {
                         B.Box(0, V(-100, -25, -55), V(100, 25, -15));
                         // The hangers fill the 15 cm between the duct's top and the ceiling; if
                         // the duct moves, their lower end at -15 must follow.
                         B.Box(1, V(-80, -2, -15), V(-76, 2, 0));
                         B.Box(1, V(76, -2, -15), V(80, 2, 0));
                     }));
    Out.push_back(In("Decor", "SM_RBL_PanelLight", {{"Frame", "MI_RBL_PaintWhite"}, {"Panel", "MI_RBL_LampGlow"}},
                     [](M& B)
                     {
                         B.Box(0, V(-30, -30, -5), V(30, 30, 0));
                         B.Box(1, V(-27, -27, -6), V(27, 27, -5));
                     }));
    Out.push_back(In("Decor", "SM_RBL_Pendant",
                     {{"Cord", "MI_RBL_Rubber"}, {"Shade", "MI_RBL_PaintGreen"}, {"Bulb", "MI_RBL_LampGlow"}},
                     [](M& B)
                     {
                         B.Cylinder(0, V(0, 0, -60), V(0, 0, 0), 1, 6);
                         // The shade is a solid cylinder, so the bulb is placed under it, from -84
                         // to -80, where it can be seen. The cord ends at -60, where the shade
                         // begins.
                         B.Cylinder(1, V(0, 0, -80), V(0, 0, -60), 22, 12);
                         B.Cylinder(2, V(0, 0, -84), V(0, 0, -80), 8, 8);
                     }));
    Out.push_back(In("Decor", "SM_RBL_CeilingFan", {{"Hub", "MI_RBL_Chrome"}, {"Blades", "MI_RBL_FloorWood"}},
                     [](M& B)
                     {
                         B.Cylinder(0, V(0, 0, -40), V(0, 0, 0), 3, 6);
                         B.Cylinder(0, V(0, 0, -50), V(0, 0, -40), 10, 10);
                         // Two crossed bars through the hub make four blades. They lie at -48 to
                         // -46, inside the hub's -50 to -40.
                         B.Box(1, V(-65, -7, -48), V(65, 7, -46));
                         B.Box(1, V(-7, -65, -48), V(7, 65, -46));
                     }));
    return Out;
}
} // namespace

// Returns a reference to one list that lasts until the program ends, so callers may keep pointers
// into it and need not copy it.
const std::vector<FRBLStandInMeshDesc>& RBLLocationStandInMeshes()
{
    // The static local is filled on the first call, and later calls reuse it. C++ makes this first
    // fill happen once even when threads arrive together.
    static const std::vector<FRBLStandInMeshDesc> Meshes = MakeMeshes();
    return Meshes;
}
