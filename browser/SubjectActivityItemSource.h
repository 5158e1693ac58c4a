#pragma once

#include "platform/ui/UIActivityItemSource.h"

#include <any>
#include <memory>
#include <string>

// A share item with a subject line: every activity gets the same object (also as the sheet's placeholder) and the
// same subject (a mail's subject, for example). Shared by the results browser and the editor. Main thread only.
class SubjectActivityItemSource final : public UIActivityItemSource {
public:
    static std::shared_ptr<SubjectActivityItemSource> itemSourceWithObject(std::any object, std::string subject);

    std::any activityViewControllerPlaceholderItem(UIActivityViewController&) override { return m_object; }
    std::any activityViewControllerItemForActivityType(UIActivityViewController&, const UIActivityType&) override
    {
        return m_object;
    }
    std::string activityViewControllerSubjectForActivityType(UIActivityViewController&, const UIActivityType&) override
    {
        return m_subject;
    }

    // Empty: no item for any activity.
    const std::any& object() const { return m_object; }
    void setObject(std::any object) { m_object = std::move(object); }
    const std::string& subject() const { return m_subject; }
    void setSubject(std::string subject) { m_subject = std::move(subject); }

private:
    SubjectActivityItemSource() = default;

    std::any m_object;
    std::string m_subject;
};
