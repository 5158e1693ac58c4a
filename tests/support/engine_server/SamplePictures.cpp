#include "tests/support/engine_server/SamplePictures.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <vector>
#include <webp/encode.h>

namespace {

struct Raster {
    int width;
    int height;
    std::vector<uint8_t> rgb;
};

Raster gradient(int width, int height)
{
    Raster raster { width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3) };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &raster.rgb[(static_cast<size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            pixel[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            pixel[2] = static_cast<uint8_t>((x ^ y) & 0xff);
        }
    }
    return raster;
}

Raster noise(int width, int height)
{
    Raster raster { width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3) };
    uint32_t state = 12345;
    for (auto& byte : raster.rgb) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return raster;
}

std::string encodeJPEG(const Raster& raster, int quality)
{
    jpeg_compress_struct compressor;
    jpeg_error_mgr errors;
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* output = nullptr;
    unsigned long outputLength = 0;
    jpeg_mem_dest(&compressor, &output, &outputLength);
    compressor.image_width = static_cast<JDIMENSION>(raster.width);
    compressor.image_height = static_cast<JDIMENSION>(raster.height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        auto* row = const_cast<JSAMPLE*>(&raster.rgb[static_cast<size_t>(compressor.next_scanline) * raster.width * 3]);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::string bytes(reinterpret_cast<char*>(output), outputLength);
    std::free(output);
    return bytes;
}

std::string encodePNG(const Raster& raster)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(raster.width);
    image.height = static_cast<png_uint_32>(raster.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t length = 0;
    png_image_write_to_memory(&image, nullptr, &length, 0, raster.rgb.data(), 0, nullptr);
    std::string bytes(length, '\0');
    png_image_write_to_memory(&image, bytes.data(), &length, 0, raster.rgb.data(), 0, nullptr);
    bytes.resize(length);
    return bytes;
}

int appendToString(GifFileType* file, const GifByteType* bytes, int length)
{
    static_cast<std::string*>(file->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return length;
}

// A 2-bit palette of the gradient's corners is plenty for a file that must only decode.
std::string encodeGIF(const Raster& raster)
{
    std::string bytes;
    int error = 0;
    GifFileType* file = EGifOpen(&bytes, appendToString, &error);
    GifColorType colors[4] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 255, 255, 255 } };
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifPutScreenDesc(file, raster.width, raster.height, 2, 0, map);
    EGifPutImageDesc(file, 0, 0, raster.width, raster.height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(raster.width));
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const uint8_t* pixel = &raster.rgb[(static_cast<size_t>(y) * raster.width + x) * 3];
            line[x] = static_cast<GifPixelType>((pixel[0] >> 7) | ((pixel[1] >> 7) << 1));
        }
        EGifPutLine(file, line.data(), raster.width);
    }
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return bytes;
}

std::string encodeWebP(const Raster& raster)
{
    uint8_t* output = nullptr;
    size_t length = WebPEncodeRGB(raster.rgb.data(), raster.width, raster.height, raster.width * 3, 80, &output);
    std::string bytes(reinterpret_cast<char*>(output), length);
    WebPFree(output);
    return bytes;
}

void appendLittleEndian(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string encodeBMP(const Raster& raster)
{
    uint32_t rowLength = (static_cast<uint32_t>(raster.width) * 3 + 3) & ~3u;
    uint32_t pixelBytes = rowLength * static_cast<uint32_t>(raster.height);
    std::string bytes = "BM";
    appendLittleEndian(bytes, 54 + pixelBytes, 4);
    appendLittleEndian(bytes, 0, 4);
    appendLittleEndian(bytes, 54, 4);
    appendLittleEndian(bytes, 40, 4);
    appendLittleEndian(bytes, static_cast<uint32_t>(raster.width), 4);
    appendLittleEndian(bytes, static_cast<uint32_t>(raster.height), 4);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, 24, 2);
    appendLittleEndian(bytes, 0, 4);
    appendLittleEndian(bytes, pixelBytes, 4);
    appendLittleEndian(bytes, 2835, 4);
    appendLittleEndian(bytes, 2835, 4);
    appendLittleEndian(bytes, 0, 4);
    appendLittleEndian(bytes, 0, 4);
    for (int y = raster.height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < raster.width; ++x) {
            const uint8_t* pixel = &raster.rgb[(static_cast<size_t>(y) * raster.width + x) * 3];
            row += { static_cast<char>(pixel[2]), static_cast<char>(pixel[1]), static_cast<char>(pixel[0]) };
        }
        row.resize(rowLength, '\0');
        bytes += row;
    }
    return bytes;
}

std::string svg(int width, int height)
{
    char text[256];
    std::snprintf(text, sizeof text,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\">"
        "<rect width=\"%d\" height=\"%d\" fill=\"#3478f6\"/></svg>\n",
        width, height, width, height);
    return text;
}

}

std::optional<std::string> SamplePictures::picture(std::string_view extension, int width, int height)
{
    if (extension == "jpg" || extension == "jpeg")
        return encodeJPEG(gradient(width, height), 90);
    if (extension == "png")
        return encodePNG(gradient(width, height));
    if (extension == "gif")
        return encodeGIF(gradient(width, height));
    if (extension == "webp")
        return encodeWebP(gradient(width, height));
    if (extension == "bmp")
        return encodeBMP(gradient(width, height));
    if (extension == "svg")
        return svg(width, height);
    return std::nullopt;
}

std::optional<std::string> SamplePictures::contentType(std::string_view extension)
{
    if (extension == "jpg" || extension == "jpeg")
        return "image/jpeg";
    if (extension == "png")
        return "image/png";
    if (extension == "gif")
        return "image/gif";
    if (extension == "webp")
        return "image/webp";
    if (extension == "bmp")
        return "image/bmp";
    if (extension == "svg")
        return "image/svg+xml";
    return std::nullopt;
}

const std::string& SamplePictures::largeJPEG()
{
    static const std::string bytes = encodeJPEG(noise(1280, 960), 95);
    return bytes;
}
