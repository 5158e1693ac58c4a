#include "browser/MarginView.h"

std::shared_ptr<MarginView> MarginView::make(CGRect frame) { return finishMaking(new MarginView(frame)); }
