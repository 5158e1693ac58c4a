#include "search/ShrinkPickerView.h"

#include "app/App.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "search/ShrinkPickerRowLabel.h"
#include "search/ShrinkPickerRowView.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr double rowHeight = UIPickerView::defaultRowHeight;
constexpr int64_t smallestPlainSize = 60;
constexpr int64_t largestPlainSize = 640;
constexpr int64_t plainSizeStep = 10;

std::string presetName(int64_t size)
{
    switch (size) {
    case 60:
        return "Tiny: ";
    case 150:
        return "Small: ";
    case 320:
        return "Default: ";
    case 480:
        return "Medium: ";
    case 640:
        return "Large: ";
    default:
        return "";
    }
}

std::string pixelsText(int64_t size) { return std::to_string(size) + "px"; }

std::string textForValue(int64_t value)
{
    return value == ShrinkPickerView::dontShrinkValue ? "Don't shrink"
                                                      : pixelsText(ShrinkPickerView::sideSizeForValue(value));
}

bool isOlderThanSystem14()
{
    const std::string& version = UIDevice::currentDevice()->systemVersion();
    return std::atoi(version.c_str()) < 14;
}

}

std::shared_ptr<ShrinkPickerView> ShrinkPickerView::initWithDark(bool isDark)
{
    auto picker = finishMaking(new ShrinkPickerView(isDark));
    picker->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    picker->setDataSource(picker);
    picker->setDelegate(picker);
    if (isDark)
        picker->setBackgroundColor(UIColor::colorWithWhite(0.15));
    picker->pickerViewReset();
    if (isDark && isOlderThanSystem14()) {
        // The selection lines of the older pickers.
        const auto& subviews = picker->subviews();
        for (size_t index = 1; index <= 2 && index < subviews.size(); ++index)
            subviews[index]->setBackgroundColor(UIColor::colorWithWhite(0.25));
    }
    return picker;
}

// Zero in width, the picker has the platform picker's standard height.
ShrinkPickerView::ShrinkPickerView(bool isDark)
    : UIPickerView({ 0, 0, 0, UIPickerView::defaultHeight })
    , m_isDark(isDark)
{
}

ShrinkPickerView::~ShrinkPickerView()
{
    if (auto wheel = m_bandWheel.lock())
        wheel->removeContentOffsetObserver(m_bandWheelObserver);
}

const std::vector<int64_t>& ShrinkPickerView::pickerViewValues()
{
    static const std::vector<int64_t> values = [] {
        std::vector<int64_t> list { dontShrinkValue, -320, -60, -150, -480, -640 };
        for (int64_t size = smallestPlainSize; size <= largestPlainSize; size += plainSizeStep)
            list.push_back(size);
        return list;
    }();
    return values;
}

int64_t ShrinkPickerView::currentValue()
{
    int64_t value = App::userDefaults()->integerForKey(settingsKey);
    if (value == std::numeric_limits<int64_t>::min() || value == std::numeric_limits<int32_t>::min())
        return defaultValue;
    return value;
}

int64_t ShrinkPickerView::sideSizeForValue(int64_t value)
{
    if (value == std::numeric_limits<int64_t>::min() || value == std::numeric_limits<int32_t>::min())
        value = defaultValue;
    return value < 0 ? -value : value;
}

int64_t ShrinkPickerView::rowForValue(int64_t value)
{
    const auto& values = pickerViewValues();
    if (auto found = std::find(values.begin(), values.end(), value); found != values.end())
        return int64_t(found - values.begin());
    int64_t size = std::clamp(sideSizeForValue(value), smallestPlainSize, largestPlainSize);
    int64_t nearest
        = (size - smallestPlainSize + plainSizeStep / 2 - 1) / plainSizeStep * plainSizeStep + smallestPlainSize;
    auto plain = std::find(values.begin() + 6, values.end(), nearest);
    return int64_t(plain - values.begin());
}

std::string ShrinkPickerView::pickerViewTextForCurrentValue() { return textForValue(currentValue()); }

void ShrinkPickerView::pickerViewReset() { selectRow(rowForValue(currentValue()), 0, true); }

UIColor ShrinkPickerView::labelColor() const { return m_isDark ? UIColor::whiteColor() : UIColor::blackColor(); }

UIColor ShrinkPickerView::defaultLabelColor() const { return UIColor::colorWithRed(0, m_isDark ? 1.0 : 0.6, 0, 1); }

int64_t ShrinkPickerView::pickerViewNumberOfRowsInComponent(UIPickerView&, int64_t)
{
    return int64_t(pickerViewValues().size());
}

std::shared_ptr<UILabel> ShrinkPickerView::makeLabel(CGRect frame) const
{
    auto label = UILabel::make(frame);
    label->setFont(UIFont::systemFontOfSize(rowFontSize));
    label->setTextColor(labelColor());
    return label;
}

std::shared_ptr<UIView> ShrinkPickerView::pickerViewViewForRow(
    UIPickerView&, int64_t row, int64_t, const std::shared_ptr<UIView>&)
{
    const auto& values = pickerViewValues();
    if (row < 0 || size_t(row) >= values.size())
        return nullptr;
    int64_t value = values[size_t(row)];
    double width = bounds().size.width;
    if (value < 0) {
        auto view = ShrinkPickerRowView::make({ 0, 0, width, rowHeight });
        UIColor color = value == defaultValue ? defaultLabelColor() : labelColor();
        auto name = makeLabel({ 0, 0, width / 2, rowHeight });
        name->setTextAlignment(NSTextAlignment::Right);
        name->setText(presetName(-value));
        name->setTextColor(color);
        auto size = makeLabel({ width / 2 + 4, 0, width / 2, rowHeight });
        size->setTextAlignment(NSTextAlignment::Left);
        size->setText(pixelsText(-value));
        size->setTextColor(color);
        view->addSubview(name);
        view->addSubview(size);
        return view;
    }
    auto label = ShrinkPickerRowLabel::make({ 0, 0, width, rowHeight });
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(UIFont::systemFontOfSize(rowFontSize));
    label->setTextColor(labelColor());
    label->setText(textForValue(value));
    return label;
}

void ShrinkPickerView::pickerViewDidSelectRow(UIPickerView&, int64_t row, int64_t)
{
    const auto& values = pickerViewValues();
    if (row < 0 || size_t(row) >= values.size())
        return;
    App::userDefaults()->setInteger(settingsKey, values[size_t(row)]);
}

std::shared_ptr<UIView> ShrinkPickerView::selectionBandViewForRow(int64_t row) const
{
    return row >= 0 && size_t(row) < m_bandRows.size() ? m_bandRows[size_t(row)] : nullptr;
}

void ShrinkPickerView::layoutSubviews()
{
    // The preset rows are two halves of the width: rows made before the picker had its width are made again.
    if (bounds().size.width != m_rowsWidth) {
        m_rowsWidth = bounds().size.width;
        reloadAllComponents();
        m_bandWheel.reset();
    }
    UIPickerView::layoutSubviews();
    auto wheel = wheelForComponent(0);
    if (!wheel)
        return;
    // Rows drawn under a view tagged 1002 take the larger font; the wheel's own rows find 1000 first.
    wheel->setTag(1000);
    if (!m_band) {
        m_band = UIView::make();
        m_band->setTag(1002);
        m_band->setClipsToBounds(true);
        m_band->setUserInteractionEnabled(false);
        auto indicator = UIView::make();
        indicator->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        indicator->setBackgroundColor(m_isDark ? UIColor::colorWithWhite(1, 0.08) : UIColor::colorWithWhite(0, 0.05));
        indicator->layer().setCornerRadius(8);
        m_band->addSubview(indicator);
        m_bandContent = UIView::make();
        m_band->addSubview(m_bandContent);
    }
    if (m_bandWheel.lock() != wheel)
        followWheel(wheel);
    CGSize size = bounds().size;
    // The band hides the wheel's own rows under it, so it is filled like the picker.
    m_band->setBackgroundColor(backgroundColor().value_or(UIColor::whiteColor()));
    m_band->setFrame({ { 0, (size.height - rowHeight) / 2 }, { size.width, rowHeight } });
    m_band->subviews().front()->setFrame({ { 8, 0 }, { std::max(0.0, size.width - 16), rowHeight } });
    if (m_band->superview().get() != this)
        addSubview(m_band);
    else
        bringSubviewToFront(m_band.get());
    placeBandContent();
}

void ShrinkPickerView::followWheel(const std::shared_ptr<UIScrollView>& wheel)
{
    if (auto old = m_bandWheel.lock())
        old->removeContentOffsetObserver(m_bandWheelObserver);
    for (auto& row : m_bandRows)
        row->removeFromSuperview();
    m_bandRows.clear();
    int64_t count = pickerViewNumberOfRowsInComponent(*this, 0);
    for (int64_t row = 0; row < count; ++row) {
        auto view = pickerViewViewForRow(*this, row, 0, nullptr);
        m_bandContent->addSubview(view);
        m_bandRows.push_back(view);
    }
    m_bandWheel = wheel;
    std::weak_ptr<ShrinkPickerView> weakSelf = std::static_pointer_cast<ShrinkPickerView>(shared_from_this());
    m_bandWheelObserver = wheel->addContentOffsetObserver([weakSelf](CGPoint) {
        if (auto self = weakSelf.lock())
            self->placeBandContent();
    });
}

void ShrinkPickerView::placeBandContent()
{
    auto wheel = m_bandWheel.lock();
    if (!wheel || !m_bandContent)
        return;
    double width = bounds().size.width;
    // The band's top is the wheel's top inset below the picker's top: the content moves with the wheel's offset.
    double top = -(wheel->contentOffset().y + wheel->contentInset().top);
    m_bandContent->setFrame({ { 0, top }, { width, rowHeight * double(m_bandRows.size()) } });
    for (size_t row = 0; row < m_bandRows.size(); ++row)
        m_bandRows[row]->setFrame({ { 0, rowHeight * double(row) }, { width, rowHeight } });
}
