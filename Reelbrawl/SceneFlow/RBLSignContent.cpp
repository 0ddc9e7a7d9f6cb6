/*
 * Sets up what the signs need before they are built: first the reflected style enum and button
 * class, then pictures, meshes, materials and fonts under their asset paths. The reflection part
 * is guarded to run once per process, while the asset part runs on each call.
 */
#include "SceneFlow/RBLSignContent.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSignMaterials.h"
#include "SceneFlow/RBLSignPictures.h"

#include "Render/Font.h"

#include "World/AssetRegistry.h"
#include "World/Property.h"

namespace
{
// DejaVu stands in for the game's fonts: a condensed bold face reads well on small signs and keeps
// long labels short; the bold face with widened spacing makes the headings.
void RegisterFont(const char* Path, const char* File)
{
    // A null result is passed over quietly, so a font that could not be created shows up only as a
    // path without its file set.
    if (UFont* Font = FAssetRegistry::CreateAsset<UFont>(Path))
    {
        Font->SetFontFile(File);
    }
}
} // namespace

void RBLRegisterSignContent()
{
    // The lambda runs when control first reaches this line, and the language makes that happen
    // once even with several threads. Its value carries nothing; the cast to void below merely
    // keeps the compiler from warning about it.
    static const bool bClasses = []
    {
        // A style added to ERBLSignStyle needs its pair here too, or the registered enum will not
        // know its name.
        RegisterEnum<ERBLSignStyle>("ERBLSignStyle", {
                                                         {"Auto", ERBLSignStyle::Auto},
                                                         {"Button", ERBLSignStyle::Button},
                                                         {"Primary", ERBLSignStyle::Primary},
                                                         {"Disabled", ERBLSignStyle::Disabled},
                                                         {"Card", ERBLSignStyle::Card},
                                                         {"Title", ERBLSignStyle::Title},
                                                         {"Logo", ERBLSignStyle::Logo},
                                                         {"Tile", ERBLSignStyle::Tile},
                                                         {"Track", ERBLSignStyle::Track},
                                                         {"Marker", ERBLSignStyle::Marker},
                                                         {"Haze", ERBLSignStyle::Haze},
                                                         {"Reel", ERBLSignStyle::Reel},
                                                         {"Frame", ERBLSignStyle::Frame},
                                                         {"Backdrop", ERBLSignStyle::Backdrop},
                                                         {"Field", ERBLSignStyle::Field},
                                                         {"Award", ERBLSignStyle::Award},
                                                     });
        // The returned class is dropped; the call is made for its effect.
        StaticClass<ARBLButton>();
        return true;
    }();
    (void)bClasses;

    // Pictures and meshes first: the materials name them.
    RBLRegisterSignPictures();
    RBLRegisterSignMeshes();
    RBLRegisterSignMaterials();
    RegisterFont(RBLSignAssets::ReadableFont, "DejaVuSansCondensed-Bold.ttf");
    RegisterFont(RBLSignAssets::HeadingFont, "DejaVuSans-Bold.ttf");
}
