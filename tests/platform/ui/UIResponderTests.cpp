#include "platform/ui/UIResponder.h"

#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

class Responder : public UIResponder {
public:
    static std::shared_ptr<Responder> make(bool canBecome, bool canResign = true)
    {
        auto responder = std::shared_ptr<Responder>(new Responder);
        responder->m_canBecome = canBecome;
        responder->m_canResign = canResign;
        return responder;
    }
    bool canBecomeFirstResponder() const override { return m_canBecome; }
    bool canResignFirstResponder() const override { return m_canResign; }
    void setCanResign(bool canResign) { m_canResign = canResign; }

private:
    Responder() = default;
    bool m_canBecome { false };
    bool m_canResign { true };
};

using UIResponderTest = MainRunLoopTest;

TEST_F(UIResponderTest, OneFirstResponderAtATimeAndOnlyWithConsent)
{
    auto refuses = Responder::make(false);
    auto first = Responder::make(true, false);
    auto second = Responder::make(true);
    EXPECT_FALSE(refuses->becomeFirstResponder());

    EXPECT_TRUE(first->becomeFirstResponder());
    EXPECT_FALSE(second->becomeFirstResponder());
    EXPECT_TRUE(first->isFirstResponder());
    first->setCanResign(true);
    EXPECT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), second);

    second.reset();
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
}

}
