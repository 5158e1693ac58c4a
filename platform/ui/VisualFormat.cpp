#include "platform/ui/VisualFormat.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIView.h"

#include <cctype>
#include <cstdlib>
#include <optional>

namespace VisualFormat {

namespace {

    struct Predicate {
        NSLayoutRelation relation { NSLayoutRelation::Equal };
        double constant { 0 };
        // Only in size predicates: the size equals (or bounds) this view's.
        std::shared_ptr<UIView> view;
        double priority { UILayoutPriorityRequired };
    };

    struct Element {
        std::shared_ptr<UIView> view;
        std::vector<Predicate> size;
    };

    struct Connection {
        // Two neighbours with nothing between them sit flush.
        bool isFlush { true };
        bool isStandard { false };
        std::vector<Predicate> predicates;
    };

    struct Layout {
        bool isVertical { false };
        bool hasLeadingSuperview { false };
        bool hasTrailingSuperview { false };
        Connection leading;
        std::vector<Element> elements;
        // between[i] separates elements[i] and elements[i + 1].
        std::vector<Connection> between;
        Connection trailing;
    };

    class Parser {
    public:
        Parser(std::string_view format, const std::map<std::string, double>& metrics,
            const std::map<std::string, std::shared_ptr<UIView>>& views)
            : m_format(format)
            , m_metrics(metrics)
            , m_views(views)
        {
        }

        std::optional<Layout> parse()
        {
            Layout layout;
            skipSpaces();
            if (m_position + 1 < m_format.size() && std::isalpha(uchar(m_format[m_position]))) {
                char orientation = m_format[m_position++];
                skipSpaces();
                if (!consume(':'))
                    return fail("expected ':' after the orientation");
                if (orientation != 'H' && orientation != 'V')
                    return fail("the orientation must be H or V");
                layout.isVertical = orientation == 'V';
            }
            skipSpaces();
            if (consume('|')) {
                layout.hasLeadingSuperview = true;
                if (!parseConnection(layout.leading))
                    return std::nullopt;
            }
            while (true) {
                skipSpaces();
                if (peek() != '[')
                    return fail(layout.elements.empty() ? "expected a view" : "expected a view or '|'");
                Element element;
                if (!parseView(element))
                    return std::nullopt;
                layout.elements.push_back(std::move(element));
                skipSpaces();
                if (atEnd())
                    return layout;
                Connection connection;
                if (!parseConnection(connection))
                    return std::nullopt;
                skipSpaces();
                if (peek() == '[') {
                    layout.between.push_back(std::move(connection));
                    continue;
                }
                if (!consume('|'))
                    return fail("expected a view or '|'");
                layout.hasTrailingSuperview = true;
                layout.trailing = std::move(connection);
                skipSpaces();
                if (!atEnd())
                    return fail("nothing may follow the closing '|'");
                return layout;
            }
        }

        const std::string& error() const { return m_error; }
        size_t errorPosition() const { return m_errorPosition; }

    private:
        using uchar = unsigned char;

        std::nullopt_t fail(const char* message)
        {
            if (m_error.empty()) {
                m_error = message;
                m_errorPosition = m_position;
            }
            return std::nullopt;
        }

        bool atEnd() const { return m_position >= m_format.size(); }
        char peek() const { return atEnd() ? '\0' : m_format[m_position]; }
        bool consume(char c)
        {
            if (peek() != c)
                return false;
            ++m_position;
            return true;
        }
        void skipSpaces()
        {
            while (!atEnd() && std::isspace(uchar(m_format[m_position])))
                ++m_position;
        }

        bool parseConnection(Connection& connection)
        {
            skipSpaces();
            if (!consume('-'))
                return true;
            connection.isFlush = false;
            skipSpaces();
            if (peek() == '[' || peek() == '|') {
                connection.isStandard = true;
                return true;
            }
            if (peek() == '(') {
                if (!parsePredicateList(connection.predicates, false))
                    return false;
            } else {
                auto constant = parseConstant(false);
                if (!constant)
                    return false;
                connection.predicates.push_back(
                    { NSLayoutRelation::Equal, *constant, nullptr, UILayoutPriorityRequired });
            }
            skipSpaces();
            if (!consume('-')) {
                fail("expected '-' after the spacing");
                return false;
            }
            return true;
        }

        bool parseView(Element& element)
        {
            consume('[');
            skipSpaces();
            std::string name = parseName();
            if (name.empty()) {
                fail("expected a view name");
                return false;
            }
            auto found = m_views.find(name);
            if (found == m_views.end() || !found->second) {
                fail("no view of that name in the views");
                return false;
            }
            element.view = found->second;
            skipSpaces();
            if (peek() == '(' && !parsePredicateList(element.size, true))
                return false;
            skipSpaces();
            if (!consume(']')) {
                fail("expected ']'");
                return false;
            }
            return true;
        }

        bool parsePredicateList(std::vector<Predicate>& predicates, bool allowsViews)
        {
            consume('(');
            while (true) {
                skipSpaces();
                Predicate predicate;
                if (!parsePredicate(predicate, allowsViews))
                    return false;
                predicates.push_back(std::move(predicate));
                skipSpaces();
                if (consume(')'))
                    return true;
                if (!consume(',')) {
                    fail("expected ',' or ')'");
                    return false;
                }
            }
        }

        bool parsePredicate(Predicate& predicate, bool allowsViews)
        {
            std::string_view rest = m_format.substr(m_position);
            if (rest.starts_with("==") || rest.starts_with("<=") || rest.starts_with(">=")) {
                predicate.relation = rest[0] == '=' ? NSLayoutRelation::Equal
                    : rest[0] == '<'                ? NSLayoutRelation::LessThanOrEqual
                                                    : NSLayoutRelation::GreaterThanOrEqual;
                m_position += 2;
                skipSpaces();
            }
            if (isNameStart(peek())) {
                size_t start = m_position;
                std::string name = parseName();
                if (auto metric = m_metrics.find(name); metric != m_metrics.end())
                    predicate.constant = metric->second;
                else if (auto view = m_views.find(name); allowsViews && view != m_views.end() && view->second)
                    predicate.view = view->second;
                else {
                    m_position = start;
                    fail(allowsViews ? "no metric or view of that name" : "no metric of that name");
                    return false;
                }
            } else {
                auto constant = parseConstant(true);
                if (!constant)
                    return false;
                predicate.constant = *constant;
            }
            skipSpaces();
            if (consume('@')) {
                skipSpaces();
                auto priority = parseConstant(false);
                if (!priority)
                    return false;
                predicate.priority = *priority;
            }
            return true;
        }

        // A number, or a metric's value.
        std::optional<double> parseConstant(bool allowsSign)
        {
            if (isNameStart(peek())) {
                size_t start = m_position;
                std::string name = parseName();
                auto metric = m_metrics.find(name);
                if (metric == m_metrics.end()) {
                    m_position = start;
                    return fail("no metric of that name");
                }
                return metric->second;
            }
            size_t start = m_position;
            if (allowsSign && (peek() == '-' || peek() == '+'))
                ++m_position;
            bool hasDigits = false;
            while (std::isdigit(uchar(peek())) || peek() == '.') {
                hasDigits |= peek() != '.';
                ++m_position;
            }
            if (!hasDigits) {
                m_position = start;
                return fail("expected a number or a metric name");
            }
            std::string text(m_format.substr(start, m_position - start));
            char* end = nullptr;
            double value = std::strtod(text.c_str(), &end);
            if (end != text.c_str() + text.size()) {
                m_position = start;
                return fail("malformed number");
            }
            return value;
        }

        static bool isNameStart(char c) { return std::isalpha(uchar(c)) || c == '_'; }

        std::string parseName()
        {
            size_t start = m_position;
            if (!isNameStart(peek()))
                return {};
            while (std::isalnum(uchar(peek())) || peek() == '_')
                ++m_position;
            return std::string(m_format.substr(start, m_position - start));
        }

        std::string_view m_format;
        const std::map<std::string, double>& m_metrics;
        const std::map<std::string, std::shared_ptr<UIView>>& m_views;
        size_t m_position { 0 };
        std::string m_error;
        size_t m_errorPosition { 0 };
    };

    struct Axis {
        NSLayoutAttribute leadingEdge;
        NSLayoutAttribute trailingEdge;
        NSLayoutAttribute size;
        // Right to left: the row runs towards smaller x.
        bool isReversed { false };
    };

    Axis axisFor(bool isVertical, NSLayoutFormatOptions options)
    {
        if (isVertical)
            return { NSLayoutAttribute::Top, NSLayoutAttribute::Bottom, NSLayoutAttribute::Height };
        switch (options & NSLayoutFormatDirectionMask) {
        case NSLayoutFormatDirectionLeftToRight:
            return { NSLayoutAttribute::Left, NSLayoutAttribute::Right, NSLayoutAttribute::Width };
        case NSLayoutFormatDirectionRightToLeft:
            return { NSLayoutAttribute::Right, NSLayoutAttribute::Left, NSLayoutAttribute::Width, true };
        default:
            return { NSLayoutAttribute::Leading, NSLayoutAttribute::Trailing, NSLayoutAttribute::Width };
        }
    }

    struct Alignment {
        NSLayoutFormatOptions option;
        NSLayoutAttribute attribute;
        bool isHorizontal;
    };

    constexpr Alignment alignments[] = {
        { NSLayoutFormatAlignAllLeft, NSLayoutAttribute::Left, true },
        { NSLayoutFormatAlignAllRight, NSLayoutAttribute::Right, true },
        { NSLayoutFormatAlignAllLeading, NSLayoutAttribute::Leading, true },
        { NSLayoutFormatAlignAllTrailing, NSLayoutAttribute::Trailing, true },
        { NSLayoutFormatAlignAllCenterX, NSLayoutAttribute::CenterX, true },
        { NSLayoutFormatAlignAllTop, NSLayoutAttribute::Top, false },
        { NSLayoutFormatAlignAllBottom, NSLayoutAttribute::Bottom, false },
        { NSLayoutFormatAlignAllCenterY, NSLayoutAttribute::CenterY, false },
        { NSLayoutFormatAlignAllLastBaseline, NSLayoutAttribute::LastBaseline, false },
        { NSLayoutFormatAlignAllFirstBaseline, NSLayoutAttribute::FirstBaseline, false },
    };

    class Builder {
    public:
        Builder(const Layout& layout, NSLayoutFormatOptions options)
            : m_layout(layout)
            , m_options(options)
            , m_axis(axisFor(layout.isVertical, options))
        {
        }

        // Nothing, with error() set, when a constraint could not be made.
        std::optional<std::vector<std::shared_ptr<NSLayoutConstraint>>> build()
        {
            auto& elements = m_layout.elements;
            std::shared_ptr<UIView> leadingSuperview, trailingSuperview;
            if (m_layout.hasLeadingSuperview && !(leadingSuperview = elements.front().view->superview()))
                return fail("'|' next to a view without a superview");
            if (m_layout.hasTrailingSuperview && !(trailingSuperview = elements.back().view->superview()))
                return fail("'|' next to a view without a superview");
            for (auto& alignment : alignments) {
                if ((m_options & alignment.option) && alignment.isHorizontal != m_layout.isVertical)
                    return fail("alignment along the row's own axis");
            }

            if (leadingSuperview)
                gap(leadingSuperview, m_axis.leadingEdge, elements.front().view, m_layout.leading, true);
            for (size_t i = 0; i < elements.size(); ++i) {
                size(elements[i]);
                if (i == 0)
                    continue;
                gap(elements[i - 1].view, m_axis.trailingEdge, elements[i].view, m_layout.between[i - 1], false);
                for (auto& alignment : alignments) {
                    if (m_options & alignment.option)
                        add(NSLayoutConstraint::constraintWithItem(elements[i].view, alignment.attribute,
                            NSLayoutRelation::Equal, elements[i - 1].view, alignment.attribute, 1, 0));
                }
            }
            if (trailingSuperview) {
                auto& last = elements.back().view;
                for (auto& predicate : predicatesOf(m_layout.trailing, true))
                    edge(trailingSuperview, m_axis.trailingEdge, last, m_axis.trailingEdge, predicate);
            }
            if (m_failed)
                return std::nullopt;
            return std::move(m_constraints);
        }

        const std::string& error() const { return m_error; }

    private:
        std::nullopt_t fail(const char* message)
        {
            m_error = message;
            return std::nullopt;
        }

        void add(std::shared_ptr<NSLayoutConstraint> constraint, double priority = UILayoutPriorityRequired)
        {
            if (!constraint) {
                m_failed = true;
                m_error = "a constraint of the format was refused";
                return;
            }
            constraint->setPriority(UILayoutPriority(priority));
            m_constraints.push_back(std::move(constraint));
        }

        std::vector<Predicate> predicatesOf(const Connection& connection, bool touchesSuperview) const
        {
            if (connection.isFlush)
                return { Predicate {} };
            if (connection.isStandard) {
                Predicate standard;
                standard.constant = touchesSuperview ? standardSuperviewSpacing : standardSpacing;
                return { standard };
            }
            return connection.predicates;
        }

        // The earlier item's edge and the later item's leading edge, `predicate` apart.
        void gap(const std::shared_ptr<UIView>& earlier, NSLayoutAttribute earlierEdge,
            const std::shared_ptr<UIView>& later, const Connection& connection, bool touchesSuperview)
        {
            for (auto& predicate : predicatesOf(connection, touchesSuperview))
                edge(later, m_axis.leadingEdge, earlier, earlierEdge, predicate);
        }

        // far.farEdge <relation> near.nearEdge + constant, where far lies further along the row; a reversed
        // row runs towards smaller coordinates, so the pair is written the other way round.
        void edge(const std::shared_ptr<UIView>& far, NSLayoutAttribute farEdge, const std::shared_ptr<UIView>& near,
            NSLayoutAttribute nearEdge, const Predicate& predicate)
        {
            if (m_axis.isReversed)
                add(NSLayoutConstraint::constraintWithItem(
                        near, nearEdge, predicate.relation, far, farEdge, 1, predicate.constant),
                    predicate.priority);
            else
                add(NSLayoutConstraint::constraintWithItem(
                        far, farEdge, predicate.relation, near, nearEdge, 1, predicate.constant),
                    predicate.priority);
        }

        void size(const Element& element)
        {
            for (auto& predicate : element.size) {
                if (predicate.view)
                    add(NSLayoutConstraint::constraintWithItem(
                            element.view, m_axis.size, predicate.relation, predicate.view, m_axis.size, 1, 0),
                        predicate.priority);
                else
                    add(NSLayoutConstraint::constraintWithItem(element.view, m_axis.size, predicate.relation, nullptr,
                            NSLayoutAttribute::NotAnAttribute, 1, predicate.constant),
                        predicate.priority);
            }
        }

        const Layout& m_layout;
        NSLayoutFormatOptions m_options;
        Axis m_axis;
        std::vector<std::shared_ptr<NSLayoutConstraint>> m_constraints;
        bool m_failed { false };
        std::string m_error;
    };

}

std::vector<std::shared_ptr<NSLayoutConstraint>> constraints(std::string_view format, NSLayoutFormatOptions options,
    const std::map<std::string, double>& metrics, const std::map<std::string, std::shared_ptr<UIView>>& views)
{
    Parser parser(format, metrics, views);
    auto layout = parser.parse();
    if (!layout) {
        NSLog("Unable to read the layout format \"%.*s\" at %zu: %s", int(format.size()), format.data(),
            parser.errorPosition(), parser.error().c_str());
        return {};
    }
    Builder builder(*layout, options);
    auto constraints = builder.build();
    if (!constraints) {
        NSLog(
            "Unable to use the layout format \"%.*s\": %s", int(format.size()), format.data(), builder.error().c_str());
        return {};
    }
    return std::move(*constraints);
}

}
