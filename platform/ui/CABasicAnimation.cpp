#include "platform/ui/CABasicAnimation.h"

#include "platform/ui/CAPropertyInterpolation.h"

using namespace CAPropertyInterpolation;

std::shared_ptr<CABasicAnimation> CABasicAnimation::make(std::string keyPath)
{
    return std::shared_ptr<CABasicAnimation>(new CABasicAnimation(std::move(keyPath)));
}

void CABasicAnimation::applyProgress(double progress, CALayerState& state) const
{
    auto beneath = state.valueForKey(keyPath());
    if (!beneath)
        return;
    // An additive animation's ends are offsets, so "the value beneath" is no offset at all.
    std::optional<CAPropertyValue> base = beneath;
    if (isAdditive())
        base = subtract(*beneath, *beneath);
    std::optional<CAPropertyValue> from, to;
    if (m_fromValue && m_toValue) {
        from = m_fromValue;
        to = m_toValue;
    } else if (m_fromValue && m_byValue) {
        from = m_fromValue;
        to = add(*m_fromValue, *m_byValue);
    } else if (m_byValue && m_toValue) {
        from = subtract(*m_toValue, *m_byValue);
        to = m_toValue;
    } else if (m_fromValue) {
        from = m_fromValue;
        to = base;
    } else if (m_toValue) {
        from = base;
        to = m_toValue;
    } else if (m_byValue) {
        from = base;
        to = add(*base, *m_byValue);
    }
    if (!from || !to)
        return;
    if (auto value = interpolate(*from, *to, progress))
        show(*value, state);
}
