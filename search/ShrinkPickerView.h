#pragma once

#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIPickerViewDataSource.h"
#include "platform/ui/UIPickerViewDelegate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UILabel;
class UIScrollView;

// The one-wheel picker of the upload size: "Don't shrink", the five named presets and the plain sizes from 60 to 640
// pixels. Turning the wheel stores the row's value in "ShrinkImageMaximumSideSize" at once. The row in the middle is
// drawn larger: the platform wheel turns and takes the touches, but its rows are shown by three strips that follow
// it, the part above the middle (tagged 1000), the part below (1001) and the selection band between them (1002),
// each with its own copies of the rows; the copies in the band take the larger font at their first drawing. Main
// thread only.
class ShrinkPickerView : public UIPickerView, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    static constexpr char settingsKey[] = "ShrinkImageMaximumSideSize";
    static constexpr int64_t dontShrinkValue = 999999;
    static constexpr int64_t defaultValue = -320;
    static constexpr double rowFontSize = 21;

    // A picker with a zero frame that follows its container's width, on the row of the stored value.
    static std::shared_ptr<ShrinkPickerView> initWithDark(bool isDark);
    ~ShrinkPickerView() override;

    bool isDark() const { return m_isDark; }
    void setIsDark(bool isDark) { m_isDark = isDark; }

    // Turns the wheel, animated, to the row of the stored value.
    void pickerViewReset();

    UIColor labelColor() const;
    // The colour of the default preset's row.
    UIColor defaultLabelColor() const;

    // The strips over the wheel: 0 above the middle, 1 below it, 2 the selection band; and a strip's copy of a
    // row. Null before the first layout.
    enum Strip : size_t { Upper = 0, Lower = 1, Band = 2 };
    std::shared_ptr<UIView> strip(Strip) const;
    std::shared_ptr<UIView> stripViewForRow(Strip, int64_t row) const;

    // The stored value's text: "Don't shrink", or its size in pixels ("320px" for the default preset).
    static std::string pickerViewTextForCurrentValue();
    // Every row's value, in row order: built once and shared.
    static const std::vector<int64_t>& pickerViewValues();

    // The stored setting; a value whose size cannot be told (the most negative integers, which have no absolute
    // value) reads as the default.
    static int64_t currentValue();
    // The longest side in pixels that a value stands for.
    static int64_t sideSizeForValue(int64_t);
    // The row that shows the value: its own row, else, for a value the picker never writes, the plain size nearest
    // to its size.
    static int64_t rowForValue(int64_t);

    int64_t numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
    int64_t pickerViewNumberOfRowsInComponent(UIPickerView&, int64_t) override;
    std::shared_ptr<UIView> pickerViewViewForRow(
        UIPickerView&, int64_t row, int64_t component, const std::shared_ptr<UIView>& reusing) override;
    void pickerViewDidSelectRow(UIPickerView&, int64_t row, int64_t component) override;

    void layoutSubviews() override;

protected:
    explicit ShrinkPickerView(bool isDark);

private:
    std::shared_ptr<UILabel> makeLabel(CGRect frame) const;
    void buildStrips();
    void followWheel(const std::shared_ptr<UIScrollView>&);
    void placeStripContents();

    bool m_isDark { false };
    // The width the rows were made for: the preset rows split it in two.
    double m_rowsWidth { 0 };
    struct StripViews {
        std::shared_ptr<UIView> clip;
        std::shared_ptr<UIView> content;
        std::vector<std::shared_ptr<UIView>> rows;
    };
    // Holds the three strips in their order, above the wheel.
    std::shared_ptr<UIView> m_column;
    StripViews m_strips[3];
    std::weak_ptr<UIScrollView> m_followedWheel;
    uint64_t m_wheelObserver { 0 };
};
