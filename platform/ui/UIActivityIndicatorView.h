#pragma once

#include "platform/ui/UIView.h"

#include <memory>
#include <vector>

class NSTimer;

enum class UIActivityIndicatorViewStyle {
    // 37 points, white.
    WhiteLarge,
    // 20 points, white.
    White,
    // 20 points, grey.
    Gray,
};

// The spinner: twelve spokes around the centre, the brightest one stepping round once a second while it animates.
// It is made at its style's size and draws centred in whatever bounds it is given. With hidesWhenStopped (YES
// by default) it is hidden while stopped. The stepping runs on a main run loop timer. Main thread only.
class UIActivityIndicatorView : public UIView {
public:
    static std::shared_ptr<UIActivityIndicatorView> make(
        UIActivityIndicatorViewStyle = UIActivityIndicatorViewStyle::White);
    ~UIActivityIndicatorView() override;

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle);
    // The spokes' colour; by default white or grey by the style. Setting the style restores that default.
    UIColor color() const { return m_color; }
    void setColor(UIColor);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_isAnimating; }
    // Which spoke is brightest (0 at the top, clockwise); for tests of the stepping.
    int brightestSpoke() const { return m_phase; }

    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize) const override;
    void layoutSubviews() override;

protected:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle);
    void didMake() override;

private:
    static constexpr int spokeCount = 12;

    double side() const;
    void updateSpokes();
    void step();

    UIActivityIndicatorViewStyle m_style;
    UIColor m_color;
    bool m_hidesWhenStopped { true };
    bool m_isAnimating { false };
    int m_phase { 0 };
    std::vector<std::shared_ptr<UIView>> m_spokes;
    std::shared_ptr<NSTimer> m_timer;
};
