/*
 * Encodes and decodes 8-bit RGBA images in memory with libpng, with a byte vector in place of a
 * file. The callbacks reach their vector or cursor through the io pointer set on the png struct.
 * libpng reports errors by longjmp, so each function sets one jump target once its structs exist;
 * there the structs are freed, the outputs are cleared and false is returned.
 */
#include "Image/PngCodec.h"

#include <png.h>

#include <cstring>

namespace
{
void WriteToVector(png_structp Png, png_bytep Data, png_size_t Length)
{
    auto* Out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
    Out->insert(Out->end(), Data, Data + Length);
}

void FlushNothing(png_structp) {}

// libpng asks for its input in pieces, so the position has to last between calls. Bytes is only
// borrowed and must outlive the decode.
struct FReadCursor
{
    const std::vector<uint8_t>* Bytes = nullptr;
    size_t Offset = 0;
};

void ReadFromVector(png_structp Png, png_bytep Data, png_size_t Length)
{
    auto* Cursor = static_cast<FReadCursor*>(png_get_io_ptr(Png));
    if (Cursor->Offset + Length > Cursor->Bytes->size())
    {
        // png_error does not return: it jumps to the setjmp in RBLDecodePngRGBA, so the copy below
        // never runs past the input.
        png_error(Png, "truncated");
    }
    std::memcpy(Data, Cursor->Bytes->data() + Cursor->Offset, Length);
    Cursor->Offset += Length;
}
} // namespace

bool RBLEncodePngRGBA(int Width, int Height, const uint8_t* Rgba, std::vector<uint8_t>& OutBytes)
{
    OutBytes.clear();
    if (Width <= 0 || Height <= 0 || !Rgba)
    {
        return false;
    }
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!Png)
    {
        return false;
    }
    png_infop Info = png_create_info_struct(Png);
    if (!Info)
    {
        png_destroy_write_struct(&Png, nullptr);
        return false;
    }
    // Must come before the first call that can raise a libpng error, since those errors land in
    // this branch. The partly written output is dropped here.
    if (setjmp(png_jmpbuf(Png)))
    {
        png_destroy_write_struct(&Png, &Info);
        OutBytes.clear();
        return false;
    }
    png_set_write_fn(Png, &OutBytes, WriteToVector, FlushNothing);
    png_set_IHDR(Png, Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(Png, 3);
    png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_write_info(Png, Info);
    const size_t Stride = static_cast<size_t>(Width) * 4;
    for (int Row = 0; Row < Height; ++Row)
    {
        png_write_row(Png, const_cast<png_bytep>(Rgba + Stride * static_cast<size_t>(Row)));
    }
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    return true;
}

bool RBLDecodePngRGBA(const std::vector<uint8_t>& Bytes, int& OutWidth, int& OutHeight, std::vector<uint8_t>& OutRgba)
{
    OutWidth = 0;
    OutHeight = 0;
    OutRgba.clear();
    if (Bytes.size() < 8 || png_sig_cmp(Bytes.data(), 0, 8) != 0)
    {
        return false;
    }
    png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!Png)
    {
        return false;
    }
    png_infop Info = png_create_info_struct(Png);
    if (!Info)
    {
        png_destroy_read_struct(&Png, nullptr, nullptr);
        return false;
    }
    FReadCursor Cursor{&Bytes, 0};
    if (setjmp(png_jmpbuf(Png)))
    {
        png_destroy_read_struct(&Png, &Info, nullptr);
        OutRgba.clear();
        OutWidth = OutHeight = 0;
        return false;
    }
    png_set_read_fn(Png, &Cursor, ReadFromVector);
    png_read_info(Png, Info);
    const png_uint_32 W = png_get_image_width(Png, Info);
    const png_uint_32 H = png_get_image_height(Png, Info);
    // Checked before the output is sized, so a header can ask for at most 16384 * 16384 * 4 bytes,
    // which is 1 GiB.
    if (W == 0 || H == 0 || W > 16384 || H > 16384)
    {
        png_destroy_read_struct(&Png, &Info, nullptr);
        return false;
    }
    // Brings the PNG colour types to four 8-bit channels: palette and low-bit grey are expanded,
    // 16-bit samples cut to 8, grey copied to RGB, and a missing alpha filled with 255. The info
    // update has to follow, because the row size below reflects it.
    png_set_expand(Png);
    png_set_strip_16(Png);
    png_set_gray_to_rgb(Png);
    png_set_add_alpha(Png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(Png, Info);
    // Rows are read straight into OutRgba, so a row must be exactly four bytes per pixel, 12 for a
    // width of 3.
    if (png_get_rowbytes(Png, Info) != static_cast<size_t>(W) * 4)
    {
        png_destroy_read_struct(&Png, &Info, nullptr);
        return false;
    }
    OutRgba.resize(static_cast<size_t>(W) * H * 4);
    for (png_uint_32 Row = 0; Row < H; ++Row)
    {
        png_read_row(Png, OutRgba.data() + static_cast<size_t>(Row) * W * 4, nullptr);
    }
    png_read_end(Png, nullptr);
    png_destroy_read_struct(&Png, &Info, nullptr);
    OutWidth = static_cast<int>(W);
    OutHeight = static_cast<int>(H);
    return true;
}
