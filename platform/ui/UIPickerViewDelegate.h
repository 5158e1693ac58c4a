#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class UIPickerView;
class UIView;

// What a picker shows in its rows and whom it tells of a choice. No answer keeps the picker's own. Main thread.
class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;

    // A view of the row; the picker gives back the view it showed there before, when it has one.
    virtual std::shared_ptr<UIView> pickerViewViewForRow(
        UIPickerView&, int64_t, int64_t, const std::shared_ptr<UIView>&)
    {
        return nullptr;
    }
    // Shown in a centred label when there is no view.
    virtual std::optional<std::string> pickerViewTitleForRow(UIPickerView&, int64_t, int64_t) { return std::nullopt; }
    virtual std::optional<double> pickerViewRowHeightForComponent(UIPickerView&, int64_t) { return std::nullopt; }
    virtual std::optional<double> pickerViewWidthForComponent(UIPickerView&, int64_t) { return std::nullopt; }
    // The user brought a different row of the wheel to rest in the middle.
    virtual void pickerViewDidSelectRow(UIPickerView&, int64_t, int64_t) { }
};
