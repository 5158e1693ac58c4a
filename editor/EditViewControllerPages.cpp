#include "editor/EditViewController.h"

#include "app/App.h"
#include "app/Toolbar.h"
#include "editor/EditTitleViewBuilder.h"
#include "editor/InsideScrollViewImageView.h"
#include "editor/ScrollViewDelegate.h"
#include "editor/ScrollViewZoomingDelegate.h"
#include "imaging/ImageHelper.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetCollection.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/photos/PHAsset.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewAnimation.h"

#include <algorithm>

bool EditViewController::isPageInBounds(int64_t page) const
{
    return m_asset && page >= 0 && page < m_asset->siblingsCount();
}

std::shared_ptr<UIScrollView> EditViewController::pageAtIndex(int64_t page) const
{
    if (!m_scrollView)
        return nullptr;
    for (const auto& subview : m_scrollView->subviews()) {
        if (subview->tag() == pageTagBase + page)
            return std::dynamic_pointer_cast<UIScrollView>(subview);
    }
    return nullptr;
}

std::shared_ptr<InsideScrollViewImageView> EditViewController::imageViewAtPage(int64_t page) const
{
    auto pageView = pageAtIndex(page);
    if (!pageView || pageView->subviews().empty())
        return nullptr;
    return std::dynamic_pointer_cast<InsideScrollViewImageView>(pageView->subviews().front());
}

std::shared_ptr<UIScrollView> EditViewController::currentScrollView() const { return pageAtIndex(m_currentPage); }

std::shared_ptr<InsideScrollViewImageView> EditViewController::currentImageView() const
{
    return imageViewAtPage(m_currentPage);
}

std::shared_ptr<UIImageView> EditViewController::presentedImageView() { return currentImageView(); }

void EditViewController::adjustScrollView()
{
    if (!m_scrollView)
        return;
    m_scrollViewDelegate->setMonitorPageChange(false);
    double width = m_scrollView->bounds().size.width;
    for (const auto& subview : m_scrollView->subviews()) {
        auto page = std::dynamic_pointer_cast<UIScrollView>(subview);
        if (!page || page->tag() < pageTagBase)
            continue;
        CGRect frame = page->frame();
        frame.origin.x = width * double(page->tag() - pageTagBase);
        page->setFrame(frame);
        if (auto imageView = imageViewAtPage(page->tag() - pageTagBase)) {
            imageView->updateScrollViewMaximumZoomScale();
            page->setContentSize(imageView->frame().size);
        }
    }
    int64_t count = m_asset ? m_asset->siblingsCount() : 1;
    m_scrollView->setContentSize(CGSizeMake(double(std::max<int64_t>(count, 1)) * width, 0));
    m_scrollView->setContentOffset(CGPointMake(width * double(m_currentPage), 0));
}

void EditViewController::addImage(std::shared_ptr<UIImage> image) { addImage(std::move(image), m_currentPage); }

void EditViewController::addImage(std::shared_ptr<UIImage> image, int64_t page)
{
    if (!m_scrollView)
        return;
    auto imageView = imageViewAtPage(page);
    if (!imageView) {
        double rootWidth = view()->bounds().size.width;
        CGRect pagerBounds = m_scrollView->bounds();
        auto pageView = UIScrollView::make(
            CGRectMake((rootWidth + pageGap) * double(page), pagerBounds.origin.y, rootWidth, pagerBounds.size.height));
        pageView->setDelegate(m_imageScrollViewDelegate);
        pageView->setTag(pageTagBase + page);
        pageView->setShowsHorizontalScrollIndicator(false);
        pageView->setShowsVerticalScrollIndicator(false);
        pageView->setMinimumZoomScale(1.0);
        pageView->setContentSize(pageView->frame().size);
        pageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        pageView->setBackgroundColor(UIColor::clearColor());
        pageView->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
        imageView = InsideScrollViewImageView::make(pageView->bounds());
        imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
        imageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        pageView->addSubview(imageView);
        m_scrollView->addSubview(pageView);
    }
    imageView->setImage(std::move(image));
}

void EditViewController::loadThumbnailAtPage(int64_t page)
{
    if (!isPageInBounds(page))
        return;
    auto sibling = m_asset->siblingAssetAtIndex(page);
    addImage(sibling ? sibling->thumbnail() : nullptr, page);
}

void EditViewController::loadImageAtPage(int64_t page, bool inBackground)
{
    if (inBackground)
        loadImageAtPageWithCompletion(page, [] {});
    else
        loadImageAtPageWithCompletion(page, nullptr);
}

void EditViewController::loadImageAtPageWithCompletion(int64_t page, std::function<void()> completion)
{
    if (!isPageInBounds(page))
        return;
    if (!completion) {
        m_pageLoadTokens.erase(page);
        addImage(m_asset->siblingImageAtIndex(page), page);
        return;
    }
    addImage(nullptr, page);
    auto sibling = m_asset->siblingAssetAtIndex(page);
    if (!sibling)
        return;
    uint64_t token = nextLoadToken();
    m_pageLoadTokens[page] = token;
    std::weak_ptr<EditViewController> weak = self();
    App::runInBackground([weak, sibling, page, token, completion = std::move(completion)] {
        auto image = sibling->image();
        if (image && sibling->shouldDisplaySmallerSample())
            image = ImageHelper::immediateImageWithImage(image);
        App::runInMainQueueGCD([weak, sibling, page, token, image, completion] {
            auto self = weak.lock();
            if (!self)
                return;
            // A purge or a newer load of the page since the start: this picture belongs to no page any more.
            auto found = self->m_pageLoadTokens.find(page);
            if (found == self->m_pageLoadTokens.end() || found->second != token || !self->pageAtIndex(page))
                return;
            self->m_pageLoadTokens.erase(found);
            self->addImage(image, page);
            if (page == self->m_currentPage && self->m_asset && self->m_asset->index() == sibling->index())
                self->adoptLoadedCurrentPicture(image);
            completion();
        });
    });
}

void EditViewController::adoptLoadedCurrentPicture(const std::shared_ptr<UIImage>& image)
{
    // The page became current while its picture was still on its way: it is the picture to edit now.
    if (!image || m_originalImage || m_isCropping || isTurning())
        return;
    m_originalImage = image;
    m_finalImage = nullptr;
    m_cropRect = CGRectZero;
    if (!m_scrollViewDelegate->blockToRunOnDidEndDecelerating())
        autocrop();
}

void EditViewController::loadPageInBackground(int64_t page) { loadImageAtPage(page, true); }

void EditViewController::purgePage(int64_t page)
{
    m_pageLoadTokens.erase(page);
    if (auto pageView = pageAtIndex(page))
        pageView->removeFromSuperview();
    if (isPageInBounds(page))
        m_asset->purgeSiblingImageAtIndex(page);
}

void EditViewController::removeAllPages()
{
    m_pageLoadTokens.clear();
    auto subviews = m_scrollView->subviews();
    for (const auto& subview : subviews) {
        if (subview->tag() >= pageTagBase)
            subview->removeFromSuperview();
    }
}

void EditViewController::pageChanged(int64_t)
{
    if (!m_asset)
        return;
    auto sibling = m_asset->siblingAssetAtIndex(m_currentPage);
    // The album lost the picture meanwhile: the deletion handler sets the page right.
    if (!sibling)
        return;
    if (m_isCropping || isTurning())
        cropCancel(false);
    m_asset = sibling;
    m_firstPictureToken = 0;
    m_finalImage = nullptr;
    auto imageView = currentImageView();
    m_originalImage = imageView ? std::const_pointer_cast<UIImage>(imageView->image()) : nullptr;
    m_cropRect = CGRectZero;
    if (m_titleViewBuilder)
        m_titleViewBuilder->updateOriginalSizeAndHideFinalSize();
}

void EditViewController::didFinishHidingPreviousPage(int64_t page)
{
    purgePage(page);
    // A picture still on its way stays on the way; its arrival runs the automatic crop.
    if (m_originalImage)
        addImage(m_originalImage);
    autocrop();
    loadPageInBackground(page);
}

std::optional<int64_t> EditViewController::pageAfterDeletion(int64_t currentPage, uint64_t count)
{
    if (count == 0)
        return std::nullopt;
    return int64_t(std::min<uint64_t>(uint64_t(std::max<int64_t>(currentPage, 0)), count - 1));
}

void EditViewController::deletedAsset(const NSNotification& note)
{
    auto deleted = note.userInfo.find("deletedAsset");
    auto album = note.userInfo.find("assetCollection");
    if (deleted == note.userInfo.end() || album == note.userInfo.end())
        return;
    auto deletedPhoto = platformPhoto(deleted->second);
    auto* collection = std::any_cast<std::shared_ptr<VDAssetCollection>>(&album->second);
    if (!deletedPhoto || !collection || !*collection)
        return;
    std::weak_ptr<EditViewController> weak = self();
    auto albumObject = *collection;
    // The check reads the screen's asset, which changes on the main thread only.
    App::runInMainQueueGCD([weak, deletedPhoto, albumObject] {
        auto self = weak.lock();
        if (!self || !self->m_asset || self->m_isLeaving)
            return;
        auto shown = platformPhoto(self->m_asset->asset());
        if (!shown || shown->localIdentifier() != deletedPhoto->localIdentifier())
            return;
        if (!self->m_asset->albumIdentifier()
            || *self->m_asset->albumIdentifier() != albumObject->nativeLocalIdentifier())
            return;
        auto page = pageAfterDeletion(self->m_currentPage, albumObject->count());
        auto next = page ? albumObject->assetAtIndex(uint64_t(*page)) : nullptr;
        if (!next) {
            self->leaveAfterLastPicture();
            return;
        }
        if (self->m_isCropping || self->isTurning())
            self->cropCancel(false);

        auto root = self->view();
        auto oldPage = self->currentScrollView();
        if (oldPage) {
            CGRect onScreen = oldPage->convertRectToView(oldPage->bounds(), root.get());
            onScreen.origin.x = 0;
            oldPage->removeFromSuperview();
            oldPage->setFrame(onScreen);
            root->insertSubviewBelowSubview(oldPage, self->m_toolbar.get());
        }
        self->m_scrollView->setAlpha(0);
        self->m_currentPage = *page;
        self->m_asset = next;
        self->m_firstPictureToken = 0;
        self->removeAllPages();
        self->adjustScrollView();
        self->loadImageAtPage(*page, false);
        self->loadImageAtPage(*page - 1, true);
        self->loadImageAtPage(*page + 1, true);
        auto imageView = self->currentImageView();
        self->m_originalImage = imageView ? std::const_pointer_cast<UIImage>(imageView->image()) : nullptr;
        self->m_finalImage = nullptr;
        self->m_cropRect = CGRectZero;
        if (self->m_titleViewBuilder)
            self->m_titleViewBuilder->update();

        std::weak_ptr<UIScrollView> weakPager = self->m_scrollView;
        UIViewAnimation::animateWithDuration(
            0.2, 0.2, UIViewAnimationOptionNone,
            [weakPager] {
                if (auto pager = weakPager.lock())
                    pager->setAlpha(1);
            },
            [weak](bool) {
                auto self = weak.lock();
                if (!self)
                    return;
                // However the fade ended, the pager is visible and touchable again.
                self->m_scrollView->setAlpha(1);
                self->autocrop();
            });
        if (oldPage) {
            std::weak_ptr<UIScrollView> weakOld = oldPage;
            UIViewAnimation::animateWithDuration(
                0.3,
                [weakOld] {
                    if (auto old = weakOld.lock()) {
                        CGRect frame = old->frame();
                        old->setFrame(CGRectMake(CGRectGetMidX(frame), CGRectGetMidY(frame), 0, 0));
                        old->setAlpha(0);
                    }
                },
                [weakOld](bool) {
                    if (auto old = weakOld.lock())
                        old->removeFromSuperview();
                });
        }
    });
}
