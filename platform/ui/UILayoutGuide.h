#pragma once

#include "platform/graphics/CGRect.h"
#include "platform/ui/NSLayoutAnchor.h"

#include <memory>
#include <string>

// A rectangle that takes part in layout like a view but draws nothing and takes no touches. It lives in
// its owning view's coordinates. A plain guide is placed by constraints in the passes of its owning view
// (or of a view above it); the safe-area guide of a view is not placed by constraints but always covers
// the view's bounds inset by its safeAreaInsets(). Main thread only.
class UILayoutGuide : public std::enable_shared_from_this<UILayoutGuide> {
public:
    static std::shared_ptr<UILayoutGuide> make();
    // The guide behind UIView::safeAreaLayoutGuide(); the view keeps it.
    static std::shared_ptr<UILayoutGuide> makeSafeAreaGuide(UIView&);

    std::shared_ptr<UIView> owningView() const { return m_owningView.lock(); }
    // Null detaches a plain guide; the safe-area guide keeps its view.
    void setOwningView(const std::shared_ptr<UIView>&);
    bool isSafeAreaGuide() const { return m_isSafeAreaGuide; }

    // In the owning view's coordinates: for the safe-area guide always current, for a plain guide as
    // found by the last layout pass that placed it.
    CGRect layoutFrame() const;
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }

    NSLayoutXAxisAnchor leadingAnchor() { return NSLayoutXAxisAnchor::leading(sharedThis()); }
    NSLayoutXAxisAnchor trailingAnchor() { return NSLayoutXAxisAnchor::trailing(sharedThis()); }
    NSLayoutXAxisAnchor leftAnchor() { return NSLayoutXAxisAnchor::left(sharedThis()); }
    NSLayoutXAxisAnchor rightAnchor() { return NSLayoutXAxisAnchor::right(sharedThis()); }
    NSLayoutXAxisAnchor centerXAnchor() { return NSLayoutXAxisAnchor::centerX(sharedThis()); }
    NSLayoutYAxisAnchor topAnchor() { return NSLayoutYAxisAnchor::top(sharedThis()); }
    NSLayoutYAxisAnchor bottomAnchor() { return NSLayoutYAxisAnchor::bottom(sharedThis()); }
    NSLayoutYAxisAnchor centerYAnchor() { return NSLayoutYAxisAnchor::centerY(sharedThis()); }
    NSLayoutDimension widthAnchor() { return NSLayoutDimension::width(sharedThis()); }
    NSLayoutDimension heightAnchor() { return NSLayoutDimension::height(sharedThis()); }

    // The layout's record of where it placed a plain guide.
    void setLayoutFrameFromLayout(CGRect frame) { m_layoutFrame = frame; }

protected:
    UILayoutGuide() = default;

private:
    std::shared_ptr<UILayoutGuide> sharedThis() { return shared_from_this(); }

    std::weak_ptr<UIView> m_owningView;
    bool m_isSafeAreaGuide { false };
    CGRect m_layoutFrame;
    std::string m_identifier;
};
