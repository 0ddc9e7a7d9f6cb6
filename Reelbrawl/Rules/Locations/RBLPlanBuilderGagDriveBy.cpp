/*
 * Builds a scene around cars carrying armed riders, in one of two forms. With carLane set, two or
 * three cars cross the set along the street in two lanes; otherwise a single car drives in from
 * the far end towards the mark. Both forms seat their riders through PlaceRider, which sorts the
 * names into drivers and shooters. Those names, a barrel and heavy cover then make up the answers.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Cast/RBLCarSeats.h"
#include "Locations/RBLGagAnswer.h"
#include "Locations/RBLSeedHash.h"

#include "Core/MathUtil.h"

#include <algorithm>

namespace
{
// Indexed by a car's model number; the name also completes the car's type string, as in Car_Sedan.
const char* const CarModels[3] = {"Sedan", "Suv", "Hatch"};

// One car of the street form, for the duration of the recipe.
struct FStreetCar
{
    std::int32_t model = 0;
    FVector at = FVector(0.0, 0.0, 0.0);
    std::int32_t yaw = 0;
    std::int32_t riders = 0;
    std::int32_t speed = 0;
    std::int32_t enterAfter = 0;
    // Extra distance the car starts behind the first one. It is also added to the travel length,
    // so the car still reaches the end of the street.
    std::int32_t lead = 0;
    // The order in which seats are filled. Seat 0 is the driver's.
    std::int32_t seats[4] = {0, 1, 2, 3};
    const char* label = "";
    const char* hint = "";
};

// A local seat position turned by a whole-degree yaw about the vertical axis.
FVector TurnSeat(const FVector& Seat, std::int32_t Yaw)
{
    // A plane rotation with Dir as the unit vector of the yaw. At 90 degrees a seat at (100, 20)
    // lands at (-20, 100), and its height stays.
    const FVector Dir = RBLYawDirection(Yaw);
    return FVector(Seat.X * Dir.X - Seat.Y * Dir.Y, Seat.X * Dir.Y + Seat.Y * Dir.X, Seat.Z);
}
} // namespace

// Cars full of shooters come down the street, turn and come back.
void FRBLPlanBuilder::BuildDriveBy(std::vector<FRBLPlanSolution>& Answers)
{
    // The three draws are made before the form is chosen, so both forms take the same numbers from
    // the shared stream. Adding or moving a draw shifts the ones that follow.
    const float U1 = setupStream.GetFraction();
    const float U2 = setupStream.GetFraction();
    const float U3 = setupStream.GetFraction();
    const std::int32_t D = U1 >= 0.5f ? 1 : 0;
    std::int32_t Paint = static_cast<std::int32_t>(6.0f * U3);
    // This heat bit takes 4 off the entry delay of each car in either form.
    const bool bRush = (HeatBits() & 8) != 0;

    std::vector<std::string> Drivers;
    std::vector<std::string> Shooters;
    std::int32_t Riders = 0;
    // Seats one rider at a world position. It captures by reference, so the rider count and both
    // name lists run on from car to car, and passing seat 0 is what makes a man the driver.
    auto PlaceRider = [&](const FVector& At, std::int32_t Seat, std::int32_t Yaw)
    {
        const bool bDriver = Seat == 0;
        const std::int32_t Index = AddActor(
            ERBLPlanActorType::Cast, "Rider", bDriver ? "Driver" : "Drive-By Shooter",
            bDriver ? "He drives - shoot him and the car goes nowhere. Cut him and the next man takes the wheel"
                    : "He rides in with the car - cut him and the seat is empty",
            "threat", At);
        FRBLPlanActor& Rider = CurrentSetup().actors[Index];
        Rider.yaw = Yaw;
        Rider.scale = 92;
        Rider.cuttable = true;
        Rider.seated = true;
        Rider.weapon = ERBLWeapon::Pistol;
        Rider.health = 1;
        // Staggers the first shots over the riders of all cars: 8, 13, 18 and so on.
        Rider.firstShot = 5 * Riders + 8;
        Rider.burst = bDriver ? 14 : 10;
        Rider.aimError = bDriver ? 55 : 38;
        Rider.range = 2400;
        Rider.seed = static_cast<std::int32_t>(RBLSeedHash(static_cast<std::uint32_t>(plan->seed),
                                                           static_cast<std::uint32_t>(Index + setupIndex * 1000), 17));
        ++Riders;
        (bDriver ? Drivers : Shooters).push_back(Rider.name);
    };

    const float Mx = static_cast<float>(mark.X);
    const float W = static_cast<float>(halfWidth);
    if (carLane)
    {
        // The cars start and end 1500 units beyond the side edges of the set: a half width of 500
        // gives 2000.
        const float Wide = RBLRound10(W + 1500.0f);
        const float A = RBLRound10(Mx + 480.0f);
        // Always a model other than D. The three indexes add up to 3, so 3 - D - Second below is
        // the one left over: D 0 and Second 2 leave 1.
        const std::int32_t Second = U2 >= 0.5f ? 2 : 1 - D;
        std::vector<FStreetCar> Cars(2);
        Cars[0] = {D,
                   FVector(A, -Wide, 0.0),
                   90,
                   depth >= 3 ? 3 : 2,
                   900,
                   bRush ? 2 : 6,
                   0,
                   {0, 1, 2, 3},
                   "Their Car",
                   "It comes down the street when the scene goes hot, turns at the end and comes back. "
                   "Shoot the driver or a tyre and it stops; so does something heavy in its lane."};
        Cars[1] = {Second,
                   FVector(A + 520.0f, Wide, 0.0),
                   -90,
                   depth >= 2 ? 2 : 1,
                   840,
                   bRush ? 16 : 20,
                   0,
                   {0, 3, 1, 2},
                   "The Second Car",
                   "It comes the other way, in the far lane, a moment after the first - and round again."};
        if (depth == 5 || (depth >= 3 && (HeatBits() & 4) != 0))
        {
            Cars.push_back({3 - D - Second,
                            FVector(A, -Wide - 1000.0f, 0.0),
                            90,
                            2,
                            900,
                            bRush ? 9 : 13,
                            1000,
                            {0, 1, 2, 3},
                            "The Third Car",
                            "It follows the first down the street."});
        }
        for (const FStreetCar& Car : Cars)
        {
            const char* Model = CarModels[Car.model];
            const std::int32_t Seats = RBLCarSeatCount(Model);
            for (std::int32_t J = 0; J < std::min(Car.riders, Seats); ++J)
            {
                // A seat the model lacks is replaced by the rider's own number. In a car with
                // three seats, the second car's J 1 asks for seat 3 and gets seat 1.
                const std::int32_t Seat = Car.seats[J] < Seats ? Car.seats[J] : J;
                PlaceRider(Car.at + TurnSeat(RBLCarSeatLocation(Model, Seat), Car.yaw), Seat, Car.yaw);
            }
            // The travel length is twice Wide plus the lead. With Wide 2000, the third car starts
            // at Y -3000 and covers 5000, ending at Y 2000 like the first.
            AddCar(std::string("Car_") + Model, Car.label, Car.hint, Car.at, Car.yaw, Car.speed,
                   FMath::RoundToInt(2.0f * Wide) + Car.lead, Car.enterAfter, FVector(520.0, Car.lead, Paint % 6));
            // Steps of 2 taken modulo 6 give up to three cars different values: starting from 5
            // they are 5, 1 and 3.
            Paint += 2;
        }
        AddEntrance(ERBLSide::Front, 0);
        AddGoon("guard", false);
        if (depth > 1)
        {
            AddGoon("guard", true);
        }
        const std::string Cover = AddHeavyCover(nullptr, "Drag it across their lane", "answer");
        const std::string Barrel = AddBarrel();
        // The barrel and the cover stand in lane A just inside the negative Y edge, where the
        // first car comes in, and the third behind it.
        AddAnswer(Answers, FRBLGagAnswer("Add a barrel in the road where their car comes in: it goes off under it")
                               .Barrel(Barrel, FVector(A, 200.0f - W, 0.0))
                               .Answer);
        AddAnswer(Answers, FRBLGagAnswer("Drag the heavy cover across their lane: the cars stop at the end of the set")
                               .Move(Cover, FVector(A, 330.0f - W, 0.0), 0)
                               .Answer);
        // Shooters are preferred, with drivers filling in. With a single shooter, Last becomes a
        // driver, so the two cuts do not name the same man.
        const std::string First = !Shooters.empty() ? Shooters.front() : (Drivers.empty() ? "" : Drivers.front());
        const std::string Last = Shooters.size() >= 2 ? Shooters.back() : (Drivers.empty() ? "" : Drivers.back());
        AddAnswer(Answers,
                  FRBLGagAnswer("Cut two of the riders: the cars arrive half empty").Cut(First).Cut(Last).Answer);
        return;
    }

    // The single-car form starts here. This extra draw puts its lane on one side of the centre
    // line or the other.
    const float Sign = setupStream.GetFraction() >= 0.5f ? 1.0f : -1.0f;
    const float Lane = RBLRound10(0.45f * W * Sign);
    const FVector C(RBLRound10(static_cast<float>(maxX) - 340.0f), Lane, 0.0);
    // The car comes from high X. Below depth 3 it ends its run 320 units before reaching the mark;
    // from depth 3 on it goes 260 past it.
    const float Stop = depth < 3 ? Mx + 320.0f : Mx - 260.0f;
    // The route and a wide circle around the start are registered before guards, cover and barrel
    // are added.
    lanes.push_back({C, FVector(Stop, Lane, 0.0), 60.0f});
    AddCircle(C, 300.0f);
    const char* Model = CarModels[D];
    const std::int32_t Count = 2 + (depth > 2 ? 1 : 0);
    for (std::int32_t T = 0; T < Count; ++T)
    {
        // T is used directly as the seat number, so the model needs at least as many seats as
        // Count. Seat 0 comes first, which gives the car its driver.
        PlaceRider(C + TurnSeat(RBLCarSeatLocation(Model, T), 180), T, 180);
    }
    AddCar(std::string("Car_") + Model, "Their Car",
           "It drives in when the scene goes hot. Something heavy in the road stops it.", C, 180, 620,
           FMath::RoundToInt(C.X - Stop), bRush ? 6 : 10, FVector(0.0, 0.0, Paint));
    AddEntrance(ERBLSide::Front, 0);
    AddGoon("guard", false);
    AddGoon("guard", true);
    const std::string Cover = AddHeavyCover(nullptr, "Drag it into the road", "answer");
    const std::string Barrel = AddBarrel();
    // Barrel and cover share the car's Lane value and lie farther out than its stopping point, so
    // a car starting beyond them meets them on its way.
    AddAnswer(Answers, FRBLGagAnswer("Add a barrel on the car's route")
                           .Barrel(Barrel, FVector(RBLRound10(Mx + 560.0f), Lane, 0.0))
                           .Answer);
    AddAnswer(Answers, FRBLGagAnswer("Drag the heavy cover into the road: the car stops short")
                           .Move(Cover, FVector(RBLRound10(Mx + 680.0f), Lane, 0.0), 90)
                           .Answer);
    AddAnswer(Answers, FRBLGagAnswer("Cut two of the riders: the car arrives half empty")
                           .Cut(Drivers.empty() ? "" : Drivers.front())
                           .Cut(Shooters.empty() ? "" : Shooters.front())
                           .Answer);
}
