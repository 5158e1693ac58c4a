#pragma once

#include "platform/ui/UIPanGestureRecognizer.h"

// A pan that begins the moment a finger touches down, before any movement, so that a crop handle follows the
// finger from its first point.
class ImmediatePanGestureRecognizer : public UIPanGestureRecognizer {
public:
    static std::shared_ptr<ImmediatePanGestureRecognizer> make(Action = nullptr);

protected:
    explicit ImmediatePanGestureRecognizer(Action);

    void touchesBegan(const UITouchSet&, UIEvent*) override;
};
