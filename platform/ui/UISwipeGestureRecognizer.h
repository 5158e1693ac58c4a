#pragma once

#include "platform/ui/UIGestureRecognizer.h"

#include <algorithm>
#include <cstdint>
#include <optional>

enum UISwipeGestureRecognizerDirection : uint32_t {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

inline constexpr UISwipeGestureRecognizerDirection operator|(
    UISwipeGestureRecognizerDirection a, UISwipeGestureRecognizerDirection b)
{
    return UISwipeGestureRecognizerDirection(uint32_t(a) | uint32_t(b));
}

// A discrete recognizer of a quick stroke: it recognizes, while the fingers are still moving, once their centroid
// has gone 50 points in one of the allowed directions (in the view's coordinates) and at most half as far across
// it, within half a second of the first touch-down. It fails on a stroke as long in another direction, when the
// fingers lift or the time runs out first, or when the wrong number of fingers touch.
class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    static constexpr double minimumDistance = 50;
    static constexpr NSTimeInterval maximumDuration = 0.5;

    static std::shared_ptr<UISwipeGestureRecognizer> make(Action = nullptr);

    // Right by default; any combination.
    UISwipeGestureRecognizerDirection direction() const { return m_direction; }
    void setDirection(UISwipeGestureRecognizerDirection direction) { m_direction = direction; }
    // 1 by default.
    int numberOfTouchesRequired() const { return m_numberOfTouchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_numberOfTouchesRequired = std::max(1, touches); }

protected:
    explicit UISwipeGestureRecognizer(Action = nullptr);

    void touchesBegan(const UITouchSet&, UIEvent*) override;
    void touchesMoved(const UITouchSet&, UIEvent*) override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;
    void touchesCancelled(const UITouchSet&, UIEvent*) override;
    void reset() override;

private:
    UISwipeGestureRecognizerDirection m_direction { UISwipeGestureRecognizerDirectionRight };
    int m_numberOfTouchesRequired { 1 };

    bool m_isTiming { false };
    // Where the centroid was, in the view's coordinates, when the last required finger touched down.
    std::optional<CGPoint> m_start;
};
