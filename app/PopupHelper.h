#pragma once

#include "platform/graphics/CGSize.h"

#include <functional>
#include <memory>

class PopupPresentationController;
class UIViewController;

// Shows controllers as popups over a presenting controller: a rounded card in a navigation controller with a
// small close button, over a dimmed screen. Main thread only.
class PopupHelper {
public:
    static std::shared_ptr<PopupHelper> make(const std::shared_ptr<UIViewController>& controller);

    // Weak.
    std::shared_ptr<UIViewController> controller() const { return m_controller.lock(); }
    void setController(const std::shared_ptr<UIViewController>& controller) { m_controller = controller; }
    // The popup last shown.
    const std::shared_ptr<PopupPresentationController>& formSheetController() const { return m_formSheetController; }

    // Sized to the content's first subview.
    void popupViewController(const std::shared_ptr<UIViewController>&, bool animated);
    // fitToContent: the height of the content's first subview; fitToScreen: the content's aspect within the
    // presenter's safe area; any other size is the card's size.
    void popupViewController(const std::shared_ptr<UIViewController>&, CGSize, bool animated);
    // The popup fades out and is dismissed; the completion runs once it has gone (at once when nothing is shown).
    void closePopup(std::function<void()> completion = nullptr);
    // Closes the popup on top of the key window.
    static void close();

    static constexpr CGSize fitToContent { -2, -2 };
    static constexpr CGSize fitToScreen { -1, -1 };

    // The card's size for the content (of contentSize before it went into the navigation controller) in a
    // navigation controller whose view is laid out at navigationSize.
    CGSize contentSizeFor(UIViewController& content, CGSize contentSize, CGSize navigationSize, CGSize requested) const;
    // Where a popup's content starts: below the bar, which covers the top of the content's view.
    static constexpr double contentTop = 44;

private:
    explicit PopupHelper(const std::shared_ptr<UIViewController>& controller)
        : m_controller(controller)
    {
    }

    std::weak_ptr<UIViewController> m_controller;
    std::shared_ptr<PopupPresentationController> m_formSheetController;
};
