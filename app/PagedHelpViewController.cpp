#include "app/PagedHelpViewController.h"

#include "app/PopupHelper.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIPageViewController.h"
#include "platform/ui/UIView.h"

namespace {

std::string_view trimmed(std::string_view part)
{
    auto first = part.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    auto last = part.find_last_not_of(" \t");
    return part.substr(first, last - first + 1);
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

}

std::vector<HelpPageAttributes> PagedHelpViewController::attributesListFromText(std::string_view text)
{
    std::vector<HelpPageAttributes> list;
    for (auto line : split(text, '\n')) {
        if (line.starts_with("#") || !isValidUTF8(line))
            continue;
        auto parts = split(line, ';');
        if (parts.size() < 3)
            continue;
        list.push_back({ trimmed(parts[0]) == "YES", std::string(trimmed(parts[1])), std::string(trimmed(parts[2])) });
    }
    return list;
}

std::shared_ptr<PagedHelpViewController> PagedHelpViewController::makeWithAttributesFilename(
    const std::string& filename)
{
    auto dot = filename.rfind('.');
    std::string name = filename.substr(0, dot);
    std::string type = dot == std::string::npos ? "" : filename.substr(dot + 1);
    std::vector<HelpPageAttributes> list;
    if (auto path = NSBundle::mainBundle()->pathForResource(name, type)) {
        if (auto data = NSData::contentsOfFile(*path))
            list = attributesListFromText(data->stringView());
    }
    return makeWithAttributesList(std::move(list));
}

std::shared_ptr<PagedHelpViewController> PagedHelpViewController::makeWithAttributesList(
    std::vector<HelpPageAttributes> list)
{
    return std::shared_ptr<PagedHelpViewController>(new PagedHelpViewController(std::move(list)));
}

std::shared_ptr<PageContentViewController> PagedHelpViewController::pageContentAtIndex(int64_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return PageContentViewController::make(m_attributesList[static_cast<size_t>(index)], index);
}

void PagedHelpViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    m_pageController = UIPageViewController::make(
        UIPageViewControllerTransitionStyle::Scroll, UIPageViewControllerNavigationOrientation::Horizontal);
    m_pageController->setDataSource(sharedAs<PagedHelpViewController>());
    // Below the popup's bar.
    CGRect frame = view()->bounds();
    frame.origin.y = PopupHelper::contentTop;
    frame.size.height -= PopupHelper::contentTop;
    m_pageController->view()->setFrame(frame);
    m_pageController->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addChildViewController(m_pageController);
    view()->addSubview(m_pageController->view());
    m_pageController->didMoveToParentViewController(this);
    if (auto dots = m_pageController->pageControl()) {
        dots->setPageIndicatorTintColor(UIColor::lightGrayColor());
        dots->setCurrentPageIndicatorTintColor(UIColor::grayColor());
        dots->setBackgroundColor(UIColor::clearColor());
    }
}

void PagedHelpViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (m_didAppear)
        return;
    // Without pages the viewer stays empty.
    if (auto page = pageContentAtIndex(m_startIndex))
        m_pageController->setViewControllers({ page }, UIPageViewControllerNavigationDirection::Forward, false);
    m_didAppear = true;
}

std::shared_ptr<UIViewController> PagedHelpViewController::pageViewControllerViewControllerBeforeViewController(
    UIPageViewController&, UIViewController& page)
{
    auto* content = dynamic_cast<PageContentViewController*>(&page);
    return content ? pageContentAtIndex(content->index() - 1) : nullptr;
}

std::shared_ptr<UIViewController> PagedHelpViewController::pageViewControllerViewControllerAfterViewController(
    UIPageViewController&, UIViewController& page)
{
    auto* content = dynamic_cast<PageContentViewController*>(&page);
    return content ? pageContentAtIndex(content->index() + 1) : nullptr;
}
