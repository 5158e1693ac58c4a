#pragma once

#include "platform/foundation/NSError.h"
#include "platform/ui/UIActivity.h"
#include "platform/ui/UIViewController.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class AlertPanelView;
class UIActivityItemSource;
class UIPopoverPresentationController;

// One item handed to the share sheet: a value (a string, an NSURL, an image...) or a source that makes it.
struct UIActivityItem {
    template <typename T>
    requires(!std::is_convertible_v<T, std::shared_ptr<UIActivityItemSource>>) UIActivityItem(T value)
        : value(std::move(value))
    {
    }
    template <typename T>
    requires std::is_convertible_v<std::shared_ptr<T>, std::shared_ptr<UIActivityItemSource>> UIActivityItem(
        std::shared_ptr<T> itemSource)
        : source(std::move(itemSource))
    {
    }

    std::any value;
    std::shared_ptr<UIActivityItemSource> source;
};

// The share sheet: a column of the activities that can handle the items (the application's own first, then the
// platform's that are not excluded) and a Cancel button, at the bottom of the screen or, on a tablet, beside the
// popover's anchor. Choosing an activity dismisses the sheet and then performs the activity with the items made for
// it; the completion hears every outcome once: the activity type and whether it completed, or no type and NO for a
// cancel. Main thread only.
class UIActivityViewController : public UIViewController {
public:
    using CompletionWithItemsHandler = std::function<void(std::optional<UIActivityType>, bool completed,
        const std::vector<std::any>& returnedItems, const std::optional<NSError>&)>;

    static std::shared_ptr<UIActivityViewController> make(
        std::vector<UIActivityItem>, std::vector<std::shared_ptr<UIActivity>> applicationActivities = {});

    const std::vector<UIActivityType>& excludedActivityTypes() const { return m_excludedTypes; }
    void setExcludedActivityTypes(std::vector<UIActivityType> types) { m_excludedTypes = std::move(types); }
    const CompletionWithItemsHandler& completionWithItemsHandler() const { return m_completion; }
    void setCompletionWithItemsHandler(CompletionWithItemsHandler handler) { m_completion = std::move(handler); }
    const std::shared_ptr<UIPopoverPresentationController>& popoverPresentationController() const { return m_popover; }

    // What the sheet offers, in its order.
    std::vector<std::shared_ptr<UIActivity>> availableActivities();
    // The items as one activity gets them: values as given, sources asked for that type (empty answers left out).
    std::vector<std::any> itemsForActivityType(const UIActivityType&);
    // The first subject line an item source gives for the type; empty without one.
    std::string subjectForActivityType(const UIActivityType&);

    // What the sheet shows now; null until it appears.
    const std::shared_ptr<AlertPanelView>& panelView() const { return m_panelView; }

    static constexpr const char* cancelTitle = "Cancel";

    // The platform's "Save Image" lives with the photo library, which builds on this layer: the library installs
    // the maker of its activity, and every sheet made afterwards offers it for picture items.
    using BuiltInActivityMaker = std::function<std::shared_ptr<UIActivity>()>;
    static void setSaveToCameraRollActivityMaker(BuiltInActivityMaker);

    void loadView() override;
    void viewWillAppear(bool animated) override;

protected:
    UIActivityViewController(std::vector<UIActivityItem>, std::vector<std::shared_ptr<UIActivity>>);

private:
    std::vector<std::any> placeholderItems();
    void choose(std::shared_ptr<UIActivity>);
    void cancel();
    void finish(std::optional<UIActivityType>, bool completed);

    std::vector<UIActivityItem> m_items;
    std::vector<std::shared_ptr<UIActivity>> m_applicationActivities;
    std::vector<std::shared_ptr<UIActivity>> m_builtInActivities;
    std::vector<UIActivityType> m_excludedTypes;
    CompletionWithItemsHandler m_completion;
    std::shared_ptr<UIPopoverPresentationController> m_popover;
    std::shared_ptr<AlertPanelView> m_panelView;
    std::vector<std::shared_ptr<UIActivity>> m_shownActivities;
    bool m_hasChosen { false };
};
