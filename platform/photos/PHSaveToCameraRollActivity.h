#pragma once

#include "platform/ui/UIActivity.h"

#include <memory>

// The share sheet's "Save Image": the first picture among the items becomes a new photo of the library, and the
// activity finishes with whether it was saved. install() makes every share sheet offer it. Main thread only; the
// library answers on its own queue and the finish comes back to the main queue.
class PHSaveToCameraRollActivity final : public UIActivity {
public:
    static void install();

    UIActivityType activityType() const override { return UIActivityTypeSaveToCameraRoll; }
    std::string activityTitle() const override { return "Save Image"; }
    bool canPerformWithActivityItems(const std::vector<std::any>&) const override;
    void prepareWithActivityItems(const std::vector<std::any>&) override;
    void performActivity() override;

private:
    std::shared_ptr<UIImage> m_image;
};
