#pragma once

#include "app/PageContentViewController.h"
#include "platform/ui/UIPageViewControllerDataSource.h"
#include "platform/ui/UIViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UIPageViewController;

// Help pages side by side, one at a time, with page dots, from a help text of the bundle. Main thread only.
class PagedHelpViewController : public UIViewController, public UIPageViewControllerDataSource {
public:
    // A resource name with its type ("extension.txt"); a missing or unreadable resource gives no pages.
    static std::shared_ptr<PagedHelpViewController> makeWithAttributesFilename(const std::string& filename);
    static std::shared_ptr<PagedHelpViewController> makeWithAttributesList(std::vector<HelpPageAttributes>);

    // One page a line: "YES or anything else;resource file;caption". Lines beginning with "#", lines of fewer than
    // three parts and lines that are not UTF-8 are skipped; blanks and tabs around the parts are trimmed; parts
    // after the third are ignored.
    static std::vector<HelpPageAttributes> attributesListFromText(std::string_view);

    const std::shared_ptr<UIPageViewController>& pageController() const { return m_pageController; }
    const std::vector<HelpPageAttributes>& attributesList() const { return m_attributesList; }
    int64_t startIndex() const { return m_startIndex; }
    void setStartIndex(int64_t index) { m_startIndex = index; }
    bool didAppear() const { return m_didAppear; }

    int64_t count() const { return static_cast<int64_t>(m_attributesList.size()); }
    // Null outside 0 ..< count().
    std::shared_ptr<PageContentViewController> pageContentAtIndex(int64_t) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<UIViewController> pageViewControllerViewControllerBeforeViewController(
        UIPageViewController&, UIViewController&) override;
    std::shared_ptr<UIViewController> pageViewControllerViewControllerAfterViewController(
        UIPageViewController&, UIViewController&) override;
    int64_t presentationCountForPageViewController(UIPageViewController&) override { return count(); }
    int64_t presentationIndexForPageViewController(UIPageViewController&) override { return 0; }

protected:
    explicit PagedHelpViewController(std::vector<HelpPageAttributes> list)
        : m_attributesList(std::move(list))
    {
    }

private:
    std::shared_ptr<UIPageViewController> m_pageController;
    std::vector<HelpPageAttributes> m_attributesList;
    int64_t m_startIndex { 0 };
    bool m_didAppear { false };
};
