#pragma once

// The Pango set-up that text measurement and drawing share, private to this library: one context per thread, at
// 72 units per inch (a Pango unit is a point), without hinting of metrics or glyph positions, so that text
// measures the same at every screen scale.

#include "platform/ui/UIFont.h"

#include <string>

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace TextContext {
PangoContext* pangoContext();
// The caller frees it with pango_font_description_free.
PangoFontDescription* fontDescription(const UIFont&);
bool hasInstalledFamily(const std::string& name);
// What fontconfig picks for the font: the family of the face that is loaded, and whether that face is bold.
std::string resolvedFamily(const UIFont&);
bool resolvesToBoldFace(const UIFont&);
}
