#pragma once

#include "platform/ui/Forward.h"
#include "platform/ui/UILayoutPriority.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum class NSLayoutAttribute {
    NotAnAttribute,
    Left,
    Right,
    Top,
    Bottom,
    // Left to right only: leading is left and trailing is right.
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
    LastBaseline,
    FirstBaseline,
};

enum class NSLayoutRelation {
    LessThanOrEqual,
    Equal,
    GreaterThanOrEqual,
};

// Options of constraintsWithVisualFormat: alignment of every view of the format with the next, and the
// direction the horizontal formats run in.
enum NSLayoutFormatOptions : uint32_t {
    NSLayoutFormatAlignAllLeft = 1 << 0,
    NSLayoutFormatAlignAllRight = 1 << 1,
    NSLayoutFormatAlignAllTop = 1 << 2,
    NSLayoutFormatAlignAllBottom = 1 << 3,
    NSLayoutFormatAlignAllLeading = 1 << 4,
    NSLayoutFormatAlignAllTrailing = 1 << 5,
    NSLayoutFormatAlignAllCenterX = 1 << 6,
    NSLayoutFormatAlignAllCenterY = 1 << 7,
    NSLayoutFormatAlignAllLastBaseline = 1 << 8,
    NSLayoutFormatAlignAllFirstBaseline = 1 << 9,
    NSLayoutFormatAlignmentMask = (1 << 10) - 1,

    NSLayoutFormatDirectionLeadingToTrailing = 0,
    NSLayoutFormatDirectionLeftToRight = 1 << 16,
    NSLayoutFormatDirectionRightToLeft = 2 << 16,
    NSLayoutFormatDirectionMask = 3 << 16,
};

inline constexpr NSLayoutFormatOptions operator|(NSLayoutFormatOptions a, NSLayoutFormatOptions b)
{
    return NSLayoutFormatOptions(uint32_t(a) | uint32_t(b));
}

// What a constraint is about: a view or a layout guide, held weakly (views hold their constraints).
class LayoutItem {
public:
    LayoutItem() = default;
    LayoutItem(std::nullptr_t) { }
    template <typename T>
    requires(!std::is_same_v<T, UILayoutGuide>)
        && std::derived_from<T, UIView> LayoutItem(const std::shared_ptr<T>& view)
        : m_view(std::shared_ptr<UIView>(view))
    {
    }
    LayoutItem(const std::shared_ptr<UILayoutGuide>& guide)
        : m_guide(guide)
    {
    }

    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    std::shared_ptr<UILayoutGuide> guide() const { return m_guide.lock(); }
    // Never set, or the view or guide has gone away.
    bool isEmpty() const { return m_view.expired() && m_guide.expired(); }
    // Where the item sits in the view tree: the view itself, or the view that owns the guide.
    std::shared_ptr<UIView> hostView() const;

    friend bool operator==(const LayoutItem&, const LayoutItem&);

private:
    std::weak_ptr<UIView> m_view;
    std::weak_ptr<UILayoutGuide> m_guide;
};

// first.firstAttribute <relation> second.secondAttribute * multiplier + constant, held at a priority.
// An active constraint belongs to a view (the nearest common ancestor of its items when activated here)
// and takes part in every layout pass of that view's tree. Main thread only.
class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    // Null, with a log line, for a combination the layout cannot use: no first item, an attribute
    // missing or paired with one of the other axis, a position paired with a size, leading or trailing
    // paired with left or right, a position equal to a bare constant, or a multiplier that is not finite.
    static std::shared_ptr<NSLayoutConstraint> constraintWithItem(const LayoutItem& first,
        NSLayoutAttribute firstAttribute, NSLayoutRelation, const LayoutItem& second, NSLayoutAttribute secondAttribute,
        double multiplier, double constant);

    // The constraints a visual format string describes (VisualFormat.h), not yet active; none, with a
    // log line, when the format cannot be read.
    static std::vector<std::shared_ptr<NSLayoutConstraint>> constraintsWithVisualFormat(std::string_view format,
        NSLayoutFormatOptions, const std::map<std::string, double>& metrics,
        const std::map<std::string, std::shared_ptr<UIView>>& views);

    static void activateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>&);
    static void deactivateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>&);

    virtual ~NSLayoutConstraint() = default;

    const LayoutItem& firstItem() const { return m_firstItem; }
    NSLayoutAttribute firstAttribute() const { return m_firstAttribute; }
    NSLayoutRelation relation() const { return m_relation; }
    const LayoutItem& secondItem() const { return m_secondItem; }
    NSLayoutAttribute secondAttribute() const { return m_secondAttribute; }
    double multiplier() const { return m_multiplier; }

    double constant() const { return m_constant; }
    // Takes effect at the next layout pass, which it asks for.
    void setConstant(double);
    UILayoutPriority priority() const { return m_priority; }
    // Clamped to 1...1000.
    void setPriority(UILayoutPriority);
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }

    // Whether a view holds the constraint. Activating adds it to the nearest common ancestor of its
    // items (refused with a log line when they share none); deactivating removes it from its view.
    bool isActive() const;
    void setActive(bool);
    // The view that holds the constraint, or null.
    std::shared_ptr<UIView> containerView() const;

    // For log lines: "<NSLayoutConstraint 'name' UILabel:0x...(name).width == 100 @750>".
    std::string description() const;

protected:
    NSLayoutConstraint(const LayoutItem& first, NSLayoutAttribute firstAttribute, NSLayoutRelation,
        const LayoutItem& second, NSLayoutAttribute secondAttribute, double multiplier, double constant);

private:
    // Asks for layout where the change can show: the holding view, and upwards while views are placed
    // by constraints (their size may follow their content).
    void requestLayout() const;

    LayoutItem m_firstItem;
    NSLayoutAttribute m_firstAttribute { NSLayoutAttribute::NotAnAttribute };
    NSLayoutRelation m_relation { NSLayoutRelation::Equal };
    LayoutItem m_secondItem;
    NSLayoutAttribute m_secondAttribute { NSLayoutAttribute::NotAnAttribute };
    double m_multiplier { 1 };
    double m_constant { 0 };
    UILayoutPriority m_priority { UILayoutPriorityRequired };
    std::string m_identifier;
    // Where the constraint was last seen installed; checked before it is trusted.
    mutable std::weak_ptr<UIView> m_container;
};
