#include "platform/ui/UIPickerView.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerViewDataSource.h"
#include "platform/ui/UIPickerViewDelegate.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIScrollViewDelegate.h"

#include <algorithm>
#include <cmath>

// Keeps a wheel's drags ending on a row and reports where it came to rest.
class UIPickerView::WheelDelegate final : public UIScrollViewDelegate {
public:
    WheelDelegate(UIPickerView& picker, size_t component)
        : m_picker(picker)
        , m_component(component)
    {
    }

    void scrollViewWillEndDraggingWithVelocity(UIScrollView&, CGPoint, CGPoint& target) override
    {
        auto& wheel = m_picker.m_wheels[m_component];
        double height = wheel.rowHeight;
        double top = wheel.scrollView->contentInset().top;
        int64_t last = std::max<int64_t>(0, int64_t(wheel.rows.size()) - 1);
        int64_t row = std::clamp<int64_t>(std::llround((target.y + top) / height), 0, last);
        target.y = m_picker.offsetForRow(wheel, row);
    }
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView&, bool decelerate) override
    {
        if (!decelerate)
            m_picker.wheelDidSettle(m_component);
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override { m_picker.wheelDidSettle(m_component); }

private:
    UIPickerView& m_picker;
    size_t m_component;
};

std::shared_ptr<UIPickerView> UIPickerView::make(CGRect frame) { return finishMaking(new UIPickerView(frame)); }

UIPickerView::UIPickerView(CGRect frame)
    : UIView(frame)
{
}

UIPickerView::~UIPickerView() = default;

void UIPickerView::setDataSource(const std::shared_ptr<UIPickerViewDataSource>& dataSource)
{
    m_dataSource = dataSource;
    reloadAllComponents();
}

void UIPickerView::setDelegate(const std::shared_ptr<UIPickerViewDelegate>& delegate)
{
    m_delegate = delegate;
    reloadAllComponents();
}

CGSize UIPickerView::sizeThatFits(CGSize size) const { return { size.width, defaultHeight }; }

void UIPickerView::reloadAllComponents()
{
    for (auto& wheel : m_wheels)
        wheel.scrollView->removeFromSuperview();
    std::vector<int64_t> selected;
    for (auto& wheel : m_wheels)
        selected.push_back(wheel.selectedRow);
    m_wheels.clear();
    m_isLoaded = false;
    loadIfNeeded();
    for (size_t component = 0; component < m_wheels.size() && component < selected.size(); ++component)
        selectRow(
            std::min<int64_t>(selected[component], std::max<int64_t>(0, int64_t(m_wheels[component].rows.size()) - 1)),
            int64_t(component), false);
}

void UIPickerView::reloadComponent(int64_t component)
{
    loadIfNeeded();
    if (component < 0 || size_t(component) >= m_wheels.size())
        return;
    int64_t selected = m_wheels[size_t(component)].selectedRow;
    buildWheel(size_t(component));
    placeWheels();
    selectRow(std::min<int64_t>(selected, std::max<int64_t>(0, int64_t(m_wheels[size_t(component)].rows.size()) - 1)),
        component, false);
}

void UIPickerView::loadIfNeeded()
{
    if (m_isLoaded)
        return;
    m_isLoaded = true;
    auto source = m_dataSource.lock();
    int64_t components = source ? std::max<int64_t>(0, source->numberOfComponentsInPickerView(*this)) : 0;
    m_wheels.resize(size_t(components));
    for (size_t component = 0; component < m_wheels.size(); ++component)
        buildWheel(component);
    placeWheels();
}

void UIPickerView::buildWheel(size_t component)
{
    auto& wheel = m_wheels[component];
    auto source = m_dataSource.lock();
    auto delegate = m_delegate.lock();
    if (!wheel.scrollView) {
        wheel.scrollView = UIScrollView::make();
        wheel.scrollView->setShowsVerticalScrollIndicator(false);
        wheel.scrollView->setDecelerationRate(UIScrollView::decelerationRateFast);
        wheel.delegate = std::make_shared<WheelDelegate>(*this, component);
        wheel.scrollView->setDelegate(wheel.delegate);
        addSubview(wheel.scrollView);
    }
    wheel.rowHeight = delegate
        ? delegate->pickerViewRowHeightForComponent(*this, int64_t(component)).value_or(defaultRowHeight)
        : defaultRowHeight;
    wheel.rowHeight = std::max(1.0, wheel.rowHeight);
    int64_t count
        = source ? std::max<int64_t>(0, source->pickerViewNumberOfRowsInComponent(*this, int64_t(component))) : 0;
    std::vector<std::shared_ptr<UIView>> old = std::move(wheel.rows);
    for (auto& row : old)
        row->removeFromSuperview();
    wheel.rows.clear();
    for (int64_t row = 0; row < count; ++row) {
        std::shared_ptr<UIView> reusing = size_t(row) < old.size() ? old[size_t(row)] : nullptr;
        std::shared_ptr<UIView> view
            = delegate ? delegate->pickerViewViewForRow(*this, row, int64_t(component), reusing) : nullptr;
        if (!view) {
            auto label = UILabel::make();
            label->setTextAlignment(NSTextAlignment::Center);
            label->setFont(UIFont::systemFontOfSize(21));
            if (delegate)
                label->setText(delegate->pickerViewTitleForRow(*this, row, int64_t(component)).value_or(""));
            view = label;
        }
        wheel.rows.push_back(view);
        wheel.scrollView->addSubview(view);
    }
}

void UIPickerView::placeWheels()
{
    auto delegate = m_delegate.lock();
    CGSize size = bounds().size;
    double fixed = 0;
    size_t flexible = 0;
    std::vector<std::optional<double>> widths;
    for (size_t component = 0; component < m_wheels.size(); ++component) {
        widths.push_back(delegate ? delegate->pickerViewWidthForComponent(*this, int64_t(component)) : std::nullopt);
        if (widths.back())
            fixed += *widths.back();
        else
            ++flexible;
    }
    double shared = flexible ? std::max(0.0, size.width - fixed) / double(flexible) : 0;
    double x = 0;
    for (size_t component = 0; component < m_wheels.size(); ++component) {
        auto& wheel = m_wheels[component];
        double width = widths[component].value_or(shared);
        wheel.scrollView->setFrame({ { x, 0 }, { width, size.height } });
        double inset = (size.height - wheel.rowHeight) / 2;
        wheel.scrollView->setContentInset({ inset, 0, inset, 0 });
        wheel.scrollView->setContentSize({ width, wheel.rowHeight * double(wheel.rows.size()) });
        for (size_t row = 0; row < wheel.rows.size(); ++row)
            wheel.rows[row]->setFrame({ { 0, wheel.rowHeight * double(row) }, { width, wheel.rowHeight } });
        wheel.scrollView->setContentOffset({ 0, offsetForRow(wheel, wheel.selectedRow) });
        x += width;
    }
}

void UIPickerView::layoutSubviews()
{
    UIView::layoutSubviews();
    loadIfNeeded();
    placeWheels();
}

double UIPickerView::offsetForRow(const Wheel& wheel, int64_t row) const
{
    return wheel.rowHeight * double(row) - wheel.scrollView->contentInset().top;
}

int64_t UIPickerView::rowAtRest(const Wheel& wheel) const
{
    if (wheel.rows.empty())
        return -1;
    double position = (wheel.scrollView->contentOffset().y + wheel.scrollView->contentInset().top) / wheel.rowHeight;
    return std::clamp<int64_t>(std::llround(position), 0, int64_t(wheel.rows.size()) - 1);
}

void UIPickerView::wheelDidSettle(size_t component)
{
    auto& wheel = m_wheels[component];
    int64_t row = rowAtRest(wheel);
    if (row < 0)
        return;
    wheel.scrollView->setContentOffset({ 0, offsetForRow(wheel, row) });
    if (row == wheel.selectedRow)
        return;
    wheel.selectedRow = row;
    if (auto delegate = m_delegate.lock())
        delegate->pickerViewDidSelectRow(*this, row, int64_t(component));
}

int64_t UIPickerView::numberOfComponents()
{
    loadIfNeeded();
    return int64_t(m_wheels.size());
}

int64_t UIPickerView::numberOfRowsInComponent(int64_t component)
{
    loadIfNeeded();
    return component >= 0 && size_t(component) < m_wheels.size() ? int64_t(m_wheels[size_t(component)].rows.size()) : 0;
}

CGSize UIPickerView::rowSizeForComponent(int64_t component)
{
    loadIfNeeded();
    if (component < 0 || size_t(component) >= m_wheels.size())
        return CGSizeZero;
    auto& wheel = m_wheels[size_t(component)];
    return { wheel.scrollView->bounds().size.width, wheel.rowHeight };
}

std::shared_ptr<UIView> UIPickerView::viewForRowForComponent(int64_t row, int64_t component)
{
    loadIfNeeded();
    if (component < 0 || size_t(component) >= m_wheels.size())
        return nullptr;
    auto& rows = m_wheels[size_t(component)].rows;
    return row >= 0 && size_t(row) < rows.size() ? rows[size_t(row)] : nullptr;
}

std::shared_ptr<UIScrollView> UIPickerView::wheelForComponent(int64_t component)
{
    loadIfNeeded();
    return component >= 0 && size_t(component) < m_wheels.size() ? m_wheels[size_t(component)].scrollView : nullptr;
}

int64_t UIPickerView::selectedRowInComponent(int64_t component)
{
    loadIfNeeded();
    if (component < 0 || size_t(component) >= m_wheels.size() || m_wheels[size_t(component)].rows.empty())
        return -1;
    return m_wheels[size_t(component)].selectedRow;
}

void UIPickerView::selectRow(int64_t row, int64_t component, bool animated)
{
    loadIfNeeded();
    if (component < 0 || size_t(component) >= m_wheels.size()) {
        NSLog("UIPickerView: selection in component %lld past the end ignored", (long long)component);
        return;
    }
    auto& wheel = m_wheels[size_t(component)];
    int64_t last = int64_t(wheel.rows.size()) - 1;
    if (row < 0 || row > last) {
        NSLog("UIPickerView: row %lld of component %lld out of range", (long long)row, (long long)component);
        row = std::clamp<int64_t>(row, 0, std::max<int64_t>(0, last));
    }
    wheel.selectedRow = row;
    wheel.scrollView->setContentOffset({ 0, offsetForRow(wheel, row) }, animated);
}
