#pragma once

#include <cstdint>

// The vocabulary of a location plan. Every value is stored as one unsigned byte; the names,
// titles and descriptions that go with them are in RBLPlanVocabulary.h.

// The gag of a setup: the recipe that lays out its problem. None (16) only marks an absent second gag.
enum class ERBLGag : std::uint8_t
{
    Heavy = 0,
    Crossfire = 1,
    Barricade = 2,
    PowderTrail = 3,
    EmptyHands = 4,
    BehindYou = 5,
    HighGround = 6,
    Bystanders = 7,
    DriveBy = 8,
    Glass = 9,
    Chargers = 10,
    SniperDuel = 11,
    TheBoss = 12,
    FinalStand = 13,
    FistFight = 14,
    SwordFight = 15,
    None = 16
};

enum class ERBLTheme : std::uint8_t
{
    Warehouse = 0,
    Office = 1,
    Highway = 2,
    Hospital = 3,
    Mall = 4,
    Military = 5,
    House = 6
};

// The architecture around a setup's stage.
enum class ERBLSetShape : std::uint8_t
{
    Room = 0,
    Atrium = 1,
    Street = 2,
    Towers = 3,
    Rooftops = 4
};

// Where an entrance lies, seen from the mark (which faces +x).
enum class ERBLSide : std::uint8_t
{
    Front = 0,
    Left = 1,
    Right = 2,
    Behind = 3,
    Above = 4
};

enum class ERBLPlanActorType : std::uint8_t
{
    Cast = 0,   // an enemy, bystander or boss
    Prop = 1,   // a prop, or a shut door when its slot begins with "Shut_"
    Pickup = 2, // a weapon item
    Barrel = 3,
    Car = 4
};

// One edit of a planted answer.
enum class ERBLEditVerb : std::uint8_t
{
    None = 0,
    Cut = 1,
    Restore = 2,
    Move = 3,
    Block = 4 // move a prop onto the threshold of a door
};
