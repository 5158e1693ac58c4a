#pragma once

#include "app/Section.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIVisualEffectView.h"

#include <memory>
#include <optional>
#include <vector>

class SearchOptionsViewDelegate;
class ShrinkPickerView;
class UIPanGestureRecognizer;
class UISwitch;
class UITableView;
class UITableViewCell;
class UIViewController;

// The dark, blurred panel of search options that slides up from the bottom of its superview: one switch per engine,
// each writing its setting at once, and the upload size picker. A tap on the handle along its top edge, or a
// downward drag of it, slides it away; an upward drag meets growing resistance and springs back. The panel itself
// takes no touch: only its rows and its handle do, and its handle reaches above its top edge. The extension, which
// searches Google alone, shows only the size picker under a note. Main thread only.
class SearchOptionsView : public UIVisualEffectView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr double rowHeight = 44;
    // The handle's area: from above the panel's top edge down over its first header.
    static constexpr double guideTop = -24;
    static constexpr double guideHeight = 76;
    static constexpr char extensionNote[] = "The app extension uses only Google at this time.";

    static std::shared_ptr<SearchOptionsView> initWithFrame(CGRect frame);

    const std::vector<std::shared_ptr<Section>>& sections() const { return m_sections; }
    void setSections(std::vector<std::shared_ptr<Section>> sections) { m_sections = std::move(sections); }
    const std::shared_ptr<UITableView>& tableView() const { return m_tableView; }
    void setTableView(std::shared_ptr<UITableView> tableView) { m_tableView = std::move(tableView); }
    // Made when the size row is first laid out.
    const std::shared_ptr<ShrinkPickerView>& pickerView() const { return m_pickerView; }
    void setPickerView(std::shared_ptr<ShrinkPickerView> pickerView) { m_pickerView = std::move(pickerView); }
    const std::shared_ptr<UIView>& guide() const { return m_guide; }
    void setGuide(std::shared_ptr<UIView> guide) { m_guide = std::move(guide); }
    const UIColor& cellBackgroundColor() const { return m_cellBackgroundColor; }
    void setCellBackgroundColor(UIColor color) { m_cellBackgroundColor = color; }
    // The panel's top when a drag of the handle began.
    double defaultY() const { return m_defaultY; }
    void setDefaultY(double y) { m_defaultY = y; }
    // Weak.
    std::shared_ptr<SearchOptionsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<SearchOptionsViewDelegate>& delegate) { m_delegate = delegate; }

    void buildSubviews();

    std::shared_ptr<UIView> hitTest(CGPoint, UIEvent*) override;

    int64_t numberOfSectionsInTableView(UITableView&) override;
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, int64_t section) override;
    std::shared_ptr<Section> sectionAt(int64_t index) const;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath) override;
    // The first section's header reaches below the handle, which takes the touches in front of it, so that the first
    // row's switch can be reached.
    std::optional<double> tableViewHeightForHeaderInSection(UITableView&, int64_t section) override;
    void tableViewWillDisplayHeaderViewForSection(UITableView&, UIView&, int64_t section) override;

    std::shared_ptr<UITableViewCell> cellForSetting(const Setting&, const std::shared_ptr<UITableViewCell>&);
    // The size row's own height; -1 for the rows of the standard height.
    double customHeightForSetting(const Setting&);
    // Writes the switch's state under its settings key.
    void toggleSwitch(UISwitch&);
    void pan(UIPanGestureRecognizer&);
    // In the panel's coordinates, the bottom of the last section's first row, less a point: how much of the panel
    // shows once it is in.
    double lastVisiblePoint();
    // Slides the panel up from below its superview's bottom edge, far enough to show its rows down to the
    // last section's first row.
    void show();
    // Slides the panel out and removes it; the delegate hears of it at once.
    void dismiss();
    // The first controller up the responder chain.
    std::shared_ptr<UIViewController> controller() const;

protected:
    explicit SearchOptionsView(CGRect frame);

private:
    ShrinkPickerView& shrinkPicker();
    void setNavigationBarHidden(bool hidden);

    std::vector<std::shared_ptr<Section>> m_sections;
    std::shared_ptr<UITableView> m_tableView;
    std::shared_ptr<ShrinkPickerView> m_pickerView;
    std::shared_ptr<UIView> m_guide;
    UIColor m_cellBackgroundColor { UIColor::colorWithWhite(0.125, 0.5) };
    double m_defaultY { 0 };
    std::weak_ptr<SearchOptionsViewDelegate> m_delegate;
    // Between dismiss() and the end of its slide, or a later show().
    bool m_isDismissing { false };
};
