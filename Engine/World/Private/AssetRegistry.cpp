/*
 * Maps object paths to assets and back, and makes assets on demand. Paths are first brought to the
 * full form "/Mount/Name.Name", so short and full spellings meet in one entry. Find answers from
 * the table, then asks the providers whose prefix fits and stores what they make. What lies
 * outside "/Engine/" is remembered separately, so that ResetForTests can remove it and keep the
 * rest.
 */
#include "World/AssetRegistry.h"

#include "ObjectInternals.h"
#include "World/MapFile.h"
#include "World/SoftObjectPath.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
struct FProviderEntry
{
    std::string Prefix;
    FAssetRegistry::FProvider Provider;
    bool bEngine = false;
};

struct FRegistryState
{
    std::unordered_map<std::string, UObject*> Assets; // object path -> asset
    // The way back from asset to path. Entries outlive their counterpart in Assets, so a replaced
    // or reset asset can still name its path.
    std::unordered_map<const UObject*, std::string> Paths;
    std::vector<FProviderEntry> Providers;
    std::vector<std::string> TestPaths; // registered after the engine's own
    bool bProviding = false;
};

FRegistryState& State()
{
    // Allocated once and never freed, so the tables remain usable while other static objects are
    // torn down at exit.
    static FRegistryState* S = new FRegistryState();
    return *S;
}

// Refuses empty and relative parts as well as backslash, colon and the zero character, so a path
// cannot step out of its mount or name a drive.
bool IsRefusedComponent(std::string_view C)
{
    if (C.empty() || C == "." || C == "..")
    {
        return true;
    }
    for (char Ch : C)
    {
        if (Ch == '\\' || Ch == ':' || Ch == '\0')
        {
            return true;
        }
    }
    return false;
}

bool IsEngineMount(std::string_view ObjectPath)
{
    return ObjectPath.rfind("/Engine/", 0) == 0;
}
} // namespace

// Examples: "/Game/Maps/Town" becomes "/Game/Maps/Town.Town", and "/Game/Maps/Town.Sky" stays as
// it is. "/Game" alone is refused for want of a name. OutObjectPath is written only on success.
bool FAssetRegistry::ResolveObjectPath(std::string_view Path, std::string& OutObjectPath)
{
    if (Path.size() < 2 || Path.front() != '/')
    {
        return false;
    }
    std::string_view Package = Path;
    std::string_view Asset;
    const size_t Dot = Path.find('.');
    if (Dot != std::string_view::npos)
    {
        Package = Path.substr(0, Dot);
        Asset = Path.substr(Dot + 1);
        // The split is at the first dot, so a second dot or a slash after it lands in the asset
        // name and is refused here.
        if (Asset.empty() || Asset.find('.') != std::string_view::npos || Asset.find('/') != std::string_view::npos ||
            IsRefusedComponent(Asset))
        {
            return false;
        }
    }
    // Components of the package: "/Mount/A/B" -> Mount, A, B; at least a mount and a name.
    std::vector<std::string_view> Parts;
    size_t Start = 1;
    // The test includes the end position on purpose: in "/Game/A/" the last round starts at 8, the
    // size, finds an empty part and refuses the trailing slash.
    while (Start <= Package.size())
    {
        const size_t Slash = Package.find('/', Start);
        const std::string_view Part =
            Package.substr(Start, Slash == std::string_view::npos ? std::string_view::npos : Slash - Start);
        if (IsRefusedComponent(Part))
        {
            return false;
        }
        Parts.push_back(Part);
        if (Slash == std::string_view::npos)
        {
            break;
        }
        Start = Slash + 1;
    }
    if (Parts.size() < 2)
    {
        return false;
    }
    if (Asset.empty())
    {
        Asset = Parts.back();
    }
    OutObjectPath = std::string(Package) + "." + std::string(Asset);
    return true;
}

std::string FAssetRegistry::GetResolvedPath(std::string_view Path)
{
    std::string Out;
    return ResolveObjectPath(Path, Out) ? Out : std::string();
}

bool FAssetRegistry::IsValidPath(std::string_view Path)
{
    std::string Out;
    return ResolveObjectPath(Path, Out);
}

UObject* FAssetRegistry::CreateAsset(UClass* Class, std::string_view Path)
{
    std::string ObjectPath;
    if (!Class || !ResolveObjectPath(Path, ObjectPath))
    {
        return nullptr;
    }
    // The object is named after the part behind the last dot, so "/Game/A/B" gives an asset called
    // B.
    const std::string AssetName = ObjectPath.substr(ObjectPath.rfind('.') + 1);
    UObject* Asset = StaticConstructObject(Class, FObjectInternals::GetAssetPackage(), FName(AssetName));
    if (!Asset)
    {
        return nullptr;
    }
    FRegistryState& S = State();
    if (auto It = S.Assets.find(ObjectPath); It != S.Assets.end())
    {
        // The old asset stays alive, and keeps its path, for pointers already handed out.
        It->second = Asset;
    }
    else
    {
        S.Assets.emplace(ObjectPath, Asset);
        // Only a new path is noted for the reset; a replaced one was noted, if needed, when it
        // first came in.
        if (!IsEngineMount(ObjectPath))
        {
            S.TestPaths.push_back(ObjectPath);
        }
    }
    S.Paths[Asset] = ObjectPath;
    return Asset;
}

// Providers are asked in the order of registration, and the first that returns an asset wins. An
// empty prefix or empty function is ignored.
void FAssetRegistry::RegisterProvider(std::string_view Prefix, FProvider Provider)
{
    if (Prefix.empty() || !Provider)
    {
        return;
    }
    State().Providers.push_back(FProviderEntry{std::string(Prefix), std::move(Provider), IsEngineMount(Prefix)});
}

UObject* FAssetRegistry::Find(std::string_view Path)
{
    std::string ObjectPath;
    if (!ResolveObjectPath(Path, ObjectPath))
    {
        return nullptr;
    }
    FRegistryState& S = State();
    if (auto It = S.Assets.find(ObjectPath); It != S.Assets.end())
    {
        return It->second;
    }
    // While a provider runs, paths already in the table are still found, but no other provider is
    // started.
    if (S.bProviding)
    {
        return nullptr; // a provider asking for its own path
    }
    // A provider may register another one while it runs, which could move the vector's storage;
    // the loop therefore walks a copy.
    const std::vector<FProviderEntry> Providers = S.Providers;
    for (const FProviderEntry& P : Providers)
    {
        if (ObjectPath.rfind(P.Prefix, 0) != 0)
        {
            continue;
        }
        S.bProviding = true;
        UObject* Made = P.Provider(FObjectInternals::GetAssetPackage(), ObjectPath);
        S.bProviding = false;
        if (Made)
        {
            // Stored so that the next Find returns the same object without asking the provider. A
            // null result is not stored, so a failed path is tried again each time.
            S.Assets[ObjectPath] = Made;
            S.Paths[Made] = ObjectPath;
            if (!IsEngineMount(ObjectPath))
            {
                S.TestPaths.push_back(ObjectPath);
            }
            return Made;
        }
    }
    return nullptr;
}

std::string FAssetRegistry::GetAssetPath(const UObject* Asset)
{
    const FRegistryState& S = State();
    auto It = S.Paths.find(Asset);
    return It != S.Paths.end() ? It->second : std::string();
}

bool FAssetRegistry::DoesPackageExist(std::string_view PackagePath)
{
    std::string ObjectPath;
    if (!ResolveObjectPath(PackagePath, ObjectPath))
    {
        return false;
    }
    const std::string Package = ObjectPath.substr(0, ObjectPath.rfind('.'));
    // This looks for the asset named like its package, and may make it through a provider.
    if (Find(Package))
    {
        return true;
    }
    for (const auto& [Path, Asset] : State().Assets)
    {
        (void)Asset;
        // The package may hold assets of other names. The dot must follow directly, so "/Game/A/B"
        // matches "/Game/A/B.C" but not "/Game/A/Bee.Bee".
        if (Path.size() > Package.size() && Path.compare(0, Package.size(), Package) == 0 &&
            Path[Package.size()] == '.')
        {
            return true;
        }
    }
    return FMapFile::DoesMapExist(Package);
}

void FAssetRegistry::ResetForTests()
{
    FRegistryState& S = State();
    for (const std::string& Path : S.TestPaths)
    {
        // The asset itself stays alive and keeps its path: constructors keep what they looked up.
        S.Assets.erase(Path);
    }
    S.TestPaths.clear();
    // Engine providers are kept in their order; the others are dropped together with their
    // functions.
    std::vector<FProviderEntry> Kept;
    for (FProviderEntry& P : S.Providers)
    {
        if (P.bEngine)
        {
            Kept.push_back(std::move(P));
        }
    }
    S.Providers = std::move(Kept);
}

std::string FPackageName::ObjectPathToPackageName(std::string_view ObjectPath)
{
    const size_t Dot = ObjectPath.find('.');
    return std::string(Dot == std::string_view::npos ? ObjectPath : ObjectPath.substr(0, Dot));
}

// "/Game/Maps/Town.Town" gives "Town"; a name without a slash comes back unchanged.
std::string FPackageName::GetShortName(std::string_view PackagePath)
{
    const std::string Package = ObjectPathToPackageName(PackagePath);
    const size_t Slash = Package.rfind('/');
    return Slash == std::string::npos ? Package : Package.substr(Slash + 1);
}

// ---- property and soft-path glue ----

UObject* FindAssetForProperty(const std::string& Path, const UClass* Class, std::string& OutError)
{
    // The three failures get separate messages: a malformed path, a path with no asset, and an
    // asset of the wrong class. A null Class accepts any asset; OutError is left untouched on
    // success.
    if (!FAssetRegistry::IsValidPath(Path))
    {
        OutError = "refused object path '" + Path + "'";
        return nullptr;
    }
    UObject* Found = FAssetRegistry::Find(Path);
    if (!Found)
    {
        OutError = "no asset at '" + Path + "'";
        return nullptr;
    }
    if (Class && !Found->IsA(Class))
    {
        OutError = "the asset at '" + Path + "' is not a " + Class->GetName();
        return nullptr;
    }
    return Found;
}

std::string GetAssetPathForProperty(const UObject* Object)
{
    return FAssetRegistry::GetAssetPath(Object);
}

std::string FSoftObjectPath::GetAssetName() const
{
    const size_t Dot = Path.find('.');
    if (Dot != std::string::npos)
    {
        return Path.substr(Dot + 1);
    }
    // Without a dot the asset is taken to bear the package's short name, the same rule as in
    // ResolveObjectPath.
    return FPackageName::GetShortName(Path);
}
