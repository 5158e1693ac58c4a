#pragma once

#include "platform/ui/UIViewController.h"

#include <cstdint>
#include <memory>
#include <string>

class LoopingVideoPlayer;
class UIImageView;
class UILabel;

// One page of a help text: the picture or video it shows and the caption over it.
struct HelpPageAttributes {
    bool needsIphoneImage { false };
    std::string resourceFilename;
    std::string caption;

    friend bool operator==(const HelpPageAttributes&, const HelpPageAttributes&) = default;
};

// One help page: a caption over a picture of the bundle, or over a video that loops without controls, playing while
// the page is on screen. Main thread only.
class PageContentViewController : public UIViewController {
public:
    static std::shared_ptr<PageContentViewController> make(const HelpPageAttributes&, int64_t index);
    ~PageContentViewController() override;

    int64_t index() const { return m_index; }
    const std::string& caption() const { return m_caption; }
    const std::string& resourceFilename() const { return m_resourceFilename; }
    bool needsIphoneImage() const { return m_needsIphoneImage; }
    bool isVideo() const;

    // Loaded with the view.
    std::shared_ptr<UILabel> captionLabel() const { return m_captionLabel.lock(); }
    std::shared_ptr<UIImageView> imageView() const { return m_imageView.lock(); }
    std::shared_ptr<UIImageView> iphoneImageView() const { return m_iphoneImageView.lock(); }
    // Only for a video whose resource was found.
    const std::shared_ptr<LoopingVideoPlayer>& playerController() const { return m_playerController; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    PageContentViewController(const HelpPageAttributes&, int64_t index);

private:
    void setUpVideo();

    int64_t m_index;
    std::string m_caption;
    std::string m_resourceFilename;
    bool m_needsIphoneImage;
    std::weak_ptr<UILabel> m_captionLabel;
    std::weak_ptr<UIImageView> m_imageView;
    std::weak_ptr<UIImageView> m_iphoneImageView;
    std::shared_ptr<LoopingVideoPlayer> m_playerController;
};
