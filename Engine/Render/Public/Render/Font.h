#pragma once

#include "World/Object.h"

#include "Core/Vector2D.h"

#include <memory>
#include <string>

class FFontFace;

// A font asset: a TrueType file (DejaVu stands in for the game's fonts) and the pixel size of
// one line when canvas text is drawn at scale 1. Text render components size text by their
// world size instead.
class UFont : public UObject
{
public:
    using Super = UObject;

    UFont();
    ~UFont() override;

    // The engine's default font (DejaVu Sans, 24 px); null when no font file is installed.
    static UFont* GetDefaultFont();

    // An absolute path, or a file name looked up in the system font folders ("DejaVuSans.ttf").
    void SetFontFile(const std::string& PathOrFileName);
    const std::string& GetFontFile() const { return FontFile; }
    // True when the file loads as a scalable font.
    bool IsLoaded() const;

    // Height of one line in pixels at scale 1 (canvas text); LegacyFontSize.
    float GetMaxCharHeight() const { return static_cast<float>(LegacyFontSize); }
    // Size in pixels of a text drawn at scale 1 (zero without a face).
    FVector2D GetStringSize(const std::string& Text) const;

    int32_t LegacyFontSize = 24;

    // Internal: the loaded face (null when the file cannot be read).
    std::shared_ptr<FFontFace> GetFace() const;

private:
    std::string FontFile = "DejaVuSans.ttf";
    mutable std::shared_ptr<FFontFace> Face;
    mutable bool bTriedLoad = false;
};
