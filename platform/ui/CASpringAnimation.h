#pragma once

#include "platform/ui/CABasicAnimation.h"

#include <memory>
#include <string>

// A basic animation whose progress follows a mass on a damped spring, tuned so that it has settled (within a
// thousandth of the distance) when the duration is over. The damping ratio says how it settles: below 1 it
// overshoots and swings back, with less swing the closer to 1; from 1 up it creeps in without overshooting, the
// more slowly at first the higher the ratio. The initial velocity is in distances per second: 1 starts as fast as
// covering the whole distance in one second would. The timing function is not used.
class CASpringAnimation : public CABasicAnimation {
public:
    static std::shared_ptr<CASpringAnimation> make(std::string keyPath);

    double dampingRatio() const { return m_dampingRatio; }
    // Not-a-number and ratios below 0.01 become 0.01: an undamped spring would never settle.
    void setDampingRatio(double);
    double initialVelocity() const { return m_initialVelocity; }
    void setInitialVelocity(double);

    // The fraction of the distance covered `elapsed` seconds into a spring of that duration, ratio and velocity.
    static double springProgress(double elapsed, double duration, double dampingRatio, double initialVelocity);

protected:
    explicit CASpringAnimation(std::string keyPath)
        : CABasicAnimation(std::move(keyPath))
    {
    }

    double curvedProgress(double linearProgress) const override;

private:
    double m_dampingRatio { 1 };
    double m_initialVelocity { 0 };
};
