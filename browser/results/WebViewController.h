#pragma once

#include "app/CornerAnimatorWithCornerViewController.h"
#include "browser/results/WebObjectController.h"
#include "editor/PagedViewController.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGRect.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "search/SearcherDelegate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FixedSizeButton;
class IconTitleView;
class ImageDownload;
class ImageDownloader;
class ImageEditing;
class MarginView;
class ProgressHUD;
class ProgressView;
class Searcher;
class Toolbar;
class UIActivityIndicatorView;
class UIBarButtonItem;
class UIButton;
class UIImage;
class UIImageView;
class UIPopoverPresentationController;
class UIScrollView;
class UIView;
class WebObject;

// The results browser: one full-width page per engine of a search in a horizontal pager, the engine icons as its
// title, a thin progress bar and a stop/reload button in the navigation bar, and a toolbar with back, forward,
// share, delete and the edit button (a round thumbnail of the searched picture). It is the delegate of every
// searcher of its searches: a page is filled in when its engine answers, and a failure is an alert. A long press on
// a page's image opens the image menu; the share button the share sheet. Main thread only.
//
// The class is split by concern: WebViewController.cpp (pages, bars, appearance, edit and delete),
// WebViewControllerImageMenu.cpp (the image menu and its download) and WebViewControllerSharing.cpp (the share
// sheet and the URL panel).
class WebViewController final : public UIViewController,
                                public PagedViewController,
                                public CornerAnimatorWithCornerViewController,
                                public SearcherDelegate,
                                public WebObjectController,
                                public UIToolbarDelegate {
public:
    // The editor the edit button opens on a search: already given its original image, crop, asset and rotation,
    // and needsCornerAnimator YES. The editor lives above this library, so it plugs itself in at start-up; without
    // a maker the edit button does nothing.
    using EditorMaker = std::function<std::shared_ptr<UIViewController>(const std::shared_ptr<ImageEditing>&)>;
    static void setEditorMaker(EditorMaker);

    static constexpr int64_t pageWrapperTagBase = 10;
    static constexpr int64_t toolbarSnapshotTag = 123;
    static constexpr double pageGap = 20;
    static constexpr double barButtonWidth = 60;
    static constexpr double deleteButtonWidth = 50;
    static constexpr double rightButtonSize[2] = { 48, 44 };
    // The thumbnail's diameter is 35/44 of the toolbar's height.
    static constexpr double editThumbnailRatio = 0.7954545454545454;

    // One page per searcher of every search, in order (the lead engine first); nothing is loaded yet.
    static std::shared_ptr<WebViewController> make(std::vector<std::shared_ptr<ImageEditing>> editings);
    ~WebViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didMoveToParentViewController(UIViewController* parent) override;
    void viewWillTransitionToSize(CGSize) override;

    void buildScrollViewSubviews();
    bool isPageInBounds(int64_t page) const;
    // The page's web view in its wrapper, or a spinner while its engine has not answered.
    void addWebViewForPage(int64_t page);
    // Cancels the menu's download and disposes of every page's web view. Harmless twice.
    void cleanup();
    void configureInsetsForAllWebViews();

    std::shared_ptr<UIImageView> cornerImageView() override;
    // After a successful delete: the browser seems to slide away and the screen below shows.
    void close();
    void edit();
    bool canDelete() const;
    void deleteAsset();
    void goBack();
    void goForward();
    void updateToolbar() override;
    void insertListItem();
    void updateNetworkRelatedViewsForCurrentPage();
    void stop();
    void stopProgressBar();
    void reload();
    void google();
    bool isCurrentWeb(const WebObject&) const override;
    // The text menu's look-up entry is never offered.
    static bool canPerformAction(const std::string& action);

    // The image menu (WebViewControllerImageMenu.cpp).
    void showImageOptions(CGRect) override;
    void searchWithDownload(const std::shared_ptr<ImageDownload>&);
    void saveImage();
    void doSave();
    void copyImage();
    void copyURL();
    // The step gets the finished download and says when it is done, and whether it did what it set out to do: only
    // then does the "Done" mark show.
    using DownloadStep = std::function<void(const std::shared_ptr<ImageDownload>&, std::function<void(bool done)>)>;
    void downloadImage(DownloadStep);
    void cancelImageDownloader() override;
    void cancelImageDownloaderAndProgressBar();

    // Sharing (WebViewControllerSharing.cpp).
    void exportPage(const std::shared_ptr<UIBarButtonItem>& sender);
    // The address the share sheet hands out for the current page; nullopt while it has none.
    std::optional<NSURL> sharedURL();
    void bingAlert();
    void hideTopPanel();
    void showTopPanelWithString(const std::string&);
    void showTopPanelWithString(const std::string&, const std::optional<std::string>& secondary);
    UIBarPosition positionForBar(UIToolbar&) override { return UIBarPosition::TopAttached; }

    // The paging helper's calls. Every page keeps its web view for the browser's whole life, so the load-ahead and
    // purge requests do nothing.
    void loadPageInBackground(int64_t) override { }
    void purgePage(int64_t) override { }
    void didFinishHidingPreviousPage(int64_t) override;
    int64_t currentPage() const override { return m_currentPage; }
    void setCurrentPage(int64_t page) override { m_currentPage = page; }
    std::shared_ptr<UIScrollView> scrollView() const override { return m_scrollView; }
    std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const override { return m_scrollViewDelegate; }
    void pageChanged(int64_t) override { setCurrentScrollView(); }
    // Only the current page's web view scrolls to the top on a status-bar tap.
    void setCurrentScrollView();

    void searcherDidFinish(const std::shared_ptr<Searcher>&) override;
    void searcherDidFailWithError(const std::shared_ptr<Searcher>&, const NSError&) override;

    // Null when there is no page.
    std::shared_ptr<WebObject> web() const;
    std::shared_ptr<ImageEditing> editing() const;

    const std::shared_ptr<UIBarButtonItem>& backButton() const { return m_backButton; }
    const std::shared_ptr<UIBarButtonItem>& forwardButton() const { return m_forwardButton; }
    const std::shared_ptr<UIBarButtonItem>& exportButton() const { return m_exportButton; }
    const std::shared_ptr<UIBarButtonItem>& deleteButton() const { return m_deleteButton; }
    const std::shared_ptr<UIBarButtonItem>& fixedSpace() const { return m_fixedSpace; }
    std::shared_ptr<Toolbar> toolbar() const override { return m_toolbar; }
    const std::shared_ptr<FixedSizeButton>& editButton() const { return m_editButton; }
    const std::shared_ptr<MarginView>& rightButtonView() const { return m_rightButtonView; }
    const std::shared_ptr<UIButton>& stopButton() const { return m_stopButton; }
    const std::shared_ptr<UIButton>& reloadButton() const { return m_reloadButton; }
    const std::shared_ptr<UIToolbar>& URLPanel() const { return m_URLPanel; }
    const std::shared_ptr<ProgressHUD>& hud() const { return m_hud; }
    std::shared_ptr<ProgressView> progressView() const override { return m_progressView; }
    std::shared_ptr<UINavigationBar> navigationBar() const override;
    const std::shared_ptr<ImageDownloader>& imageDownloader() const { return m_imageDownloader; }
    bool didAppear() const { return m_didAppear; }
    const std::vector<std::shared_ptr<WebObject>>& webs() const { return m_webs; }
    const std::vector<std::shared_ptr<ImageEditing>>& editings() const { return m_editings; }
    // File sizes from "Content-Length" answers, keyed by the image's full address.
    const std::map<std::string, int64_t>& URLToFilesize() const { return m_URLToFilesize; }
    const std::shared_ptr<IconTitleView>& titleView() const { return m_titleView; }
    // The wrapper of a page in the pager; null for an index out of bounds or before the view is loaded.
    std::shared_ptr<UIView> wrapperForPage(int64_t page) const;

private:
    explicit WebViewController(std::vector<std::shared_ptr<ImageEditing>>);
    void makePages();
    std::shared_ptr<WebViewController> self();

    void buildBarItems();
    void layoutPages();
    void showQueuedErrors(std::vector<NSError> remaining);
    void restoreBackItems();

    // The image menu's pieces.
    void probeFilesize(const NSURL&);
    void finishDownload(const std::shared_ptr<ImageDownload>&, const DownloadStep&);
    void showDoneMark();

    int64_t m_currentPage { 0 };
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<ScrollViewDelegate> m_scrollViewDelegate;
    std::shared_ptr<UIBarButtonItem> m_backButton;
    std::shared_ptr<UIBarButtonItem> m_forwardButton;
    std::shared_ptr<UIBarButtonItem> m_exportButton;
    std::shared_ptr<UIBarButtonItem> m_deleteButton;
    std::shared_ptr<UIBarButtonItem> m_fixedSpace;
    std::shared_ptr<Toolbar> m_toolbar;
    std::shared_ptr<FixedSizeButton> m_editButton;
    std::shared_ptr<MarginView> m_rightButtonView;
    std::shared_ptr<UIButton> m_stopButton;
    std::shared_ptr<UIButton> m_reloadButton;
    std::shared_ptr<UIToolbar> m_URLPanel;
    std::shared_ptr<ProgressHUD> m_hud;
    std::shared_ptr<ProgressView> m_progressView;
    std::shared_ptr<ImageDownloader> m_imageDownloader;
    bool m_didAppear { false };
    std::vector<std::shared_ptr<WebObject>> m_webs;
    std::vector<std::shared_ptr<ImageEditing>> m_editings;
    std::map<std::string, int64_t> m_URLToFilesize;
    // Keyed by the controller's address, which stands for its hash.
    std::map<uintptr_t, std::shared_ptr<UIBarButtonItem>> m_controllerToBackBarButtonItem;
    std::shared_ptr<IconTitleView> m_titleView;
    std::vector<std::shared_ptr<UIView>> m_wrappers;
};
