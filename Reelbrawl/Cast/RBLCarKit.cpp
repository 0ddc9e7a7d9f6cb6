/*
 * Holds the fixed panel and pane tables of a car, loads per-model wheel data from the kit file and
 * builds the asset paths of a model's parts. The wheel data sits in one process-wide table that
 * RBLLoadCarKit fills on demand and RBLDestroyCarKit empties. The path functions share no state:
 * they put a name together from the model and a table row, then pass it to MakePath.
 */
#include "Cast/RBLCarKit.h"

#include "World/ProcessStatics.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/MathUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// The row order is the panel index used by PaneTable and the path functions, so moving a row
// changes which part an index means.
constexpr FRBLCarPanelRow PanelTable[RBLCarPanelCount] = {
    {"DoorFL", 3}, {"DoorFR", 3}, {"DoorRL", 3},  {"DoorRR", 3},
    {"Hood", 3},   {"Trunk", 2},  {"BumperF", 2}, {"BumperR", 2},
};

// The second value is an index into PanelTable: 0 to 3 are the doors and 5 is the trunk.
constexpr FRBLCarPaneRow PaneTable[RBLCarPaneNames] = {
    {"GlassF", -1}, {"GlassR", -1}, {"GlassFL", 0}, {"GlassFR", 1}, {"GlassRL", 2}, {"GlassRR", 3}, {"GlassTrunk", 5},
};

constexpr const char* KitFile = "RBL/Data/CarKit.json";

// The process-wide kit: filled on the first lookup, released by RBLDestroyCarKit.
struct FKitState
{
    std::unique_ptr<FRBLCarKitTable> Table;
    bool bLoaded = false;
    bool bExitHookSet = false;
};

FKitState& KitState()
{
    static FKitState State;
    return State;
}

// A value as a float; 0 when it is no finite number within float range.
float ReadNumber(const FJson& Value)
{
    double Number = 0.0;
    // The range test comes before the cast because converting a double beyond float range is
    // undefined behaviour.
    if (!FJsonUtil::AsNumber(Value, Number) || !std::isfinite(Number) || std::fabs(Number) > FLT_MAX)
    {
        return 0.f;
    }
    return static_cast<float>(Number);
}

char LowerAscii(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}
} // namespace

// An index outside the table gives the nearest end: -1 gives DoorFL and 99 gives BumperR.
const FRBLCarPanelRow& RBLCarPanel(int32_t Index)
{
    return PanelTable[FMath::Clamp(Index, 0, RBLCarPanelCount - 1)];
}

const FRBLCarPaneRow& RBLCarPane(int32_t Index)
{
    return PaneTable[FMath::Clamp(Index, 0, RBLCarPaneNames - 1)];
}

// Names that FRBLCaseInsensitiveEqual calls equal must hash alike, or a lookup would search the
// wrong bucket; that is why the case is folded first.
size_t FRBLCaseInsensitiveHash::operator()(std::string_view Text) const
{
    // FNV-1a over the lower-cased bytes.
    uint64_t Hash = 1469598103934665603ull;
    for (char C : Text)
    {
        // Going through unsigned char keeps a byte above 127 from being sign-extended into the
        // upper bits of the hash where char is signed.
        Hash ^= static_cast<unsigned char>(LowerAscii(C));
        Hash *= 1099511628211ull;
    }
    return static_cast<size_t>(Hash);
}

bool FRBLCaseInsensitiveEqual::operator()(std::string_view A, std::string_view B) const
{
    return FStringUtil::EqualsIgnoreCase(A, B);
}

void RBLParseCarKit(std::string_view Text, FRBLCarKitTable& Out)
{
    Out.clear();
    FJson Root;
    if (!FJsonUtil::Parse(Text, Root))
    {
        return;
    }
    const FJson* Cars = FJsonUtil::GetObjectField(Root, "cars");
    if (!Cars)
    {
        return;
    }
    for (auto It = Cars->begin(); It != Cars->end(); ++It)
    {
        // Each car is judged alone: a malformed one is skipped and the rest still load. The entry
        // is inserted only after all four wheels have been read, so no half-filled car reaches the
        // table.
        const FJson& Car = It.value();
        if (!Car.is_object())
        {
            continue;
        }
        const FJson* Wheels = FJsonUtil::GetArrayField(Car, "wheels");
        if (!Wheels || Wheels->size() != 4)
        {
            continue;
        }
        FRBLCarKitEntry Entry;
        bool bAllWheels = true;
        for (size_t I = 0; I < 4; ++I)
        {
            const FJson& Wheel = (*Wheels)[I];
            if (!Wheel.is_array() || Wheel.size() != 3)
            {
                bAllWheels = false;
                break;
            }
            Entry.Wheels[I] = FVector(ReadNumber(Wheel[0]), ReadNumber(Wheel[1]), ReadNumber(Wheel[2]));
        }
        if (!bAllWheels)
        {
            continue;
        }
        if (const FJson* Radius = FJsonUtil::FindField(Car, "wheelRadius"))
        {
            double Value = 0.0;
            // A radius that is no finite number keeps the default of 35. Others are clamped as
            // doubles before the cast: 4 becomes 10, and 1e300 becomes the largest float.
            if (FJsonUtil::AsNumber(*Radius, Value) && std::isfinite(Value))
            {
                Entry.WheelRadius = static_cast<float>(FMath::Clamp(Value, 10.0, static_cast<double>(FLT_MAX)));
            }
        }
        Out.insert_or_assign(It.key(), Entry);
    }
}

// The returned pointer points into the table and is valid until RBLDestroyCarKit runs. Loading and
// release share plain flags without a lock.
const FRBLCarKitEntry* RBLLoadCarKit(std::string_view Model)
{
    FKitState& State = KitState();
    if (!State.bExitHookSet)
    {
        // RBLDestroyCarKit leaves this flag set, so a reload does not register the hooks again.
        // KitState() has already built its static by now, so at exit the hook runs before that
        // static is destroyed.
        State.bExitHookSet = true;
        std::atexit(&RBLDestroyCarKit);
        FProcessStatics::RegisterTestReset("RBLCarKit", &RBLDestroyCarKit);
    }
    if (!State.bLoaded)
    {
        // Marked first: a file that fails to read is not tried again in this process.
        State.bLoaded = true;
        State.Table = std::make_unique<FRBLCarKitTable>();
        std::string Text;
        if (FFileUtil::LoadFileToString(FPaths::Combine(FPaths::ProjectContentDir(), KitFile), Text))
        {
            RBLParseCarKit(Text, *State.Table);
        }
    }
    if (!State.Table)
    {
        return nullptr;
    }
    // The hash and equality types declare no transparent lookup, so find needs a std::string key.
    const auto It = State.Table->find(std::string(Model));
    return It == State.Table->end() ? nullptr : &It->second;
}

void RBLDestroyCarKit()
{
    FKitState& State = KitState();
    State.Table.reset();
    // Clearing the flag is what lets the next lookup read the file again; with only the table
    // gone, lookups would return null.
    State.bLoaded = false;
}

bool RBLIsCarModelName(std::string_view Model)
{
    if (Model.empty())
    {
        return false;
    }
    for (char C : Model)
    {
        // The explicit ranges do not depend on the locale, as isalpha would. '/' and '.' are
        // refused because they separate the parts of an asset path, so "Van_2" passes and "Van.2"
        // does not.
        const bool bLetter = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
        const bool bDigit = C >= '0' && C <= '9';
        if (!bLetter && !bDigit && C != '_')
        {
            return false;
        }
    }
    return true;
}

int32_t RBLCarPaintFromPlan(double PlanNumber)
{
    if (std::isnan(PlanNumber))
    {
        return 0;
    }
    // 2.5 becomes 3, 2.49 becomes 2 and -3 ends at 0. Clamping while still a double also brings
    // infinities into range before the cast, which would otherwise be undefined.
    const double Rounded = std::floor(PlanNumber + 0.5);
    return static_cast<int32_t>(FMath::Clamp(Rounded, 0.0, static_cast<double>(INT32_MAX)));
}

int32_t RBLCarGlassSeed(int32_t Pane, int32_t Paint)
{
    // The sum is made in 64 bits, where no pair of int32 inputs can overflow, and then cut to the
    // low 32. Pane 1 with paint 3 gives 2 * 7919 + 3 = 15841.
    const int64_t Seed = (static_cast<int64_t>(Pane) + 1) * 7919 + static_cast<int64_t>(Paint);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Seed)));
}

namespace RBLCarAssets
{
// No separator is added, so Folder must end in '/'. The name is repeated after the dot because an
// engine object path is package, dot, object.
std::string MakePath(std::string_view Folder, std::string_view Name)
{
    std::string Path(Folder);
    Path.append(Name).append(".").append(Name);
    return Path;
}

std::string BaseName(std::string_view Model)
{
    return "SM_RBL_Car_" + std::string(Model);
}

std::string WholeMesh(std::string_view Model)
{
    return MakePath(MeshFolder, BaseName(Model));
}

std::string BodyMesh(std::string_view Model)
{
    return MakePath(MeshFolder, BaseName(Model) + "_Body");
}

// The index goes through RBLCarPanel and its clamp, so a value out of range names an end panel:
// "Sedan" with 4 gives "SM_RBL_Car_Sedan_Hood".
std::string PanelMesh(std::string_view Model, int32_t Panel)
{
    return MakePath(MeshFolder, BaseName(Model) + "_" + RBLCarPanel(Panel).Name);
}

std::string PaneMesh(std::string_view Model, int32_t Pane)
{
    return MakePath(MeshFolder, BaseName(Model) + "_" + RBLCarPane(Pane).Name);
}

std::string WheelMesh(std::string_view Model)
{
    return MakePath(MeshFolder, BaseName(Model) + "_Wheel");
}

std::string PanelFracture(std::string_view Model, int32_t Panel)
{
    return MakePath(BlastFolder, "BM_" + BaseName(Model) + "_" + RBLCarPanel(Panel).Name);
}

std::string Paint(int32_t PaintIndex)
{
    return MakePath(MaterialFolder, FStringUtil::Printf("MI_RBL_Car_Paint_%d", PaintIndex));
}

std::string Material(std::string_view Name)
{
    return MakePath(MaterialFolder, Name);
}
} // namespace RBLCarAssets
