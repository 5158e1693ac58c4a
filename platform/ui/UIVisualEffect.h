#pragma once

// What a UIVisualEffectView shows behind its content: a blur (UIBlurEffect.h) or a vibrancy (UIVibrancyEffect.h).
// Effects are immutable and shared.
class UIVisualEffect {
public:
    virtual ~UIVisualEffect() = default;

protected:
    UIVisualEffect() = default;
};
