#include "search/SearchEngines.h"

namespace SearchEngines {

UIColor googleColor() { return UIColor::colorWithRGB255(66, 133, 246); }

UIColor bingColor() { return UIColor::colorWithRGB255(255, 185, 0); }

UIColor yandexColor() { return UIColor::colorWithRGB255(220, 22, 0); }

UIColor tineyeColor() { return UIColor::colorWithRGB255(51, 110, 162); }

}
