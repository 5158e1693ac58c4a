#pragma once

#include "platform/ui/CAPropertyAnimation.h"

#include <memory>
#include <optional>
#include <string>

// From one value to another. Which two, by what is set: from and to; from and from + by; to - by and to; from and
// the value beneath (the model, or what earlier animations show); the value beneath and to; the value beneath and
// that plus by; with none of them, nothing moves.
class CABasicAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> make(std::string keyPath);

    const std::optional<CAPropertyValue>& fromValue() const { return m_fromValue; }
    void setFromValue(std::optional<CAPropertyValue> value) { m_fromValue = std::move(value); }
    const std::optional<CAPropertyValue>& toValue() const { return m_toValue; }
    void setToValue(std::optional<CAPropertyValue> value) { m_toValue = std::move(value); }
    const std::optional<CAPropertyValue>& byValue() const { return m_byValue; }
    void setByValue(std::optional<CAPropertyValue> value) { m_byValue = std::move(value); }

    void applyProgress(double progress, CALayerState&) const override;

protected:
    explicit CABasicAnimation(std::string keyPath)
        : CAPropertyAnimation(std::move(keyPath))
    {
    }

private:
    std::optional<CAPropertyValue> m_fromValue;
    std::optional<CAPropertyValue> m_toValue;
    std::optional<CAPropertyValue> m_byValue;
};
