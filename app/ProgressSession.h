#pragma once

#include <memory>

class ProgressSessionFaker;
class ProgressView;

// Where a session's bar starts before the work reports anything.
inline constexpr float kProgressSessionDefaultHeadStart = 0.1f;

// Turns the reports of one piece of work (an outer progress from 0 to 1) into the position of its bar: the bar
// starts at a head start and never goes back. An outer progress p shows as head + (1 - head) p, so 0 shows the
// head start and 1 a full bar; the shown value is the largest ever asked for, directly, through the head start or
// through an outer progress. Main thread only.
class ProgressSession : public std::enable_shared_from_this<ProgressSession> {
public:
    // Head start and progress kProgressSessionDefaultHeadStart; nothing is drawn, as no bar is attached yet.
    static std::shared_ptr<ProgressSession> make();
    // Stops the faker.
    ~ProgressSession();

    std::shared_ptr<ProgressView> progressView() const { return m_progressView.lock(); }
    void setProgressView(const std::shared_ptr<ProgressView>& view) { m_progressView = view; }
    float progressHeadStart() const { return m_progressHeadStart; }
    // Only grows: the larger of the current head start and `headStart`; then shows it through setProgress().
    void setProgressHeadStart(float headStart);
    float progress() const { return m_progress; }
    // Only grows: the larger of the current progress and `progress`; then moves the bar there, animated.
    void setProgress(float progress);
    // The outer progress is not stored: reading it always gives 0.
    float outerProgress() const { return 0; }
    void setOuterProgress(float outerProgress);
    const std::shared_ptr<ProgressSessionFaker>& faker() const { return m_faker; }
    void setFaker(std::shared_ptr<ProgressSessionFaker> faker) { m_faker = std::move(faker); }

    // Starts the head-start easing the first time; later calls change nothing, so it runs at most once.
    void fakeProgress();

private:
    ProgressSession() = default;

    std::weak_ptr<ProgressView> m_progressView;
    float m_progressHeadStart { 0 };
    float m_progress { 0 };
    std::shared_ptr<ProgressSessionFaker> m_faker;
};
