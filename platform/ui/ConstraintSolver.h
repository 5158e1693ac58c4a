#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// An incremental simplex solver for linear equalities and inequalities with priorities, in the
// manner of Cassowary. Priorities run from 1 to 1000; 1000 is required, and every lower priority
// strictly outranks the ones below it (a priority-251 error is never traded for any amount of
// priority-250 error). A required constraint that cannot be met together with the ones added
// before it gives way: it is kept at priority 999 and takeConstraintsThatGaveWay() names it.
// Main thread only, like the layout that uses it.
class ConstraintSolver {
public:
    static constexpr double requiredPriority = 1000;
    // Where a required constraint that cannot be met is kept.
    static constexpr double gaveWayPriority = 999;

    struct Variable {
        uint32_t symbol { 0 };
        friend bool operator==(Variable, Variable) = default;
    };
    struct Term {
        Variable variable;
        double coefficient { 1 };
    };
    // coefficient * variable + ... + constant
    struct Expression {
        std::vector<Term> terms;
        double constant { 0 };
    };
    // Every constraint reads "expression <relation> 0".
    enum class Relation { LessThanOrEqual, Equal, GreaterThanOrEqual };

    using Handle = uint32_t;

    ConstraintSolver();
    ~ConstraintSolver();
    ConstraintSolver(const ConstraintSolver&) = delete;
    ConstraintSolver& operator=(const ConstraintSolver&) = delete;

    Variable makeVariable();
    // The value found by the last updateVariables().
    double value(Variable) const;

    // Priorities outside 1...1000 are clamped into it; a non-finite coefficient or constant makes
    // the constraint a no-op that still has a handle.
    Handle addConstraint(const Expression&, Relation, double priority = requiredPriority);
    void removeConstraint(Handle);
    bool hasConstraint(Handle) const;
    // Replaces the expression's constant without rebuilding the constraint: the cheap path for
    // values that change at run time.
    void setConstant(Handle, double constant);
    // The priority the constraint holds at now (gaveWayPriority after giving way).
    double effectivePriority(Handle) const;
    size_t constraintCount() const;
    // The required constraints that gave way since the last call, in the order they were added.
    std::vector<Handle> takeConstraintsThatGaveWay();

    // A value pushed at a variable from outside, held at a non-required priority.
    void addEditVariable(Variable, double priority);
    void removeEditVariable(Variable);
    bool hasEditVariable(Variable) const;
    void suggestValue(Variable, double);

    // Copies the current solution into the variables' values.
    void updateVariables();

private:
    struct Tableau;
    struct Record {
        Expression expression;
        Relation relation { Relation::Equal };
        double priority { requiredPriority };
        bool gaveWay { false };
        bool isValid { true };
    };

    // False when the tableau may have been left inconsistent and must be rebuilt.
    bool addRecord(Handle, Record&);
    void rebuild();

    std::unique_ptr<Tableau> m_tableau;
    // Ordered by handle, which is the order of addition: a rebuild adds the constraints in the
    // order they came, so the same one gives way.
    std::map<Handle, Record> m_records;
    std::unordered_map<uint32_t, Handle> m_editHandles;
    std::vector<Handle> m_gaveWay;
    std::vector<double> m_values;
    uint32_t m_nextHandle { 1 };
};
