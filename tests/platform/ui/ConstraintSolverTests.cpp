#include "platform/ui/ConstraintSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace {

using Relation = ConstraintSolver::Relation;
using Expression = ConstraintSolver::Expression;
using Variable = ConstraintSolver::Variable;

// x + constant, or a*x + b*y + constant.
Expression expr(Variable x, double constant) { return { { { x, 1 } }, constant }; }
Expression expr(Variable x, double a, Variable y, double b, double constant)
{
    return { { { x, a }, { y, b } }, constant };
}

class ConstraintSolverTest : public testing::Test {
protected:
    double solved(Variable v)
    {
        solver.updateVariables();
        return solver.value(v);
    }

    ConstraintSolver solver;
    Variable x { solver.makeVariable() };
    Variable y { solver.makeVariable() };
    Variable z { solver.makeVariable() };
};

TEST_F(ConstraintSolverTest, RequiredEqualitiesAndInequalitiesHold)
{
    solver.addConstraint(expr(x, -10), Relation::Equal); // x = 10
    solver.addConstraint(expr(y, 1, x, -1, -5), Relation::Equal); // y = x + 5
    solver.addConstraint(expr(z, 1, y, -1, 0), Relation::GreaterThanOrEqual); // z >= y
    solver.addConstraint(expr(z, 0), Relation::Equal, 250); // z wants 0
    EXPECT_DOUBLE_EQ(solved(x), 10);
    EXPECT_DOUBLE_EQ(solved(y), 15);
    EXPECT_DOUBLE_EQ(solved(z), 15);
    EXPECT_TRUE(solver.takeConstraintsThatGaveWay().empty());
}

TEST_F(ConstraintSolverTest, HigherPriorityWinsOverAnyAmountOfLowerPriorityError)
{
    // Three priority-250 wishes for 0 outweigh one 251 wish for 100 in a weighted sum; priorities
    // must not be summed.
    solver.addConstraint(expr(x, -100), Relation::Equal, 251);
    for (int i = 0; i < 3; ++i)
        solver.addConstraint(expr(x, 0), Relation::Equal, 250);
    EXPECT_DOUBLE_EQ(solved(x), 100);
}

TEST_F(ConstraintSolverTest, LowerPriorityTakesWhatIsLeft)
{
    // x + y = 100; x wants 70 at 750, y wants 50 at 500: y gives way to 30.
    solver.addConstraint(expr(x, 1, y, 1, -100), Relation::Equal);
    solver.addConstraint(expr(y, -50), Relation::Equal, 500);
    solver.addConstraint(expr(x, -70), Relation::Equal, 750);
    EXPECT_DOUBLE_EQ(solved(x), 70);
    EXPECT_DOUBLE_EQ(solved(y), 30);
}

TEST_F(ConstraintSolverTest, RemovingAConstraintHandsTheVariableToTheNextOne)
{
    auto strong = solver.addConstraint(expr(x, -10), Relation::Equal, 750);
    solver.addConstraint(expr(x, -20), Relation::Equal, 500);
    EXPECT_DOUBLE_EQ(solved(x), 10);
    solver.removeConstraint(strong);
    EXPECT_FALSE(solver.hasConstraint(strong));
    EXPECT_DOUBLE_EQ(solved(x), 20);
}

struct ConflictCase {
    const char* name;
    std::vector<std::pair<Expression, Relation>> (*constraints)(Variable x, Variable y);
    double expectedX;
};

class ConflictingRequiredConstraints : public testing::TestWithParam<ConflictCase> { };

TEST_P(ConflictingRequiredConstraints, LastOneGivesWayWithoutBreakingTheOthers)
{
    ConstraintSolver solver;
    Variable x = solver.makeVariable(), y = solver.makeVariable();
    std::vector<ConstraintSolver::Handle> handles;
    for (auto& [expression, relation] : GetParam().constraints(x, y))
        handles.push_back(solver.addConstraint(expression, relation));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(solver.value(x), GetParam().expectedX);
    EXPECT_EQ(solver.takeConstraintsThatGaveWay(), std::vector { handles.back() });
    EXPECT_EQ(solver.effectivePriority(handles.back()), ConstraintSolver::gaveWayPriority);
    EXPECT_TRUE(solver.takeConstraintsThatGaveWay().empty());
}

INSTANTIATE_TEST_SUITE_P(ConstraintSolver, ConflictingRequiredConstraints,
    testing::Values(ConflictCase { "TwoEqualities",
                        [](Variable x, Variable) {
                            return std::vector<std::pair<Expression, Relation>> { { expr(x, -10), Relation::Equal },
                                { expr(x, -20), Relation::Equal } };
                        },
                        10 },
        ConflictCase { "OppositeBounds",
            [](Variable x, Variable) {
                return std::vector<std::pair<Expression, Relation>> { { expr(x, -10), Relation::GreaterThanOrEqual },
                    { expr(x, -5), Relation::LessThanOrEqual } };
            },
            10 },
        ConflictCase { "ThroughASum",
            [](Variable x, Variable y) {
                return std::vector<std::pair<Expression, Relation>> {
                    { expr(x, 1, y, 1, -10), Relation::Equal },
                    { expr(x, -3), Relation::Equal },
                    { expr(y, -3), Relation::Equal },
                };
            },
            3 },
        ConflictCase { "InequalityAgainstASum",
            [](Variable x, Variable y) {
                return std::vector<std::pair<Expression, Relation>> {
                    { expr(x, 1, y, -1, 0), Relation::Equal },
                    { expr(y, -8), Relation::GreaterThanOrEqual },
                    { expr(x, -4), Relation::LessThanOrEqual },
                };
            },
            8 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConstraintSolverTest, GivenWayConstraintStillPullsAsFarAsItCan)
{
    solver.addConstraint(expr(x, -10), Relation::LessThanOrEqual);
    auto wish = solver.addConstraint(expr(x, -30), Relation::Equal);
    solver.addConstraint(expr(x, 0), Relation::Equal, 500);
    EXPECT_DOUBLE_EQ(solved(x), 10);
    EXPECT_EQ(solver.takeConstraintsThatGaveWay(), std::vector { wish });
}

TEST_F(ConstraintSolverTest, ConstantsChangeInPlace)
{
    auto position = solver.addConstraint(expr(x, -10), Relation::Equal);
    auto floor = solver.addConstraint(expr(y, 1, x, -1, -5), Relation::GreaterThanOrEqual); // y >= x + 5
    solver.addConstraint(expr(y, 0), Relation::Equal, 250);
    EXPECT_DOUBLE_EQ(solved(y), 15);
    solver.setConstant(position, -40);
    EXPECT_DOUBLE_EQ(solved(x), 40);
    EXPECT_DOUBLE_EQ(solved(y), 45);
    solver.setConstant(floor, 30); // y >= x - 30
    EXPECT_DOUBLE_EQ(solved(y), 10);
    solver.setConstant(position, 0);
    EXPECT_DOUBLE_EQ(solved(x), 0);
    EXPECT_DOUBLE_EQ(solved(y), 0);
    EXPECT_TRUE(solver.takeConstraintsThatGaveWay().empty());
}

TEST_F(ConstraintSolverTest, ConstantChangeThatConflictsMakesAConstraintGiveWay)
{
    auto ceiling = solver.addConstraint(expr(x, -10), Relation::LessThanOrEqual);
    auto floor = solver.addConstraint(expr(x, -5), Relation::GreaterThanOrEqual);
    EXPECT_TRUE(solver.takeConstraintsThatGaveWay().empty());
    solver.setConstant(floor, -20); // x >= 20 against x <= 10
    EXPECT_EQ(solver.takeConstraintsThatGaveWay(), std::vector { floor });
    EXPECT_DOUBLE_EQ(solved(x), 10);
    solver.removeConstraint(ceiling);
    EXPECT_DOUBLE_EQ(solved(x), 20);
}

TEST_F(ConstraintSolverTest, EditVariableFollowsSuggestionsWithinRequiredBounds)
{
    solver.addConstraint(expr(x, -100), Relation::LessThanOrEqual);
    solver.addConstraint(expr(y, 1, x, -2, 0), Relation::Equal); // y = 2x
    solver.addEditVariable(x, 999);
    EXPECT_TRUE(solver.hasEditVariable(x));
    for (double suggestion : { 10.0, 60.0, 150.0, -5.0 }) {
        solver.suggestValue(x, suggestion);
        double expected = std::min(suggestion, 100.0);
        EXPECT_DOUBLE_EQ(solved(x), expected) << suggestion;
        EXPECT_DOUBLE_EQ(solved(y), 2 * expected) << suggestion;
    }
    solver.removeEditVariable(x);
    EXPECT_FALSE(solver.hasEditVariable(x));
}

TEST_F(ConstraintSolverTest, NonFiniteInputIsIgnored)
{
    solver.addConstraint(expr(x, -5), Relation::Equal, 500);
    auto broken = solver.addConstraint(expr(x, NAN), Relation::Equal);
    solver.addConstraint({ { { x, INFINITY } }, 0 }, Relation::Equal);
    EXPECT_DOUBLE_EQ(solved(x), 5);
    solver.setConstant(broken, -7);
    EXPECT_DOUBLE_EQ(solved(x), 7);
    solver.setConstant(broken, INFINITY);
    EXPECT_DOUBLE_EQ(solved(x), 5);
}

// Random add, remove and constant changes on a few variables: every required constraint that did
// not give way must hold, and a solver built from scratch with the same constraints must reach
// the same error at every priority.
TEST(ConstraintSolverRandom, RequiredConstraintsHoldThroughIncrementalChanges)
{
    struct Added {
        ConstraintSolver::Handle handle;
        Expression expression;
        Relation relation;
        double priority;
    };
    std::mt19937 random(1234);
    ConstraintSolver solver;
    std::vector<Variable> variables;
    for (int i = 0; i < 6; ++i)
        variables.push_back(solver.makeVariable());
    std::vector<Added> added;
    auto randomExpression = [&] {
        Expression expression;
        int terms = 1 + int(random() % 2);
        for (int i = 0; i < terms; ++i)
            expression.terms.push_back({ variables[random() % variables.size()], double(int(random() % 5) - 2) });
        expression.constant = double(int(random() % 200) - 100);
        return expression;
    };
    for (int step = 0; step < 400; ++step) {
        unsigned action = random() % 10;
        if (action < 5 || added.empty()) {
            Added entry { 0, randomExpression(), Relation(random() % 3),
                (random() % 3 == 0) ? 1000.0 : double(100 + random() % 800) };
            entry.handle = solver.addConstraint(entry.expression, entry.relation, entry.priority);
            added.push_back(entry);
        } else if (action < 8) {
            size_t index = random() % added.size();
            solver.removeConstraint(added[index].handle);
            added.erase(added.begin() + long(index));
        } else {
            Added& entry = added[random() % added.size()];
            entry.expression.constant = double(int(random() % 200) - 100);
            solver.setConstant(entry.handle, entry.expression.constant);
        }
        solver.updateVariables();
        auto residual = [](const Added& entry, const ConstraintSolver& solver) {
            double value = entry.expression.constant;
            for (auto& term : entry.expression.terms)
                value += term.coefficient * solver.value(term.variable);
            return value;
        };
        auto errors = [&](const ConstraintSolver& solver) {
            std::map<double, double> byPriority;
            for (auto& entry : added) {
                double value = residual(entry, solver);
                double error = entry.relation == Relation::Equal  ? std::abs(value)
                    : entry.relation == Relation::LessThanOrEqual ? std::max(0.0, value)
                                                                  : std::max(0.0, -value);
                byPriority[solver.effectivePriority(entry.handle)] += error;
            }
            return byPriority;
        };
        if (step % 20 == 19) {
            ConstraintSolver fresh;
            for (size_t i = 0; i < variables.size(); ++i)
                fresh.makeVariable();
            std::vector<Added> copies = added;
            for (auto& entry : copies)
                entry.handle
                    = fresh.addConstraint(entry.expression, entry.relation, solver.effectivePriority(entry.handle));
            fresh.updateVariables();
            auto expected = errors(solver);
            std::swap(copies, added);
            auto actual = errors(fresh);
            std::swap(copies, added);
            ASSERT_EQ(expected.size(), actual.size());
            for (auto& [priority, error] : expected)
                ASSERT_NEAR(error, actual[priority], 1e-6) << "priority " << priority << " step " << step;
        }
        for (auto& entry : added) {
            if (solver.effectivePriority(entry.handle) < ConstraintSolver::requiredPriority)
                continue;
            double value = residual(entry, solver);
            ASSERT_TRUE(std::isfinite(value));
            switch (entry.relation) {
            case Relation::Equal:
                ASSERT_NEAR(value, 0, 1e-6) << "step " << step;
                break;
            case Relation::LessThanOrEqual:
                ASSERT_LE(value, 1e-6) << "step " << step;
                break;
            case Relation::GreaterThanOrEqual:
                ASSERT_GE(value, -1e-6) << "step " << step;
                break;
            }
        }
    }
}

}
