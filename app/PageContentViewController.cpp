#include "app/PageContentViewController.h"

#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/media/LoopingVideoPlayer.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

namespace {

constexpr double captionHeight = 64;
constexpr double margin = 16;

}

std::shared_ptr<PageContentViewController> PageContentViewController::make(
    const HelpPageAttributes& attributes, int64_t index)
{
    return std::shared_ptr<PageContentViewController>(new PageContentViewController(attributes, index));
}

PageContentViewController::PageContentViewController(const HelpPageAttributes& attributes, int64_t index)
    : m_index(index)
    , m_caption(attributes.caption)
    , m_resourceFilename(attributes.resourceFilename)
    , m_needsIphoneImage(attributes.needsIphoneImage)
{
}

PageContentViewController::~PageContentViewController()
{
    if (m_playerController)
        m_playerController->setDidPlayToEndHandler(nullptr);
}

bool PageContentViewController::isVideo() const { return m_resourceFilename.find(".mov") != std::string::npos; }

// The page's interface: the caption on top, the picture (or video) below it over the whole width, and the smaller
// phone-sized picture inside the same area.
void PageContentViewController::loadView()
{
    CGRect bounds = UIScreen::mainScreen()->bounds();
    auto view = UIView::make(bounds);
    view->setBackgroundColor(UIColor::clearColor());

    auto label = UILabel::make(CGRect { { margin, 8 }, { bounds.size.width - 2 * margin, captionHeight - 8 } });
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    view->addSubview(label);

    // Room for the page dots at the bottom.
    CGRect pictureArea { { 0, captionHeight }, { bounds.size.width, bounds.size.height - captionHeight - 37 } };
    auto imageView = UIImageView::make(pictureArea);
    imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    imageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    imageView->setClipsToBounds(true);
    view->addSubview(imageView);

    auto iphoneImageView = UIImageView::make(CGRectInset(pictureArea, margin, 0));
    iphoneImageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    iphoneImageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->addSubview(iphoneImageView);

    m_captionLabel = label;
    m_imageView = imageView;
    m_iphoneImageView = iphoneImageView;
    setView(view);
}

void PageContentViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    captionLabel()->setText(m_caption);
    if (isVideo()) {
        setUpVideo();
        return;
    }
    // A picture that is not in the bundle leaves the view empty.
    auto image = m_resourceFilename.empty() ? nullptr : UIImage::imageNamed(m_resourceFilename);
    if (m_needsIphoneImage) {
        imageView()->setImage(image);
    } else {
        iphoneImageView()->setImage(image);
        imageView()->setHidden(true);
    }
}

void PageContentViewController::setUpVideo()
{
    auto dot = m_resourceFilename.find('.');
    std::string name = m_resourceFilename.substr(0, dot);
    std::string type = dot == std::string::npos ? "" : m_resourceFilename.substr(dot + 1);
    auto path = NSBundle::mainBundle()->pathForResource(name, type);
    if (!path)
        return;
    m_playerController = LoopingVideoPlayer::make(*path);
    m_playerController->setShowsPlaybackControls(false);
    auto playerView = m_playerController->view();
    auto container = imageView();
    playerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(playerView);
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        "H:|[playerView]|", NSLayoutFormatOptions(0), {}, { { "playerView", playerView } }));
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        "V:|[playerView]|", NSLayoutFormatOptions(0), {}, { { "playerView", playerView } }));
    std::weak_ptr<PageContentViewController> weakThis = sharedAs<PageContentViewController>();
    m_playerController->setDidPlayToEndHandler([weakThis] {
        // The video loops: back to its start, still playing.
        if (auto page = weakThis.lock())
            page->m_playerController->seekToZero();
    });
}

void PageContentViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (m_playerController)
        m_playerController->play();
}

void PageContentViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (m_playerController)
        m_playerController->pause();
}

void PageContentViewController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    if (m_playerController) {
        m_playerController->pause();
        m_playerController->seekToZero();
    }
}
