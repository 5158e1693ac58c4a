#include "search/SearchOptionsView.h"

#include "app/App.h"
#include "app/Setting.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBlurEffect.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewHeaderFooterView.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIViewController.h"
#include "search/SearchEngines.h"
#include "search/SearchOptionsViewDelegate.h"
#include "search/SettingSwitch.h"
#include "search/ShrinkPickerView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char cellIdentifier[] = "Cell";
constexpr char shrinkRowName[] = "shrinkView";
constexpr char toggleSuffix[] = "Toggle";

std::optional<UIColor> engineColor(const std::string& rowName)
{
    if (rowName == "googleToggle")
        return SearchEngines::googleColor();
    if (rowName == "bingToggle")
        return SearchEngines::bingColor();
    if (rowName == "yandexToggle")
        return SearchEngines::yandexColor();
    if (rowName == "tineyeToggle")
        return SearchEngines::tineyeColor();
    return std::nullopt;
}

// The engine's icon, made larger: 22-point artwork shown at 29 points.
std::shared_ptr<UIImage> rowIcon(const std::string& rowName)
{
    std::string name = rowName.substr(0, rowName.find(toggleSuffix)) + ".png";
    auto image = UIImage::imageNamed(name);
    if (!image)
        return nullptr;
    return UIImage::make(image->cgImage(), image->scale() * 22.0 / 29.0, image->imageOrientation());
}

}

std::shared_ptr<SearchOptionsView> SearchOptionsView::initWithFrame(CGRect frame)
{
    auto view = finishMaking(new SearchOptionsView(frame));
    view->buildSubviews();
    return view;
}

SearchOptionsView::SearchOptionsView(CGRect frame)
    : UIVisualEffectView(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Dark), frame)
{
}

void SearchOptionsView::buildSubviews()
{
    auto engines = Section::header("Search Engines",
        { SettingWithToggleMake("googleToggle", "Google", kZTGoogleEnabled),
            SettingWithToggleMake("bingToggle", "Bing", kZTBingEnabled),
            SettingWithToggleMake("yandexToggle", "Yandex", kZTYandexEnabled),
            SettingWithToggleMake("tineyeToggle", "TinEye", kZTTineyeEnabled) });
    auto size = Section::header("Shrink image size", { SettingMake(shrinkRowName, "") });
    bool isExtension = App::isExtension();
    if (isExtension)
        m_sections = { size };
    else
        m_sections = { engines, size };

    layer().setShadowColor(UIColor::blackColor());
    layer().setShadowOffset({ 0, 0 });
    layer().setShadowOpacity(1.0);
    layer().setShadowRadius(10);

    double width = bounds().size.width;
    auto self = std::static_pointer_cast<SearchOptionsView>(shared_from_this());
    m_tableView = UITableView::make({ 0, 0, width, 600 }, UITableViewStyle::Grouped);
    m_tableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_tableView->setDataSource(self);
    m_tableView->setDelegate(self);
    m_tableView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setSeparatorColor(UIColor::colorWithWhite(0.3, 1));
    m_tableView->setBounces(false);
    m_tableView->layoutIfNeeded();
    CGRect tableFrame = m_tableView->frame();
    tableFrame.size.height = m_tableView->contentSize().height;
    m_tableView->setFrame(tableFrame);
    contentView()->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.5));

    m_guide = UIView::make({ 0, guideTop, width, guideHeight });
    m_guide->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    std::weak_ptr<SearchOptionsView> weakSelf = self;
    m_guide->addGestureRecognizer(UIPanGestureRecognizer::make([weakSelf](UIGestureRecognizer& recognizer) {
        if (auto panel = weakSelf.lock())
            panel->pan(static_cast<UIPanGestureRecognizer&>(recognizer));
    }));
    m_guide->addGestureRecognizer(UITapGestureRecognizer::make([weakSelf](UIGestureRecognizer&) {
        if (auto panel = weakSelf.lock())
            panel->dismiss();
    }));
    auto bar = UIVisualEffectView::make(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light));
    bar->setFrame({ { (width - 36) / 2, (guideHeight - 7) / 2 }, { 36, 7 } });
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
        | UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    bar->layer().setCornerRadius(3.5);
    bar->setClipsToBounds(true);
    m_guide->addSubview(bar);

    if (isExtension) {
        double tableWidth = m_tableView->frame().size.width;
        auto note = UILabel::make();
        note->setText(extensionNote);
        note->setTextColor(UIColor::colorWithWhite(0.4));
        note->setFont(UIFont::systemFontOfSize(14));
        note->setNumberOfLines(2);
        CGSize fitted = note->sizeThatFits({ tableWidth - 32, 1000 });
        note->setFrame({ { 16, 32 }, { std::min(fitted.width, tableWidth - 32), fitted.height } });
        double noteBottom = note->frame().origin.y + note->frame().size.height;
        auto holder = UIView::make({ 0, 0, tableWidth, noteBottom });
        holder->setBackgroundColor(m_tableView->backgroundColor());
        holder->addSubview(note);
        contentView()->addSubview(holder);
        CGRect moved = m_tableView->frame();
        moved.origin.y += noteBottom;
        m_tableView->setFrame(moved);
    }

    contentView()->addSubview(m_tableView);
    contentView()->addSubview(m_guide);
}

std::shared_ptr<UIView> SearchOptionsView::hitTest(CGPoint point, UIEvent* event)
{
    if (clipsToBounds() || isHidden() || alpha() <= 0)
        return nullptr;
    // Only the rows and the handle take touches: the backdrop and the content view's empty area let them through,
    // and the handle is found above the panel's top edge too.
    const auto subviews = contentView()->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto& subview = *it;
        if (auto found = subview->hitTest(subview->convertPointFromView(point, this), event))
            return found;
    }
    return nullptr;
}

int64_t SearchOptionsView::numberOfSectionsInTableView(UITableView&) { return int64_t(m_sections.size()); }

std::shared_ptr<Section> SearchOptionsView::sectionAt(int64_t index) const
{
    return index >= 0 && size_t(index) < m_sections.size() ? m_sections[size_t(index)] : nullptr;
}

int64_t SearchOptionsView::tableViewNumberOfRowsInSection(UITableView&, int64_t section)
{
    auto found = sectionAt(section);
    return found ? int64_t(found->settings().size()) : 0;
}

std::optional<std::string> SearchOptionsView::tableViewTitleForHeaderInSection(UITableView&, int64_t section)
{
    auto found = sectionAt(section);
    return found ? std::optional<std::string>(found->header()) : std::nullopt;
}

std::shared_ptr<UITableViewCell> SearchOptionsView::tableViewCellForRowAtIndexPath(
    UITableView& tableView, NSIndexPath path)
{
    auto cell = tableView.dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell)
        cell = UITableViewCell::make(UITableViewCellStyle::Default, cellIdentifier);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->setAccessoryView(nullptr);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    auto section = sectionAt(path.section);
    if (!section || path.row < 0 || size_t(path.row) >= section->settings().size())
        return cell;
    return cellForSetting(*section->settings()[size_t(path.row)], cell);
}

std::optional<double> SearchOptionsView::tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath path)
{
    auto section = sectionAt(path.section);
    if (!section || path.row < 0 || size_t(path.row) >= section->settings().size())
        return rowHeight;
    double height = customHeightForSetting(*section->settings()[size_t(path.row)]);
    return height > -1 ? height : rowHeight;
}

std::optional<double> SearchOptionsView::tableViewHeightForHeaderInSection(UITableView& tableView, int64_t section)
{
    double clearOfGuide = guideTop + guideHeight + 4 - tableView.frame().origin.y;
    if (section != 0 || clearOfGuide <= tableView.sectionHeaderHeight())
        return std::nullopt;
    return clearOfGuide;
}

void SearchOptionsView::tableViewWillDisplayHeaderViewForSection(UITableView& tableView, UIView& view, int64_t)
{
    UIColor background = tableView.backgroundColor().value_or(UIColor::clearColor());
    if (background.brightness() >= 0.5)
        return;
    if (auto* header = dynamic_cast<UITableViewHeaderFooterView*>(&view)) {
        header->textLabel().setTextColor(
            UIColor::colorWithRed(background.red + 0.5, background.green + 0.5, background.blue + 0.5, 1));
    }
}

ShrinkPickerView& SearchOptionsView::shrinkPicker()
{
    if (!m_pickerView)
        m_pickerView = ShrinkPickerView::initWithDark(true);
    return *m_pickerView;
}

std::shared_ptr<UITableViewCell> SearchOptionsView::cellForSetting(
    const Setting& setting, const std::shared_ptr<UITableViewCell>& cell)
{
    cell->setBackgroundColor(m_cellBackgroundColor);
    cell->imageView().setImage(nullptr);
    cell->imageView().layer().setCornerRadius(0);
    cell->imageView().layer().setBorderWidth(0);
    cell->contentView().setBackgroundColor(UIColor::clearColor());
    cell->textLabel().setTextColor(UIColor::colorWithWhite(224.0 / 255.0, 1));

    const std::string& name = setting.name();
    if (name.find(toggleSuffix) != std::string::npos) {
        std::string key = setting.toggleKey().value_or("");
        auto toggle = SettingSwitch::make(key);
        toggle->setOn(App::userDefaults()->boolForKey(key));
        if (auto color = engineColor(name)) {
            toggle->setOnTintColor(*color);
            toggle->setTintColor(*color);
        }
        std::weak_ptr<SearchOptionsView> weakSelf = std::static_pointer_cast<SearchOptionsView>(shared_from_this());
        toggle->addTarget(
            [weakSelf](UIControl& sender, UIEvent*) {
                if (auto panel = weakSelf.lock())
                    panel->toggleSwitch(static_cast<UISwitch&>(sender));
            },
            UIControlEventValueChanged);
        cell->textLabel().setText(setting.label());
        cell->setAccessoryView(toggle);
        cell->imageView().setImage(rowIcon(name));
    } else if (name == shrinkRowName) {
        auto& picker = shrinkPicker();
        CGRect frame = picker.frame();
        frame.size.width = bounds().size.width;
        picker.setFrame(frame);
        picker.setBackgroundColor(cell->backgroundColor());
        cell->addSubview(m_pickerView);
        cell->textLabel().setText("");
    }
    if (auto accessory = cell->accessoryView())
        accessory->setBackgroundColor(UIColor::clearColor());
    return cell;
}

double SearchOptionsView::customHeightForSetting(const Setting& setting)
{
    if (setting.name() == shrinkRowName)
        return shrinkPicker().frame().size.height;
    return -1;
}

void SearchOptionsView::toggleSwitch(UISwitch& toggle)
{
    auto* withKey = dynamic_cast<SettingSwitch*>(&toggle);
    if (!withKey || withKey->settingsKey().empty())
        return;
    App::userDefaults()->setBool(withKey->settingsKey(), toggle.isOn());
}

void SearchOptionsView::pan(UIPanGestureRecognizer& recognizer)
{
    auto container = superview();
    if (!container)
        return;
    double d = recognizer.translationInView(container.get()).y;
    CGRect frame = this->frame();
    switch (recognizer.state()) {
    case UIGestureRecognizerState::Began:
        m_defaultY = frame.origin.y;
        break;
    case UIGestureRecognizerState::Changed:
        // Upward the panel holds back more the further it is pulled; downward it follows the finger.
        frame.origin.y = m_defaultY + (d < 0 ? -std::pow(-d, 0.825) : d);
        setFrame(frame);
        break;
    case UIGestureRecognizerState::Ended:
        if (d >= 0) {
            dismiss();
            break;
        }
        [[fallthrough]];
    case UIGestureRecognizerState::Cancelled:
    case UIGestureRecognizerState::Failed: {
        std::weak_ptr<SearchOptionsView> weakSelf = std::static_pointer_cast<SearchOptionsView>(shared_from_this());
        UIViewAnimation::animateWithDuration(0.5, 0, 0.33, 0, UIViewAnimationOptionNone, [weakSelf] {
            if (auto panel = weakSelf.lock()) {
                CGRect back = panel->frame();
                back.origin.y = panel->m_defaultY;
                panel->setFrame(back);
            }
        });
        break;
    }
    default:
        break;
    }
}

double SearchOptionsView::lastVisiblePoint()
{
    if (!m_tableView || m_sections.empty())
        return 0;
    CGRect row = m_tableView->rectForRowAtIndexPath(NSIndexPath::forRow(0, int64_t(m_sections.size()) - 1));
    CGRect inPanel = m_tableView->convertRectToView(row, this);
    return inPanel.origin.y + inPanel.size.height - 1;
}

std::shared_ptr<UIViewController> SearchOptionsView::controller() const
{
    for (auto responder = nextResponder(); responder; responder = responder->nextResponder()) {
        if (auto found = std::dynamic_pointer_cast<UIViewController>(responder))
            return found;
    }
    return nullptr;
}

void SearchOptionsView::setNavigationBarHidden(bool hidden)
{
    auto found = controller();
    if (auto navigation = found ? found->navigationController() : nullptr)
        navigation->setNavigationBarHidden(hidden, true);
}

void SearchOptionsView::show()
{
    auto container = superview();
    if (!container)
        return;
    m_isDismissing = false;
    m_tableView->reloadData();
    double p = lastVisiblePoint();
    CGRect containerBounds = container->bounds();
    setFrame({ { 0, containerBounds.size.height }, { containerBounds.size.width, frame().size.height } });
    if (containerBounds.size.height - p < 44)
        setNavigationBarHidden(true);
    double top = containerBounds.size.height - p - (App::ios11() ? container->safeAreaInsets().bottom : 0);
    std::weak_ptr<SearchOptionsView> weakSelf = std::static_pointer_cast<SearchOptionsView>(shared_from_this());
    UIViewAnimation::animateWithDuration(0.4, 0, 0.5, 0, UIViewAnimationOptionNone, [weakSelf, top] {
        if (auto panel = weakSelf.lock()) {
            CGRect shown = panel->frame();
            shown.origin.y = top;
            panel->setFrame(shown);
        }
    });
}

void SearchOptionsView::dismiss()
{
    // A second tap while the panel slides away changes nothing and tells no one again.
    if (m_isDismissing)
        return;
    auto container = superview();
    if (container) {
        m_isDismissing = true;
        setNavigationBarHidden(false);
        double bottom = container->bounds().size.height;
        std::weak_ptr<SearchOptionsView> weakSelf = std::static_pointer_cast<SearchOptionsView>(shared_from_this());
        UIViewAnimation::animateWithDuration(
            0.25,
            [weakSelf, bottom] {
                if (auto panel = weakSelf.lock()) {
                    CGRect gone = panel->frame();
                    gone.origin.y = bottom;
                    panel->setFrame(gone);
                }
            },
            [weakSelf](bool) {
                // Shown again meanwhile: it stays.
                if (auto panel = weakSelf.lock(); panel && panel->m_isDismissing) {
                    panel->m_isDismissing = false;
                    panel->removeFromSuperview();
                }
            });
    }
    if (auto told = m_delegate.lock())
        told->searchOptionsViewDidDismiss();
}
