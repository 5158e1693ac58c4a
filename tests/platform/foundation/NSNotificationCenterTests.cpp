#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class NSNotificationCenterTest : public ::testing::Test {
protected:
    std::shared_ptr<NSNotificationCenter> center { NSNotificationCenter::make() };
    std::vector<std::string> calls;

    NSNotificationCenter::Block record(std::string observer)
    {
        return [this, observer](
                   const NSNotification& notification) { calls.push_back(observer + ": " + notification.name); };
    }
};

}

TEST_F(NSNotificationCenterTest, ObserversAreCalledInTheOrderTheyRegistered)
{
    int owner = 0;
    center->addObserverForName("Changed", nullptr, record("first"));
    center->addObserver(&owner, "Changed", nullptr, record("second"));
    center->addObserverForName("Other", nullptr, record("other"));
    center->addObserverForName("Changed", nullptr, record("third"));

    center->postNotificationName("Changed");
    EXPECT_EQ(calls, (std::vector<std::string> { "first: Changed", "second: Changed", "third: Changed" }));
}

TEST_F(NSNotificationCenterTest, AnEmptyNameObservesEveryName)
{
    center->addObserverForName("", nullptr, record("all"));
    center->postNotificationName("One");
    center->postNotificationName("Two");
    EXPECT_EQ(calls, (std::vector<std::string> { "all: One", "all: Two" }));
}

TEST_F(NSNotificationCenterTest, TheSenderFilterMatchesTheObjectsIdentity)
{
    auto sender = std::make_shared<int>(7);
    auto equalButOther = std::make_shared<int>(7);
    center->addObserverForName("Saved", sender.get(), record("of sender"));
    center->addObserverForName("Saved", nullptr, record("of any"));

    center->postNotificationName("Saved", sender);
    center->postNotificationName("Saved", equalButOther);
    center->postNotificationName("Saved");
    EXPECT_EQ(
        calls, (std::vector<std::string> { "of sender: Saved", "of any: Saved", "of any: Saved", "of any: Saved" }));
}

TEST_F(NSNotificationCenterTest, TheObserverGetsTheObjectAndUserInfo)
{
    auto image = std::make_shared<std::string>("camera image");
    std::string asset;
    const void* object = nullptr;
    center->addObserverForName("Saved", image.get(), [&](const NSNotification& notification) {
        object = notification.object.get();
        asset = std::any_cast<std::string>(notification.userInfo.at("asset"));
    });
    center->postNotificationName("Saved", image, { { "asset", std::string("photo 1") } });
    EXPECT_EQ(object, image.get());
    EXPECT_EQ(asset, "photo 1");
}

TEST_F(NSNotificationCenterTest, AnObserverThatRemovesItselfIsNotCalledAgain)
{
    std::shared_ptr<NSObserverToken> token;
    token = center->addObserverForName("Tick", nullptr, [&](const NSNotification&) {
        calls.emplace_back("once");
        center->removeObserver(token);
    });
    center->addObserverForName("Tick", nullptr, record("always"));

    center->postNotificationName("Tick");
    center->postNotificationName("Tick");
    EXPECT_EQ(calls, (std::vector<std::string> { "once", "always: Tick", "always: Tick" }));
}

TEST_F(NSNotificationCenterTest, AnObserverRemovedByAnEarlierOneIsNotCalledForTheNotificationInFlight)
{
    int later = 0;
    center->addObserverForName("Tick", nullptr, [&](const NSNotification&) {
        calls.emplace_back("remover");
        center->removeObserver(&later);
    });
    center->addObserver(&later, "Tick", nullptr, record("removed"));

    center->postNotificationName("Tick");
    EXPECT_EQ(calls, (std::vector<std::string> { "remover" }));
}

TEST_F(NSNotificationCenterTest, AnObserverRemovedFromAnotherThreadDuringDeliveryIsNotCalledAfterwards)
{
    std::shared_ptr<NSObserverToken> removed;
    center->addObserverForName("Tick", nullptr, [&](const NSNotification&) {
        calls.emplace_back("first");
        std::thread([&] { center->removeObserver(removed); }).join();
    });
    removed = center->addObserverForName("Tick", nullptr, record("removed"));

    center->postNotificationName("Tick");
    EXPECT_EQ(calls, (std::vector<std::string> { "first" }));
}

TEST_F(NSNotificationCenterTest, AnObserverAddedDuringDeliveryWaitsForTheNextNotification)
{
    bool added = false;
    center->addObserverForName("Tick", nullptr, [&](const NSNotification&) {
        if (!added) {
            added = true;
            center->addObserverForName("Tick", nullptr, record("added"));
        }
    });
    center->postNotificationName("Tick");
    EXPECT_TRUE(calls.empty());
    center->postNotificationName("Tick");
    EXPECT_EQ(calls, (std::vector<std::string> { "added: Tick" }));
}

TEST_F(NSNotificationCenterTest, ObserversAreRemovedByOwnerAndName)
{
    int owner = 0;
    int otherOwner = 0;
    center->addObserver(&owner, "A", nullptr, record("owner"));
    center->addObserver(&owner, "B", nullptr, record("owner"));
    center->addObserver(&otherOwner, "A", nullptr, record("other owner"));

    center->removeObserver(&owner, "A");
    center->postNotificationName("A");
    center->postNotificationName("B");
    EXPECT_EQ(calls, (std::vector<std::string> { "other owner: A", "owner: B" }));

    calls.clear();
    center->removeObserver(&owner);
    center->postNotificationName("A");
    center->postNotificationName("B");
    EXPECT_EQ(calls, (std::vector<std::string> { "other owner: A" }));
}

TEST_F(NSNotificationCenterTest, AnObserverMayPostFromItsCallback)
{
    center->addObserverForName("Outer", nullptr, [&](const NSNotification&) {
        calls.emplace_back("outer, first");
        center->postNotificationName("Inner");
    });
    center->addObserverForName("Outer", nullptr, record("outer, second"));
    center->addObserverForName("Inner", nullptr, record("inner"));

    center->postNotificationName("Outer");
    EXPECT_EQ(calls, (std::vector<std::string> { "outer, first", "inner: Inner", "outer, second: Outer" }));
}

TEST_F(NSNotificationCenterTest, SeveralThreadsMayPostAddAndRemoveAtOnce)
{
    constexpr int posterCount = 4;
    constexpr int postsEach = 500;
    std::atomic<int> received = 0;
    // Outlives the threads: a delivery under way when its observer is removed may still complete.
    std::atomic<int> churned = 0;
    center->addObserverForName("Tick", nullptr, [&](const NSNotification&) { ++received; });

    std::vector<std::thread> threads;
    for (int i = 0; i < posterCount; ++i) {
        threads.emplace_back([&] {
            for (int post = 0; post < postsEach; ++post)
                center->postNotificationName("Tick");
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < postsEach; ++i) {
            auto token = center->addObserverForName("Tick", nullptr, [&](const NSNotification&) { ++churned; });
            center->removeObserver(token);
        }
    });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(received, posterCount * postsEach);
}

TEST(NSNotificationCenter, TheDefaultCenterIsOneObject)
{
    EXPECT_EQ(&NSNotificationCenter::defaultCenter(), &NSNotificationCenter::defaultCenter());
}
