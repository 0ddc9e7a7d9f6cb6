/*
 * Holds the fixed words and numbers of the locations in constant tables and gives them out by
 * index or by name. The index lookups go through ClampedEntry, so a number out of range gives the
 * first or last row instead of an error. RBLParseTheme turns typed text into a theme index, and
 * RBLKitPieceSize searches its table by name. Nothing here changes at run time; what has to be
 * kept is the order of the rows, because tables for the same subject are matched by position
 * alone.
 */
#include "Locations/RBLPlanVocabulary.h"

#include "Core/StringUtil.h"

namespace
{
// N is taken from the array itself, so a table can grow without a change here. An index of -3
// gives the first entry, and 99 gives the last of a shorter table. The result refers into the
// table and is not a copy.
template <typename T, std::size_t N> const T& ClampedEntry(const T (&Table)[N], std::int32_t Index)
{
    const std::int32_t Last = static_cast<std::int32_t>(N) - 1;
    return Table[Index < 0 ? 0 : (Index > Last ? Last : Index)];
}

// GagNames and GagDescriptions have 16 entries each and share one index: 13 is "Final Stand" in
// the first and the line about every door in the second. A new gag needs an entry at the same
// place in both; if one table were shorter, the clamp would quietly give its last text.
constexpr const char* GagNames[] = {
    "Heavy",    "Crossfire", "Barricade", "Powder Trail", "Empty Hands", "Behind You",  "High Ground", "Bystanders",
    "Drive-By", "Glass",     "Chargers",  "Sniper Duel",  "The Boss",    "Final Stand", "Fist Fight",  "Sword Fight"};

constexpr const char* GagDescriptions[] = {"An armored gunner covers the room.",
                                           "Two groups face each other - and you are between them.",
                                           "Too many of them come through one door.",
                                           "They all run past the same spot.",
                                           "There is no gun within reach.",
                                           "Someone is behind you.",
                                           "Snipers hold the high ground.",
                                           "Bystanders stand in the line of fire.",
                                           "Cars full of shooters come down the street, turn and come back.",
                                           "They shoot from behind the glass.",
                                           "They rush you from two doors.",
                                           "Rifles on the far rooftops. They have all day, and so does yours.",
                                           "He takes a lot of killing, and he calls for help.",
                                           "They come through every door. The heavy comes last.",
                                           "No guns on this set. They come at you with their hands - use yours.",
                                           "No guns on this set. They come with blades - yours is on the bench."};

// These names are input as well as output: RBLParseTheme compares typed text with them, so
// rewording one changes what is accepted. Their order is the theme index shared by ThemeTitles,
// GlassNames, Modifiers and Templates.
constexpr const char* ThemeNames[] = {"Warehouse", "Office", "Highway", "Hospital", "Mall", "Military", "House"};

constexpr const char* ThemeTitles[] = {"THE WAREHOUSE",     "THE OFFICE TOWER",  "THE HIGHWAY", "THE HOSPITAL",
                                       "THE SHOPPING MALL", "THE MILITARY BASE", "THE HOUSE"};

constexpr const char* ShapeNames[] = {"Room", "Atrium", "Street", "Towers", "Rooftops"};

// CheckFinalStand puts these words straight into its sentences, which is why they are in lower
// case.
constexpr const char* SideNames[] = {"front", "left", "right", "behind", "above"};

// The hints begin with a space because they are meant to follow another sentence directly. The
// index is that of ShapeNames, so the balcony belongs to Atrium and the windows across the road to
// Street.
constexpr const char* ShapeHintSuffixes[] = {"", " There are more of them up on the balcony.",
                                             " And there are guns at the windows across the road.",
                                             " And there are guns on the tower opposite.", ""};

constexpr const char* GlassNames[] = {"Office Glass", "Boardroom Glass", "Glass", "Ward Glass",
                                      "Shop Window",  "Glass",           "Glass"};

constexpr const char* WaveGroupNames[] = {"Machine Gunners", "Sluggers", "Snipers", "Armored Guards", "Swordsmen"};

// One row per theme, found by position and not by any field: NIGHT SHIFT belongs to Warehouse,
// RUSH HOUR to Highway and POWER CUT to House.
constexpr FRBLLocationModifier Modifiers[] = {
    {"NIGHT SHIFT",
     "Night shift: the lights are low, and somebody left the fuel drums out.",
     45,
     60,
     {150, 175, 255},
     1,
     0,
     "Left out by the night shift - shoot it"},
    {"AFTER HOURS",
     "After hours: the lights are on a timer, and the cleaners moved the furniture.",
     40,
     55,
     {255, 205, 150},
     0,
     1,
     ""},
    {"RUSH HOUR",
     "Rush hour: more stopped traffic to hide behind, and a fuel drum off the back of a truck.",
     100,
     100,
     {255, 255, 255},
     1,
     2,
     "Fell off a truck - shoot it"},
    {"QUARANTINE",
     "Quarantine: green light, and equipment pushed into the corridor.",
     70,
     75,
     {170, 255, 190},
     0,
     1,
     ""},
    {"CLOSING TIME",
     "Closing time: half the lights are off, and the displays are out in the aisle.",
     50,
     65,
     {255, 225, 200},
     0,
     1,
     ""},
    {"LIVE FIRE EXERCISE",
     "Live fire exercise: there is fuel standing everywhere.",
     100,
     100,
     {255, 255, 255},
     2,
     0,
     "Range fuel - shoot it"},
    {"POWER CUT",
     "Power cut: only what comes through the windows, and the furniture is not where it was.",
     35,
     50,
     {160, 185, 255},
     0,
     1,
     ""},
};

// Each row starts with its theme, but RBLGetThemeTemplate goes by position and does not look at
// that field, so the rows must stay in the order of ThemeNames. Values are assigned in the order
// in which the struct declares its fields; a value added or left out in the middle would shift
// those after it. The two lists of five door entries pair up by position: in the Warehouse row,
// the fourth kit Door_Roller goes with LOADING DOOR. CheckFinalStand reads platformKit to decide
// whether men must come from above.
constexpr FRBLThemeTemplate Templates[] = {
    {ERBLTheme::Warehouse,
     760,
     940,
     1500,
     1900,
     520,
     1,
     0,
     "Floor_Concrete",
     "Wall_Brick",
     "Ceiling_Steel",
     {"Door_Roller", "Door_Double", "Door_Double", "Door_Roller", "Stairwell"},
     {"ROLLER DOOR", "SIDE DOOR", "SIDE DOOR", "LOADING DOOR", "GANTRY STAIRS"},
     "Cover_Barrier",
     "Barrier",
     "Cover_Skip",
     "Skip",
     "Rack_Tall",
     {"Pallet_Stack", "Crate_Large", "Shelf_Wall"},
     "Platform_Steel",
     "GANTRY",
     270,
     {255, 226, 190},
     115,
     {150, 165, 205},
     72,
     15,
     -66,
     0x347Fu,
     {"LOADING BAY", "RACKING AISLE", "COLD STORE", "DISPATCH", "THE MAIN FLOOR"}},
    {ERBLTheme::Office,
     700,
     840,
     1300,
     1600,
     320,
     1,
     0,
     "Floor_Carpet",
     "Wall_Office",
     "Ceiling_Tile",
     {"Lift", "Door_Double", "Door_Double", "Stairwell", "Vent"},
     {"LIFT", "OFFICE DOOR", "OFFICE DOOR", "STAIRWELL", "CEILING VENT"},
     "Cover_Desk",
     "Desk",
     "Cover_Cabinet",
     "Filing Cabinets",
     "Desk_Block",
     {"Shelf_Wall", "Planter", "Copier"},
     "",
     "MEZZANINE",
     0,
     {235, 240, 255},
     125,
     {170, 185, 220},
     85,
     25,
     -70,
     0x36BFu,
     {"RECEPTION", "OPEN PLAN", "BOARDROOM", "SERVER ROOM", "THE EXECUTIVE FLOOR"}},
    {ERBLTheme::Highway,
     820,
     900,
     1900,
     2300,
     0,
     0,
     1,
     "Floor_Asphalt",
     "Barrier_Jersey",
     "",
     {"Ramp", "Ramp", "Ramp", "Ramp", "Stairwell"},
     {"ON-RAMP", "VERGE", "VERGE", "SLIP ROAD", "OVERPASS STEPS"},
     "Cover_Barrier",
     "Barrier",
     "Cover_Jersey",
     "Concrete Barrier",
     "Car_Wreck",
     {"Sign_Road", "Crate_Large", "Pallet_Stack"},
     "Platform_Concrete",
     "OVERPASS",
     300,
     {255, 205, 160},
     150,
     {130, 150, 215},
     90,
     200,
     -34,
     0x317Fu,
     {"THE TOLL PLAZA", "THE PILE-UP", "THE ROADWORKS", "THE UNDERPASS", "THE ROADBLOCK"}},
    {ERBLTheme::Hospital,
     660,
     780,
     1300,
     1600,
     320,
     1,
     0,
     "Floor_Lino",
     "Wall_Ward",
     "Ceiling_Tile",
     {"Door_Double", "Door_Double", "Door_Double", "Lift", "Vent"},
     {"WARD DOORS", "SIDE WARD", "SIDE WARD", "LIFT", "CEILING VENT"},
     "Cover_Gurney",
     "Gurney",
     "Cover_Cabinet",
     "Supply Cabinet",
     "Bed_Block",
     {"Shelf_Wall", "Curtain", "Locker"},
     "",
     "GALLERY",
     0,
     {240, 250, 255},
     130,
     {185, 205, 225},
     95,
     30,
     -72,
     0x34BFu,
     {"ADMISSIONS", "WARD B", "THE PHARMACY", "RADIOLOGY", "THE EMERGENCY ROOM"}},
    {ERBLTheme::Mall,
     860,
     1000,
     1500,
     1900,
     620,
     1,
     0,
     "Floor_Tile",
     "Wall_Shopfront",
     "Ceiling_Steel",
     {"Door_Double", "Door_Double", "Door_Double", "Ramp", "Stairwell"},
     {"MALL ENTRANCE", "SHOP DOOR", "SHOP DOOR", "ESCALATOR", "BALCONY STAIRS"},
     "Cover_Bench",
     "Bench",
     "Cover_Kiosk",
     "Kiosk",
     "Planter_Block",
     {"Planter", "Sign_Road", "Shelf_Wall"},
     "Platform_Concrete",
     "BALCONY",
     300,
     {255, 244, 225},
     140,
     {185, 200, 230},
     90,
     25,
     -68,
     0x36FFu,
     {"THE FOOD COURT", "THE ATRIUM", "THE ARCADE", "THE DEPARTMENT STORE", "THE GRAND ATRIUM"}},
    {ERBLTheme::Military,
     900,
     1040,
     1700,
     2100,
     0,
     0,
     1,
     "Floor_Dirt",
     "Barrier_Sandbag",
     "",
     {"Gate", "Door_Double", "Door_Double", "Gate", "Stairwell"},
     {"MAIN GATE", "BUNKER DOOR", "BUNKER DOOR", "MOTOR POOL", "TOWER LADDER"},
     "Cover_Sandbag",
     "Sandbags",
     "Cover_Crate",
     "Supply Crate",
     "Crate_Block",
     {"Crate_Large", "Pallet_Stack", "Sign_Road"},
     "Platform_Steel",
     "WATCHTOWER",
     320,
     {255, 235, 205},
     155,
     {160, 175, 200},
     95,
     40,
     -52,
     0x357Fu,
     {"THE CHECKPOINT", "THE MOTOR POOL", "THE ARMOURY", "THE PARADE GROUND", "THE COMMAND POST"}},
    {ERBLTheme::House,
     640,
     720,
     1250,
     1450,
     290,
     1,
     0,
     "Floor_Wood",
     "Wall_Plaster",
     "Ceiling_Tile",
     {"Door_Double", "Window", "Window", "Door_Double", "Stairwell"},
     {"FRONT DOOR", "WINDOW", "WINDOW", "BACK DOOR", "LANDING"},
     "Cover_Table",
     "Overturned Table",
     "Cover_Sofa",
     "Sofa",
     "Counter_Block",
     {"Shelf_Wall", "Planter", "Fridge"},
     "",
     "LANDING",
     0,
     {255, 196, 140},
     115,
     {160, 150, 160},
     78,
     40,
     -58,
     0x34BFu,
     {"THE HALLWAY", "THE KITCHEN", "THE LIVING ROOM", "THE GARAGE", "THE DINING ROOM"}},
};

// In search order.
constexpr FRBLKitPieceSize KitSizes[] = {
    {"Cover_Barrier", FVector(200.0, 50.0, 100.0)},  {"Cover_Desk", FVector(160.0, 70.0, 95.0)},
    {"Cover_Gurney", FVector(190.0, 70.0, 95.0)},    {"Cover_Bench", FVector(180.0, 60.0, 90.0)},
    {"Cover_Sandbag", FVector(200.0, 60.0, 100.0)},  {"Cover_Table", FVector(160.0, 50.0, 100.0)},
    {"Cover_Skip", FVector(260.0, 150.0, 170.0)},    {"Cover_Cabinet", FVector(220.0, 60.0, 170.0)},
    {"Cover_Jersey", FVector(240.0, 60.0, 110.0)},   {"Cover_Kiosk", FVector(220.0, 120.0, 200.0)},
    {"Cover_Crate", FVector(220.0, 120.0, 140.0)},   {"Cover_Sofa", FVector(220.0, 90.0, 100.0)},
    {"Rack_Tall", FVector(240.0, 80.0, 260.0)},      {"Desk_Block", FVector(240.0, 160.0, 110.0)},
    {"Car_Wreck", FVector(420.0, 180.0, 140.0)},     {"Bed_Block", FVector(210.0, 100.0, 100.0)},
    {"Planter_Block", FVector(200.0, 200.0, 90.0)},  {"Crate_Block", FVector(200.0, 200.0, 150.0)},
    {"Counter_Block", FVector(240.0, 80.0, 105.0)},  {"Roof_Unit", FVector(220.0, 160.0, 115.0)},
    {"Roof_Vent", FVector(90.0, 90.0, 70.0)},        {"Pallet_Stack", FVector(120.0, 100.0, 60.0)},
    {"Crate_Large", FVector(110.0, 110.0, 110.0)},   {"Shelf_Wall", FVector(200.0, 45.0, 210.0)},
    {"Planter", FVector(70.0, 70.0, 110.0)},         {"Copier", FVector(90.0, 60.0, 120.0)},
    {"Sign_Road", FVector(20.0, 110.0, 220.0)},      {"Curtain", FVector(200.0, 12.0, 200.0)},
    {"Locker", FVector(160.0, 45.0, 190.0)},         {"Fridge", FVector(80.0, 70.0, 190.0)},
    {"Bench_Crate", FVector(46.0, 46.0, 80.0)},      {"Barrel", FVector(58.0, 58.0, 88.0)},
    {"Glass_Partition", FVector(4.0, 250.0, 220.0)}, {"Car", FVector(430.0, 172.0, 80.0)},
    {"Car_Sedan", FVector(490.0, 198.0, 148.0)},     {"Car_Suv", FVector(460.0, 212.0, 178.0)},
    {"Car_Hatch", FVector(430.0, 192.0, 150.0)},     {"Decoy_Crate", FVector(80.0, 80.0, 70.0)},
    {"Pickup", FVector(40.0, 40.0, 20.0)},
};
// Adding or removing a size row stops the build until this count is changed as well.
static_assert(sizeof(KitSizes) / sizeof(KitSizes[0]) == 39);

// An optional sign, then digits with at most one decimal point; a lone sign counts.
bool IsNumericText(std::string_view Text)
{
    if (Text.empty())
    {
        return false;
    }
    // A leading sign is stepped over, so "-" alone never enters the loop and passes. A second
    // point fails: "2.5" is numeric, "2.5.1" is not.
    std::size_t I = (Text[0] == '+' || Text[0] == '-') ? 1 : 0;
    bool bPoint = false;
    for (; I < Text.size(); ++I)
    {
        const char C = Text[I];
        if (C == '.' && !bPoint)
        {
            bPoint = true;
        }
        else if (C < '0' || C > '9')
        {
            return false;
        }
    }
    return true;
}

// The leading whole number of a numeric text, saturating well outside 0..6.
std::int32_t LeadingWholeNumber(std::string_view Text)
{
    std::size_t I = 0;
    bool bNegative = false;
    if (!Text.empty() && (Text[0] == '+' || Text[0] == '-'))
    {
        bNegative = Text[0] == '-';
        I = 1;
    }
    std::int32_t Value = 0;
    // Stops at the first character that is not a digit, so "2.7" gives 2. A lone sign or a leading
    // point gives 0.
    for (; I < Text.size() && Text[I] >= '0' && Text[I] <= '9'; ++I)
    {
        // The value is cut back to 100000 once it has gone above that, so it never exceeds 1000009
        // and cannot overflow, however long the text. "250" runs through 2, 25 and 250. Long
        // numbers lose their exact value, which does no harm because the caller clamps to 0..6.
        Value = Value > 100000 ? 100000 : Value * 10 + (Text[I] - '0');
    }
    return bNegative ? -Value : Value;
}
} // namespace

// The first value of each row is a single bit, 1 to 32, so any mix of rules fits in one number:
// SHORT ENDS with HEAVY HITTERS is 1 + 4 = 5. A new rule needs a bit of its own.
const FRBLHeatRule RBLHeatRules[6] = {
    {1, 1, "SHORT ENDS", "Start with two fewer edits"},
    {2, 2, "TOUGH CROWD", "Every setup needs one more edit"},
    {4, 1, "HEAVY HITTERS", "More armor, more snipers"},
    {8, 1, "RUSH JOB", "Waves arrive sooner"},
    {16, 1, "FOG MACHINE", "Doors do not show who is coming; more decoys"},
    {32, 2, "LAST STAND", "One more wave and less film in the final stand"},
};

// These are the bit values of RBLHeatRules, not row numbers, each listed once. The order starts
// with HEAVY HITTERS (4) and ends with FOG MACHINE (16).
const std::int32_t RBLForcedHeatOrder[6] = {4, 8, 1, 32, 2, 16};

// Like the other name lookups here, this returns a pointer to constant text that lasts as long as
// the program, is never null and must not be freed.
const char* RBLGagName(std::int32_t Gag)
{
    return ClampedEntry(GagNames, Gag);
}
const char* RBLGagDescription(std::int32_t Gag)
{
    return ClampedEntry(GagDescriptions, Gag);
}
const char* RBLThemeName(std::int32_t Theme)
{
    return ClampedEntry(ThemeNames, Theme);
}
const char* RBLThemeTitle(std::int32_t Theme)
{
    return ClampedEntry(ThemeTitles, Theme);
}
const char* RBLSetShapeName(std::int32_t Shape)
{
    return ClampedEntry(ShapeNames, Shape);
}
const char* RBLSideName(std::int32_t Side)
{
    return ClampedEntry(SideNames, Side);
}
const char* RBLShapeHintSuffix(std::int32_t Shape)
{
    return ClampedEntry(ShapeHintSuffixes, Shape);
}
const char* RBLGlassName(std::int32_t Theme)
{
    return ClampedEntry(GlassNames, Theme);
}
const char* RBLWaveGroupName(std::int32_t RunLevel)
{
    // Run levels count from one while the table counts from zero: level 1 gives "Machine Gunners",
    // level 5 "Swordsmen". Level 0 becomes -1 and is clamped to the first name.
    return ClampedEntry(WaveGroupNames, RunLevel - 1);
}

// Tries the names first, in any case, and then a number. "mall" gives 4, "9" is clamped to 6 and
// "-2" to 0, while a word that is no theme gives false and leaves OutTheme as it was.
bool RBLParseTheme(std::string_view Text, std::uint8_t& OutTheme)
{
    // The 7 here and the 6 in the clamp below are tied to the length of ThemeNames; a new theme
    // means changing both.
    for (std::uint8_t Theme = 0; Theme < 7; ++Theme)
    {
        if (FStringUtil::EqualsIgnoreCase(Text, ThemeNames[Theme]))
        {
            OutTheme = Theme;
            return true;
        }
    }
    if (!IsNumericText(Text))
    {
        return false;
    }
    const std::int32_t Value = LeadingWholeNumber(Text);
    OutTheme = static_cast<std::uint8_t>(Value < 0 ? 0 : (Value > 6 ? 6 : Value));
    return true;
}

bool RBLParseTheme(std::string_view Text, ERBLTheme& OutTheme)
{
    // Passing a byte selects the other overload, so this does not call itself. The result is
    // copied back only after success, which leaves the caller's theme unchanged on false. The
    // casts rely on the enum values being the positions in ThemeNames.
    std::uint8_t Theme = static_cast<std::uint8_t>(OutTheme);
    if (!RBLParseTheme(Text, Theme))
    {
        return false;
    }
    OutTheme = static_cast<ERBLTheme>(Theme);
    return true;
}

// The pointer leads into the constant table, so it stays valid and is not the caller's to delete.
// As the index is clamped, it is never null; an index of 6 or more gives LAST STAND.
const FRBLHeatRule* RBLGetHeatRule(std::int32_t Index)
{
    return &ClampedEntry(RBLHeatRules, Index);
}
const FRBLThemeTemplate* RBLGetThemeTemplate(std::int32_t Theme)
{
    return &ClampedEntry(Templates, Theme);
}
const FRBLLocationModifier* RBLGetLocationModifier(std::int32_t Theme)
{
    return &ClampedEntry(Modifiers, Theme);
}

// Compares whole names without regard to case, so Planter does not match Planter_Block, nor Car
// the row for Car_Sedan.
FVector RBLKitPieceSize(std::string_view PieceName)
{
    for (const FRBLKitPieceSize& Row : KitSizes)
    {
        if (FStringUtil::EqualsIgnoreCase(PieceName, Row.name))
        {
            return Row.size;
        }
    }
    // A name without a row, such as Door_Roller, gets a cube of 100 cm. The caller cannot tell
    // this from a real size, so a misspelt name goes unnoticed.
    return FVector(100.0, 100.0, 100.0);
}
