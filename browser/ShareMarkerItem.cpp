/*
 * Wraps a fresh, empty NSData in one provider and one extension item at each call, caching
 * nothing.
 */
#include "browser/ShareMarkerItem.h"

#include "platform/foundation/NSData.h"
#include "platform/services/NSExtensionItem.h"
#include "platform/services/NSItemProvider.h"

std::shared_ptr<NSExtensionItem> makeShareMarkerItem()
{
    return NSExtensionItem::make({ NSItemProvider::makeWithItem(NSData(), "com.quorbel.zorvanta") });
}
