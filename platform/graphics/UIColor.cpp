#include "platform/graphics/UIColor.h"

#include <algorithm>
#include <cmath>

namespace {

double clampUnit(double value) { return std::clamp(value, 0.0, 1.0); }

}

UIColor UIColor::colorWithRed(double red, double green, double blue, double alpha)
{
    return { clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha) };
}

UIColor UIColor::colorWithWhite(double white, double alpha) { return colorWithRed(white, white, white, alpha); }

UIColor UIColor::colorWithHue(double hue, double saturation, double brightness, double alpha)
{
    hue = clampUnit(hue);
    saturation = clampUnit(saturation);
    brightness = clampUnit(brightness);
    double sector = std::fmod(hue * 6, 6);
    int index = static_cast<int>(std::floor(sector));
    double fraction = sector - index;
    double p = brightness * (1 - saturation);
    double q = brightness * (1 - saturation * fraction);
    double t = brightness * (1 - saturation * (1 - fraction));
    switch (index) {
    case 0:
        return colorWithRed(brightness, t, p, alpha);
    case 1:
        return colorWithRed(q, brightness, p, alpha);
    case 2:
        return colorWithRed(p, brightness, t, alpha);
    case 3:
        return colorWithRed(p, q, brightness, alpha);
    case 4:
        return colorWithRed(t, p, brightness, alpha);
    default:
        return colorWithRed(brightness, p, q, alpha);
    }
}

UIColor UIColor::colorWithRGB255(int red, int green, int blue, double alpha)
{
    return colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

UIColor UIColor::blackColor() { return colorWithWhite(0); }
UIColor UIColor::whiteColor() { return colorWithWhite(1); }
UIColor UIColor::clearColor() { return colorWithWhite(0, 0); }
UIColor UIColor::grayColor() { return colorWithWhite(0.5); }
UIColor UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3); }
UIColor UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3); }
UIColor UIColor::redColor() { return colorWithRed(1, 0, 0); }
UIColor UIColor::systemBlueColor() { return colorWithRGB255(0, 122, 255); }
UIColor UIColor::labelColor() { return blackColor(); }
UIColor UIColor::systemBackgroundColor() { return whiteColor(); }
UIColor UIColor::tertiarySystemBackgroundColor() { return whiteColor(); }

UIColor UIColor::colorWithAlphaComponent(double newAlpha) const { return colorWithRed(red, green, blue, newAlpha); }

void UIColor::getHue(double* hue, double* saturation, double* brightnessOut, double* alphaOut) const
{
    double maximum = std::max({ red, green, blue });
    double minimum = std::min({ red, green, blue });
    double chroma = maximum - minimum;
    double h = 0;
    if (chroma > 0) {
        if (maximum == red)
            h = std::fmod((green - blue) / chroma + 6, 6);
        else if (maximum == green)
            h = (blue - red) / chroma + 2;
        else
            h = (red - green) / chroma + 4;
        h /= 6;
    }
    if (hue)
        *hue = h;
    if (saturation)
        *saturation = maximum > 0 ? chroma / maximum : 0;
    if (brightnessOut)
        *brightnessOut = maximum;
    if (alphaOut)
        *alphaOut = alpha;
}

double UIColor::brightness() const { return std::max({ red, green, blue }); }

double UIColor::luminance() const { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; }
