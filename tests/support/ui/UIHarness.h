#pragma once

#include "platform/foundation/Clock.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIEdgeInsets.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/MainRunLoopTest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIImage;

// A screen to run the interface on in tests.
struct DeviceProfile {
    std::string name;
    CGSize size;
    double scale { 2 };
    UIEdgeInsets safeAreaInsets;
    UIUserInterfaceIdiom idiom { UIUserInterfaceIdiom::Phone };

    // 375 x 667 at scale 2, a status bar of 20 points.
    static DeviceProfile phone();
    // 375 x 812 at scale 3, with the notch (44) and the home indicator (34).
    static DeviceProfile phoneWithNotch();
    // 768 x 1024 at scale 2.
    static DeviceProfile tablet();
};

// A headless window of a device, on the main run loop's clock, with the fingers and eyes of a user: touch
// injection in window coordinates (each gesture moves virtual time the way a finger would, so timers and
// recognizers see realistic timestamps), tree queries, and screenshots. It sets the main screen and the device
// to the profile and puts them back, with the application, when it goes. The clock must be a ManualClock for time
// to move (MainRunLoopTest gives one).
class UIHarness {
public:
    explicit UIHarness(DeviceProfile = DeviceProfile::phone());
    ~UIHarness();
    UIHarness(const UIHarness&) = delete;
    UIHarness& operator=(const UIHarness&) = delete;

    const DeviceProfile& device() const { return m_device; }
    UIWindow& window() const { return *m_window; }
    const std::shared_ptr<UIWindow>& windowPointer() const { return m_window; }
    // A full-screen view in the window, for a test's views.
    const std::shared_ptr<UIView>& rootView() const { return m_rootView; }

    // Runs what is due now, including the pending layout pass.
    void drain();
    // Moves virtual time forward, firing timers (and animations, display links) on the way, then drains.
    void advance(NSTimeInterval seconds);

    // Single fingers, window coordinates. Finger numbers are the test's own.
    void touchDown(int64_t finger, CGPoint);
    void touchMove(int64_t finger, CGPoint);
    void touchUp(int64_t finger, CGPoint);
    void touchCancel(int64_t finger);
    // Several fingers changing in one event.
    void touches(const std::vector<UITouchInput>&);

    // Down and up 0.05 s apart.
    void tap(CGPoint);
    void tap(const UIView&);
    // Two taps 0.1 s apart.
    void doubleTap(CGPoint);
    void longPress(CGPoint, NSTimeInterval duration = 0.8);
    // A quick drag: a move every 1/60 s over the duration.
    void swipe(CGPoint from, CGPoint to, NSTimeInterval duration = 0.15);
    // Down, `steps` moves spread evenly over the duration, up at the end point.
    void drag(CGPoint from, CGPoint to, int steps = 10, NSTimeInterval duration = 0.3);
    // Two fingers on a horizontal line through the centre moving from startDistance apart to endDistance apart.
    void pinch(CGPoint center, double startDistance, double endDistance, int steps = 10, NSTimeInterval duration = 0.3);
    // Two fingers on a circle of the radius turning by the angle (radians, clockwise on screen).
    void rotate(CGPoint center, double radius, double angle, int steps = 10, NSTimeInterval duration = 0.3);
    void shake();

    // The centre of a view in window coordinates.
    CGPoint centerOf(const UIView&) const;

    // Tree queries over the window, depth first, back to front.
    std::vector<std::shared_ptr<UIView>> allViews() const;
    template <typename T> std::vector<std::shared_ptr<T>> viewsOfType() const
    {
        std::vector<std::shared_ptr<T>> found;
        for (auto& view : allViews()) {
            if (auto typed = std::dynamic_pointer_cast<T>(view))
                found.push_back(typed);
        }
        return found;
    }
    std::shared_ptr<UIView> viewWithAccessibilityIdentifier(const std::string&) const;
    // The texts of the labels that are shown (not hidden, not transparent, not inside a hidden view), in tree order.
    std::vector<std::string> visibleTexts() const;

    // The window laid out and rendered at the device's scale.
    std::shared_ptr<UIImage> screenshot();
    // A PNG of screenshot() at the path (folders made as needed); false when it could not be written.
    bool writeScreenshot(const std::string& path);
    // The pixel of a screenshot at a point (in points) of the window.
    static CGPixel pixelAt(const UIImage&, CGPoint);

private:
    void step(NSTimeInterval seconds);

    DeviceProfile m_device;
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<UIView> m_rootView;
    CGRect m_savedScreenBounds;
    double m_savedScreenScale { 2 };
};

// A test with a harness of the phone, made after the main run loop has its virtual clock. Subclasses pick another
// device by overriding device().
class UIHarnessTest : public MainRunLoopTest {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual DeviceProfile device() const { return DeviceProfile::phone(); }

    std::unique_ptr<UIHarness> ui;
};

// A harness whose window shows a navigation controller with `root` at the bottom of its stack. Subclasses push more
// after calling SetUp().
class NavigationStackTest : public UIHarnessTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<UIViewController> root { UIViewController::make() };
    std::shared_ptr<UINavigationController> navigation;
};
