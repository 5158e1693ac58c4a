#include "platform/services/NSExtensionItem.h"

#include "platform/services/NSItemProvider.h"

std::shared_ptr<NSExtensionItem> NSExtensionItem::make(std::vector<std::shared_ptr<NSItemProvider>> attachments)
{
    auto item = std::shared_ptr<NSExtensionItem>(new NSExtensionItem);
    item->m_attachments = std::move(attachments);
    return item;
}
