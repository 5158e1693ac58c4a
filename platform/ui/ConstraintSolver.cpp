#include "ConstraintSolver.h"

#include "platform/foundation/NSLog.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double epsilon = 1e-8;

bool nearZero(double value) { return value < epsilon && value > -epsilon; }

enum class SymbolType : uint8_t { Invalid, External, Slack, Error, Dummy };

constexpr auto ignoreChanges = [](uint32_t, bool) {};

// One linear equation of the tableau: for a basic symbol b, b = constant + sum(coefficient * symbol);
// before a subject is chosen, 0 = constant + sum(...). Cells stay sorted by symbol.
class Row {
public:
    using Cell = std::pair<uint32_t, double>;

    double constant { 0 };
    std::vector<Cell> cells;

    double coefficientFor(uint32_t symbol) const
    {
        auto it = find(symbol);
        return it != cells.end() && it->first == symbol ? it->second : 0;
    }

    // The observer hears of each symbol that enters the row (true) or leaves it (false).
    template <typename Observer = decltype(ignoreChanges)>
    void insert(uint32_t symbol, double coefficient, const Observer& observer = ignoreChanges)
    {
        auto it = lowerBound(symbol);
        if (it != cells.end() && it->first == symbol) {
            it->second += coefficient;
            if (nearZero(it->second)) {
                cells.erase(it);
                observer(symbol, false);
            }
        } else if (!nearZero(coefficient)) {
            cells.insert(it, { symbol, coefficient });
            observer(symbol, true);
        }
    }

    // this += coefficient * other
    template <typename Observer = decltype(ignoreChanges)>
    void insert(const Row& other, double coefficient, const Observer& observer = ignoreChanges)
    {
        constant += other.constant * coefficient;
        merge(other, coefficient, 0, observer);
    }

    void remove(uint32_t symbol)
    {
        auto it = find(symbol);
        if (it != cells.end() && it->first == symbol)
            cells.erase(it);
    }

    void reverseSign()
    {
        constant = -constant;
        for (auto& cell : cells)
            cell.second = -cell.second;
    }

    // From 0 = constant + a * symbol + rest, the row for symbol.
    void solveFor(uint32_t symbol)
    {
        double factor = -1.0 / coefficientFor(symbol);
        remove(symbol);
        constant *= factor;
        for (auto& cell : cells)
            cell.second *= factor;
    }

    // From lhs = this row, the row for rhs (which the row contains).
    void solveFor(uint32_t lhs, uint32_t rhs)
    {
        insert(lhs, -1.0);
        solveFor(rhs);
    }

    // Replaces symbol, where the row holds it, by the row that gives its value.
    template <typename Observer = decltype(ignoreChanges)>
    bool substitute(uint32_t symbol, const Row& row, const Observer& observer = ignoreChanges)
    {
        auto it = find(symbol);
        if (it == cells.end() || it->first != symbol)
            return false;
        double coefficient = it->second;
        constant += row.constant * coefficient;
        merge(row, coefficient, symbol, observer);
        return true;
    }

private:
    // this += coefficient * other's cells, dropping the cell of `skipped` (0 for none) on the way: one
    // pass over both, into a buffer kept between calls so that long rows cost no allocation.
    template <typename Observer>
    void merge(const Row& other, double coefficient, uint32_t skipped, const Observer& observer)
    {
        if (other.cells.size() <= 4) {
            if (skipped) {
                remove(skipped);
                observer(skipped, false);
            }
            for (auto& cell : other.cells)
                insert(cell.first, cell.second * coefficient, observer);
            return;
        }
        static thread_local std::vector<Cell> merged;
        merged.clear();
        merged.reserve(cells.size() + other.cells.size());
        auto a = cells.begin();
        auto b = other.cells.begin();
        while (a != cells.end() || b != other.cells.end()) {
            if (a != cells.end() && a->first == skipped) {
                observer(skipped, false);
                ++a;
            } else if (b == other.cells.end() || (a != cells.end() && a->first < b->first))
                merged.push_back(*a++);
            else if (a == cells.end() || b->first < a->first) {
                double value = b->second * coefficient;
                if (!nearZero(value)) {
                    merged.push_back({ b->first, value });
                    observer(b->first, true);
                }
                ++b;
            } else {
                double value = a->second + b->second * coefficient;
                if (!nearZero(value))
                    merged.push_back({ a->first, value });
                else
                    observer(a->first, false);
                ++a;
                ++b;
            }
        }
        cells.swap(merged);
    }

    std::vector<Cell>::iterator lowerBound(uint32_t symbol)
    {
        return std::lower_bound(
            cells.begin(), cells.end(), symbol, [](const Cell& cell, uint32_t s) { return cell.first < s; });
    }
    std::vector<Cell>::const_iterator find(uint32_t symbol) const
    {
        return std::lower_bound(
            cells.begin(), cells.end(), symbol, [](const Cell& cell, uint32_t s) { return cell.first < s; });
    }
    std::vector<Cell>::iterator find(uint32_t symbol) { return lowerBound(symbol); }
};

// The symbols a constraint added to the tableau. marker's coefficient in the constraint's
// original row is markerCoefficient; a change of the constant is a shift of the marker.
struct Tag {
    uint32_t marker { 0 };
    uint32_t other { 0 };
    double markerCoefficient { 1 };
    double priority { ConstraintSolver::requiredPriority };
};

// Degenerate pivots can cycle in theory; Bland's rule below prevents it, and this bound keeps a
// numerical accident from ever turning into an endless loop.
constexpr size_t maximumPivotsPerSolve = 100000;

}

struct ConstraintSolver::Tableau {
    enum class AddOutcome { Added, Unsatisfiable, Inconsistent };

    std::vector<SymbolType> types { SymbolType::Invalid };
    // Indexed by symbol: the row of each basic symbol, and for every symbol the basic symbols whose
    // rows hold it, so that a substitution or a ratio test only visits the rows concerned.
    std::vector<Row> rows;
    std::vector<uint8_t> isBasic;
    std::vector<std::vector<uint32_t>> columns;
    // One objective per non-required priority, highest first: minimised lexicographically.
    std::map<double, Row, std::greater<double>> objectives;
    Row artificial;
    bool hasArtificial { false };
    std::unordered_map<Handle, Tag> tags;
    std::vector<uint32_t> infeasible;

    uint32_t makeSymbol(SymbolType type)
    {
        types.push_back(type);
        return uint32_t(types.size() - 1);
    }

    bool isRestricted(uint32_t symbol) const { return types[symbol] != SymbolType::External; }
    bool hasRow(uint32_t symbol) const { return symbol < isBasic.size() && isBasic[symbol]; }

    void clear()
    {
        rows.clear();
        isBasic.clear();
        columns.clear();
        objectives.clear();
        artificial = {};
        hasArtificial = false;
        tags.clear();
        infeasible.clear();
    }

    AddOutcome add(Handle handle, const Expression& expression, Relation relation, double priority)
    {
        Tag tag;
        tag.priority = priority;
        Row row = createRow(expression, relation, priority, tag);
        uint32_t subject = chooseSubject(row, tag);
        if (!subject && allDummies(row)) {
            if (!nearZero(row.constant)) {
                discardSymbols(tag);
                return AddOutcome::Unsatisfiable;
            }
            subject = tag.marker;
        }
        if (!subject) {
            if (!addWithArtificialVariable(std::move(row)))
                return AddOutcome::Inconsistent;
        } else {
            row.solveFor(subject);
            substitute(subject, row);
            setRow(subject, std::move(row));
        }
        tags[handle] = tag;
        // A failed optimisation leaves a feasible, merely suboptimal tableau.
        optimizeObjectives();
        return AddOutcome::Added;
    }

    void remove(Handle handle)
    {
        auto found = tags.find(handle);
        if (found == tags.end())
            return;
        Tag tag = found->second;
        tags.erase(found);
        removeErrorFromObjective(tag.marker, tag.priority);
        removeErrorFromObjective(tag.other, tag.priority);
        if (hasRow(tag.marker))
            takeRow(tag.marker);
        else if (uint32_t leaving = markerLeavingRow(tag.marker)) {
            Row row = takeRow(leaving);
            row.solveFor(leaving, tag.marker);
            substitute(tag.marker, row);
        }
        optimizeObjectives();
    }

    // The expression's constant moved by delta; false when that made the tableau infeasible.
    bool shiftConstant(Handle handle, double delta)
    {
        auto found = tags.find(handle);
        if (found == tags.end())
            return true;
        const Tag& tag = found->second;
        // The marker absorbs the change: marker(old) = marker(new) + shift.
        double shift = delta / tag.markerCoefficient;
        bool consistent = true;
        auto touched = [&](uint32_t basic) {
            const Row& row = rows[basic];
            if (isRestricted(basic) && row.constant < 0)
                infeasible.push_back(basic);
            if (types[basic] == SymbolType::Dummy && !nearZero(row.constant))
                consistent = false;
        };
        if (hasRow(tag.marker)) {
            rows[tag.marker].constant -= shift;
            touched(tag.marker);
        } else if (tag.marker < columns.size()) {
            for (uint32_t basic : columns[tag.marker]) {
                rows[basic].constant += rows[basic].coefficientFor(tag.marker) * shift;
                touched(basic);
            }
        }
        return dualOptimize() && consistent;
    }

    double valueOf(uint32_t symbol) const { return hasRow(symbol) ? rows[symbol].constant : 0; }

private:
    Row& objectiveFor(double priority) { return objectives[priority]; }

    std::vector<uint32_t>& column(uint32_t symbol)
    {
        if (columns.size() <= symbol)
            columns.resize(types.size());
        return columns[symbol];
    }

    void eraseFromColumn(uint32_t symbol, uint32_t basic)
    {
        auto& entries = column(symbol);
        auto it = std::find(entries.begin(), entries.end(), basic);
        if (it != entries.end()) {
            *it = entries.back();
            entries.pop_back();
        }
    }

    void setRow(uint32_t basic, Row row)
    {
        if (rows.size() <= basic) {
            rows.resize(types.size());
            isBasic.resize(types.size(), 0);
        }
        for (auto& cell : row.cells)
            column(cell.first).push_back(basic);
        rows[basic] = std::move(row);
        isBasic[basic] = 1;
    }

    Row takeRow(uint32_t basic)
    {
        Row row = std::move(rows[basic]);
        rows[basic] = {};
        isBasic[basic] = 0;
        for (auto& cell : row.cells)
            eraseFromColumn(cell.first, basic);
        return row;
    }

    Row createRow(const Expression& expression, Relation relation, double priority, Tag& tag)
    {
        Row row;
        row.constant = expression.constant;
        for (auto& term : expression.terms) {
            if (nearZero(term.coefficient))
                continue;
            uint32_t symbol = term.variable.symbol;
            if (hasRow(symbol))
                row.insert(rows[symbol], term.coefficient);
            else
                row.insert(symbol, term.coefficient);
        }
        bool isRequired = priority >= requiredPriority;
        if (relation == Relation::Equal) {
            if (isRequired) {
                tag.marker = makeSymbol(SymbolType::Dummy);
                tag.markerCoefficient = 1;
                row.insert(tag.marker, 1);
            } else {
                // expression = plus - minus, both errors weighed at the constraint's priority.
                tag.marker = makeSymbol(SymbolType::Error);
                tag.other = makeSymbol(SymbolType::Error);
                tag.markerCoefficient = -1;
                row.insert(tag.marker, -1);
                row.insert(tag.other, 1);
                Row& objective = objectiveFor(priority);
                objective.insert(tag.marker, 1);
                objective.insert(tag.other, 1);
            }
        } else {
            // expression <= 0 becomes expression + slack = 0; >= 0 becomes expression - slack = 0.
            double coefficient = relation == Relation::LessThanOrEqual ? 1 : -1;
            tag.marker = makeSymbol(SymbolType::Slack);
            tag.markerCoefficient = coefficient;
            row.insert(tag.marker, coefficient);
            if (!isRequired) {
                tag.other = makeSymbol(SymbolType::Error);
                row.insert(tag.other, -coefficient);
                objectiveFor(priority).insert(tag.other, 1);
            }
        }
        if (row.constant < 0)
            row.reverseSign();
        return row;
    }

    void discardSymbols(const Tag& tag)
    {
        removeErrorFromObjective(tag.marker, tag.priority);
        removeErrorFromObjective(tag.other, tag.priority);
    }

    // The newest variable first: it is in no other row yet, so making it basic changes nothing else,
    // where an older one would be substituted into every row that holds it.
    uint32_t chooseSubject(const Row& row, const Tag& tag) const
    {
        for (auto it = row.cells.rbegin(); it != row.cells.rend(); ++it) {
            if (types[it->first] == SymbolType::External)
                return it->first;
        }
        for (uint32_t symbol : { tag.marker, tag.other }) {
            if (symbol && (types[symbol] == SymbolType::Slack || types[symbol] == SymbolType::Error)
                && row.coefficientFor(symbol) < 0)
                return symbol;
        }
        return 0;
    }

    bool allDummies(const Row& row) const
    {
        return std::all_of(
            row.cells.begin(), row.cells.end(), [&](auto& cell) { return types[cell.first] == SymbolType::Dummy; });
    }

    bool addWithArtificialVariable(Row row)
    {
        uint32_t artificialSymbol = makeSymbol(SymbolType::Slack);
        artificial = row;
        hasArtificial = true;
        setRow(artificialSymbol, std::move(row));
        bool optimized = optimize({ &artificial });
        bool success = optimized && nearZero(artificial.constant);
        hasArtificial = false;
        artificial = {};
        if (hasRow(artificialSymbol)) {
            Row basicRow = takeRow(artificialSymbol);
            if (basicRow.cells.empty())
                return success;
            uint32_t entering = 0;
            for (auto& cell : basicRow.cells) {
                if (types[cell.first] == SymbolType::Slack || types[cell.first] == SymbolType::Error) {
                    entering = cell.first;
                    break;
                }
            }
            if (!entering)
                return false;
            basicRow.solveFor(artificialSymbol, entering);
            substitute(entering, basicRow);
            setRow(entering, std::move(basicRow));
        }
        auto holders = column(artificialSymbol);
        for (uint32_t basic : holders)
            rows[basic].remove(artificialSymbol);
        column(artificialSymbol).clear();
        for (auto& [priority, objective] : objectives)
            objective.remove(artificialSymbol);
        return success;
    }

    void removeErrorFromObjective(uint32_t symbol, double priority)
    {
        if (!symbol || types[symbol] != SymbolType::Error)
            return;
        auto level = objectives.find(priority);
        if (level == objectives.end())
            return;
        if (hasRow(symbol))
            level->second.insert(rows[symbol], -1);
        else
            level->second.insert(symbol, -1);
    }

    void substitute(uint32_t symbol, const Row& row)
    {
        if (symbol < columns.size() && !columns[symbol].empty()) {
            std::vector<uint32_t> holders;
            holders.swap(columns[symbol]);
            for (uint32_t basic : holders) {
                Row& target = rows[basic];
                target.substitute(symbol, row, [&](uint32_t changed, bool entered) {
                    if (changed == symbol)
                        return;
                    if (entered)
                        column(changed).push_back(basic);
                    else
                        eraseFromColumn(changed, basic);
                });
                if (isRestricted(basic) && target.constant < 0)
                    infeasible.push_back(basic);
            }
        }
        for (auto& [priority, objective] : objectives)
            objective.substitute(symbol, row);
        if (hasArtificial)
            artificial.substitute(symbol, row);
    }

    void pivot(uint32_t leaving, uint32_t entering)
    {
        Row row = takeRow(leaving);
        row.solveFor(leaving, entering);
        substitute(entering, row);
        setRow(entering, std::move(row));
    }

    void optimizeObjectives()
    {
        std::vector<Row*> levels;
        levels.reserve(objectives.size());
        for (auto& [priority, objective] : objectives)
            levels.push_back(&objective);
        optimize(levels);
    }

    // Primal simplex on a lexicographic objective (highest level first), by Bland's rule:
    // the lowest entering symbol whose reduced costs are lexicographically negative, and the
    // lowest leaving symbol among the tightest rows.
    bool optimize(const std::vector<Row*>& levels)
    {
        for (size_t pivots = 0; pivots < maximumPivotsPerSolve; ++pivots) {
            uint32_t entering = 0;
            for (size_t level = 0; level < levels.size(); ++level) {
                for (auto& [symbol, coefficient] : levels[level]->cells) {
                    if (coefficient > -epsilon || types[symbol] == SymbolType::Dummy
                        || (entering && symbol >= entering))
                        continue;
                    bool higherLevelsNeutral = true;
                    for (size_t higher = 0; higher < level && higherLevelsNeutral; ++higher)
                        higherLevelsNeutral = nearZero(levels[higher]->coefficientFor(symbol));
                    if (higherLevelsNeutral)
                        entering = symbol;
                }
            }
            if (!entering)
                return true;
            uint32_t leaving = 0;
            double ratio = std::numeric_limits<double>::infinity();
            for (uint32_t basic : column(entering)) {
                if (!isRestricted(basic))
                    continue;
                const Row& row = rows[basic];
                double coefficient = row.coefficientFor(entering);
                if (coefficient > -epsilon)
                    continue;
                double candidate = -row.constant / coefficient;
                if (candidate < ratio || (candidate == ratio && basic < leaving)) {
                    ratio = candidate;
                    leaving = basic;
                }
            }
            if (!leaving) {
                NSLog("Layout solver: objective unbounded; keeping the current solution");
                return false;
            }
            pivot(leaving, entering);
        }
        NSLog("Layout solver: gave up after %zu pivots; keeping the current solution", maximumPivotsPerSolve);
        return false;
    }

    // Restores feasibility after constants moved, keeping the objective optimal.
    bool dualOptimize()
    {
        size_t pivots = 0;
        while (!infeasible.empty()) {
            uint32_t leaving = infeasible.back();
            infeasible.pop_back();
            if (!hasRow(leaving) || rows[leaving].constant >= -epsilon)
                continue;
            if (++pivots > maximumPivotsPerSolve) {
                infeasible.clear();
                return false;
            }
            uint32_t entering = 0;
            double enteringCoefficient = 0;
            for (auto& [symbol, coefficient] : rows[leaving].cells) {
                if (coefficient <= epsilon || types[symbol] == SymbolType::Dummy)
                    continue;
                if (!entering || dualRatioLess(symbol, coefficient, entering, enteringCoefficient)) {
                    entering = symbol;
                    enteringCoefficient = coefficient;
                }
            }
            if (!entering) {
                infeasible.clear();
                return false;
            }
            pivot(leaving, entering);
        }
        return true;
    }

    bool dualRatioLess(uint32_t a, double aCoefficient, uint32_t b, double bCoefficient) const
    {
        for (auto& [priority, objective] : objectives) {
            double ratioA = objective.coefficientFor(a) / aCoefficient;
            double ratioB = objective.coefficientFor(b) / bCoefficient;
            if (std::abs(ratioA - ratioB) > epsilon)
                return ratioA < ratioB;
        }
        return a < b;
    }

    uint32_t markerLeavingRow(uint32_t marker)
    {
        double firstRatio = std::numeric_limits<double>::infinity();
        double secondRatio = firstRatio;
        uint32_t first = 0, second = 0, third = 0;
        for (uint32_t basic : column(marker)) {
            const Row& row = rows[basic];
            double coefficient = row.coefficientFor(marker);
            if (coefficient == 0)
                continue;
            if (!isRestricted(basic)) {
                if (!third || basic < third)
                    third = basic;
            } else if (coefficient < 0) {
                double ratio = -row.constant / coefficient;
                if (ratio < firstRatio || (ratio == firstRatio && basic < first)) {
                    firstRatio = ratio;
                    first = basic;
                }
            } else {
                double ratio = row.constant / coefficient;
                if (ratio < secondRatio || (ratio == secondRatio && basic < second)) {
                    secondRatio = ratio;
                    second = basic;
                }
            }
        }
        return first ? first : second ? second : third;
    }
};

namespace {

double clampedPriority(double priority) { return std::clamp(priority, 1.0, ConstraintSolver::requiredPriority); }

bool isFinite(const ConstraintSolver::Expression& expression)
{
    if (!std::isfinite(expression.constant))
        return false;
    return std::all_of(
        expression.terms.begin(), expression.terms.end(), [](auto& term) { return std::isfinite(term.coefficient); });
}

}

ConstraintSolver::ConstraintSolver()
    : m_tableau(std::make_unique<Tableau>())
{
}

ConstraintSolver::~ConstraintSolver() = default;

ConstraintSolver::Variable ConstraintSolver::makeVariable()
{
    Variable variable { m_tableau->makeSymbol(SymbolType::External) };
    if (m_values.size() <= variable.symbol)
        m_values.resize(variable.symbol + 1, 0);
    return variable;
}

double ConstraintSolver::value(Variable variable) const
{
    return variable.symbol < m_values.size() ? m_values[variable.symbol] : 0;
}

ConstraintSolver::Handle ConstraintSolver::addConstraint(
    const Expression& expression, Relation relation, double priority)
{
    Handle handle = m_nextHandle++;
    Record& record = m_records[handle];
    record.expression = expression;
    record.relation = relation;
    record.isValid = isFinite(expression) && !std::isnan(priority);
    record.priority = record.isValid ? clampedPriority(priority) : requiredPriority;
    if (!addRecord(handle, record))
        rebuild();
    return handle;
}

bool ConstraintSolver::addRecord(Handle handle, Record& record)
{
    if (!record.isValid)
        return true;
    for (auto& term : record.expression.terms) {
        if (term.variable.symbol >= m_tableau->types.size()
            || m_tableau->types[term.variable.symbol] != SymbolType::External) {
            record.isValid = false;
            return true;
        }
    }
    double priority = record.gaveWay ? gaveWayPriority : record.priority;
    switch (m_tableau->add(handle, record.expression, record.relation, priority)) {
    case Tableau::AddOutcome::Added:
        return true;
    case Tableau::AddOutcome::Unsatisfiable:
        break;
    case Tableau::AddOutcome::Inconsistent:
        if (record.gaveWay)
            return false;
        record.gaveWay = true;
        m_gaveWay.push_back(handle);
        return false;
    }
    record.gaveWay = true;
    m_gaveWay.push_back(handle);
    return m_tableau->add(handle, record.expression, record.relation, gaveWayPriority) == Tableau::AddOutcome::Added;
}

void ConstraintSolver::rebuild()
{
    // Each failed attempt demotes one more required constraint, so this ends.
    for (size_t attempt = 0; attempt <= m_records.size() + 1; ++attempt) {
        m_tableau->clear();
        bool consistent = true;
        for (auto& [handle, record] : m_records) {
            if (!addRecord(handle, record)) {
                consistent = false;
                break;
            }
        }
        if (consistent)
            return;
    }
    NSLog("Layout solver: could not reach a consistent state; dropping every constraint");
    m_tableau->clear();
}

void ConstraintSolver::removeConstraint(Handle handle)
{
    if (m_records.erase(handle))
        m_tableau->remove(handle);
}

bool ConstraintSolver::hasConstraint(Handle handle) const { return m_records.contains(handle); }

void ConstraintSolver::setConstant(Handle handle, double constant)
{
    auto it = m_records.find(handle);
    if (it == m_records.end())
        return;
    Record& record = it->second;
    double delta = constant - record.expression.constant;
    if (delta == 0)
        return;
    record.expression.constant = constant;
    bool wasValid = record.isValid;
    record.isValid = isFinite(record.expression);
    if (!wasValid || !record.isValid) {
        if (wasValid)
            m_tableau->remove(handle);
        if (record.isValid && !addRecord(handle, record))
            rebuild();
        return;
    }
    if (!m_tableau->shiftConstant(handle, delta))
        rebuild();
}

double ConstraintSolver::effectivePriority(Handle handle) const
{
    auto it = m_records.find(handle);
    if (it == m_records.end())
        return 0;
    return it->second.gaveWay ? gaveWayPriority : it->second.priority;
}

size_t ConstraintSolver::constraintCount() const { return m_records.size(); }

std::vector<ConstraintSolver::Handle> ConstraintSolver::takeConstraintsThatGaveWay()
{
    std::vector<Handle> handles;
    handles.swap(m_gaveWay);
    std::sort(handles.begin(), handles.end());
    handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
    std::erase_if(handles, [&](Handle handle) { return !m_records.contains(handle); });
    return handles;
}

void ConstraintSolver::addEditVariable(Variable variable, double priority)
{
    if (m_editHandles.contains(variable.symbol))
        return;
    Expression expression { { { variable, 1 } }, -value(variable) };
    m_editHandles[variable.symbol]
        = addConstraint(expression, Relation::Equal, std::min(clampedPriority(priority), gaveWayPriority));
}

void ConstraintSolver::removeEditVariable(Variable variable)
{
    auto it = m_editHandles.find(variable.symbol);
    if (it == m_editHandles.end())
        return;
    removeConstraint(it->second);
    m_editHandles.erase(it);
}

bool ConstraintSolver::hasEditVariable(Variable variable) const { return m_editHandles.contains(variable.symbol); }

void ConstraintSolver::suggestValue(Variable variable, double value)
{
    auto it = m_editHandles.find(variable.symbol);
    if (it != m_editHandles.end())
        setConstant(it->second, -value);
}

void ConstraintSolver::updateVariables()
{
    for (uint32_t symbol = 1; symbol < m_values.size(); ++symbol) {
        if (symbol < m_tableau->types.size() && m_tableau->types[symbol] == SymbolType::External)
            m_values[symbol] = m_tableau->valueOf(symbol);
    }
}
