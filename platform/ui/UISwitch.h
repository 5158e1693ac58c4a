#pragma once

#include "platform/ui/UIControl.h"

#include <memory>
#include <optional>

// The on/off switch: a rounded track with a round thumb, always 51 x 31 points (a frame of another size keeps only
// its origin). A tap toggles it; a drag that ends with the finger past the middle of the track sets it to that side.
// A change by the finger sends ValueChanged; setOn() by code sends nothing. Main thread only.
//
// Colours: the track is filled with the on tint while on; while off it is an outline in the switch's tint colour,
// which is light grey unless set (the switch does not take its superview's tint).
class UISwitch : public UIControl {
public:
    static constexpr double width = 51;
    static constexpr double height = 31;

    static std::shared_ptr<UISwitch> make(CGRect frame = CGRectZero);

    bool isOn() const { return m_isOn; }
    void setOn(bool on) { setOn(on, false); }
    // Animated, the thumb slides over 0.25 s.
    void setOn(bool on, bool animated);
    // Null gives back the default green.
    UIColor onTintColor() const;
    void setOnTintColor(std::optional<UIColor>);
    UIColor thumbTintColor() const;
    void setThumbTintColor(std::optional<UIColor>);

    void setFrame(CGRect) override;
    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize) const override;
    void tintColorDidChange() override;

    // The thumb, for tests and tree queries.
    const std::shared_ptr<UIView>& thumbView() const { return m_thumbView; }

protected:
    explicit UISwitch(CGRect frame);
    void didMake() override;

    bool beginTrackingWithTouch(UITouch&, UIEvent*) override;
    void endTrackingWithTouch(UITouch*, UIEvent*) override;
    void stateDidChange() override;

private:
    void updateAppearance();
    CGRect thumbFrame() const;

    bool m_isOn { false };
    std::optional<UIColor> m_onTintColor;
    std::optional<UIColor> m_thumbTintColor;
    std::shared_ptr<UIView> m_trackView;
    std::shared_ptr<UIView> m_thumbView;
    double m_trackingStartX { 0 };
};
