/*
 * Hands the first shared picture to performChanges as a creation request, then finishes the
 * activity from the completion. The picture waits in m_image between prepareWithActivityItems and
 * performActivity, so prepare has to run first.
 */
#include "platform/photos/PHSaveToCameraRollActivity.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/UIImage.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/UIActivityViewController.h"

namespace {

// std::any_cast matches the exact type only, so pointers to const and non-const images need a cast
// each. Null pointers are passed over and the search goes on.
std::shared_ptr<UIImage> imageAmong(const std::vector<std::any>& items)
{
    for (auto& item : items) {
        if (auto* image = std::any_cast<std::shared_ptr<UIImage>>(&item); image && *image)
            return *image;
        if (auto* image = std::any_cast<std::shared_ptr<const UIImage>>(&item); image && *image)
            return std::const_pointer_cast<UIImage>(*image);
    }
    return nullptr;
}

}

void PHSaveToCameraRollActivity::install()
{
    UIActivityViewController::setSaveToCameraRollActivityMaker(
        [] { return std::make_shared<PHSaveToCameraRollActivity>(); });
}

bool PHSaveToCameraRollActivity::canPerformWithActivityItems(const std::vector<std::any>& items) const
{
    return imageAmong(items) != nullptr;
}

void PHSaveToCameraRollActivity::prepareWithActivityItems(const std::vector<std::any>& items)
{
    m_image = imageAmong(items);
}

void PHSaveToCameraRollActivity::performActivity()
{
    // Moving empties m_image, so a second call without a new prepare finishes with false.
    auto image = std::move(m_image);
    if (!image || PHPhotoLibrary::authorizationStatus() == PHAuthorizationStatus::denied) {
        activityDidFinish(false);
        return;
    }
    // The completion may come after the activity is gone; the weak pointer then makes the finish a
    // no-op.
    std::weak_ptr<UIActivity> weakThis = weak_from_this();
    PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
        [image] { PHAssetChangeRequest::creationRequestForAssetFromImage(image); },
        [weakThis](bool success, const std::optional<NSError>&) {
            DispatchQueue::main()->async([weakThis, success] {
                if (auto activity = weakThis.lock())
                    activity->activityDidFinish(success);
            });
        });
}
