#pragma once

#include "app/SettingsViewControllerDelegate.h"
#include "platform/foundation/NSURL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PopupHelper;
class ProgressHUD;
class Section;
class UIGestureRecognizer;
class UISwitch;
class UIViewController;

// Makes the settings screen and decides its rows: the switches write their settings keys, the other rows open the
// help popups, the rating popup, the social and store pages, the support mail and the photo library's folder, or
// clear the caches and cookies. Main thread only, but for the clearing.
class SettingsConfigurator : public SettingsViewControllerDelegate,
                             public std::enable_shared_from_this<SettingsConfigurator> {
public:
    static std::shared_ptr<SettingsConfigurator> make();
    // A ready settings screen; it owns its configurator. Present it inside a navigation controller.
    static std::shared_ptr<SettingsViewController> settingsViewController();

    std::shared_ptr<SettingsViewController> controller() const override { return m_controller.lock(); }
    void setController(const std::shared_ptr<SettingsViewController>& controller) override
    {
        m_controller = controller;
    }
    const std::shared_ptr<ProgressHUD>& hud() const { return m_hud; }
    const std::shared_ptr<PopupHelper>& popupHelper() const { return m_popupHelper; }

    static std::vector<std::shared_ptr<Section>> buildSections();

    std::shared_ptr<UITableViewCell> cellForSetting(const Setting&, const std::shared_ptr<UITableViewCell>&) override;
    void didSelectSetting(const Setting&) override;
    double customHeightForSetting(const Setting&) override { return -1.0; }

    void toggleSwitch(const UISwitch&, const std::string& toggleKey);
    // Closes the rating popup first, when it is open, and presents the mail once it has gone.
    void supportEmail();
    void review();
    void reviewOnTheAppStore();
    void iosSettings();
    void clearCache();
    // The store's write-a-review page.
    static std::optional<NSURL> appstoreLink();
    void facebook();
    void zorvantaExtension();
    void zorvantaWidget();
    void editorGestures();
    void supportEmailLongPress(UIGestureRecognizer&);

    // The folders that clearing removes under the application's home, relative to it.
    static const std::vector<std::string>& clearedFolders();
    // The first folder that is still there after clearing, if any.
    static std::optional<std::string> remainingClearedFolder();
    // What clearing does on its background queue (App's cache and cookie clearing); tests put a failing one in.
    static void setClearingForTesting(std::function<void()>);

private:
    SettingsConfigurator() = default;

    void showHelp(const std::string& filename, const std::string& title);
    void finishClearing();

    std::weak_ptr<SettingsViewController> m_controller;
    std::shared_ptr<ProgressHUD> m_hud;
    std::shared_ptr<PopupHelper> m_popupHelper;
};
