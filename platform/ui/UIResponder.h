#pragma once

#include "platform/ui/Forward.h"

#include <memory>

enum class UIEventSubtype {
    None,
    MotionShake,
};

// Something that takes part in event handling: views, windows, the application, and later view controllers.
// Events a responder does not handle go on to its nextResponder(): a view's controller or superview, a window's
// application. Main thread only.
class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    virtual ~UIResponder() = default;

    // This object as the subclass it is made as.
    template <typename T> std::shared_ptr<T> sharedAs() { return std::static_pointer_cast<T>(shared_from_this()); }
    template <typename T> std::shared_ptr<const T> sharedAs() const
    {
        return std::static_pointer_cast<const T>(shared_from_this());
    }

    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    // One first responder in the process: it receives motion events before anything else.
    static std::shared_ptr<UIResponder> currentFirstResponder();
    virtual bool canBecomeFirstResponder() const { return false; }
    // False when canBecomeFirstResponder() says no, or the current first responder refuses to resign.
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // The default of each passes the call on to nextResponder(). `event` may be null.
    virtual void touchesBegan(const UITouchSet&, UIEvent*);
    virtual void touchesMoved(const UITouchSet&, UIEvent*);
    virtual void touchesEnded(const UITouchSet&, UIEvent*);
    virtual void touchesCancelled(const UITouchSet&, UIEvent*);

    virtual void motionBegan(UIEventSubtype, UIEvent*);
    virtual void motionEnded(UIEventSubtype, UIEvent*);
    virtual void motionCancelled(UIEventSubtype, UIEvent*);

protected:
    UIResponder() = default;
};
