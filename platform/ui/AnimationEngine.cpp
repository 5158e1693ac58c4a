#include "platform/ui/AnimationEngine.h"

#include "platform/ui/CAKeyframeAnimation.h"
#include "platform/ui/CAPropertyInterpolation.h"
#include "platform/ui/CASpringAnimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// The delegate of the animations one block made: counts them down and then runs the block's completion.
class BlockAnimationCompletion final : public CAAnimationDelegate {
public:
    BlockAnimationCompletion(std::function<void(bool)> completion, bool allowsUserInteraction)
        : m_completion(std::move(completion))
        , m_allowsUserInteraction(allowsUserInteraction)
    {
    }

    bool allowsUserInteraction() const { return m_allowsUserInteraction; }
    void setCompletion(std::function<void(bool)> completion) { m_completion = std::move(completion); }
    void animationWasMade() { m_pendingCount++; }

    // No more animations will be made. Without any, the completion still runs, as the block's changes are done.
    void close()
    {
        m_isClosed = true;
        if (m_pendingCount == 0 && m_completion)
            NSRunLoop::main().perform([completion = std::move(m_completion)] { completion(true); });
    }

    void animationDidStopFinished(CAAnimation&, bool finished) override
    {
        m_isFinished = m_isFinished && finished;
        if (--m_pendingCount > 0 || !m_isClosed || !m_completion)
            return;
        // Taken out first: the completion may start animations that end up here again.
        auto completion = std::move(m_completion);
        m_completion = nullptr;
        completion(m_isFinished);
    }

private:
    std::function<void(bool)> m_completion;
    bool m_allowsUserInteraction { false };
    int m_pendingCount { 0 };
    bool m_isClosed { false };
    bool m_isFinished { true };
};

namespace {

// What a block animates. Others (hidden, contents, clipping, the anchor point) change at once, as they would
// on the platform.
bool animatesInBlocks(std::string_view key)
{
    static constexpr std::array<std::string_view, 13> keys { "position", "bounds", "transform", "opacity",
        "backgroundColor", "cornerRadius", "borderWidth", "borderColor", "shadowColor", "shadowOpacity", "shadowOffset",
        "shadowRadius", "transitionSnapshotOpacity" };
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::chrono::nanoseconds nowOnMainClock() { return NSRunLoop::main().now(); }

}

AnimationEngine& AnimationEngine::shared()
{
    static std::shared_ptr<AnimationEngine> engine(new AnimationEngine);
    if (AnimationSeam::installed() != engine.get())
        AnimationSeam::install(engine);
    return *engine;
}

// Blocks

void AnimationEngine::openBlock(const BlockTiming& timing, std::function<void(bool)> completion)
{
    ASSERT_MAIN_THREAD();
    Block block;
    block.timing = timing;
    block.completion = std::make_shared<BlockAnimationCompletion>(std::move(completion), timing.allowsUserInteraction);
    m_blocks.push_back(std::move(block));
}

void AnimationEngine::openKeyframeBlock(
    const BlockTiming& timing, CAAnimationCalculationMode mode, std::function<void(bool)> completion)
{
    openBlock(timing, std::move(completion));
    m_blocks.back().isKeyframes = true;
    m_blocks.back().calculationMode = mode;
}

std::optional<std::pair<double, double>> AnimationEngine::openKeyframe(double relativeStart, double relativeDuration)
{
    if (m_blocks.empty() || !m_blocks.back().isKeyframes)
        return std::nullopt;
    auto sane
        = [](double value, double fallback) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : fallback; };
    double start = sane(relativeStart, 0);
    double duration = std::min(sane(relativeDuration, 1), 1 - start);
    return std::exchange(m_blocks.back().keyframe, std::pair { start, duration });
}

void AnimationEngine::closeKeyframe(std::optional<std::pair<double, double>> previous)
{
    if (!m_blocks.empty() && m_blocks.back().isKeyframes)
        m_blocks.back().keyframe = previous;
}

void AnimationEngine::closeBlock()
{
    ASSERT_MAIN_THREAD();
    if (m_blocks.empty())
        return;
    Block block = std::move(m_blocks.back());
    m_blocks.pop_back();
    makeAnimations(block);
    block.completion->close();
}

AnimationEngine::BlockTiming* AnimationEngine::innermostBlockTiming()
{
    return m_blocks.empty() ? nullptr : &m_blocks.back().timing;
}

void AnimationEngine::setInnermostBlockCompletion(std::function<void(bool)> completion)
{
    if (!m_blocks.empty())
        m_blocks.back().completion->setCompletion(std::move(completion));
}

void AnimationEngine::layerDidChange(
    CALayer& layer, std::string_view key, const CAPropertyValue& from, const CAPropertyValue& to)
{
    if (m_blocks.empty() || !areAnimationsEnabled() || !animatesInBlocks(key))
        return;
    Block& block = m_blocks.back();
    auto change = std::find_if(block.changes.begin(), block.changes.end(),
        [&](const PendingChange& pending) { return pending.key == key && pending.layer.lock().get() == &layer; });
    if (change == block.changes.end()) {
        CAPropertyValue shown = layer.hasAnimations() ? shownValue(layer, key, from) : from;
        block.changes.push_back({ layer.weak_from_this(), std::string(key), from, shown, to, {} });
        change = block.changes.end() - 1;
    } else
        change->to = to;
    if (block.isKeyframes) {
        auto [start, duration] = block.keyframe.value_or(std::pair { 0.0, 1.0 });
        auto& keyframes = change->keyframes;
        if (!keyframes.empty() && keyframes.back().start == start && keyframes.back().duration == duration)
            keyframes.back().value = to;
        else
            keyframes.push_back({ start, duration, to });
    }
}

CAPropertyValue AnimationEngine::shownValue(
    const CALayer& layer, std::string_view key, const CAPropertyValue& model) const
{
    CALayerState state = layer.modelState();
    state.setValueForKey(key, model);
    applyPresentationValues(layer, state);
    return state.valueForKey(key).value_or(model);
}

void AnimationEngine::makeAnimations(Block& block)
{
    if (!(block.timing.duration > 0))
        return;
    for (auto& change : block.changes) {
        auto layer = change.layer.lock();
        if (!layer)
            continue;
        auto animation = makeAnimation(block, change);
        if (!animation)
            continue;
        block.completion->animationWasMade();
        layer->addAnimation(animation, change.key);
    }
}

std::shared_ptr<CAPropertyAnimation> AnimationEngine::makeAnimation(
    const Block& block, const PendingChange& change) const
{
    const auto& timing = block.timing;
    const CAPropertyValue& start = timing.beginsFromCurrentState ? change.shownFrom : change.from;
    std::shared_ptr<CAPropertyAnimation> animation;
    if (block.isKeyframes) {
        // Each keyframe holds the value before it until its start and reaches its own value at its end.
        auto keyframes = change.keyframes;
        std::stable_sort(keyframes.begin(), keyframes.end(), [](auto& a, auto& b) { return a.start < b.start; });
        std::vector<CAPropertyValue> values { start };
        std::vector<double> times { 0 };
        for (auto& keyframe : keyframes) {
            double begin = std::max(keyframe.start, times.back());
            double end = std::max(keyframe.start + keyframe.duration, begin);
            if (begin > times.back()) {
                values.push_back(values.back());
                times.push_back(begin);
            }
            values.push_back(keyframe.value);
            times.push_back(end);
        }
        if (times.back() < 1) {
            values.push_back(values.back());
            times.push_back(1);
        }
        auto keyframeAnimation = CAKeyframeAnimation::make(change.key);
        keyframeAnimation->setValues(std::move(values));
        keyframeAnimation->setKeyTimes(std::move(times));
        keyframeAnimation->setCalculationMode(block.calculationMode);
        keyframeAnimation->setTimingFunction(timing.curve);
        animation = keyframeAnimation;
    } else {
        if (start == change.to)
            return nullptr;
        std::shared_ptr<CABasicAnimation> basic;
        if (timing.spring) {
            auto spring = CASpringAnimation::make(change.key);
            spring->setDampingRatio(timing.spring->first);
            spring->setInitialVelocity(timing.spring->second);
            basic = spring;
        } else {
            basic = CABasicAnimation::make(change.key);
            basic->setTimingFunction(timing.curve);
        }
        basic->setFromValue(start);
        basic->setToValue(change.to);
        animation = basic;
    }
    animation->setDuration(timing.duration);
    if (timing.delay > 0) {
        animation->setBeginTime(timeIntervalFromNanoseconds(nowOnMainClock()) + timing.delay);
        // Shows the starting value while it waits, not the final model value.
        animation->setFillMode(CAMediaTimingFillMode::Backwards);
    }
    if (timing.repeats)
        animation->setRepeatCount(std::numeric_limits<float>::infinity());
    animation->setAutoreverses(timing.autoreverses);
    animation->setDelegate(block.completion);
    return animation;
}

// Running animations

void AnimationEngine::layerDidAddAnimation(CALayer& layer, const std::shared_ptr<CAAnimation>& animation)
{
    ASSERT_MAIN_THREAD();
    forgetAnimationsOfGoneLayers();
    auto& loop = NSRunLoop::main();
    RunningKey key { &layer, animation.get() };
    if (auto existing = m_running.find(key); existing != m_running.end()) {
        loop.cancelTimer(existing->second.startTimer);
        loop.cancelTimer(existing->second.endTimer);
        m_running.erase(existing);
    }
    auto now = loop.now();
    Running running;
    running.id = m_nextRunningID++;
    running.layer = layer.weak_from_this();
    running.animation = animation;
    running.beginTime = animation->beginTime() > 0 ? nanosecondsFromTimeInterval(animation->beginTime()) : now;
    uint64_t id = running.id;
    if (animation->delegate()) {
        running.startTimer = loop.scheduleAt(
            std::max(running.beginTime, now), [key, id] { shared().animationDidReachBeginTime(key, id); });
    }
    double active = animation->activeDuration();
    if (std::isfinite(active)) {
        running.endTimer = loop.scheduleAt(running.beginTime + nanosecondsFromTimeInterval(active),
            [key, id] { shared().animationDidReachEndTime(key, id); });
    }
    m_running.emplace(key, std::move(running));
}

void AnimationEngine::layerDidRemoveAnimation(CALayer& layer, const std::shared_ptr<CAAnimation>& animation)
{
    ASSERT_MAIN_THREAD();
    auto found = m_running.find({ &layer, animation.get() });
    if (found == m_running.end())
        return;
    auto& loop = NSRunLoop::main();
    loop.cancelTimer(found->second.startTimer);
    loop.cancelTimer(found->second.endTimer);
    bool hasEnded = found->second.hasEnded;
    m_running.erase(found);
    // Told later, on the run loop: the layer is in the middle of changing its list of animations.
    if (!hasEnded)
        NSRunLoop::main().perform([animation] { tellStopped(animation, false); });
}

void AnimationEngine::applyPresentationValues(const CALayer& layer, CALayerState& state) const
{
    auto now = nowOnMainClock();
    for (auto& [key, animation] : layer.animations()) {
        auto found = m_running.find({ &layer, animation.get() });
        if (found == m_running.end())
            continue;
        const Running& running = found->second;
        if (running.hasEnded && animation->isRemovedOnCompletion())
            continue;
        auto elapsed = timeIntervalFromNanoseconds(now - running.beginTime);
        if (running.hasEnded)
            elapsed = std::max(elapsed, animation->activeDuration());
        if (auto progress = animation->progressAtElapsedTime(elapsed))
            animation->applyProgress(*progress, state);
    }
}

void AnimationEngine::animationDidReachBeginTime(RunningKey key, uint64_t id)
{
    auto found = m_running.find(key);
    if (found == m_running.end() || found->second.id != id || found->second.hasStarted)
        return;
    found->second.hasStarted = true;
    found->second.startTimer = {};
    auto animation = found->second.animation;
    if (auto delegate = animation->delegate())
        delegate->animationDidStart(*animation);
}

void AnimationEngine::animationDidReachEndTime(RunningKey key, uint64_t id)
{
    auto found = m_running.find(key);
    if (found == m_running.end() || found->second.id != id)
        return;
    auto animation = found->second.animation;
    auto layer = found->second.layer.lock();
    bool isOnLayer = false;
    if (layer) {
        for (auto& entry : layer->animations())
            isOnLayer = isOnLayer || entry.second == animation;
    }
    if (!isOnLayer) {
        // A layer that went away took its animations with it, untold, as it does on the platform.
        m_running.erase(found);
        if (layer)
            tellStopped(animation, false);
        return;
    }
    found->second.hasEnded = true;
    found->second.endTimer = {};
    if (animation->isRemovedOnCompletion())
        takeEndedAnimationOff(*layer, animation);
    tellStopped(animation, true);
}

void AnimationEngine::takeEndedAnimationOff(CALayer& layer, const std::shared_ptr<CAAnimation>& animation)
{
    for (auto& [key, entry] : layer.animations()) {
        if (entry == animation && !key.empty()) {
            layer.removeAnimationForKey(key);
            return;
        }
    }
    // The layer can only take off the first animation without a key: ended ones stay inert until they are first.
    while (auto first = layer.animationForKey("")) {
        auto found = m_running.find({ &layer, first.get() });
        if (found == m_running.end() || !found->second.hasEnded || !first->isRemovedOnCompletion())
            break;
        layer.removeAnimationForKey("");
    }
}

void AnimationEngine::forgetAnimationsOfGoneLayers()
{
    for (auto entry = m_running.begin(); entry != m_running.end();) {
        if (!entry->second.layer.expired()) {
            ++entry;
            continue;
        }
        auto& loop = NSRunLoop::main();
        loop.cancelTimer(entry->second.startTimer);
        loop.cancelTimer(entry->second.endTimer);
        entry = m_running.erase(entry);
    }
}

void AnimationEngine::tellStopped(const std::shared_ptr<CAAnimation>& animation, bool finished)
{
    if (auto delegate = animation->delegate())
        delegate->animationDidStopFinished(*animation, finished);
}

bool AnimationEngine::hasRunningAnimations() const
{
    return std::any_of(m_running.begin(), m_running.end(),
        [](auto& entry) { return !entry.second.hasEnded && !entry.second.layer.expired(); });
}

bool AnimationEngine::ignoresTouches(const CALayer& layer) const
{
    for (auto entry = m_running.lower_bound({ &layer, nullptr });
         entry != m_running.end() && entry->first.first == &layer; ++entry) {
        if (entry->second.hasEnded || entry->second.layer.lock().get() != &layer)
            continue;
        auto completion = std::dynamic_pointer_cast<BlockAnimationCompletion>(entry->second.animation->delegate());
        if (completion && !completion->allowsUserInteraction())
            return true;
    }
    return false;
}
