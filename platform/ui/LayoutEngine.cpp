#include "platform/ui/LayoutEngine.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/ConstraintSolver.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UILayoutGuide.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

using Expression = ConstraintSolver::Expression;
using Relation = ConstraintSolver::Relation;
using Variable = ConstraintSolver::Variable;

constexpr int horizontal = 0;
constexpr int vertical = 1;

// Terms sorted by variable and merged, so that two builds of one constraint compare equal.
void canonicalize(Expression& expression)
{
    auto& terms = expression.terms;
    std::sort(terms.begin(), terms.end(), [](auto& a, auto& b) { return a.variable.symbol < b.variable.symbol; });
    size_t kept = 0;
    for (size_t i = 0; i < terms.size(); ++i) {
        if (kept && terms[kept - 1].variable == terms[i].variable)
            terms[kept - 1].coefficient += terms[i].coefficient;
        else
            terms[kept++] = terms[i];
    }
    terms.resize(kept);
    std::erase_if(terms, [](auto& term) { return term.coefficient == 0; });
}

double component(CGPoint point, int axis) { return axis == horizontal ? point.x : point.y; }
double component(CGSize size, int axis) { return axis == horizontal ? size.width : size.height; }

// Where constraints see a view: its bounds size placed at its center, before any transform.
CGRect layoutFrameOf(const UIView& view)
{
    CGRect bounds = view.bounds();
    CGPoint center = view.center();
    CGPoint anchor = view.layer().anchorPoint();
    return { { center.x - anchor.x * bounds.size.width, center.y - anchor.y * bounds.size.height }, bounds.size };
}

// What the view's autoresizing does with a change of its superview's size along one axis: the shares of
// the change that go to its origin and to its length. The same rule as UIView's own autoresizing.
std::pair<double, double> autoresizingShares(const UIView& view, double superviewLength, int axis)
{
    uint32_t mask = view.autoresizingMask();
    bool flexible[3] = {
        bool(mask & (axis == horizontal ? UIViewAutoresizingFlexibleLeftMargin : UIViewAutoresizingFlexibleTopMargin)),
        bool(mask & (axis == horizontal ? UIViewAutoresizingFlexibleWidth : UIViewAutoresizingFlexibleHeight)),
        bool(mask
            & (axis == horizontal ? UIViewAutoresizingFlexibleRightMargin : UIViewAutoresizingFlexibleBottomMargin)),
    };
    CGRect frame = view.frame();
    double start = component(frame.origin, axis);
    double length = component(frame.size, axis);
    double parts[3] = { start, length, superviewLength - start - length };
    int count = 0;
    double weight = 0;
    for (int i = 0; i < 3; ++i) {
        if (flexible[i]) {
            ++count;
            weight += std::max(parts[i], 0.0);
        }
    }
    auto share = [&](int i) {
        if (!flexible[i])
            return 0.0;
        return weight > 0 ? std::max(parts[i], 0.0) / weight : 1.0 / count;
    };
    return { share(0), share(1) };
}

// Removes the rounding noise of the solver so that frames come out as the numbers that went in.
double clean(double value)
{
    double rounded = std::round(value * 65536) / 65536;
    return std::abs(rounded - value) < 1e-7 ? rounded : value;
}

enum class Kind : uint8_t { Constraint, HuggingWidth, CompressionWidth, HuggingHeight, CompressionHeight };

struct Key {
    const void* object;
    Kind kind;
    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    size_t operator()(const Key& key) const { return std::hash<const void*>()(key.object) * 31 + size_t(key.kind); }
};

struct Installed {
    std::weak_ptr<void> object;
    ConstraintSolver::Handle handle { 0 };
    Expression expression;
    Relation relation { Relation::Equal };
    double priority { 0 };
    uint64_t pass { 0 };
};

// The variables of a view or guide that constraints place: origin and size per axis, in the
// coordinates of the view being laid out.
struct ItemRecord {
    std::weak_ptr<void> object;
    Variable origin[2];
    Variable size[2];
    uint64_t pass { 0 };
};

// What one view keeps between its layout passes, so that a pass only tells the solver what changed.
struct PassState {
    std::weak_ptr<UIView> host;
    ConstraintSolver solver;
    std::unordered_map<const void*, ItemRecord> items;
    std::unordered_map<Key, Installed, KeyHash> installed;
    std::unordered_map<ConstraintSolver::Handle, Key> keys;
    uint64_t pass { 0 };
    size_t retiredVariables { 0 };
};

std::unordered_map<const UIView*, std::unique_ptr<PassState>>& passStates()
{
    static std::unordered_map<const UIView*, std::unique_ptr<PassState>> states;
    return states;
}

PassState& passStateFor(const std::shared_ptr<UIView>& host)
{
    static size_t sizeAtLastSweep = 0;
    auto& states = passStates();
    if (states.size() > 2 * sizeAtLastSweep + 16) {
        std::erase_if(states, [](auto& entry) { return entry.second->host.expired(); });
        sizeAtLastSweep = states.size();
    }
    auto& state = states[host.get()];
    // A new view at the address of one that went away, or too many variables of views that left.
    if (!state || state->host.lock() != host
        || (state->retiredVariables > 1024 && state->retiredVariables > 4 * state->items.size() * 4)) {
        state = std::make_unique<PassState>();
        state->host = host;
    }
    return *state;
}

class Pass {
public:
    // subtree: the host and every view below it.
    Pass(UIView& host, PassState& state, const std::unordered_set<const UIView*>& subtree)
        : m_host(host)
        , m_state(state)
        , m_solver(state.solver)
        , m_subtree(subtree)
    {
    }

    void run(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
    {
        m_pass = ++m_state.pass;
        for (auto& constraint : constraints) {
            for (auto* item : { &constraint->firstItem(), &constraint->secondItem() }) {
                if (auto view = item->view(); view && isPlacedByConstraints(*view))
                    record(view, false);
            }
        }
        for (auto& constraint : constraints)
            installConstraint(constraint);
        installIntrinsicSizes();
        retireUnseen();
        m_solver.updateVariables();
        reportConstraintsThatGaveWay();
        applyFrames();
    }

private:
    bool isInSubtree(const UIView& view) const { return m_subtree.contains(&view); }

    bool isPlacedByConstraints(const UIView& view) const
    {
        return &view != &m_host && !view.translatesAutoresizingMaskIntoConstraints() && isInSubtree(view);
    }

    ItemRecord& record(const std::shared_ptr<void>& object, bool isGuide)
    {
        auto [it, isNew] = m_state.items.try_emplace(object.get());
        ItemRecord& record = it->second;
        if (isNew || record.object.lock() != object) {
            if (!isNew)
                m_state.retiredVariables += 4;
            record.object = object;
            record.pass = 0;
            for (int axis : { horizontal, vertical }) {
                record.origin[axis] = m_solver.makeVariable();
                record.size[axis] = m_solver.makeVariable();
            }
        }
        if (record.pass != m_pass) {
            record.pass = m_pass;
            if (isGuide)
                m_guides.push_back(std::static_pointer_cast<UILayoutGuide>(object));
            else
                m_views.push_back(std::static_pointer_cast<UIView>(object));
        }
        return record;
    }

    const ItemRecord* placedRecord(const UIView& view) const
    {
        auto it = m_state.items.find(&view);
        return it != m_state.items.end() && it->second.pass == m_pass ? &it->second : nullptr;
    }

    // The view's origin relative to the top of its tree, from the frames as they are.
    static CGPoint originInTree(const UIView& view, const UIView*& root)
    {
        CGPoint origin = CGPointZero;
        const UIView* current = &view;
        std::shared_ptr<UIView> keep;
        while (auto superview = current->superview()) {
            CGRect frame = layoutFrameOf(*current);
            origin.x += frame.origin.x;
            origin.y += frame.origin.y;
            keep = superview;
            current = keep.get();
        }
        root = current;
        return origin;
    }

    // The expressions below are appended, scaled, to one expression, so that building a constraint
    // allocates nothing once the buffer has grown. They answer false for an item that is not in the
    // host's tree.
    bool appendOrigin(Expression& target, const UIView& view, int axis, double scale) const
    {
        if (&view == &m_host)
            return true;
        if (auto* record = placedRecord(view)) {
            target.terms.push_back({ record->origin[axis], scale });
            return true;
        }
        if (isInSubtree(view)) {
            auto superview = view.superview();
            if (!appendOrigin(target, *superview, axis, scale))
                return false;
            target.constant += scale * component(layoutFrameOf(view).origin, axis);
            if (auto* parent = autoresizingParent(view, *superview)) {
                double length = component(superview->bounds().size, axis);
                double share = autoresizingShares(view, length, axis).first;
                target.terms.push_back({ parent->size[axis], scale * share });
                target.constant -= scale * share * length;
            }
            return true;
        }
        // Outside the subtree: fixed where it is now, when it is in the same tree.
        const UIView* viewRoot = nullptr;
        const UIView* hostRoot = nullptr;
        CGPoint viewOrigin = originInTree(view, viewRoot);
        CGPoint hostOrigin = originInTree(m_host, hostRoot);
        if (viewRoot != hostRoot)
            return false;
        target.constant += scale * (component(viewOrigin, axis) - component(hostOrigin, axis));
        return true;
    }

    void appendLength(Expression& target, const UIView& view, int axis, double scale) const
    {
        if (auto* record = &view != &m_host ? placedRecord(view) : nullptr) {
            target.terms.push_back({ record->size[axis], scale });
            return;
        }
        double current = component(view.bounds().size, axis);
        target.constant += scale * current;
        if (&view != &m_host && isInSubtree(view)) {
            auto superview = view.superview();
            if (auto* parent = autoresizingParent(view, *superview)) {
                double length = component(superview->bounds().size, axis);
                double share = autoresizingShares(view, length, axis).second;
                target.terms.push_back({ parent->size[axis], scale * share });
                target.constant -= scale * share * length;
            }
        }
    }

    // A view that keeps its frame inside a view that constraints resize follows it by its mask.
    const ItemRecord* autoresizingParent(const UIView& view, const UIView& superview) const
    {
        if (!view.translatesAutoresizingMaskIntoConstraints() || !superview.autoresizesSubviews())
            return nullptr;
        return placedRecord(superview);
    }

    // guide attribute = originScale * guide origin + lengthScale * guide length
    bool appendGuide(Expression& target, const UILayoutGuide& guide, int axis, double originScale, double lengthScale)
    {
        auto owner = guide.owningView();
        if (!owner)
            return false;
        if (guide.isSafeAreaGuide()) {
            if (!appendOrigin(target, *owner, axis, originScale))
                return false;
            appendLength(target, *owner, axis, lengthScale);
            UIEdgeInsets insets = owner->safeAreaInsets();
            double leading = axis == horizontal ? insets.left : insets.top;
            double trailing = axis == horizontal ? insets.right : insets.bottom;
            target.constant += originScale * leading - lengthScale * (leading + trailing);
            return true;
        }
        if (owner.get() == &m_host || isInSubtree(*owner)) {
            auto& variables = record(std::const_pointer_cast<UILayoutGuide>(guide.shared_from_this()), true);
            target.terms.push_back({ variables.origin[axis], originScale });
            target.terms.push_back({ variables.size[axis], lengthScale });
            return true;
        }
        if (!appendOrigin(target, *owner, axis, originScale))
            return false;
        CGRect frame = guide.layoutFrame();
        target.constant += originScale * component(frame.origin, axis) + lengthScale * component(frame.size, axis);
        return true;
    }

    // scale * attribute, where every attribute is originScale * origin + lengthScale * length along
    // its axis, plus a baseline's offset.
    bool appendAttribute(Expression& target, const LayoutItem& item, NSLayoutAttribute attribute, double scale)
    {
        int axis = horizontal;
        double originScale = scale;
        double lengthScale = 0;
        auto view = item.view();
        switch (attribute) {
        case NSLayoutAttribute::Left:
        case NSLayoutAttribute::Leading:
            break;
        case NSLayoutAttribute::Right:
        case NSLayoutAttribute::Trailing:
            lengthScale = scale;
            break;
        case NSLayoutAttribute::CenterX:
            lengthScale = scale / 2;
            break;
        case NSLayoutAttribute::Width:
            originScale = 0;
            lengthScale = scale;
            break;
        case NSLayoutAttribute::Top:
            axis = vertical;
            break;
        case NSLayoutAttribute::Bottom:
            axis = vertical;
            lengthScale = scale;
            break;
        case NSLayoutAttribute::CenterY:
            axis = vertical;
            lengthScale = scale / 2;
            break;
        case NSLayoutAttribute::Height:
            axis = vertical;
            originScale = 0;
            lengthScale = scale;
            break;
        case NSLayoutAttribute::FirstBaseline:
            axis = vertical;
            if (view)
                target.constant += scale * view->firstBaselineOffsetFromTop();
            break;
        case NSLayoutAttribute::LastBaseline:
            axis = vertical;
            lengthScale = scale;
            if (view)
                target.constant -= scale * view->lastBaselineOffsetFromBottom();
            break;
        case NSLayoutAttribute::NotAnAttribute:
            return false;
        }
        if (view) {
            // Called for sizes too (with a zero scale): an item outside the tree is skipped either way.
            if (!appendOrigin(target, *view, axis, originScale))
                return false;
            if (lengthScale != 0)
                appendLength(target, *view, axis, lengthScale);
            return true;
        }
        if (auto guide = item.guide())
            return appendGuide(target, *guide, axis, originScale, lengthScale);
        return false;
    }

    static Relation relationOf(NSLayoutRelation relation)
    {
        switch (relation) {
        case NSLayoutRelation::LessThanOrEqual:
            return Relation::LessThanOrEqual;
        case NSLayoutRelation::GreaterThanOrEqual:
            return Relation::GreaterThanOrEqual;
        case NSLayoutRelation::Equal:
            break;
        }
        return Relation::Equal;
    }

    void installConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint)
    {
        Expression& expression = m_scratch;
        expression.terms.clear();
        expression.constant = -constraint->constant();
        if (!appendAttribute(expression, constraint->firstItem(), constraint->firstAttribute(), 1))
            return;
        if (constraint->secondAttribute() != NSLayoutAttribute::NotAnAttribute
            && !appendAttribute(
                expression, constraint->secondItem(), constraint->secondAttribute(), -constraint->multiplier()))
            return;
        install({ constraint.get(), Kind::Constraint }, constraint, expression, relationOf(constraint->relation()),
            constraint->priority());
    }

    void installIntrinsicSizes()
    {
        for (auto& view : m_views) {
            CGSize intrinsic = view->intrinsicContentSize();
            auto& variables = m_state.items[view.get()];
            for (int axis : { horizontal, vertical }) {
                double size = component(intrinsic, axis);
                if (!(size >= 0) || !std::isfinite(size))
                    continue;
                auto constraintAxis
                    = axis == horizontal ? UILayoutConstraintAxis::Horizontal : UILayoutConstraintAxis::Vertical;
                Expression& expression = m_scratch;
                expression.terms.assign(1, { variables.size[axis], 1 });
                expression.constant = -size;
                install({ view.get(), axis == horizontal ? Kind::HuggingWidth : Kind::HuggingHeight }, view, expression,
                    Relation::LessThanOrEqual, view->contentHuggingPriority(constraintAxis));
                expression.terms.assign(1, { variables.size[axis], 1 });
                expression.constant = -size;
                install({ view.get(), axis == horizontal ? Kind::CompressionWidth : Kind::CompressionHeight }, view,
                    expression, Relation::GreaterThanOrEqual,
                    view->contentCompressionResistancePriority(constraintAxis));
            }
        }
    }

    // Canonicalizes the expression in place; it is copied only when the solver gets a new constraint.
    void install(
        Key key, const std::shared_ptr<void>& object, Expression& expression, Relation relation, double priority)
    {
        canonicalize(expression);
        auto it = m_state.installed.find(key);
        if (it != m_state.installed.end()) {
            Installed& installed = it->second;
            bool isSameObject = installed.object.lock() == object;
            bool hasSameShape = isSameObject && installed.relation == relation && installed.priority == priority
                && installed.expression.terms.size() == expression.terms.size()
                && std::equal(expression.terms.begin(), expression.terms.end(), installed.expression.terms.begin(),
                    [](auto& a, auto& b) { return a.variable == b.variable && a.coefficient == b.coefficient; });
            if (hasSameShape) {
                if (installed.expression.constant != expression.constant) {
                    m_solver.setConstant(installed.handle, expression.constant);
                    installed.expression.constant = expression.constant;
                }
                installed.pass = m_pass;
                return;
            }
            m_solver.removeConstraint(installed.handle);
            m_state.keys.erase(installed.handle);
            m_state.installed.erase(it);
        }
        Installed installed;
        installed.object = object;
        installed.handle = m_solver.addConstraint(expression, relation, priority);
        installed.expression = expression;
        installed.relation = relation;
        installed.priority = priority;
        installed.pass = m_pass;
        m_state.keys[installed.handle] = key;
        m_state.installed.emplace(key, std::move(installed));
    }

    void retireUnseen()
    {
        std::erase_if(m_state.installed, [&](auto& entry) {
            if (entry.second.pass == m_pass)
                return false;
            m_solver.removeConstraint(entry.second.handle);
            m_state.keys.erase(entry.second.handle);
            return true;
        });
        std::erase_if(m_state.items, [&](auto& entry) {
            if (entry.second.pass == m_pass)
                return false;
            m_state.retiredVariables += 4;
            return true;
        });
    }

    void reportConstraintsThatGaveWay()
    {
        for (auto handle : m_solver.takeConstraintsThatGaveWay()) {
            auto key = m_state.keys.find(handle);
            if (key == m_state.keys.end())
                continue;
            auto installed = m_state.installed.find(key->second);
            auto object = installed != m_state.installed.end() ? installed->second.object.lock() : nullptr;
            if (!object)
                continue;
            std::string what;
            if (key->second.kind == Kind::Constraint)
                what = static_cast<NSLayoutConstraint*>(object.get())->description();
            else {
                auto* view = static_cast<UIView*>(object.get());
                what = std::string("the content size of ") + view->className();
            }
            NSLog("Unable to satisfy every required constraint at once; breaking %s, which now holds at priority %g",
                what.c_str(), ConstraintSolver::gaveWayPriority);
        }
    }

    double value(const Expression& expression) const
    {
        double result = expression.constant;
        for (auto& term : expression.terms)
            result += term.coefficient * m_solver.value(term.variable);
        return result;
    }

    std::optional<CGRect> solvedFrame(const ItemRecord& record, const UIView& container) const
    {
        double values[4];
        for (int axis : { horizontal, vertical }) {
            Expression containerOrigin;
            if (!appendOrigin(containerOrigin, container, axis, 1))
                return std::nullopt;
            values[axis] = clean(m_solver.value(record.origin[axis]) - value(containerOrigin));
            values[2 + axis] = std::max(clean(m_solver.value(record.size[axis])), 0.0);
        }
        if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }))
            return std::nullopt;
        return CGRectMake(values[0], values[1], values[2], values[3]);
    }

    static void setLayoutFrame(UIView& view, CGRect frame)
    {
        CGPoint anchor = view.layer().anchorPoint();
        if (CGAffineTransformIsIdentity(view.transform()) && anchor == CGPoint { 0.5, 0.5 }) {
            if (view.frame() != frame)
                view.setFrame(frame);
            return;
        }
        // Under a transform the frame is a bounding box; constraints place the untransformed rectangle.
        CGRect bounds = view.bounds();
        if (bounds.size != frame.size)
            view.setBounds({ bounds.origin, frame.size });
        CGPoint center { frame.origin.x + anchor.x * frame.size.width, frame.origin.y + anchor.y * frame.size.height };
        if (view.center() != center)
            view.setCenter(center);
    }

    static bool isClose(CGRect a, CGRect b)
    {
        return std::abs(a.origin.x - b.origin.x) < 1e-9 && std::abs(a.origin.y - b.origin.y) < 1e-9
            && std::abs(a.size.width - b.size.width) < 1e-9 && std::abs(a.size.height - b.size.height) < 1e-9;
    }

    // Direct subviews get their frames now; a deeper view that should move asks its superview for a pass,
    // so every view is placed by its own superview's layoutSubviews().
    void applyFrames()
    {
        std::vector<std::pair<std::shared_ptr<UIView>, CGRect>> frames;
        std::vector<std::shared_ptr<UIView>> superviewsToLayOut;
        for (auto& view : m_views) {
            auto superview = view->superview();
            if (!superview)
                continue;
            auto frame = solvedFrame(m_state.items[view.get()], *superview);
            if (!frame)
                continue;
            if (superview.get() == &m_host)
                frames.push_back({ view, *frame });
            else if (!isClose(*frame, layoutFrameOf(*view)))
                superviewsToLayOut.push_back(superview);
        }
        for (auto& guide : m_guides) {
            auto owner = guide->owningView();
            if (!owner)
                continue;
            if (auto frame = solvedFrame(m_state.items[guide.get()], *owner))
                guide->setLayoutFrameFromLayout(*frame);
        }
        for (auto& [view, frame] : frames) {
            if (view->superview().get() == &m_host)
                setLayoutFrame(*view, frame);
        }
        for (auto& superview : superviewsToLayOut)
            superview->setNeedsLayout();
    }

    UIView& m_host;
    PassState& m_state;
    ConstraintSolver& m_solver;
    const std::unordered_set<const UIView*>& m_subtree;
    Expression m_scratch;
    uint64_t m_pass { 0 };
    std::vector<std::shared_ptr<UIView>> m_views;
    std::vector<std::shared_ptr<UILayoutGuide>> m_guides;
};

// Deepest views first, siblings in order. A view's own constraints (its size, the places of its
// subviews) are usually the simple ones, and handing them to the solver before those that tie views
// together keeps its rows short; when required constraints conflict, the one met last gives way.
void collectConstraints(const UIView& view, std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& subview : view.subviews())
        collectConstraints(*subview, constraints);
    for (auto& constraint : view.constraints()) {
        if (constraint)
            constraints.push_back(constraint);
    }
}

void collectSubtree(const UIView& view, std::unordered_set<const UIView*>& subtree)
{
    subtree.insert(&view);
    for (auto& subview : view.subviews())
        collectSubtree(*subview, subtree);
}

bool reachesInside(
    const NSLayoutConstraint& constraint, const UIView& host, const std::unordered_set<const UIView*>& subtree)
{
    for (auto* item : { &constraint.firstItem(), &constraint.secondItem() }) {
        if (auto guide = item->guide(); guide && !guide->isSafeAreaGuide() && guide->owningView().get() == &host)
            return true;
        auto view = item->hostView();
        if (view && view.get() != &host && subtree.contains(view.get()))
            return true;
    }
    return false;
}

}

namespace LayoutEngine {

void layoutSubviewsOf(UIView& host)
{
    auto owned = std::static_pointer_cast<UIView>(host.weak_from_this().lock());
    if (!owned)
        return;
    auto& states = passStates();
    if (host.subviews().empty()) {
        states.erase(&host);
        return;
    }
    // The constraints of the subtree, and those above it that reach into it. Trees laid out by frames
    // alone, the common case, cost one walk and no allocation.
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints;
    collectConstraints(host, constraints);
    std::vector<const UIView*> ancestorsWithConstraints;
    for (auto ancestor = host.superview(); ancestor; ancestor = ancestor->superview()) {
        if (!ancestor->constraints().empty())
            ancestorsWithConstraints.push_back(ancestor.get());
    }
    if (constraints.empty() && ancestorsWithConstraints.empty()) {
        states.erase(&host);
        return;
    }
    std::unordered_set<const UIView*> subtree;
    collectSubtree(host, subtree);
    for (auto* ancestor : ancestorsWithConstraints) {
        for (auto& constraint : ancestor->constraints()) {
            if (constraint && reachesInside(*constraint, host, subtree))
                constraints.push_back(constraint);
        }
    }
    if (constraints.empty()) {
        states.erase(&host);
        return;
    }
    Pass(host, passStateFor(owned), subtree).run(constraints);
}

}
