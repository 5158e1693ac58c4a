#include "platform/ui/CAPropertyAnimation.h"

#include "platform/ui/CAPropertyInterpolation.h"

void CAPropertyAnimation::show(const CAPropertyValue& value, CALayerState& state) const
{
    std::optional<CAPropertyValue> shown = value;
    if (m_isAdditive) {
        auto beneath = state.valueForKey(m_keyPath);
        shown = beneath ? CAPropertyInterpolation::add(*beneath, value) : std::nullopt;
    }
    if (shown)
        state.setValueForKey(m_keyPath, CAPropertyInterpolation::clampedForKey(m_keyPath, std::move(*shown)));
}
