#include "platform/ui/NSLayoutConstraint.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UILayoutGuide.h"
#include "platform/ui/UIView.h"
#include "platform/ui/VisualFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace {

enum class AttributeKind { None, HorizontalPosition, VerticalPosition, Size };

AttributeKind kindOf(NSLayoutAttribute attribute)
{
    switch (attribute) {
    case NSLayoutAttribute::Left:
    case NSLayoutAttribute::Right:
    case NSLayoutAttribute::Leading:
    case NSLayoutAttribute::Trailing:
    case NSLayoutAttribute::CenterX:
        return AttributeKind::HorizontalPosition;
    case NSLayoutAttribute::Top:
    case NSLayoutAttribute::Bottom:
    case NSLayoutAttribute::CenterY:
    case NSLayoutAttribute::LastBaseline:
    case NSLayoutAttribute::FirstBaseline:
        return AttributeKind::VerticalPosition;
    case NSLayoutAttribute::Width:
    case NSLayoutAttribute::Height:
        return AttributeKind::Size;
    case NSLayoutAttribute::NotAnAttribute:
        break;
    }
    return AttributeKind::None;
}

bool isDirectional(NSLayoutAttribute attribute)
{
    return attribute == NSLayoutAttribute::Leading || attribute == NSLayoutAttribute::Trailing;
}

bool isAbsoluteHorizontal(NSLayoutAttribute attribute)
{
    return attribute == NSLayoutAttribute::Left || attribute == NSLayoutAttribute::Right;
}

const char* nameOf(NSLayoutAttribute attribute)
{
    switch (attribute) {
    case NSLayoutAttribute::Left:
        return "left";
    case NSLayoutAttribute::Right:
        return "right";
    case NSLayoutAttribute::Top:
        return "top";
    case NSLayoutAttribute::Bottom:
        return "bottom";
    case NSLayoutAttribute::Leading:
        return "leading";
    case NSLayoutAttribute::Trailing:
        return "trailing";
    case NSLayoutAttribute::Width:
        return "width";
    case NSLayoutAttribute::Height:
        return "height";
    case NSLayoutAttribute::CenterX:
        return "centerX";
    case NSLayoutAttribute::CenterY:
        return "centerY";
    case NSLayoutAttribute::LastBaseline:
        return "lastBaseline";
    case NSLayoutAttribute::FirstBaseline:
        return "firstBaseline";
    case NSLayoutAttribute::NotAnAttribute:
        break;
    }
    return "notAnAttribute";
}

const char* nameOf(NSLayoutRelation relation)
{
    switch (relation) {
    case NSLayoutRelation::LessThanOrEqual:
        return "<=";
    case NSLayoutRelation::GreaterThanOrEqual:
        return ">=";
    case NSLayoutRelation::Equal:
        break;
    }
    return "==";
}

std::string formatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string describeView(const UIView& view)
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&view));
    std::string text = view.className() + ":" + address;
    if (!view.accessibilityIdentifier().empty())
        text += "(" + view.accessibilityIdentifier() + ")";
    return text;
}

std::string describe(const LayoutItem& item)
{
    if (auto view = item.view())
        return describeView(*view);
    if (auto guide = item.guide()) {
        auto owner = guide->owningView();
        std::string text = guide->isSafeAreaGuide() ? "safeArea" : "UILayoutGuide";
        if (!guide->identifier().empty())
            text += "(" + guide->identifier() + ")";
        if (owner)
            text += " of " + describeView(*owner);
        return text;
    }
    return "(gone)";
}

std::shared_ptr<UIView> nearestCommonAncestor(const std::shared_ptr<UIView>& a, const std::shared_ptr<UIView>& b)
{
    if (!b)
        return a;
    std::unordered_set<const UIView*> ancestorsOfA;
    for (auto view = a; view; view = view->superview())
        ancestorsOfA.insert(view.get());
    for (auto view = b; view; view = view->superview()) {
        if (ancestorsOfA.contains(view.get()))
            return view;
    }
    return nullptr;
}

bool holds(const UIView& view, const NSLayoutConstraint* constraint)
{
    auto& constraints = view.constraints();
    return std::any_of(constraints.begin(), constraints.end(), [&](auto& c) { return c.get() == constraint; });
}

}

std::shared_ptr<UIView> LayoutItem::hostView() const
{
    if (auto view = m_view.lock())
        return view;
    if (auto guide = m_guide.lock())
        return guide->owningView();
    return nullptr;
}

bool operator==(const LayoutItem& a, const LayoutItem& b)
{
    auto sameOwner = [](const auto& x, const auto& y) { return !x.owner_before(y) && !y.owner_before(x); };
    return sameOwner(a.m_view, b.m_view) && sameOwner(a.m_guide, b.m_guide);
}

NSLayoutConstraint::NSLayoutConstraint(const LayoutItem& first, NSLayoutAttribute firstAttribute,
    NSLayoutRelation relation, const LayoutItem& second, NSLayoutAttribute secondAttribute, double multiplier,
    double constant)
    : m_firstItem(first)
    , m_firstAttribute(firstAttribute)
    , m_relation(relation)
    , m_secondItem(second)
    , m_secondAttribute(secondAttribute)
    , m_multiplier(multiplier)
    , m_constant(constant)
{
}

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(const LayoutItem& first,
    NSLayoutAttribute firstAttribute, NSLayoutRelation relation, const LayoutItem& second,
    NSLayoutAttribute secondAttribute, double multiplier, double constant)
{
    auto refuse = [&](const char* reason) -> std::shared_ptr<NSLayoutConstraint> {
        NSLog("Layout constraint refused (%s): %s.%s %s %s.%s * %g + %g", reason, describe(first).c_str(),
            nameOf(firstAttribute), nameOf(relation), describe(second).c_str(), nameOf(secondAttribute), multiplier,
            constant);
        return nullptr;
    };
    AttributeKind firstKind = kindOf(firstAttribute);
    AttributeKind secondKind = kindOf(secondAttribute);
    if (first.isEmpty())
        return refuse("no first item");
    if (firstKind == AttributeKind::None)
        return refuse("no first attribute");
    if (!std::isfinite(multiplier) || !std::isfinite(constant))
        return refuse("multiplier or constant not finite");
    if (second.isEmpty() != (secondKind == AttributeKind::None))
        return refuse("a second item needs an attribute and an attribute needs an item");
    if (secondKind == AttributeKind::None) {
        if (firstKind != AttributeKind::Size)
            return refuse("a position cannot equal a bare constant");
    } else {
        if ((firstKind == AttributeKind::Size) != (secondKind == AttributeKind::Size))
            return refuse("a position cannot be paired with a size");
        if (firstKind != AttributeKind::Size && firstKind != secondKind)
            return refuse("positions of different axes");
        if ((isDirectional(firstAttribute) && isAbsoluteHorizontal(secondAttribute))
            || (isAbsoluteHorizontal(firstAttribute) && isDirectional(secondAttribute)))
            return refuse("leading and trailing cannot be paired with left and right");
        if (multiplier == 0 && firstKind != AttributeKind::Size)
            return refuse("a position cannot equal a bare constant");
    }
    return std::shared_ptr<NSLayoutConstraint>(
        new NSLayoutConstraint(first, firstAttribute, relation, second, secondAttribute, multiplier, constant));
}

std::vector<std::shared_ptr<NSLayoutConstraint>> NSLayoutConstraint::constraintsWithVisualFormat(
    std::string_view format, NSLayoutFormatOptions options, const std::map<std::string, double>& metrics,
    const std::map<std::string, std::shared_ptr<UIView>>& views)
{
    return VisualFormat::constraints(format, options, metrics, views);
}

void NSLayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints) {
        if (constraint)
            constraint->setActive(true);
    }
}

void NSLayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints) {
        if (constraint)
            constraint->setActive(false);
    }
}

void NSLayoutConstraint::setConstant(double constant)
{
    if (!std::isfinite(constant)) {
        NSLog("Layout constraint %s: constant %g refused", description().c_str(), constant);
        return;
    }
    if (constant == m_constant)
        return;
    m_constant = constant;
    requestLayout();
}

void NSLayoutConstraint::setPriority(UILayoutPriority priority)
{
    if (std::isnan(priority))
        return;
    priority = std::clamp(priority, UILayoutPriority(1), UILayoutPriorityRequired);
    if (priority == m_priority)
        return;
    m_priority = priority;
    requestLayout();
}

std::shared_ptr<UIView> NSLayoutConstraint::containerView() const
{
    if (auto container = m_container.lock(); container && holds(*container, this))
        return container;
    for (auto* item : { &m_firstItem, &m_secondItem }) {
        for (auto view = item->hostView(); view; view = view->superview()) {
            if (holds(*view, this)) {
                m_container = view;
                return view;
            }
        }
    }
    m_container.reset();
    return nullptr;
}

bool NSLayoutConstraint::isActive() const { return containerView() != nullptr; }

void NSLayoutConstraint::setActive(bool active)
{
    auto container = containerView();
    if (active == bool(container))
        return;
    if (!active) {
        requestLayout();
        container->removeConstraint(this);
        m_container.reset();
        return;
    }
    auto firstHost = m_firstItem.hostView();
    auto secondHost = m_secondItem.hostView();
    container
        = firstHost && (secondHost || m_secondItem.isEmpty()) ? nearestCommonAncestor(firstHost, secondHost) : nullptr;
    if (!container) {
        NSLog("Layout constraint %s not activated: its items share no view", description().c_str());
        return;
    }
    container->addConstraint(shared_from_this());
    m_container = container;
    requestLayout();
}

void NSLayoutConstraint::requestLayout() const
{
    for (auto view = containerView(); view; view = view->superview()) {
        view->setNeedsLayout();
        if (view->translatesAutoresizingMaskIntoConstraints())
            break;
    }
}

std::string NSLayoutConstraint::description() const
{
    std::string text = "<NSLayoutConstraint ";
    if (!m_identifier.empty())
        text += "'" + m_identifier + "' ";
    text += describe(m_firstItem) + "." + nameOf(m_firstAttribute) + " " + nameOf(m_relation) + " ";
    bool hasSecond = m_secondAttribute != NSLayoutAttribute::NotAnAttribute;
    if (hasSecond) {
        text += describe(m_secondItem) + "." + nameOf(m_secondAttribute);
        if (m_multiplier != 1)
            text += " * " + formatNumber(m_multiplier);
        if (m_constant != 0)
            text += (m_constant < 0 ? " - " : " + ") + formatNumber(std::abs(m_constant));
    } else
        text += formatNumber(m_constant);
    if (m_priority != UILayoutPriorityRequired)
        text += " @" + formatNumber(m_priority);
    return text + ">";
}
