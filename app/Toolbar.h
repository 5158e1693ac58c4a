#pragma once

#include "platform/ui/UIToolbar.h"

#include <memory>

class NSLayoutConstraint;

// The bottom toolbar of a screen. It is never made invisible: hiding it moves it out of sight, its top one point
// below the host view's bottom edge, and showing it puts its bottom back on the host's safe-area bottom. Its own
// hidden state replaces the view's (isHidden() of a Toolbar answers it; the view itself stays visible).
class Toolbar : public UIToolbar {
public:
    // A shown toolbar across the whole width of `view`, placed by constraints at its safe-area bottom.
    static std::shared_ptr<Toolbar> toolbarForView(const std::shared_ptr<UIView>& view);

    void layoutSubviews() override;

    bool isHidden() const { return m_hidden; }
    // setHidden(hidden, false).
    void setHidden(bool hidden) override;
    // Switches between the two constraints. Animated, the host view lays out over 0.2 s; otherwise the move shows
    // at the next layout pass.
    void setHidden(bool hidden, bool animated);

    // bottom == the host's safe-area bottom; active while shown.
    const std::shared_ptr<NSLayoutConstraint>& constraintY() const { return m_constraintY; }
    void setConstraintY(std::shared_ptr<NSLayoutConstraint> constraint) { m_constraintY = std::move(constraint); }
    // top == the host's own bottom + 1; active while hidden.
    const std::shared_ptr<NSLayoutConstraint>& constraintYHidden() const { return m_constraintYHidden; }
    void setConstraintYHidden(std::shared_ptr<NSLayoutConstraint> constraint)
    {
        m_constraintYHidden = std::move(constraint);
    }

protected:
    using UIToolbar::UIToolbar;

private:
    bool m_hidden { false };
    std::shared_ptr<NSLayoutConstraint> m_constraintY;
    std::shared_ptr<NSLayoutConstraint> m_constraintYHidden;
};
