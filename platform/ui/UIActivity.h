#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIImage;

// Names an activity of the share sheet: the platform's own below, an application activity's its own.
using UIActivityType = std::string;

inline const UIActivityType UIActivityTypeCopyToPasteboard = "com.apple.UIKit.activity.CopyToPasteboard";
inline const UIActivityType UIActivityTypeMail = "com.apple.UIKit.activity.Mail";
inline const UIActivityType UIActivityTypeMessage = "com.apple.UIKit.activity.Message";
inline const UIActivityType UIActivityTypeSaveToCameraRoll = "com.apple.UIKit.activity.SaveToCameraRoll";

enum class UIActivityCategory {
    Action,
    Share,
};

// One thing the share sheet offers to do with its items. The sheet asks canPerformWithActivityItems() with the
// items as they stand before a choice, then, once chosen, prepareWithActivityItems() with the items made for this
// activity and performActivity() after the sheet has gone. The activity ends with activityDidFinish(), at once or
// later; the sheet's completion hears it. Main thread only.
class UIActivity : public std::enable_shared_from_this<UIActivity> {
public:
    virtual ~UIActivity() = default;

    virtual UIActivityCategory activityCategory() const { return UIActivityCategory::Action; }
    virtual UIActivityType activityType() const = 0;
    virtual std::string activityTitle() const = 0;
    virtual std::shared_ptr<const UIImage> activityImage() const { return nullptr; }
    virtual bool canPerformWithActivityItems(const std::vector<std::any>&) const = 0;
    virtual void prepareWithActivityItems(const std::vector<std::any>&) { }
    // The base class does nothing and finishes, not completed.
    virtual void performActivity() { activityDidFinish(false); }

    // Only the first call after a choice counts.
    void activityDidFinish(bool completed);

    // The subject line the sheet's item sources give for this activity, set before prepareWithActivityItems().
    const std::string& activitySubject() const { return m_subject; }

private:
    friend class UIActivityViewController;
    std::function<void(bool completed)> m_finishHandler;
    std::string m_subject;
};
