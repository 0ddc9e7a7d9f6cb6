/*
 * Converts between FColor pixel arrays and PNG bytes by repacking each pixel into the tight R, G,
 * B, A byte order that the libpng wrappers in PngCodec take and return.
 */
#include "Render/ImageUtils.h"

#include "Image/PngCodec.h"

bool FImageUtils::PNGCompressImageArray(int32_t Width, int32_t Height, const std::vector<FColor>& Pixels,
                                        std::vector<uint8_t>& OutPng)
{
    OutPng.clear();
    // The product is taken in size_t because one such as 65536 * 65536 does not fit int32_t.
    if (Width <= 0 || Height <= 0 || Pixels.size() != static_cast<size_t>(Width) * static_cast<size_t>(Height))
    {
        return false;
    }
    std::vector<uint8_t> Rgba(Pixels.size() * 4);
    for (size_t I = 0; I < Pixels.size(); ++I)
    {
        Rgba[I * 4 + 0] = Pixels[I].R;
        Rgba[I * 4 + 1] = Pixels[I].G;
        Rgba[I * 4 + 2] = Pixels[I].B;
        Rgba[I * 4 + 3] = Pixels[I].A;
    }
    return RBLEncodePngRGBA(Width, Height, Rgba.data(), OutPng);
}

bool FImageUtils::DecompressPNG(const std::vector<uint8_t>& Png, int32_t& OutWidth, int32_t& OutHeight,
                                std::vector<FColor>& OutPixels)
{
    OutPixels.clear();
    std::vector<uint8_t> Rgba;
    int Width = 0;
    int Height = 0;
    if (!RBLDecodePngRGBA(Png, Width, Height, Rgba))
    {
        // A failed decode leaves zero sizes and an empty pixel array, so no earlier result
        // survives in the outputs.
        OutWidth = 0;
        OutHeight = 0;
        return false;
    }
    OutPixels.resize(Rgba.size() / 4);
    for (size_t I = 0; I < OutPixels.size(); ++I)
    {
        OutPixels[I] = FColor(Rgba[I * 4], Rgba[I * 4 + 1], Rgba[I * 4 + 2], Rgba[I * 4 + 3]);
    }
    OutWidth = Width;
    OutHeight = Height;
    return true;
}
