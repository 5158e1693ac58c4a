#pragma once

#include <memory>
#include <string>

enum class UIUserInterfaceIdiom {
    Phone,
    Pad,
};

enum class UIDeviceOrientation {
    Unknown,
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    FaceUp,
    FaceDown,
};

// Posted on the default notification center, with the device as the object, when the orientation changes.
inline constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

// The device the application runs on, as the host presents it: a phone unless the host (or a test) says tablet.
// Main thread only.
class UIDevice {
public:
    static std::shared_ptr<UIDevice> currentDevice();

    UIUserInterfaceIdiom userInterfaceIdiom() const { return m_idiom; }
    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { m_idiom = idiom; }
    UIDeviceOrientation orientation() const { return m_orientation; }
    // Posts UIDeviceOrientationDidChangeNotification when it changes.
    void setOrientation(UIDeviceOrientation);

    // "iPhone" or "iPad", after the idiom.
    std::string model() const;
    const std::string& systemName() const { return m_systemName; }
    const std::string& systemVersion() const { return m_systemVersion; }
    void setSystemVersion(std::string version) { m_systemVersion = std::move(version); }
    // The device's own name, the host's name by default.
    std::string name() const;

    // A phone in portrait on the default system version, for tests.
    void resetForTesting();

private:
    UIDevice() = default;

    UIUserInterfaceIdiom m_idiom { UIUserInterfaceIdiom::Phone };
    UIDeviceOrientation m_orientation { UIDeviceOrientation::Portrait };
    std::string m_systemName { "iOS" };
    std::string m_systemVersion { "14.0" };
};

bool UIDeviceOrientationIsPortrait(UIDeviceOrientation);
bool UIDeviceOrientationIsLandscape(UIDeviceOrientation);
