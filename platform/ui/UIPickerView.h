#pragma once

#include "platform/ui/UIView.h"

#include <cstdint>
#include <memory>
#include <vector>

class UIPickerViewDataSource;
class UIPickerViewDelegate;
class UIScrollView;

// Wheels side by side (one per component), each a column of rows that a drag turns and that always comes to rest
// with one row in the middle: the selected one. Rows are views from the delegate, or labels with its titles. The
// rows are made at each reload. Main thread only.
class UIPickerView : public UIView {
public:
    static constexpr double defaultRowHeight = 32;
    static constexpr double defaultHeight = 216;

    static std::shared_ptr<UIPickerView> make(CGRect frame = CGRectZero);
    ~UIPickerView() override;

    // Weak.
    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UIPickerViewDataSource>&);
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIPickerViewDelegate>&);

    bool showsSelectionIndicator() const { return m_showsSelectionIndicator; }
    void setShowsSelectionIndicator(bool shows) { m_showsSelectionIndicator = shows; }

    void reloadAllComponents();
    void reloadComponent(int64_t);
    int64_t numberOfComponents();
    // 0 for a component out of range.
    int64_t numberOfRowsInComponent(int64_t);
    CGSize rowSizeForComponent(int64_t);
    // The row's view as shown now; null out of range.
    std::shared_ptr<UIView> viewForRowForComponent(int64_t row, int64_t component);

    // -1 for a component out of range or without rows.
    int64_t selectedRowInComponent(int64_t);
    // By code: the delegate is not told. Rows out of range are clamped, components out of range ignored, both with a
    // log line. Animated: the wheel turns there in 0.3 s.
    void selectRow(int64_t row, int64_t component, bool animated);

    // The wheel of a component (tests turn it); null out of range.
    std::shared_ptr<UIScrollView> wheelForComponent(int64_t);

    CGSize sizeThatFits(CGSize) const override;
    void layoutSubviews() override;

protected:
    explicit UIPickerView(CGRect frame);

private:
    class WheelDelegate;
    struct Wheel {
        std::shared_ptr<UIScrollView> scrollView;
        std::shared_ptr<WheelDelegate> delegate;
        std::vector<std::shared_ptr<UIView>> rows;
        double rowHeight { defaultRowHeight };
        int64_t selectedRow { 0 };
    };

    void loadIfNeeded();
    void buildWheel(size_t component);
    void placeWheels();
    int64_t rowAtRest(const Wheel&) const;
    double offsetForRow(const Wheel&, int64_t row) const;
    void wheelDidSettle(size_t component);

    std::weak_ptr<UIPickerViewDataSource> m_dataSource;
    std::weak_ptr<UIPickerViewDelegate> m_delegate;
    std::vector<Wheel> m_wheels;
    bool m_isLoaded { false };
    bool m_showsSelectionIndicator { true };
};
