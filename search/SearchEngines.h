#pragma once

#include "platform/graphics/UIColor.h"

// The engines' own colours, opaque, used wherever an engine is marked: the options panel's switches and the size
// button's dots.
namespace SearchEngines {

UIColor googleColor();
UIColor bingColor();
UIColor yandexColor();
UIColor tineyeColor();

}
