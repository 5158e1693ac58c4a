#pragma once

#include "platform/foundation/NSError.h"

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSExtensionItem;

// What UtiHandler calls: the handler operation of that name, with the loaded item (possibly empty) and the error
// (possibly none).
class UtiHandlerTarget {
public:
    virtual ~UtiHandlerTarget() = default;
    virtual void performHandler(const std::string& name, const std::any& item, const std::optional<NSError>&) = 0;
};

// The registry behind the extension's dispatch: type identifiers in registration order, each with the name of the
// handler operation that takes an item of that type. One shared instance per process. Main thread, except that a
// load's completion may come on any thread; it only puts the handler's call on the main operation queue.
class UtiHandler final {
public:
    static std::shared_ptr<UtiHandler> singleton();
    static void addSelectorForUti(const std::string& uti, const std::string& selector);
    static void process(
        const std::vector<std::shared_ptr<NSExtensionItem>>& inputItems, const std::shared_ptr<UtiHandlerTarget>&);

    // Made empty at the first registration; an identifier registered twice stands in the list twice, and the
    // later name replaces the earlier one.
    const std::optional<std::vector<std::string>>& utiList() const { return m_utiList; }
    const std::optional<std::map<std::string, std::string>>& utiToHandler() const { return m_utiToHandler; }

    void addSelectorForUtiSelector(const std::string& uti, const std::string& selector);
    // The first attachment, trying identifiers before items and items before attachments, that has an item
    // conforming to an identifier is loaded for it; nothing else is looked at, also when that load fails.
    void processTarget(
        const std::vector<std::shared_ptr<NSExtensionItem>>& inputItems, const std::shared_ptr<UtiHandlerTarget>&);

    // Forgets every registration, for tests that start the extension again.
    static void resetForTesting();

    UtiHandler() = default;

private:
    std::optional<std::vector<std::string>> m_utiList;
    std::optional<std::map<std::string, std::string>> m_utiToHandler;
};
