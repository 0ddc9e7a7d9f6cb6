/*
 * Ties a font asset to a shared FFontFace that is loaded on first need, and measures text with it.
 * Changing the file drops the face, and the next query loads the new one.
 */
#include "Render/Font.h"

#include "Text/FontFace.h"
#include "Text/TextLayout.h"

#include "World/WeakObjectPtr.h"

UFont::UFont() = default;
UFont::~UFont() = default;

UFont* UFont::GetDefaultFont()
{
    // Kept weakly: the transient package that owns it is emptied between tests.
    static TWeakObjectPtr<UFont> Default;
    // Makes a new font if the old one was destroyed.
    if (!Default.IsValid())
    {
        Default = NewObject<UFont>(nullptr, FName("DefaultFont"));
    }
    UFont* Font = Default.Get();
    return Font && Font->IsLoaded() ? Font : nullptr;
}

void UFont::SetFontFile(const std::string& PathOrFileName)
{
    FontFile = PathOrFileName;
    Face.reset();
    bTriedLoad = false;
}

std::shared_ptr<FFontFace> UFont::GetFace() const
{
    if (!bTriedLoad)
    {
        // Set before loading so a failed load is not repeated on each query; SetFontFile clears
        // it.
        bTriedLoad = true;
        std::string Path = FontFile;
        // Only absolute paths are used directly; other names are searched for in the system font
        // folders.
        if (Path.empty() || Path[0] != '/')
        {
            Path = FFontFace::FindSystemFont(FontFile);
        }
        Face = Path.empty() ? nullptr : FFontFace::Load(Path);
    }
    return Face;
}

bool UFont::IsLoaded() const
{
    return GetFace() != nullptr;
}

FVector2D UFont::GetStringSize(const std::string& Text) const
{
    std::shared_ptr<FFontFace> Loaded = GetFace();
    if (!Loaded)
    {
        return FVector2D(0.0, 0.0);
    }
    FTextLayoutParams Params;
    Params.WorldSize = GetMaxCharHeight();
    const FTextLayoutResult Result = RBLLayoutText(*Loaded, Text, Params, false);
    return FVector2D(Result.Width, Result.Height);
}
