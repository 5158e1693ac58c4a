#pragma once

#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <string>

class UIImageView;
typedef struct _GstElement GstElement;

// A video file shown in the controller's view, fitted inside it: the player view controller of the help pages, a
// player and its view in one. It does nothing at the end of the video but tell the end handler, which may seek back
// to the start to loop. The pipeline (file, decodebin, BGRA app sink, at the video's own pace) is built on the first
// play(); a file that cannot be read or decoded leaves the view empty and tells the failure handler once. Main
// thread only; GStreamer's threads hand frames and the end to the main run loop.
class LoopingVideoPlayer : public UIViewController {
public:
    static std::shared_ptr<LoopingVideoPlayer> make(std::string path);
    ~LoopingVideoPlayer() override;

    const std::string& path() const { return m_path; }
    // There are no playback controls to show; kept for callers that say so.
    bool showsPlaybackControls() const { return m_showsPlaybackControls; }
    void setShowsPlaybackControls(bool shows) { m_showsPlaybackControls = shows; }

    void play();
    void pause();
    // Back to the first frame, keeping the playing or paused state.
    void seekToZero();
    bool isPlaying() const { return m_isPlaying; }

    void setDidPlayToEndHandler(std::function<void()> handler) { m_didPlayToEndHandler = std::move(handler); }
    void setFailureHandler(std::function<void(const std::string&)> handler) { m_failureHandler = std::move(handler); }

    // The frames shown so far, for tests.
    int64_t framesShown() const { return m_framesShown; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }

    void loadView() override;

    // What the pipeline reports, on the main thread.
    struct Shared;
    void showFrame();
    void reachedEnd();
    void failed(const std::string&);

protected:
    explicit LoopingVideoPlayer(std::string path)
        : m_path(std::move(path))
    {
    }

private:
    bool buildPipeline();

    std::string m_path;
    bool m_showsPlaybackControls { true };
    bool m_isPlaying { false };
    bool m_hasFailed { false };
    int64_t m_framesShown { 0 };
    GstElement* m_pipeline { nullptr };
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<UIImageView> m_imageView;
    std::function<void()> m_didPlayToEndHandler;
    std::function<void(const std::string&)> m_failureHandler;
};
