#pragma once

// Synthetic pictures for the graphics and imaging tests, made in code.

#include "platform/graphics/UIImage.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PictureFixtures {

// A native raster whose pixel at (x, y) is colour(x, y) (straight alpha; stored premultiplied
// when the picture is not opaque).
inline std::shared_ptr<CGImage> raster(
    int width, int height, const std::function<CGPixel(int x, int y)>& colour, bool opaque = true)
{
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            CGPixel p = colour(x, y);
            uint8_t alpha = opaque ? 0xFF : p.alpha;
            auto premultiplied = [&](uint8_t v) { return uint8_t((v * alpha + 127) / 255); };
            uint8_t* out = bytes.data() + (size_t(y) * width + x) * 4;
            out[0] = premultiplied(p.blue);
            out[1] = premultiplied(p.green);
            out[2] = premultiplied(p.red);
            out[3] = alpha;
        }
    }
    return CGImage::make(width, height, 8, 32, width * 4, opaque ? kCGBitmapInfoNativeOpaque : kCGBitmapInfoNativeAlpha,
        std::move(bytes));
}

inline std::shared_ptr<UIImage> picture(int width, int height, const std::function<CGPixel(int x, int y)>& colour,
    double scale = 1, UIImageOrientation orientation = UIImageOrientation::Up)
{
    return UIImage::make(raster(width, height, colour), scale, orientation);
}

inline std::shared_ptr<UIImage> solid(int width, int height, CGPixel colour)
{
    return picture(width, height, [=](int, int) { return colour; });
}

// Six distinct colours in a 2 x 3 raster, for following pixels through turns.
inline const std::vector<CGPixel>& sixColours()
{
    static const std::vector<CGPixel> colours = {
        { 255, 0, 0, 255 },
        { 0, 255, 0, 255 },
        { 0, 0, 255, 255 },
        { 255, 255, 0, 255 },
        { 0, 255, 255, 255 },
        { 255, 0, 255, 255 },
    };
    return colours;
}

// Stored rows "a b", "c d", "e f" (a red, b green, c blue, d yellow, e cyan, f magenta).
inline std::shared_ptr<UIImage> asymmetric(UIImageOrientation orientation = UIImageOrientation::Up)
{
    return picture(
        2, 3, [](int x, int y) { return sixColours()[size_t(y * 2 + x)]; }, 1, orientation);
}

// The raster as letters a to f (per sixColours), row by row; '?' for any other colour.
inline std::vector<std::string> letters(const CGImage& raster)
{
    std::vector<std::string> rows;
    for (int y = 0; y < raster.height(); ++y) {
        std::string row;
        for (int x = 0; x < raster.width(); ++x) {
            CGPixel p = raster.pixelAt(x, y);
            char letter = '?';
            for (size_t i = 0; i < sixColours().size(); ++i) {
                const CGPixel& c = sixColours()[i];
                if (std::abs(p.red - c.red) <= 2 && std::abs(p.green - c.green) <= 2 && std::abs(p.blue - c.blue) <= 2
                    && p.alpha >= 253)
                    letter = char('a' + i);
            }
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

}
