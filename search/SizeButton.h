#pragma once

#include "platform/ui/UIButton.h"

#include <memory>

// The editor's toolbar button of the upload size: its title is the size the next search uploads at, and along its
// right edge stand four small dots, Google, Bing, Yandex and TinEye from the top, each filled in its engine's
// colour while that engine is on and an empty ring while it is off. The extension, which searches Google alone,
// shows no dots. Main thread only.
class SizeButton : public UIButton {
public:
    static std::shared_ptr<SizeButton> initWithFrame(CGRect frame);

    const std::shared_ptr<UIView>& firstCircle() const { return m_firstCircle; }
    void setFirstCircle(std::shared_ptr<UIView> circle) { m_firstCircle = std::move(circle); }
    const std::shared_ptr<UIView>& secondCircle() const { return m_secondCircle; }
    void setSecondCircle(std::shared_ptr<UIView> circle) { m_secondCircle = std::move(circle); }
    const std::shared_ptr<UIView>& thirdCircle() const { return m_thirdCircle; }
    void setThirdCircle(std::shared_ptr<UIView> circle) { m_thirdCircle = std::move(circle); }
    const std::shared_ptr<UIView>& fourthCircle() const { return m_fourthCircle; }
    void setFourthCircle(std::shared_ptr<UIView> circle) { m_fourthCircle = std::move(circle); }

    // Reads the settings again: the dots' fills and the title.
    void refresh();
    void updateCircle(UIView& circle, bool enabled);
    // A 6-point dot with a ring in the colour, flush with the button's right edge.
    std::shared_ptr<UIView> newCircleWithColor(UIColor);

    // Disabled, every ring turns grey, and so does the inside of a filled dot.
    void setEnabled(bool) override;

protected:
    explicit SizeButton(CGRect frame);

private:
    std::vector<std::shared_ptr<UIView>> circles() const;
    void colorCirclesForEnabledState();

    std::shared_ptr<UIView> m_firstCircle;
    std::shared_ptr<UIView> m_secondCircle;
    std::shared_ptr<UIView> m_thirdCircle;
    std::shared_ptr<UIView> m_fourthCircle;
};
