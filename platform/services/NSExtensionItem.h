#pragma once

#include <memory>
#include <string>
#include <vector>

class NSItemProvider;

// Under this key, the property-list item of a web page holds what the extension's page script returned.
inline constexpr char NSExtensionJavaScriptPreprocessingResultsKey[] = "NSExtensionJavaScriptPreprocessingResultsKey";

// One input item of an extension request: its attachments, in order. Any thread once made.
class NSExtensionItem final {
public:
    static std::shared_ptr<NSExtensionItem> make(std::vector<std::shared_ptr<NSItemProvider>> attachments = {});

    const std::vector<std::shared_ptr<NSItemProvider>>& attachments() const { return m_attachments; }
    void setAttachments(std::vector<std::shared_ptr<NSItemProvider>> attachments)
    {
        m_attachments = std::move(attachments);
    }

private:
    NSExtensionItem() = default;

    std::vector<std::shared_ptr<NSItemProvider>> m_attachments;
};
