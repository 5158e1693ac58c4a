#pragma once

#include "tests/support/ui/UIHarness.h"

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIGestureRecognizerDelegate.h"
#include "platform/ui/UIView.h"

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(UIGestureRecognizerState state, std::ostream* out)
{
    static const std::array names { "Possible", "Began", "Changed", "Ended", "Cancelled", "Failed" };
    *out << names.at(size_t(state));
}

// Helpers of the gesture tests, in a namespace of their own so that no other test of the binary meets their names.
namespace GestureTesting {

// A recognizer of the given class that writes down each state it reports to its actions, and Failed when it goes
// back to Possible from there, so a test reads the whole sequence of one gesture.
template <typename Recognizer> class Recorded : public Recognizer {
public:
    static std::shared_ptr<Recorded> make()
    {
        std::shared_ptr<Recorded> recognizer(new Recorded);
        recognizer->addTarget([raw = recognizer.get()](UIGestureRecognizer&) { raw->states.push_back(raw->state()); });
        return recognizer;
    }

    std::vector<UIGestureRecognizerState> states;

protected:
    Recorded()
        : Recognizer(nullptr)
    {
    }

    void reset() override
    {
        if (this->state() == UIGestureRecognizerState::Failed)
            states.push_back(UIGestureRecognizerState::Failed);
        Recognizer::reset();
    }
};

// A view that writes down the touch phases it hears.
class TouchLogView : public UIView {
public:
    static std::shared_ptr<TouchLogView> make(CGRect frame) { return finishMaking(new TouchLogView(frame)); }

    std::vector<std::string> phases;

    void touchesBegan(const UITouchSet&, UIEvent*) override { phases.emplace_back("began"); }
    void touchesMoved(const UITouchSet&, UIEvent*) override
    {
        if (phases.empty() || phases.back() != "moved")
            phases.emplace_back("moved");
    }
    void touchesEnded(const UITouchSet&, UIEvent*) override { phases.emplace_back("ended"); }
    void touchesCancelled(const UITouchSet&, UIEvent*) override { phases.emplace_back("cancelled"); }

protected:
    explicit TouchLogView(CGRect frame)
        : UIView(frame)
    {
    }
};

// A delegate whose answers a test sets.
class ConfigurableGestureDelegate : public UIGestureRecognizerDelegate {
public:
    bool shouldBegin { true };
    bool recognizesSimultaneously { false };
    std::function<bool(UIGestureRecognizer&, UITouch&)> shouldReceiveTouch;

    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return shouldBegin; }
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer&, UIGestureRecognizer&) override
    {
        return recognizesSimultaneously;
    }
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override
    {
        return !shouldReceiveTouch || shouldReceiveTouch(recognizer, touch);
    }
};

// The harness with one logging view of 200 x 200 points at (50, 100) in the root view.
class GestureTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        view = TouchLogView::make({ 50, 100, 200, 200 });
        ui->rootView()->addSubview(view);
    }

    void TearDown() override
    {
        view.reset();
        UIHarnessTest::TearDown();
    }

    // The view's centre in window coordinates, moved by (dx, dy).
    CGPoint inView(double dx = 0, double dy = 0) const { return { 150 + dx, 200 + dy }; }

    std::shared_ptr<TouchLogView> view;
};

using State = UIGestureRecognizerState;
using States = std::vector<UIGestureRecognizerState>;

// The sequence with repeats in a row folded into one: Began, Changed, Changed, Ended reads Began, Changed, Ended.
inline States folded(const States& states)
{
    States result;
    for (auto state : states) {
        if (result.empty() || result.back() != state)
            result.push_back(state);
    }
    return result;
}

}
