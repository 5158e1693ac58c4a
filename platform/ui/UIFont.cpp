#include "platform/ui/UIFont.h"

#include "platform/ui/TextContext.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <mutex>

namespace {

constexpr const char* sansFamilies = "Liberation Sans,DejaVu Sans";
constexpr const char* serifFamilies = "Liberation Serif,DejaVu Serif";
constexpr const char* monoFamilies = "Liberation Mono,DejaVu Sans Mono";
constexpr const char* roundedFamilies = "Comfortaa,DejaVu Sans";

struct KnownFont {
    const char* name;
    const char* family;
    const char* fontconfigFamilies;
    int weight;
    bool isItalic;
};

constexpr KnownFont knownFonts[] = {
    { "Helvetica", "Helvetica", sansFamilies, 400, false },
    { "Helvetica-Bold", "Helvetica", sansFamilies, 700, false },
    { "Helvetica-Oblique", "Helvetica", sansFamilies, 400, true },
    { "Helvetica-BoldOblique", "Helvetica", sansFamilies, 700, true },
    { "Helvetica-Light", "Helvetica", sansFamilies, 300, false },
    { "HelveticaNeue", "Helvetica Neue", sansFamilies, 400, false },
    { "HelveticaNeue-Bold", "Helvetica Neue", sansFamilies, 700, false },
    { "HelveticaNeue-Italic", "Helvetica Neue", sansFamilies, 400, true },
    { "HelveticaNeue-Light", "Helvetica Neue", sansFamilies, 300, false },
    { "HelveticaNeue-Thin", "Helvetica Neue", sansFamilies, 200, false },
    { "HelveticaNeue-Medium", "Helvetica Neue", sansFamilies, 500, false },
    { "ArialMT", "Arial", sansFamilies, 400, false },
    { "Arial-BoldMT", "Arial", sansFamilies, 700, false },
    { "Arial-ItalicMT", "Arial", sansFamilies, 400, true },
    { "ArialRoundedMTBold", "Arial Rounded MT Bold", roundedFamilies, 700, false },
    { "TimesNewRomanPSMT", "Times New Roman", serifFamilies, 400, false },
    { "TimesNewRomanPS-BoldMT", "Times New Roman", serifFamilies, 700, false },
    { "Times-Roman", "Times", serifFamilies, 400, false },
    { "Times-Bold", "Times", serifFamilies, 700, false },
    { "Georgia", "Georgia", serifFamilies, 400, false },
    { "Georgia-Bold", "Georgia", serifFamilies, 700, false },
    { "Courier", "Courier", monoFamilies, 400, false },
    { "Courier-Bold", "Courier", monoFamilies, 700, false },
    { "CourierNewPSMT", "Courier New", monoFamilies, 400, false },
    { "Menlo-Regular", "Menlo", monoFamilies, 400, false },
    { "Menlo-Bold", "Menlo", monoFamilies, 700, false },
};

int cssWeightOf(double weight)
{
    if (weight <= -0.6)
        return 200;
    if (weight <= -0.2)
        return 300;
    if (weight < 0.15)
        return 400;
    if (weight < 0.27)
        return 500;
    if (weight < 0.35)
        return 600;
    if (weight < 0.5)
        return 700;
    if (weight < 0.6)
        return 800;
    return 900;
}

struct Metrics {
    double ascender;
    double lineHeight;
};

// One line of a layout measured once per typeface and size: what a label line of that font really takes.
Metrics metricsOf(const UIFont& font)
{
    static std::mutex lock;
    static std::map<std::tuple<std::string, int, bool, double>, Metrics> cache;
    auto key = std::make_tuple(font.fontconfigFamilies(), font.cssWeight(), font.isItalic(), font.pointSize());
    {
        std::lock_guard guard(lock);
        if (auto found = cache.find(key); found != cache.end())
            return found->second;
    }
    PangoLayout* layout = pango_layout_new(TextContext::pangoContext());
    PangoFontDescription* description = TextContext::fontDescription(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, "Hg", 2);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    Metrics metrics { double(pango_layout_get_baseline(layout)) / PANGO_SCALE, double(logical.height) / PANGO_SCALE };
    g_object_unref(layout);
    std::lock_guard guard(lock);
    cache.emplace(key, metrics);
    return metrics;
}

double sanitizedSize(double size) { return std::isfinite(size) && size > 0 ? size : 0; }

}

UIFont::UIFont(
    std::string name, std::string family, std::string fontconfigFamilies, int weight, bool isItalic, double pointSize)
    : m_name(std::move(name))
    , m_family(std::move(family))
    , m_fontconfigFamilies(std::move(fontconfigFamilies))
    , m_weight(weight)
    , m_isItalic(isItalic)
    , m_pointSize(sanitizedSize(pointSize))
{
}

UIFont UIFont::systemFontOfSize(double pointSize, double weight)
{
    int css = cssWeightOf(weight);
    return UIFont(css >= 600 ? ".SFUI-Bold" : ".SFUI-Regular", ".SF UI Text", sansFamilies, css, false, pointSize);
}

UIFont UIFont::boldSystemFontOfSize(double pointSize) { return systemFontOfSize(pointSize, UIFontWeightBold); }

UIFont UIFont::italicSystemFontOfSize(double pointSize)
{
    return UIFont(".SFUI-Italic", ".SF UI Text", sansFamilies, 400, true, pointSize);
}

std::optional<UIFont> UIFont::fontWithName(const std::string& name, double pointSize)
{
    for (auto& known : knownFonts) {
        if (name == known.name)
            return UIFont(known.name, known.family, known.fontconfigFamilies, known.weight, known.isItalic, pointSize);
    }
    if (!name.empty() && TextContext::hasInstalledFamily(name))
        return UIFont(name, name, name + ",DejaVu Sans", 400, false, pointSize);
    return std::nullopt;
}

UIFont UIFont::fontWithSize(double pointSize) const
{
    UIFont font = *this;
    font.m_pointSize = sanitizedSize(pointSize);
    return font;
}

double UIFont::ascender() const { return metricsOf(*this).ascender; }

double UIFont::descender() const
{
    auto metrics = metricsOf(*this);
    return metrics.ascender - metrics.lineHeight;
}

double UIFont::lineHeight() const { return metricsOf(*this).lineHeight; }

CGSize UIFont::sizeOfString(std::string_view text) const
{
    if (text.empty())
        return CGSizeZero;
    PangoLayout* layout = pango_layout_new(TextContext::pangoContext());
    PangoFontDescription* description = TextContext::fontDescription(*this);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return { double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE };
}
