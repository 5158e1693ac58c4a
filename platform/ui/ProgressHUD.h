#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <string>

class NSTimer;
class UIActivityIndicatorView;
class UILabel;
class UITapGestureRecognizer;

enum class ProgressHUDMode {
    // The spinner.
    Indeterminate,
    // customView() in place of the spinner (a check mark).
    CustomView,
};

// The overlay that says something is going on: a dark rounded box in the middle of the view it covers, holding a
// spinner or a custom view above a label. It covers its superview whole and takes the touches meant for what is
// under it. Shown and hidden with a 0.3 s fade when animated; once hidden it leaves its superview (when
// removeFromSuperViewOnHide) and then runs completionBlock. A delayed hide runs on a main run loop timer, so it
// follows the run loop's clock. Main thread only.
class ProgressHUD : public UIView {
public:
    // Covers the view; hidden until show().
    static std::shared_ptr<ProgressHUD> make(const std::shared_ptr<UIView>& view);
    ~ProgressHUD() override;

    // A new HUD added to the view and shown; it removes itself when hidden.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(const std::shared_ptr<UIView>& view, bool animated);
    // Hides the topmost HUD among the view's subviews; NO when there is none.
    static bool hideHUDForView(const std::shared_ptr<UIView>& view, bool animated);
    static std::shared_ptr<ProgressHUD> HUDForView(const std::shared_ptr<UIView>& view);

    ProgressHUDMode mode() const { return m_mode; }
    void setMode(ProgressHUDMode);
    const std::string& labelText() const;
    void setLabelText(std::string);
    const std::shared_ptr<UIView>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<UIView>);
    bool removeFromSuperViewOnHide() const { return m_removeFromSuperViewOnHide; }
    void setRemoveFromSuperViewOnHide(bool remove) { m_removeFromSuperViewOnHide = remove; }
    // YES: a tap anywhere on the HUD hides it at once, without animation.
    bool hidesWhenTapped() const { return m_hidesWhenTapped; }
    void setHidesWhenTapped(bool);
    std::function<void()> completionBlock() const { return m_completionBlock; }
    void setCompletionBlock(std::function<void()> block) { m_completionBlock = std::move(block); }

    // Shown: show() was called and no hide has finished since.
    bool isShown() const { return m_isShown; }
    void show(bool animated);
    // Cancels a delayed hide that is pending.
    void hide(bool animated);
    // A later call replaces the pending one.
    void hide(bool animated, NSTimeInterval afterDelay);

    const std::shared_ptr<UIView>& box() const { return m_box; }
    const std::shared_ptr<UILabel>& label() const { return m_label; }
    const std::shared_ptr<UIActivityIndicatorView>& indicator() const { return m_indicator; }

    static constexpr NSTimeInterval fadeDuration = 0.3;

    void layoutSubviews() override;

protected:
    explicit ProgressHUD(CGRect frame);
    void didMake() override;

private:
    void updateIndicators();
    void finishHiding();

    ProgressHUDMode m_mode { ProgressHUDMode::Indeterminate };
    std::shared_ptr<UIView> m_box;
    std::shared_ptr<UILabel> m_label;
    std::shared_ptr<UIActivityIndicatorView> m_indicator;
    std::shared_ptr<UIView> m_customView;
    std::shared_ptr<UITapGestureRecognizer> m_tapRecognizer;
    std::shared_ptr<NSTimer> m_hideTimer;
    std::function<void()> m_completionBlock;
    bool m_removeFromSuperViewOnHide { false };
    bool m_hidesWhenTapped { false };
    bool m_isShown { false };
    // Counts hides, so the fade of an older hide does not finish a later show.
    uint64_t m_hideGeneration { 0 };
};
