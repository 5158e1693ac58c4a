#pragma once

#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>

class UIButton;
class UIImageView;

// The rating popup: the five stars, a button that rates the application and one that writes to support. The
// buttons call their operations on the target while it lives. Main thread only.
class RateViewController : public UIViewController {
public:
    using Selector = std::function<void()>;

    // Weak.
    static std::shared_ptr<RateViewController> make(const std::shared_ptr<void>& target);

    // Set before the view loads.
    void setRateButtonSelector(Selector selector) { m_rateButtonSelector = std::move(selector); }
    void setSupportButtonSelector(Selector selector) { m_supportButtonSelector = std::move(selector); }

    std::shared_ptr<void> target() const { return m_target.lock(); }
    // Loaded with the view.
    std::shared_ptr<UIImageView> icon() const { return m_icon.lock(); }
    std::shared_ptr<UIButton> rateButton() const { return m_rateButton.lock(); }
    std::shared_ptr<UIButton> supportButton() const { return m_supportButton.lock(); }

    // The content below the bar; as wide as the screen.
    static constexpr CGSize cardSize { 284, 196 };

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override { }

protected:
    explicit RateViewController(const std::shared_ptr<void>& target)
        : m_target(target)
    {
    }

private:
    std::weak_ptr<void> m_target;
    Selector m_rateButtonSelector;
    Selector m_supportButtonSelector;
    std::weak_ptr<UIImageView> m_icon;
    std::weak_ptr<UIButton> m_rateButton;
    std::weak_ptr<UIButton> m_supportButton;
};
