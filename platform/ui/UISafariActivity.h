#pragma once

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIActivity.h"

#include <optional>

// The share sheet's "Open in Safari": hands the first http or https URL among the items to the system browser
// through UIApplication::openURL() and finishes with whether it opened. Main thread only.
class UISafariActivity : public UIActivity {
public:
    UIActivityType activityType() const override { return "UISafariActivity"; }
    std::string activityTitle() const override { return "Open in Safari"; }
    bool canPerformWithActivityItems(const std::vector<std::any>&) const override;
    void prepareWithActivityItems(const std::vector<std::any>&) override;
    void performActivity() override;

    // The first http or https URL among the items (an NSURL, or a string that parses as one).
    static std::optional<NSURL> webURLAmong(const std::vector<std::any>&);

protected:
    // The URL that is opened for the shared one; Safari opens it as it is.
    virtual NSURL URLToOpen(const NSURL& url) const { return url; }

private:
    std::optional<NSURL> m_url;
};
