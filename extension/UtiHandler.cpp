/*
 * Matches shared attachments to handler names by type and delivers one loaded item to a target.
 * Types are registered first, on an instance shared by the whole process; processing then searches
 * for the first match, loads it asynchronously and calls the target on the main queue. When
 * nothing matches, the target is not called.
 */
#include "extension/UtiHandler.h"

#include "platform/foundation/ClassLock.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/services/NSExtensionItem.h"
#include "platform/services/NSItemProvider.h"

namespace {

std::shared_ptr<UtiHandler>& sharedInstance()
{
    // The holder is never deleted, so it can still be used while other statics are destroyed at
    // exit.
    static auto* instance = new std::shared_ptr<UtiHandler>;
    return *instance;
}

}

std::shared_ptr<UtiHandler> UtiHandler::singleton()
{
    std::lock_guard guard(classLock<UtiHandler>());
    auto& instance = sharedInstance();
    if (!instance)
        instance = std::make_shared<UtiHandler>();
    // The copy returned keeps the instance alive for its caller even if a reset drops the shared
    // one.
    return instance;
}

void UtiHandler::resetForTesting()
{
    std::lock_guard guard(classLock<UtiHandler>());
    sharedInstance() = nullptr;
}

void UtiHandler::addSelectorForUti(const std::string& uti, const std::string& selector)
{
    singleton()->addSelectorForUtiSelector(uti, selector);
}

void UtiHandler::process(
    const std::vector<std::shared_ptr<NSExtensionItem>>& inputItems, const std::shared_ptr<UtiHandlerTarget>& target)
{
    singleton()->processTarget(inputItems, target);
}

void UtiHandler::addSelectorForUtiSelector(const std::string& uti, const std::string& selector)
{
    // The list and the map are created together, so testing the list alone is enough here and in
    // processTarget.
    if (!m_utiList) {
        m_utiList.emplace();
        m_utiToHandler.emplace();
    }
    // A type registered twice is listed twice, but its map entry holds only the latest selector.
    m_utiList->push_back(uti);
    (*m_utiToHandler)[uti] = selector;
}

void UtiHandler::processTarget(
    const std::vector<std::shared_ptr<NSExtensionItem>>& inputItems, const std::shared_ptr<UtiHandlerTarget>& target)
{
    if (!m_utiList)
        return;
    // Types form the outer loop, so registration order outranks attachment order: with a property
    // list registered before an image, attachments of image then property list give the property
    // list.
    for (const auto& uti : *m_utiList) {
        for (const auto& item : inputItems) {
            if (!item)
                continue;
            for (const auto& attachment : item->attachments()) {
                if (!attachment || !attachment->hasItemConformingToTypeIdentifier(uti))
                    continue;
                // Copied now, so registrations made while the item loads do not change which
                // handler runs.
                std::string selector = m_utiToHandler->at(uti);
                // The target and what was loaded stay alive until the handler has run.
                attachment->loadItemForTypeIdentifier(
                    uti, {}, [target, selector](NSItemProvider::Item loaded, std::optional<NSError> error) {
                        // The provider may call back on another thread, while the target's
                        // handlers work with the interface.
                        NSOperationQueue::mainQueue()->addOperationWithBlock(
                            [target, selector, loaded = std::move(loaded), error = std::move(error)] {
                                if (target)
                                    target->performHandler(selector, loaded, error);
                            });
                    });
                // Only the first match is loaded; if that load fails, the handler gets the error
                // and no other attachment is tried.
                return;
            }
        }
    }
}
