#include "platform/ui/TextContext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <string>

namespace {

struct ContextHolder {
    PangoContext* context;
    ~ContextHolder() { g_object_unref(context); }
};

PangoContext* makeContext()
{
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}

namespace TextContext {

PangoContext* pangoContext()
{
    thread_local ContextHolder holder { makeContext() };
    return holder.context;
}

PangoFontDescription* fontDescription(const UIFont& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.fontconfigFamilies().c_str());
    pango_font_description_set_weight(description, PangoWeight(font.cssWeight()));
    pango_font_description_set_style(description, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(description, std::max(font.pointSize(), 0.01) * PANGO_SCALE);
    return description;
}

bool hasInstalledFamily(const std::string& name)
{
    static std::once_flag once;
    static std::set<std::string> families;
    std::call_once(once, [] {
        PangoFontFamily** list = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
        for (int i = 0; i < count; ++i)
            families.insert(lowercase(pango_font_family_get_name(list[i])));
        g_free(list);
    });
    return families.contains(lowercase(name));
}

namespace {

    PangoFontDescription* loadedFace(const UIFont& font)
    {
        PangoFontDescription* description = fontDescription(font);
        PangoFont* loaded = pango_context_load_font(pangoContext(), description);
        pango_font_description_free(description);
        if (!loaded)
            return nullptr;
        PangoFontDescription* face = pango_font_describe(loaded);
        g_object_unref(loaded);
        return face;
    }

}

std::string resolvedFamily(const UIFont& font)
{
    PangoFontDescription* face = loadedFace(font);
    if (!face)
        return {};
    const char* family = pango_font_description_get_family(face);
    std::string name = family ? family : "";
    pango_font_description_free(face);
    return name;
}

bool resolvesToBoldFace(const UIFont& font)
{
    PangoFontDescription* face = loadedFace(font);
    if (!face)
        return false;
    bool isBold = pango_font_description_get_weight(face) >= PANGO_WEIGHT_BOLD;
    pango_font_description_free(face);
    return isBold;
}

}
