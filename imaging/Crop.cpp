#include "imaging/Crop.h"

#include "app/App.h"
#include "imaging/ImageHelper.h"

std::shared_ptr<Crop> Crop::make() { return std::shared_ptr<Crop>(new Crop); }

std::shared_ptr<Crop> Crop::cropImage(const std::shared_ptr<UIImage>& image)
{
    if (App::isAutocropOn())
        return ImageHelper::cropImage(image);
    return cropWithOriginalImage(image);
}

std::shared_ptr<Crop> Crop::cropWithOriginalImage(const std::shared_ptr<UIImage>& image)
{
    auto crop = make();
    crop->setImage(image);
    CGSize size = image ? image->size() : CGSizeZero;
    crop->setRect(CGRectMake(0, 0, size.width, size.height));
    return crop;
}
