/*
 * Before each draw the label runs the tag lookup, whose callback can raise its font to 23.5
 * points, then draws as usual.
 */
#include "search/ShrinkPickerRowLabel.h"

#include "platform/ui/UIFont.h"

std::shared_ptr<ShrinkPickerRowLabel> ShrinkPickerRowLabel::make(CGRect frame)
{
    return finishMaking(new ShrinkPickerRowLabel(frame));
}

void ShrinkPickerRowLabel::superviewWithTagConfigure() { setFont(UIFont::systemFontOfSize(selectedFontSize)); }

void ShrinkPickerRowLabel::drawRect(CGRect rect)
{
    SuperviewWithTag::superviewWithTagBeforeDrawRect(*this);
    UILabel::drawRect(rect);
}
