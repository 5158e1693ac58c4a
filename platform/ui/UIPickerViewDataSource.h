#pragma once

#include <cstdint>

class UIPickerView;

// How many wheels a picker has and how many rows each. Main thread.
class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;

    virtual int64_t numberOfComponentsInPickerView(UIPickerView&) { return 1; }
    virtual int64_t pickerViewNumberOfRowsInComponent(UIPickerView&, int64_t component) = 0;
};
