#include "photos/VDImagePickerGroupCell.h"

#include "photos/VDAssetCollection.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

#include <cinttypes>
#include <cstdio>

std::shared_ptr<VDImagePickerGroupCell> VDImagePickerGroupCell::make(
    UITableViewCellStyle style, std::string reuseIdentifier)
{
    return finishMaking(new VDImagePickerGroupCell(style, std::move(reuseIdentifier)));
}

void VDImagePickerGroupCell::didMake()
{
    UITableViewCell::didMake();
    setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);

    m_thumbnailView = UIImageView::make(CGRectMake(8, 8, 70, 70));
    m_thumbnailView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_thumbnailView->setClipsToBounds(true);

    auto makeLabel = [](CGRect frame, double fontSize) {
        auto label = UILabel::make(frame);
        label->setFont(UIFont::systemFontOfSize(fontSize));
        label->setTextColor(UIColor::labelColor());
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin
            | UIViewAutoresizingFlexibleBottomMargin);
        return label;
    };
    m_nameLabel = makeLabel(CGRectMake(96, 22, 180, 21), 17);
    m_countLabel = makeLabel(CGRectMake(96, 46, 180, 15), 12);

    contentView().addSubview(m_thumbnailView);
    contentView().addSubview(m_nameLabel);
    contentView().addSubview(m_countLabel);

    m_separatorView = UIView::make();
    m_separatorView->setBackgroundColor(UIColor::colorWithRed(60 / 255.0, 60 / 255.0, 67 / 255.0, 0.29));
    addSubview(m_separatorView);
}

void VDImagePickerGroupCell::setDisabled(bool disabled)
{
    m_disabled = disabled;
    contentView().setAlpha(disabled ? 0.5 : 1.0);
    setUserInteractionEnabled(!disabled);
}

void VDImagePickerGroupCell::setSeparatorInset(UIEdgeInsets inset)
{
    m_separatorInset = inset;
    setNeedsLayout();
}

void VDImagePickerGroupCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    CGSize size = bounds().size;
    double hairline = 1 / UIScreen::mainScreen()->scale();
    double left = m_separatorInset.left;
    m_separatorView->setHidden(left >= size.width);
    m_separatorView->setFrame(CGRectMake(left, size.height - hairline, std::max(0.0, size.width - left), hairline));
    bringSubviewToFront(m_separatorView.get());
}

void VDImagePickerGroupCell::configureWithAssetCollection(const std::shared_ptr<VDAssetCollection>& collection)
{
    uint64_t configuration = ++m_configuration;
    m_nameLabel->setText(collection ? collection->title() : std::string());
    uint64_t count = collection ? collection->count() : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, count);
    m_countLabel->setText(text);
    m_thumbnailView->setImage(nullptr);
    setDisabled(count == 0);
    setSeparatorInset({ 0, collection && collection->isLastInGroup() ? 0.0 : 9999.0, 0, 0 });
    if (!collection)
        return;
    std::weak_ptr<VDImagePickerGroupCell> weakCell
        = std::static_pointer_cast<VDImagePickerGroupCell>(shared_from_this());
    // Covers arrive on the main thread.
    collection->requestThumbnailWithCompletion([weakCell, configuration](std::shared_ptr<UIImage> image) {
        auto cell = weakCell.lock();
        if (!cell || cell->m_configuration != configuration)
            return;
        cell->m_thumbnailView->setImage(std::move(image));
    });
}
