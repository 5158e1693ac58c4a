#pragma once

#include "platform/graphics/CGRect.h"

#include <memory>
#include <mutex>

// The device screen. The host sets its bounds and scale (a phone by default: 375 x 667
// points at scale 2); any thread may read them.
class UIScreen {
public:
    static std::shared_ptr<UIScreen> mainScreen();

    // In points, with the origin at zero; a size that is negative or not finite is ignored.
    CGRect bounds() const;
    void setBounds(CGRect);
    // Pixels per point; a scale that is not positive and finite is ignored.
    double scale() const;
    void setScale(double);

protected:
    UIScreen() = default;

private:
    mutable std::mutex m_lock;
    CGRect m_bounds { CGRectMake(0, 0, 375, 667) };
    double m_scale { 2 };
};
