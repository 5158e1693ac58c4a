/*
 * Keeps the chosen upload size in the user defaults as one signed integer and shows it on a wheel
 * whose own rows are hidden. Negative values are named presets, positive ones plain sizes, and the
 * position of a value in the list is its row number, both for selecting and for storing. Layout
 * builds three clipped strips, above, on and below the selection band, each with its own copies of
 * the rows. The copies then move whenever the wheel's scroll offset changes.
 */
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

// The wheel and the strips line up only while both use this one row height.
constexpr double rowHeight = UIPickerView::defaultRowHeight;
constexpr int64_t smallestPlainSize = 60;
constexpr int64_t largestPlainSize = 640;
constexpr int64_t plainSizeStep = 10;

// Takes the size without its sign. A preset added to the value list but not here would show its
// pixels with no name.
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

// Drops the sign, so -150 and 150 both read "150px". The value for not shrinking is tested first,
// or it would be shown as pixels.
std::string textForValue(int64_t value)
{
    return value == ShrinkPickerView::dontShrinkValue ? "Don't shrink"
                                                      : pixelsText(ShrinkPickerView::sideSizeForValue(value));
}

bool isOlderThanSystem14()
{
    // Only the leading digits count: "13.7" gives 13. Text that does not start with a number gives
    // 0 and so counts as older.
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
    // The data source and delegate are set by now, so the stored row is selected among real rows.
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
    if (auto wheel = m_followedWheel.lock())
        wheel->removeContentOffsetObserver(m_wheelObserver);
}

// Built once. The first six entries must stay in front, as rowForValue starts its search for plain
// sizes at index 6. The plain sizes run from 60 at row 6 to 640 at row 64, which makes 65 rows.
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

// Either minimum integer in the settings reads as the default value; the stored number itself is
// left alone.
int64_t ShrinkPickerView::currentValue()
{
    int64_t value = App::userDefaults()->integerForKey(settingsKey);
    if (value == std::numeric_limits<int64_t>::min() || value == std::numeric_limits<int32_t>::min())
        return defaultValue;
    return value;
}

int64_t ShrinkPickerView::sideSizeForValue(int64_t value)
{
    // Replaced before the sign is dropped, because negating the 64-bit minimum would overflow.
    if (value == std::numeric_limits<int64_t>::min() || value == std::numeric_limits<int32_t>::min())
        value = defaultValue;
    return value < 0 ? -value : value;
}

int64_t ShrinkPickerView::rowForValue(int64_t value)
{
    const auto& values = pickerViewValues();
    // An exact match comes first, so -150 finds its preset row and 150 its plain row.
    if (auto found = std::find(values.begin(), values.end(), value); found != values.end())
        return int64_t(found - values.begin());
    int64_t size = std::clamp(sideSizeForValue(value), smallestPlainSize, largestPlainSize);
    // Rounds to the nearest step, with halves going down: 65 gives (5 + 4) / 10 = 0 steps, so 60,
    // while 66 gives one step, so 70. After the clamp the result is always in the list: an
    // unlisted -200 becomes 200, row 20.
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

// Makes a new view on every call and ignores the one offered for reuse, which lets followWheel ask
// for several copies of a row. The width is read from the bounds at that moment, so the views fit
// only while the width stays the same.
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
        // The two labels meet near the middle: in a row 320 wide the name ends at 160 and the size
        // starts at 164.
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
    // The sign is stored too, so a preset and a plain size of equal pixels come back on their own
    // rows.
    App::userDefaults()->setInteger(settingsKey, values[size_t(row)]);
}

std::shared_ptr<UIView> ShrinkPickerView::strip(Strip which) const { return m_strips[which].clip; }

// Gives null for a row out of range, and for every row until a wheel has been followed.
std::shared_ptr<UIView> ShrinkPickerView::stripViewForRow(Strip which, int64_t row) const
{
    const auto& rows = m_strips[which].rows;
    return row >= 0 && size_t(row) < rows.size() ? rows[size_t(row)] : nullptr;
}

void ShrinkPickerView::layoutSubviews()
{
    // The preset rows are two halves of the width: rows made before the picker had its width are made again.
    if (bounds().size.width != m_rowsWidth) {
        m_rowsWidth = bounds().size.width;
        reloadAllComponents();
        // Forgetting the wheel makes the check below follow it again, even if it is the same one.
        // That hides the reloaded rows and makes the strip copies at the new width.
        m_followedWheel.reset();
    }
    UIPickerView::layoutSubviews();
    auto wheel = wheelForComponent(0);
    // Without a wheel there is nothing to mirror; a later layout tries again.
    if (!wheel)
        return;
    if (!m_column)
        buildStrips();
    if (m_followedWheel.lock() != wheel)
        followWheel(wheel);
    CGSize size = bounds().size;
    // The band sits in the middle. If the picker were 216 high and a row 32, the strips would
    // cover 0 to 92, 92 to 124 and 124 to 216. In a picker lower than one row the top turns
    // negative, hence the clamps on the outer heights.
    double bandTop = (size.height - rowHeight) / 2;
    m_column->setFrame({ CGPointZero, size });
    m_strips[Upper].clip->setFrame({ { 0, 0 }, { size.width, std::max(0.0, bandTop) } });
    m_strips[Band].clip->setFrame({ { 0, bandTop }, { size.width, rowHeight } });
    m_strips[Lower].clip->setFrame(
        { { 0, bandTop + rowHeight }, { size.width, std::max(0.0, size.height - bandTop - rowHeight) } });
    // The first subview of the band is its indicator, inset by 8 on both sides.
    m_strips[Band].clip->subviews().front()->setFrame({ { 8, 0 }, { std::max(0.0, size.width - 16), rowHeight } });
    if (m_column->superview().get() != this)
        addSubview(m_column);
    else
        bringSubviewToFront(m_column.get());
    placeStripContents();
}

void ShrinkPickerView::buildStrips()
{
    m_column = UIView::make();
    // The column lies over the wheel, so it must let touches through for the wheel to turn.
    m_column->setUserInteractionEnabled(false);
    for (size_t which = 0; which < 3; ++which) {
        auto& strip = m_strips[which];
        strip.clip = UIView::make();
        // Rows find the nearest tag of 1000 or more above them: only the band's is 1002.
        strip.clip->setTag(int64_t(1000 + which));
        strip.clip->setClipsToBounds(true);
        if (which == Band) {
            auto indicator = UIView::make();
            indicator->setBackgroundColor(
                m_isDark ? UIColor::colorWithWhite(1, 0.08) : UIColor::colorWithWhite(0, 0.05));
            indicator->layer().setCornerRadius(8);
            // Added before the content, so that the rows draw over it and layoutSubviews finds it
            // as the first subview.
            strip.clip->addSubview(indicator);
        }
        strip.content = UIView::make();
        strip.clip->addSubview(strip.content);
        m_column->addSubview(strip.clip);
    }
}

void ShrinkPickerView::followWheel(const std::shared_ptr<UIScrollView>& wheel)
{
    if (auto old = m_followedWheel.lock())
        old->removeContentOffsetObserver(m_wheelObserver);
    int64_t count = numberOfRowsInComponent(0);
    // The strips show the rows; the wheel's own stay, hidden, to be turned.
    for (int64_t row = 0; row < count; ++row) {
        if (auto shown = viewForRowForComponent(row, 0))
            shown->setHidden(true);
    }
    for (auto& strip : m_strips) {
        for (auto& row : strip.rows)
            row->removeFromSuperview();
        strip.rows.clear();
        for (int64_t row = 0; row < count; ++row) {
            // A view can have only one superview, so each strip needs its own copy of every row.
            auto view = pickerViewViewForRow(*this, row, 0, nullptr);
            // An empty view keeps each index in the strip equal to its row number.
            if (!view)
                view = UIView::make();
            strip.content->addSubview(view);
            strip.rows.push_back(view);
        }
    }
    m_followedWheel = wheel;
    // Held weakly, as the wheel keeps this callback and a strong pointer would let the wheel keep
    // its own picker alive.
    std::weak_ptr<ShrinkPickerView> weakSelf = std::static_pointer_cast<ShrinkPickerView>(shared_from_this());
    m_wheelObserver = wheel->addContentOffsetObserver([weakSelf](CGPoint) {
        if (auto self = weakSelf.lock())
            self->placeStripContents();
    });
}

// Runs after each layout and on each offset change. It reads the frames of the clips, so
// layoutSubviews sets those first.
void ShrinkPickerView::placeStripContents()
{
    auto wheel = m_followedWheel.lock();
    if (!wheel || !m_column)
        return;
    double width = bounds().size.width;
    double offset = wheel->contentOffset().y;
    for (auto& strip : m_strips) {
        // Each strip shows the part of the wheel's content that lies behind it.
        double top = -offset - strip.clip->frame().origin.y;
        // With rows 32 high, the band at 92 and an offset of 4, the band's content starts at -96,
        // so row 3, at 96 within it, fills the band. The lower strip, at 124, starts its content
        // at -128 and so opens with row 4.
        strip.content->setFrame({ { 0, top }, { width, rowHeight * double(strip.rows.size()) } });
        for (size_t row = 0; row < strip.rows.size(); ++row)
            strip.rows[row]->setFrame({ { 0, rowHeight * double(row) }, { width, rowHeight } });
    }
}
