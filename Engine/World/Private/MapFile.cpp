/*
 * Finds maps by name, turns map JSON into FMapData and back, and spawns the actors it describes.
 * Load resolves the name, then copies a map registered in memory or reads and parses a file under
 * the content folder; SpawnActors later builds the result into a world. Registered maps win over
 * files, and both they and the short-name folder are process-wide state without locking. Problems
 * with one actor or value are collected as skip messages while the rest still loads; only faults
 * in the document as a whole make loading fail.
 */
#include "World/MapFile.h"
#include "World/MapData.h"
#include "World/PropertyJson.h"

#include "World/Actor.h"
#include "World/Class.h"
#include "World/Property.h"
#include "World/World.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace
{
std::map<std::string, FMapData>& RegisteredMaps()
{
    // Never deleted, so the registry stays usable while other statics are destroyed at exit.
    static auto* Maps = new std::map<std::string, FMapData>();
    return *Maps;
}

// "/Game/Maps/L_A.L_A" -> "/Game/Maps/L_A".
std::string StripAssetName(std::string_view Path)
{
    const size_t Slash = Path.rfind('/');
    // Looks for the dot only after the last slash, so a dot in a folder name survives:
    // "/Game/v1.2/L_A" comes back unchanged.
    const size_t Dot = Path.find('.', Slash == std::string_view::npos ? 0 : Slash);
    return std::string(Dot == std::string_view::npos ? Path : Path.substr(0, Dot));
}

// Splits at each slash and keeps empty parts, so doubled or trailing slashes reach the caller's
// component check: "a//b" gives "a", "", "b".
std::vector<std::string> SplitComponents(std::string_view Path)
{
    std::vector<std::string> Parts;
    size_t Start = 0;
    // The bound includes size() itself, so a path that ends in a slash still yields its final
    // empty part.
    while (Start <= Path.size())
    {
        const size_t Slash = Path.find('/', Start);
        Parts.emplace_back(
            Path.substr(Start, Slash == std::string_view::npos ? std::string_view::npos : Slash - Start));
        if (Slash == std::string_view::npos)
        {
            break;
        }
        Start = Slash + 1;
    }
    return Parts;
}

// The real path of Path (links followed); empty when it cannot be resolved.
std::string RealPath(const std::string& Path)
{
    std::error_code Error;
    // The error_code overload reports a missing path through Error instead of throwing.
    const std::filesystem::path Real = std::filesystem::canonical(Path, Error);
    return Error ? std::string() : Real.string();
}

bool IsInsideFolder(const std::string& RealFile, const std::string& RealFolder)
{
    // A matching prefix is not enough; a separator must follow it. Folder "/a/Content" holds
    // "/a/Content/x" but not "/a/Content2/x". The folder itself does not count as inside, and an
    // unresolved, empty folder holds nothing.
    return !RealFolder.empty() && RealFile.size() > RealFolder.size() && RealFile.rfind(RealFolder, 0) == 0 &&
           (RealFolder.back() == '/' || RealFile[RealFolder.size()] == '/');
}

// Whether a real path lies inside the content folder or its maps folder (which may be a link of
// the installation's own).
bool IsInsideContent(const std::string& Real)
{
    const std::string Content = FPaths::ProjectContentDir();
    // Maps is resolved separately because, when it is a link, its files have real paths that do
    // not start with the content folder's.
    return IsInsideFolder(Real, RealPath(Content)) || IsInsideFolder(Real, RealPath(FPaths::Combine(Content, "Maps")));
}

// A map file the game may read: a file that lies inside the content folder once every link on its
// way is followed.
bool IsContentFile(const std::string& File)
{
    return FFileUtil::FileExists(File) && IsInsideContent(RealPath(File));
}

// The bounds of a short-name search: folders are entered once each (a link back up is no loop),
// never outside the content folder, and only so deep and so many.
struct FMapSearch
{
    // The start folder has depth 0. Files in a folder at depth 16 are still looked at, but its
    // subfolders are not.
    static constexpr int MaxDepth = 16;
    static constexpr int MaxFolders = 4096;
    // Real paths of the folders visited so far, shared by the whole recursion; serves both the
    // folder limit and the once-only rule.
    std::set<std::string> Entered;
};

// Searches Content/Maps (sorted, depth first) for "<Name>.json"; relative path without extension.
bool FindMapFile(FMapSearch& Search, const std::string& Dir, const std::string& Rel, std::string_view Name,
                 std::string& OutRel, int Depth = 0)
{
    const std::string Real = RealPath(Dir);
    // The start folder is exempt from the inside test: a Maps folder linked from elsewhere is not
    // inside itself and would be refused. It must still resolve.
    const bool bMapsFolder = Depth == 0 && !Real.empty();
    // The insert comes last, so folders that are refused do not use up the limit. It fails when
    // the same real folder was already entered by another route, which ends link cycles.
    if ((!bMapsFolder && !IsInsideContent(Real)) || static_cast<int>(Search.Entered.size()) >= FMapSearch::MaxFolders ||
        !Search.Entered.insert(Real).second)
    {
        return false;
    }
    // Files are checked before subfolders, so a match here wins over one deeper down.
    for (const std::string& File : FFileUtil::ListFiles(Dir, "json"))
    {
        // Each file is resolved on its own, since a link inside an accepted folder can still lead
        // out of the content.
        if (FStringUtil::EqualsIgnoreCase(FPaths::GetBaseFilename(File), Name) &&
            IsInsideContent(RealPath(FPaths::Combine(Dir, File))))
        {
            // Uses the spelling found on disk: searching "l_a" in Rel "Arena" with file "L_A.json"
            // gives "Arena/L_A".
            OutRel = Rel.empty() ? FPaths::GetBaseFilename(File) : Rel + "/" + FPaths::GetBaseFilename(File);
            return true;
        }
    }
    if (Depth >= FMapSearch::MaxDepth)
    {
        return false;
    }
    for (const std::string& Sub : FFileUtil::ListDirectories(Dir))
    {
        if (FindMapFile(Search, FPaths::Combine(Dir, Sub), Rel.empty() ? Sub : Rel + "/" + Sub, Name, OutRel,
                        Depth + 1))
        {
            return true;
        }
    }
    return false;
}

const FMapData* FindRegistered(std::string_view PackagePath)
{
    // A scan rather than a map lookup, because the keys are ordered case-sensitively while package
    // paths match without regard to case.
    const auto& Maps = RegisteredMaps();
    for (const auto& [Path, Map] : Maps)
    {
        if (FStringUtil::EqualsIgnoreCase(Path, PackagePath))
        {
            return &Map;
        }
    }
    return nullptr;
}

std::string DescribeVector(const FVector& V)
{
    return FStringUtil::Printf("(%g, %g, %g)", V.X, V.Y, V.Z);
}

bool IsWithin(const FVector& V, double Limit)
{
    // False for NaN too.
    return std::fabs(V.X) <= Limit && std::fabs(V.Y) <= Limit && std::fabs(V.Z) <= Limit;
}

// The out-of-range sentence for a component's relative transform values; empty when they hold.
std::string CheckComponentRange(const std::string& ComponentName, const FJson& Values)
{
    FVector Location = FVector::ZeroVector;
    FRotator Rotation(0.0, 0.0, 0.0);
    FVector Scale = FVector::OneVector;
    // Keys are matched without regard to case; other properties are passed over, as only the
    // transform can be out of range here.
    for (auto It = Values.begin(); It != Values.end(); ++It)
    {
        // A value that does not read keeps its default here: setting the property reports it.
        std::string Error;
        if (FStringUtil::EqualsIgnoreCase(It.key(), "RelativeLocation"))
        {
            static_cast<void>(ReadPropertyValue(It.value(), Location, Error));
        }
        else if (FStringUtil::EqualsIgnoreCase(It.key(), "RelativeRotation"))
        {
            static_cast<void>(ReadPropertyValue(It.value(), Rotation, Error));
        }
        else if (FStringUtil::EqualsIgnoreCase(It.key(), "RelativeScale3D"))
        {
            static_cast<void>(ReadPropertyValue(It.value(), Scale, Error));
        }
    }
    // Applies the same limits as the actor's own transform. Values that are absent keep zero
    // location, zero rotation and unit scale, which do not trip the check by themselves.
    const std::string Why = FMapFile::CheckTransformRange(Location, Rotation, Scale);
    return Why.empty() ? Why : "component '" + ComponentName + "': " + Why;
}

std::string DescribeActor(size_t Index, const std::string& Name)
{
    // The index is the actor's position in the map's list, so an unnamed entry can still be found
    // from the message.
    return Name.empty() ? "actor " + std::to_string(Index) : "actor '" + Name + "'";
}
} // namespace

// Returns the first problem as a sentence, or an empty string when all three values hold.
// ParseJson uses it for actors directly and for components through CheckComponentRange.
std::string FMapFile::CheckTransformRange(const FVector& Location, const FRotator& Rotation, const FVector& Scale)
{
    if (!IsWithin(Location, MaxLocation))
    {
        return "location " + DescribeVector(Location) + " is out of range (at most " +
               FStringUtil::Printf("%g", MaxLocation) + " cm from the origin on each axis)";
    }
    // Rotation has no size limit, unlike location and scale.
    if (Rotation.ContainsNaN())
    {
        return "rotation is not a finite number";
    }
    if (!IsWithin(Scale, MaxScale))
    {
        return "scale " + DescribeVector(Scale) + " is out of range (at most " + FStringUtil::Printf("%g", MaxScale) +
               " on each axis)";
    }
    return std::string();
}

std::string FMapFile::GetMapFilePath(std::string_view PackagePath)
{
    // Only computes a path; whether the file exists or lies inside the content folder is tested by
    // IsContentFile.
    const std::string Package = StripAssetName(PackagePath);
    if (Package.rfind("/Game/", 0) != 0)
    {
        return std::string();
    }
    // Drops the six characters of "/Game/".
    std::vector<std::string> Parts = SplitComponents(std::string_view(Package).substr(6));
    for (const std::string& P : Parts)
    {
        // Each part must pass before any is joined to a path, so one bad part rejects the whole
        // name.
        if (!FPaths::IsSafeComponent(P))
        {
            return std::string();
        }
    }
    size_t First = 0;
    std::string Base = FPaths::ProjectContentDir();
    // "/Game/Maps/Arena/L_A" becomes Maps/Arena/L_A.json under the content folder.
    if (Parts.size() >= 2 && Parts[0] == "Maps")
    {
        First = 1;
        Base = FPaths::Combine(Base, "Maps");
    }
    else if (Parts.size() >= 3 && Parts[1] == "Maps")
    {
        // The folder before Maps is dropped, so "/Game/Mod/Maps/L_A" reads the same file as
        // "/Game/Maps/L_A".
        First = 2;
        Base = FPaths::Combine(Base, "Maps");
    }
    std::string Path = Base;
    // Without a Maps part in either place First stays 0 and all parts are kept: "/Game/Levels/L_A"
    // becomes Levels/L_A.json.
    for (size_t I = First; I < Parts.size(); ++I)
    {
        Path = FPaths::Combine(Path, Parts[I]);
    }
    return Path + ".json";
}

std::string FMapFile::ResolveMapName(std::string_view MapName)
{
    if (MapName.empty())
    {
        return std::string();
    }
    // A leading slash marks a package path; everything else is taken as a short name and must be a
    // single component.
    if (MapName.front() == '/')
    {
        const std::string Package = StripAssetName(MapName);
        // Registered maps are tried first and need no file. The path comes back in the caller's
        // spelling, which is enough because FindRegistered ignores case.
        if (FindRegistered(Package))
        {
            return Package;
        }
        const std::string File = GetMapFilePath(Package);
        return !File.empty() && IsContentFile(File) ? Package : std::string();
    }
    if (!FPaths::IsSafeComponent(MapName))
    {
        return std::string();
    }
    // Compares only the last path part. When several registered maps share a short name, the first
    // in key order wins.
    for (const auto& [Path, Map] : RegisteredMaps())
    {
        (void)Map;
        if (FStringUtil::EqualsIgnoreCase(FPaths::GetCleanFilename(Path), MapName))
        {
            return Path;
        }
    }
    std::string Rel;
    FMapSearch Search;
    if (FindMapFile(Search, FPaths::Combine(FPaths::ProjectContentDir(), "Maps"), std::string(), MapName, Rel))
    {
        // Rel is relative to Content/Maps, so the prefix has to be a folder that GetMapFilePath
        // maps back there; SetShortNameFolder enforces that.
        return GetShortNameFolder() + Rel;
    }
    return std::string();
}

namespace
{
std::string& ShortNameFolder()
{
    static std::string Folder = "/Game/Maps/";
    return Folder;
}
} // namespace

bool FMapFile::SetShortNameFolder(std::string_view PackageFolder)
{
    // "/Game/Maps/" or "/Game/<Folder>/Maps/": the folders whose maps are files under Content/Maps.
    const std::string Probe = std::string(PackageFolder) + "L_Probe";
    // Tests the folder by running a made-up map name through the real mapping. "/Game/Mod/Maps/"
    // lands on Maps/L_Probe.json and is accepted; "/Game/Levels/" lands on Levels/L_Probe.json and
    // is refused.
    const std::string Expected = FPaths::Combine(FPaths::Combine(FPaths::ProjectContentDir(), "Maps"), "L_Probe.json");
    // The closing slash is required because names are appended directly to the folder.
    if (PackageFolder.empty() || PackageFolder.back() != '/' || GetMapFilePath(Probe) != Expected)
    {
        return false;
    }
    ShortNameFolder() = PackageFolder;
    return true;
}

const std::string& FMapFile::GetShortNameFolder()
{
    return ShortNameFolder();
}

bool FMapFile::DoesMapExist(std::string_view MapName)
{
    // Does the full resolution, so a short name that is not registered can walk the folders on
    // disk on each call.
    return !ResolveMapName(MapName).empty();
}

bool FMapFile::Load(std::string_view MapName, FMapData& OutMap, std::vector<std::string>& OutSkipped,
                    std::string& OutError)
{
    const std::string Package = ResolveMapName(MapName);
    if (Package.empty())
    {
        OutError = "no map named '" + std::string(MapName) + "'";
        return false;
    }
    if (const FMapData* Registered = FindRegistered(Package))
    {
        // A copy, so changes the caller makes do not reach the registry. PackagePath becomes the
        // resolved path, whose case may differ from the registered one.
        OutMap = *Registered;
        OutMap.PackagePath = Package;
        return true;
    }
    std::string Text;
    const std::string File = GetMapFilePath(Package);
    EFileReadError ReadError = EFileReadError::None;
    // The size limit applies to the read itself, before any parsing. ReadError only selects the
    // wording of the message.
    if (!FFileUtil::LoadFileToString(File, Text, MaxFileBytes, &ReadError))
    {
        OutError = "the map file '" + File + "' " +
                   (ReadError == EFileReadError::TooLarge   ? "is larger than 64 MiB"
                    : ReadError == EFileReadError::NotAFile ? "is not a regular file"
                                                            : "cannot be read");
        return false;
    }
    FJson Document;
    if (!FJsonUtil::ParseObject(Text, Document))
    {
        OutError = "the map file '" + File + "' is not a JSON object";
        return false;
    }
    if (!ParseJson(Document, OutMap, OutSkipped, OutError))
    {
        return false;
    }
    // Set after parsing, because ParseJson replaces the whole of OutMap and the document carries
    // no path.
    OutMap.PackagePath = Package;
    return true;
}

bool FMapFile::ParseJson(const FJson& Document, FMapData& OutMap, std::vector<std::string>& OutSkipped,
                         std::string& OutError)
{
    if (!Document.is_object())
    {
        OutError = "a map is a JSON object";
        return false;
    }
    // A missing version is accepted; one that is present must be the integer 1.
    if (const FJson* Version = FJsonUtil::FindField(Document, "version"))
    {
        if (!Version->is_number_integer() || Version->get<int64_t>() != 1)
        {
            OutError = "unsupported map version";
            return false;
        }
    }
    // Built in a local and moved out at the end, so OutMap is untouched when parsing fails.
    // OutSkipped may already have gained entries by then.
    FMapData Map;
    Map.GameMode = FJsonUtil::GetStringField(Document, "gameMode");
    if (const FJson* Gravity = FJsonUtil::FindField(Document, "gravityZ"))
    {
        if (Gravity->is_number())
        {
            Map.bHasGravityZ = true;
            Map.GravityZ = Gravity->get<float>();
        }
        else
        {
            OutSkipped.push_back("gravityZ: expected a number");
        }
    }
    const FJson* Actors = FJsonUtil::FindField(Document, "actors");
    // A map without "actors" is valid and simply empty; a value of another type fails the whole
    // map.
    if (Actors && !Actors->is_array())
    {
        OutError = "\"actors\" is not an array";
        return false;
    }
    if (Actors)
    {
        for (size_t I = 0; I < Actors->size(); ++I)
        {
            const FJson& Entry = (*Actors)[I];
            // The name is read before the type check so that the messages can use it; an entry
            // that is not an object is described by its index.
            const std::string Name = Entry.is_object() ? FJsonUtil::GetStringField(Entry, "name") : std::string();
            const std::string Who = DescribeActor(I, Name);
            if (!Entry.is_object())
            {
                OutSkipped.push_back(Who + ": not an object");
                continue;
            }
            FMapActorData Actor;
            std::string RangeError;
            if (!FJsonUtil::TryGetStringField(Entry, "class", Actor.Class) || Actor.Class.empty())
            {
                OutSkipped.push_back(Who + ": no class");
                continue;
            }
            Actor.Name = FName(Name);
            FVector Location = FVector::ZeroVector;
            FRotator Rotation(0.0, 0.0, 0.0);
            FVector Scale = FVector::OneVector;
            std::string Error;
            // An unreadable location, rotation or scale is reported and replaced by its default,
            // and the actor is kept. The reset discards whatever the failed read left behind.
            if (const FJson* L = FJsonUtil::FindField(Entry, "location"); L && !ReadPropertyValue(*L, Location, Error))
            {
                OutSkipped.push_back(Who + ": location: " + Error);
                Location = FVector::ZeroVector;
            }
            if (const FJson* R = FJsonUtil::FindField(Entry, "rotation"); R && !ReadPropertyValue(*R, Rotation, Error))
            {
                OutSkipped.push_back(Who + ": rotation: " + Error);
                Rotation = FRotator(0.0, 0.0, 0.0);
            }
            if (const FJson* S = FJsonUtil::FindField(Entry, "scale"); S && !ReadPropertyValue(*S, Scale, Error))
            {
                OutSkipped.push_back(Who + ": scale: " + Error);
                Scale = FVector::OneVector;
            }
            // Checked after the fallbacks above. Here the whole actor is dropped, whereas an
            // unreadable value costs only that value.
            if (const std::string Why = CheckTransformRange(Location, Rotation, Scale); !Why.empty())
            {
                OutSkipped.push_back(Who + ": " + Why);
                continue;
            }
            Actor.Transform = FTransform(Rotation, Location, Scale);
            if (const FJson* P = FJsonUtil::FindField(Entry, "properties"))
            {
                if (P->is_object())
                {
                    Actor.Properties = *P;
                }
                else
                {
                    OutSkipped.push_back(Who + ": properties: expected an object");
                }
            }
            if (const FJson* C = FJsonUtil::FindField(Entry, "components"))
            {
                if (C->is_object())
                {
                    for (auto It = C->begin(); It != C->end(); ++It)
                    {
                        if (It.value().is_object())
                        {
                            if (std::string Why = CheckComponentRange(It.key(), It.value()); !Why.empty())
                            {
                                // The break leaves only the component loop; RangeError carries the
                                // verdict to the check below, which drops the actor along with
                                // components already collected.
                                RangeError = std::move(Why);
                                break;
                            }
                            Actor.Components[It.key()] = It.value();
                        }
                        else
                        {
                            // A component of the wrong type is left out on its own, and the actor
                            // still loads.
                            OutSkipped.push_back(Who + ": component '" + It.key() + "': expected an object");
                        }
                    }
                }
                else
                {
                    OutSkipped.push_back(Who + ": components: expected an object");
                }
            }
            if (!RangeError.empty())
            {
                OutSkipped.push_back(Who + ": " + RangeError);
                continue;
            }
            Map.Actors.push_back(std::move(Actor));
        }
    }
    OutMap = std::move(Map);
    return true;
}

FJson FMapFile::ToJson(const FMapData& Map)
{
    // Writes the form that ParseJson reads. PackagePath is left out, since Load takes it from the
    // resolved name.
    FJson Document = FJson::object();
    Document["version"] = 1;
    // Optional fields are written only when set, so reading the document back leaves them unset
    // again.
    if (!Map.GameMode.empty())
    {
        Document["gameMode"] = Map.GameMode;
    }
    if (Map.bHasGravityZ)
    {
        Document["gravityZ"] = Map.GravityZ;
    }
    FJson Actors = FJson::array();
    for (const FMapActorData& A : Map.Actors)
    {
        FJson Entry = FJson::object();
        Entry["class"] = A.Class;
        if (!A.Name.IsNone())
        {
            Entry["name"] = A.Name.ToString();
        }
        // The transform is written for each actor, even at its default values.
        WritePropertyValue(A.Transform.GetLocation(), Entry["location"]);
        WritePropertyValue(A.Transform.Rotator(), Entry["rotation"]);
        WritePropertyValue(A.Transform.GetScale3D(), Entry["scale"]);
        if (!A.Properties.empty())
        {
            Entry["properties"] = A.Properties;
        }
        if (!A.Components.empty())
        {
            Entry["components"] = A.Components;
        }
        Actors.push_back(std::move(Entry));
    }
    Document["actors"] = std::move(Actors);
    return Document;
}

void FMapFile::RegisterMap(const FMapData& Map)
{
    const std::string Package = StripAssetName(Map.PackagePath);
    // A map whose path does not start with a slash is ignored without a report, as a package path
    // lookup could not find it.
    if (Package.empty() || Package.front() != '/')
    {
        return;
    }
    FMapData Copy = Map;
    Copy.PackagePath = Package;
    // Registering the same path again replaces the earlier map.
    RegisteredMaps()[Package] = std::move(Copy);
}

void FMapFile::ResetForTests()
{
    RegisteredMaps().clear();
}

void FMapFile::SpawnActors(UWorld& World, const FMapData& Map, FMapLoadReport& Report)
{
    for (size_t I = 0; I < Map.Actors.size(); ++I)
    {
        const FMapActorData& Data = Map.Actors[I];
        const std::string Who = DescribeActor(I, Data.Name.IsNone() ? std::string() : Data.Name.ToString());
        // Classes are looked up here, not while parsing, so a map that names an unknown class
        // still loads and loses only those actors.
        UClass* Class = FClassRegistry::FindClass(Data.Class);
        if (!Class)
        {
            Report.Skipped.push_back(Who + ": unknown class '" + Data.Class + "'");
            continue;
        }
        // Checked before spawning: the class must derive from AActor and must not be abstract.
        if (!Class->IsChildOf(StaticClass<AActor>()) || Class->IsAbstract())
        {
            Report.Skipped.push_back(Who + ": class '" + Data.Class + "' is not a spawnable actor class");
            continue;
        }
        FActorSpawnParameters Params;
        Params.Name = Data.Name;
        // Holds back the end of construction so that the map's values are in place first. An actor
        // spawned this way must reach FinishSpawning below, so nothing in between may leave the
        // outer loop early.
        Params.bDeferConstruction = true;
        Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
        AActor* Actor = World.SpawnActor(Class, Data.Transform, Params);
        if (!Actor)
        {
            Report.Skipped.push_back(Who + ": could not be spawned");
            continue;
        }
        bool bChanged = false;
        for (auto It = Data.Properties.begin(); It != Data.Properties.end(); ++It)
        {
            std::string Error;
            // A property that cannot be set is reported and the others are still applied.
            if (Actor->SetPropertyValue(FName(It.key()), It.value(), &Error))
            {
                bChanged = true;
            }
            else
            {
                Report.Skipped.push_back(Who + ": " + Error);
            }
        }
        for (auto C = Data.Components.begin(); C != Data.Components.end(); ++C)
        {
            // Components are matched by name on the spawned actor; the map can change existing
            // ones but does not add new ones.
            UActorComponent* Component = Actor->GetComponentByName(FName(C.key()));
            if (!Component)
            {
                Report.Skipped.push_back(Who + ": no component '" + C.key() + "'");
                continue;
            }
            for (auto It = C.value().begin(); It != C.value().end(); ++It)
            {
                std::string Error;
                if (Component->SetPropertyValue(FName(It.key()), It.value(), &Error))
                {
                    bChanged = true;
                }
                else
                {
                    Report.Skipped.push_back(Who + ": component '" + C.key() + "': " + Error);
                }
            }
        }
        // Without a successful write there is nothing to rebuild, so the pass over the components
        // is skipped.
        if (bChanged)
        {
            // Values written straight into members: rebuild world state (transforms, bodies) from them.
            Actor->UnregisterAllComponents();
            Actor->RegisterAllComponents();
        }
        // Ends the deferral begun at the spawn, now that properties and component state are
        // settled.
        Actor->FinishSpawning(Data.Transform, true);
        // An actor can be destroyed while its spawn finishes, so only those still alive are
        // counted as loaded.
        if (!Actor->IsPendingKill())
        {
            ++Report.ActorsLoaded;
        }
    }
}
