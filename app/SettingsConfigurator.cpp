#include "app/SettingsConfigurator.h"

#include "app/App.h"
#include "app/Config.h"
#include "app/PagedHelpViewController.h"
#include "app/PopupHelper.h"
#include "app/RateViewController.h"
#include "app/Section.h"
#include "app/SettingsViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/graphics/UIImage.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UILongPressGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewCell.h"

std::shared_ptr<SettingsConfigurator> SettingsConfigurator::make()
{
    return std::shared_ptr<SettingsConfigurator>(new SettingsConfigurator());
}

std::shared_ptr<SettingsViewController> SettingsConfigurator::settingsViewController()
{
    auto configurator = make();
    auto controller = SettingsViewController::make(configurator);
    configurator->m_popupHelper = PopupHelper::make(controller);
    controller->setSections(buildSections());
    std::weak_ptr<SettingsConfigurator> weakConfigurator = configurator;
    controller->tableView()->addGestureRecognizer(
        UILongPressGestureRecognizer::make([weakConfigurator](UIGestureRecognizer& recognizer) {
            if (auto strong = weakConfigurator.lock())
                strong->supportEmailLongPress(recognizer);
        }));
    return controller;
}

std::vector<std::shared_ptr<Section>> SettingsConfigurator::buildSections()
{
    std::string version = NSBundle::mainBundle()->stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
    return {
        Section::header("General",
            { SettingWithToggleMake("autocropToggle", "Auto Crop", "AutoCrop"),
                SettingWithToggleMake("showEditorToggle", "Show Editor", "ShowEditor"),
                SettingWithToggleMake("savePicturesToggle", "Save Camera Photos", "SaveCameraPhotos"),
                SettingWithToggleMake("classicImagePickerToggle", "Classic Image Picker", "kZTClassicImagePicker") },
            "Disable the Classic Image Picker for iCloud pictures, so the iOS default image picker is used instead "
            "(with iCloud support, but without back button navigation after a picture is chosen)."),
        Section::header("Photo Access", { SettingMake("iosSettings", "Photo Access Permissions") },
            "You'll be redirected to the Settings app to configure photo access permissions for Zorvanta."),
        Section::header("How to use",
            { SettingMake("editorGestures", "Editor Gestures"), SettingMake("zorvantaExtension", "Zorvanta Extension"),
                SettingMake("zorvantaWidget", "Zorvanta Widget") }),
        Section::header("Support",
            { SettingMake("review", "Rate 5 stars on the App Store!"),
                SettingMake("facebook", "Like Zorvanta on Facebook!"), SettingMake("email", "Support Email") },
            "If you have any problem, please use the support email. Thank you."),
        Section::header("", { SettingMake("clearCache", "Clear Cache and Cookies") }, "v" + version),
    };
}

std::shared_ptr<UITableViewCell> SettingsConfigurator::cellForSetting(
    const Setting& setting, const std::shared_ptr<UITableViewCell>& cell)
{
    cell->imageView().setImage(nullptr);
    cell->imageView().layer().setCornerRadius(0);
    cell->imageView().layer().setBorderWidth(0);
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::Default);
    cell->textLabel().setText(setting.label());

    const std::string& name = setting.name();
    if (name.find("Toggle") != std::string::npos) {
        auto toggle = UISwitch::make();
        std::string key = setting.toggleKey().value_or(name);
        toggle->setOn(App::userDefaults()->boolForKey(key));
        std::weak_ptr<SettingsConfigurator> weakThis = weak_from_this();
        toggle->addTarget(
            [weakThis, key](UIControl& sender, UIEvent*) {
                if (auto strong = weakThis.lock())
                    strong->toggleSwitch(static_cast<UISwitch&>(sender), key);
            },
            UIControlEventValueChanged);
        cell->setAccessoryView(toggle);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    } else if (name == "facebook") {
        cell->imageView().setImage(UIImage::imageNamed("facebook.png"));
    } else if (name == "review") {
        cell->imageView().setImage(UIImage::imageNamed("stars5small2.png"));
    } else if (name == "email") {
        cell->imageView().setImage(UIImage::imageNamed("email.png"));
    } else if (name.starts_with("clear")) {
        cell->setAccessoryType(UITableViewCellAccessoryType::None);
        cell->textLabel().setTextColor(App::tintColor());
        cell->textLabel().setTextAlignment(NSTextAlignment::Center);
    }
    return cell;
}

void SettingsConfigurator::toggleSwitch(const UISwitch& toggle, const std::string& toggleKey)
{
    App::userDefaults()->setBool(toggleKey, toggle.isOn());
}

void SettingsConfigurator::didSelectSetting(const Setting& setting)
{
    const std::string& name = setting.name();
    if (name == "review")
        review();
    else if (name == "email")
        supportEmail();
    else if (name == "zorvantaExtension")
        zorvantaExtension();
    else if (name == "zorvantaWidget")
        zorvantaWidget();
    else if (name == "editorGestures")
        editorGestures();
    else if (name == "facebook")
        facebook();
    else if (name == "clearCache")
        clearCache();
    else if (name == "iosSettings")
        iosSettings();
    if (auto settings = controller())
        settings->deselectSelectedRow();
}

void SettingsConfigurator::supportEmail()
{
    std::weak_ptr<SettingsConfigurator> weakThis = weak_from_this();
    // The mail is presented once the popup has gone: a presentation asked for during the dismissal would be refused.
    m_popupHelper->closePopup([weakThis] {
        auto strong = weakThis.lock();
        auto settings = strong ? strong->controller() : nullptr;
        if (!settings)
            return;
        if (auto mail = App::emailController())
            settings->presentViewController(mail, true);
    });
}

void SettingsConfigurator::review()
{
    auto rate = RateViewController::make(shared_from_this());
    std::weak_ptr<SettingsConfigurator> weakThis = weak_from_this();
    rate->setRateButtonSelector([weakThis] {
        if (auto strong = weakThis.lock())
            strong->reviewOnTheAppStore();
    });
    rate->setSupportButtonSelector([weakThis] {
        if (auto strong = weakThis.lock())
            strong->supportEmail();
    });
    m_popupHelper->popupViewController(rate, true);
}

std::optional<NSURL> SettingsConfigurator::appstoreLink()
{
    std::string address = Config::storeReviewURL();
    if (address.empty())
        return std::nullopt;
    address += address.find('?') == std::string::npos ? "?" : "&";
    return NSURL::URLWithString(address + "action=write-review");
}

void SettingsConfigurator::reviewOnTheAppStore()
{
    m_popupHelper->closePopup();
    if (auto link = appstoreLink())
        UIApplication::sharedApplication()->openURL(*link);
}

void SettingsConfigurator::iosSettings()
{
    // On the desktop, photo access is the library's folder: it opens in the file manager.
    UIApplication::sharedApplication()->openURL(NSURL::fileURLWithPath(PHPhotoLibrary::libraryFolderPath()));
}

void SettingsConfigurator::facebook()
{
    auto application = UIApplication::sharedApplication();
    auto appLink = NSURL::URLWithString(Config::socialPageAppURL());
    if (appLink && application->canOpenURL(*appLink)) {
        application->openURL(*appLink);
        return;
    }
    if (auto webLink = NSURL::URLWithString(Config::socialPageWebURL()))
        application->openURL(*webLink);
}

void SettingsConfigurator::showHelp(const std::string& filename, const std::string& title)
{
    auto help = PagedHelpViewController::makeWithAttributesFilename(filename);
    help->setTitle(title);
    m_popupHelper->popupViewController(help, PopupHelper::fitToScreen, true);
}

void SettingsConfigurator::zorvantaExtension() { showHelp("extension.txt", "Zorvanta Extension"); }

void SettingsConfigurator::zorvantaWidget() { showHelp("widget.txt", "Zorvanta Today Widget"); }

// The "GesturesView" interface: a card of the editor's gestures, one line each; the popup takes its size from the
// card.
void SettingsConfigurator::editorGestures()
{
    static const std::vector<std::pair<std::string, std::string>> gestures {
        { "Drag a corner or an edge", "to crop" },
        { "Pinch", "to zoom" },
        { "Double tap", "to fit the picture" },
        { "Swipe left or right", "to see the other pages" },
    };
    constexpr double rowHeight = 48;
    auto view = UIView::make(UIScreen::mainScreen()->bounds());
    double width = view->bounds().size.width;
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto card = UIView::make(CGRect { { 0, PopupHelper::contentTop }, { width, 16 + rowHeight * gestures.size() } });
    card->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    double y = 8;
    for (const auto& [gesture, effect] : gestures) {
        auto title = UILabel::make(CGRect { { 16, y }, { width - 32, 24 } });
        title->setText(gesture);
        title->setFont(UIFont::boldSystemFontOfSize(15));
        card->addSubview(title);
        auto detail = UILabel::make(CGRect { { 16, y + 22 }, { width - 32, 20 } });
        detail->setText(effect);
        detail->setFont(UIFont::systemFontOfSize(14));
        detail->setTextColor(UIColor::colorWithWhite(0.5));
        card->addSubview(detail);
        y += rowHeight;
    }
    view->addSubview(card);
    view->setFrame({ {}, { width, CGRectGetMaxY(card->frame()) } });

    auto popup = UIViewController::make();
    popup->setView(view);
    popup->setTitle("Editor Gestures");
    m_popupHelper->popupViewController(popup, true);
}

const std::vector<std::string>& SettingsConfigurator::clearedFolders()
{
    static const std::vector<std::string> folders { "/Library/Caches", "/Library/WebKit", "/Library/Cookies" };
    return folders;
}

std::optional<std::string> SettingsConfigurator::remainingClearedFolder()
{
    for (const auto& folder : clearedFolders()) {
        std::string path = NSHomeDirectory() + folder;
        if (NSFileManager::fileExistsAtPath(path))
            return path;
    }
    return std::nullopt;
}

namespace {

std::function<void()>& clearingForTesting()
{
    static std::function<void()> clearing;
    return clearing;
}

}

void SettingsConfigurator::setClearingForTesting(std::function<void()> clearing)
{
    clearingForTesting() = std::move(clearing);
}

void SettingsConfigurator::clearCache()
{
    auto settings = controller();
    if (!settings)
        return;
    m_hud = ProgressHUD::showHUDAddedTo(settings->view(), true);
    m_hud->setLabelText("Clearing...");
    App::userDefaults()->setBool("kZTClearExtensionCacheOnNextRun", true);
    std::weak_ptr<SettingsConfigurator> weakThis = weak_from_this();
    dispatch_async(DispatchQueue::global(DispatchQueuePriority::high), [weakThis, clearing = clearingForTesting()] {
        if (clearing) {
            clearing();
        } else {
            App::clearCache();
            App::clearCookies();
        }
        dispatch_async(DispatchQueue::main(), [weakThis] {
            if (auto strong = weakThis.lock())
                strong->finishClearing();
        });
    });
}

void SettingsConfigurator::finishClearing()
{
    auto hud = m_hud;
    auto settings = controller();
    if (!hud || !settings)
        return;
    // The deletions do not report their errors; what is still on disk afterwards is the failure.
    if (auto remaining = remainingClearedFolder()) {
        hud->hide(true);
        App::showAlertForController(*settings, "Clear Cache and Cookies", "Could not remove " + *remaining + ".");
        return;
    }
    hud->setCustomView(UIImageView::makeWithImage(UIImage::imageNamed("37x-checkmark.png")));
    hud->setMode(ProgressHUDMode::CustomView);
    hud->setLabelText("Cleared");
    hud->setHidesWhenTapped(true);
    hud->hide(true, 1.0);
}

void SettingsConfigurator::supportEmailLongPress(UIGestureRecognizer& recognizer)
{
    auto settings = controller();
    if (!settings || recognizer.state() != UIGestureRecognizerState::Began)
        return;
    auto table = settings->tableView();
    auto path = table->indexPathForRowAtPoint(recognizer.locationInView(table.get()));
    if (!path)
        return;
    auto setting = settings->settingAt(*path);
    if (setting && setting->name() == "email")
        supportEmail();
}
