/*
 * Runs the tag lookup before each draw. The callback sets the larger font on the direct subviews
 * that are labels, leaving other subviews and deeper descendants as they are, then the row draws
 * itself.
 */
#include "search/ShrinkPickerRowView.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "search/ShrinkPickerRowLabel.h"

std::shared_ptr<ShrinkPickerRowView> ShrinkPickerRowView::make(CGRect frame)
{
    return finishMaking(new ShrinkPickerRowView(frame));
}

void ShrinkPickerRowView::superviewWithTagConfigure()
{
    for (const auto& subview : subviews()) {
        if (auto* label = dynamic_cast<UILabel*>(subview.get()))
            label->setFont(UIFont::systemFontOfSize(ShrinkPickerRowLabel::selectedFontSize));
    }
}

void ShrinkPickerRowView::drawRect(CGRect rect)
{
    SuperviewWithTag::superviewWithTagBeforeDrawRect(*this);
    UIView::drawRect(rect);
}
