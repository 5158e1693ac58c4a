#include "tests/support/ui/UIHarness.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/ViewRenderer.h"

#include <cmath>
#include <filesystem>

namespace {

constexpr NSTimeInterval frameInterval = 1.0 / 60;
// Fingers the gestures below use, apart from the test's own.
constexpr int64_t firstGestureFinger = 1000;

CGPoint lerp(CGPoint a, CGPoint b, double t) { return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t }; }

}

DeviceProfile DeviceProfile::phone()
{
    return { "phone", { 375, 667 }, 2, { 20, 0, 0, 0 }, UIUserInterfaceIdiom::Phone };
}

DeviceProfile DeviceProfile::phoneWithNotch()
{
    return { "phone with notch", { 375, 812 }, 3, { 44, 0, 34, 0 }, UIUserInterfaceIdiom::Phone };
}

DeviceProfile DeviceProfile::tablet()
{
    return { "tablet", { 768, 1024 }, 2, { 20, 0, 0, 0 }, UIUserInterfaceIdiom::Pad };
}

UIHarness::UIHarness(DeviceProfile device)
    : m_device(std::move(device))
{
    auto screen = UIScreen::mainScreen();
    m_savedScreenBounds = screen->bounds();
    m_savedScreenScale = screen->scale();
    screen->setBounds({ CGPointZero, m_device.size });
    screen->setScale(m_device.scale);
    UIDevice::currentDevice()->setUserInterfaceIdiom(m_device.idiom);

    m_window = UIWindow::make({ CGPointZero, m_device.size });
    m_window->setWindowSafeAreaInsets(m_device.safeAreaInsets);
    m_window->setBackgroundColor(UIColor::whiteColor());
    m_rootView = UIView::make(m_window->bounds());
    m_rootView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_rootView->setAccessibilityIdentifier("harness.root");
    m_window->addSubview(m_rootView);
    m_window->makeKeyAndVisible();
    drain();
}

UIHarness::~UIHarness()
{
    m_window->cancelAllTouches();
    m_window->setHidden(true);
    m_rootView.reset();
    m_window.reset();
    if (auto responder = UIResponder::currentFirstResponder())
        responder->resignFirstResponder();
    UIApplication::sharedApplication()->resetForTesting();
    UIDevice::currentDevice()->resetForTesting();
    auto screen = UIScreen::mainScreen();
    screen->setBounds(m_savedScreenBounds);
    screen->setScale(m_savedScreenScale);
}

void UIHarness::drain()
{
    NSRunLoop::main().drain();
    UIWindow::layoutAllWindows();
}

void UIHarness::advance(NSTimeInterval seconds)
{
    NSRunLoop::main().runFor(seconds);
    drain();
}

void UIHarness::step(NSTimeInterval seconds)
{
    if (seconds > 0)
        advance(seconds);
    else
        drain();
}

void UIHarness::touches(const std::vector<UITouchInput>& inputs)
{
    m_window->handleTouches(inputs);
    drain();
}

void UIHarness::touchDown(int64_t finger, CGPoint point) { touches({ { finger, UITouchPhase::Began, point } }); }
void UIHarness::touchMove(int64_t finger, CGPoint point) { touches({ { finger, UITouchPhase::Moved, point } }); }
void UIHarness::touchUp(int64_t finger, CGPoint point) { touches({ { finger, UITouchPhase::Ended, point } }); }

void UIHarness::touchCancel(int64_t finger) { touches({ { finger, UITouchPhase::Cancelled, CGPointZero } }); }

void UIHarness::tap(CGPoint point)
{
    touchDown(firstGestureFinger, point);
    step(0.05);
    touchUp(firstGestureFinger, point);
}

void UIHarness::tap(const UIView& view) { tap(centerOf(view)); }

void UIHarness::doubleTap(CGPoint point)
{
    tap(point);
    step(0.1);
    tap(point);
}

void UIHarness::longPress(CGPoint point, NSTimeInterval duration)
{
    touchDown(firstGestureFinger, point);
    step(duration);
    touchUp(firstGestureFinger, point);
}

void UIHarness::swipe(CGPoint from, CGPoint to, NSTimeInterval duration)
{
    int steps = std::max(1, int(std::lround(duration / frameInterval)));
    drag(from, to, steps, duration);
}

void UIHarness::drag(CGPoint from, CGPoint to, int steps, NSTimeInterval duration)
{
    steps = std::max(steps, 1);
    touchDown(firstGestureFinger, from);
    for (int i = 1; i <= steps; ++i) {
        step(duration / steps);
        touchMove(firstGestureFinger, lerp(from, to, double(i) / steps));
    }
    touchUp(firstGestureFinger, to);
}

void UIHarness::pinch(CGPoint center, double startDistance, double endDistance, int steps, NSTimeInterval duration)
{
    steps = std::max(steps, 1);
    auto fingersAt = [&](double distance, UITouchPhase phase) {
        return std::vector<UITouchInput> { { firstGestureFinger, phase, { center.x - distance / 2, center.y } },
            { firstGestureFinger + 1, phase, { center.x + distance / 2, center.y } } };
    };
    touches(fingersAt(startDistance, UITouchPhase::Began));
    for (int i = 1; i <= steps; ++i) {
        step(duration / steps);
        touches(fingersAt(startDistance + (endDistance - startDistance) * i / steps, UITouchPhase::Moved));
    }
    touches(fingersAt(endDistance, UITouchPhase::Ended));
}

void UIHarness::rotate(CGPoint center, double radius, double angle, int steps, NSTimeInterval duration)
{
    steps = std::max(steps, 1);
    auto fingersAt = [&](double turned, UITouchPhase phase) {
        CGPoint offset { radius * std::cos(turned), radius * std::sin(turned) };
        return std::vector<UITouchInput> { { firstGestureFinger, phase, { center.x - offset.x, center.y - offset.y } },
            { firstGestureFinger + 1, phase, { center.x + offset.x, center.y + offset.y } } };
    };
    touches(fingersAt(0, UITouchPhase::Began));
    for (int i = 1; i <= steps; ++i) {
        step(duration / steps);
        touches(fingersAt(angle * i / steps, UITouchPhase::Moved));
    }
    touches(fingersAt(angle, UITouchPhase::Ended));
}

void UIHarness::shake()
{
    m_window->handleMotion(UIEventSubtype::MotionShake, true);
    step(0.1);
    m_window->handleMotion(UIEventSubtype::MotionShake, false);
    drain();
}

CGPoint UIHarness::centerOf(const UIView& view) const
{
    CGRect bounds = view.bounds();
    return view.convertPointToView({ CGRectGetMidX(bounds), CGRectGetMidY(bounds) }, m_window.get());
}

std::vector<std::shared_ptr<UIView>> UIHarness::allViews() const
{
    std::vector<std::shared_ptr<UIView>> views;
    auto walk = [&](auto& self, const std::shared_ptr<UIView>& view) -> void {
        views.push_back(view);
        for (auto& subview : view->subviews())
            self(self, subview);
    };
    walk(walk, m_window);
    return views;
}

std::shared_ptr<UIView> UIHarness::viewWithAccessibilityIdentifier(const std::string& identifier) const
{
    for (auto& view : allViews()) {
        if (view->accessibilityIdentifier() == identifier)
            return view;
    }
    return nullptr;
}

std::vector<std::string> UIHarness::visibleTexts() const
{
    std::vector<std::string> texts;
    auto walk = [&](auto& self, const std::shared_ptr<UIView>& view) -> void {
        if (view->isHidden() || view->alpha() < 0.01)
            return;
        if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && !label->text().empty())
            texts.push_back(label->text());
        for (auto& subview : view->subviews())
            self(self, subview);
    };
    walk(walk, m_window);
    return texts;
}

std::shared_ptr<UIImage> UIHarness::screenshot()
{
    drain();
    return ViewRenderer::imageOfView(*m_window, m_device.scale, true);
}

bool UIHarness::writeScreenshot(const std::string& path)
{
    auto image = screenshot();
    if (!image)
        return false;
    auto png = UIImagePNGRepresentation(*image);
    if (!png)
        return false;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return png->writeToFileAtomically(path);
}

CGPixel UIHarness::pixelAt(const UIImage& image, CGPoint point)
{
    return image.cgImage()->pixelAt(int(std::floor(point.x * image.scale())), int(std::floor(point.y * image.scale())));
}

void UIHarnessTest::SetUp()
{
    MainRunLoopTest::SetUp();
    ui = std::make_unique<UIHarness>(device());
}

void UIHarnessTest::TearDown()
{
    ui.reset();
    MainRunLoopTest::TearDown();
}

void NavigationStackTest::SetUp()
{
    UIHarnessTest::SetUp();
    navigation = UINavigationController::make(root);
    ui->window().setRootViewController(navigation);
    ui->drain();
}

void NavigationStackTest::TearDown()
{
    ui->window().setRootViewController(nullptr);
    UIHarnessTest::TearDown();
}
