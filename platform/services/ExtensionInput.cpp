/*
 * Turns command-line arguments into a single input item for the extension. The arguments are tried
 * as a page request, then a web address, then a file, and the order matters because the file
 * branch takes whatever is left. Failures take the same route as successes: they yield an item
 * whose attachment reports an error on loading, so the caller always gets one item. Nothing is
 * loaded from the web here; the page handler starts that work when it is called.
 */
#include "platform/services/ExtensionInput.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/JavaScriptPreprocessor.h"
#include "platform/services/NSExtensionItem.h"
#include "platform/services/NSItemProvider.h"
#include "platform/services/UTType.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ExtensionInput {

namespace {

    constexpr char usage[] = "Share one picture file, one web address, or --page and the address of a web page.";

    std::shared_ptr<NSExtensionItem> itemWith(std::shared_ptr<NSItemProvider> attachment)
    {
        return NSExtensionItem::make({ std::move(attachment) });
    }

    // Registering the failure under the image type means a request for a picture receives the
    // reason as its error.
    std::shared_ptr<NSExtensionItem> unusableInput(const std::string& reason)
    {
        NSLog("zorvanta-extension: %s", reason.c_str());
        auto attachment = NSItemProvider::make();
        NSError error = NSError::make("ZorvantaExtensionInput", 1, reason);
        attachment->registerItemForTypeIdentifier(
            kUTTypeImage, [error](NSItemProvider::CompletionHandler completion) { completion({}, error); });
        return itemWith(std::move(attachment));
    }

    // Schemes are case-insensitive: "FILE:" and "HTTPS:" are what "file:" and "https:" are.
    std::string lowercased(std::string text)
    {
        // Taking unsigned char matters because std::tolower is undefined for negative values other
        // than EOF.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    // Text shorter than five characters is fine: substr returns what there is and the comparison
    // fails.
    bool hasFileScheme(const std::string& text) { return lowercased(text.substr(0, 5)) == "file:"; }

    std::optional<NSURL> webURL(const std::string& text)
    {
        auto url = NSURL::URLWithString(text);
        if (!url || !isWebURL(*url))
            return std::nullopt;
        return url;
    }

    // Offers one page in two forms on the same attachment, so the extension can ask for the
    // script's results or just the address.
    std::shared_ptr<NSExtensionItem> pageInput(const NSURL& url)
    {
        auto attachment = NSItemProvider::make();
        attachment->registerItemForTypeIdentifier(
            kUTTypePropertyList, [url](NSItemProvider::CompletionHandler completion) {
                // The URL and the completion are captured by value, since the results arrive
                // through a callback after this function has returned.
                JavaScriptPreprocessor::make()->preprocessURL(url, [completion](PropertyListDictionary results) {
                    completion(
                        PropertyListDictionary { { NSExtensionJavaScriptPreprocessingResultsKey, std::move(results) } },
                        std::nullopt);
                });
            });
        attachment->registerItemForTypeIdentifier(
            kUTTypeURL, [url](NSItemProvider::CompletionHandler completion) { completion(url, std::nullopt); });
        return itemWith(std::move(attachment));
    }

    std::shared_ptr<NSExtensionItem> fileInput(const std::string& text)
    {
        std::string path = text;
        if (hasFileScheme(text)) {
            auto url = NSURL::URLWithString(text);
            if (!url)
                return unusableInput("\"" + text + "\" is no file address.");
            path = url->path();
        }
        std::error_code error;
        // Relative paths are resolved against the current directory. The error-code overloads
        // report failure without throwing, and a path that cannot be checked counts as missing.
        auto absolute = std::filesystem::absolute(path, error);
        if (error || !std::filesystem::exists(absolute, error))
            return unusableInput("There is no file \"" + text + "\".");
        // Whether it is a picture at all is the extension's question: it is what the user handed in.
        return itemWith(NSItemProvider::makeWithItem(NSURL::fileURLWithPath(absolute.string()), kUTTypeImage));
    }

}

// Compares the whole scheme, so "HTTPS" passes and "httpx" does not.
bool isWebURL(const NSURL& url)
{
    std::string scheme = lowercased(url.scheme());
    return scheme == "http" || scheme == "https";
}

std::vector<std::shared_ptr<NSExtensionItem>> inputItemsFromArguments(const std::vector<std::string>& arguments)
{
    if (arguments.size() == 2 && arguments[0] == "--page") {
        if (auto url = webURL(arguments[1]))
            return { pageInput(*url) };
        return { unusableInput("--page needs the http or https address of a web page.") };
    }
    // A lone "--page" gets the usage text here; otherwise it would be looked up as a file name.
    if (arguments.size() != 1 || arguments[0] == "--page")
        return { unusableInput(usage) };
    const std::string& argument = arguments[0];
    if (auto url = webURL(argument))
        return { itemWith(NSItemProvider::makeWithItem(*url, kUTTypeURL)) };
    if (argument.find("://") != std::string::npos && !hasFileScheme(argument))
        return { unusableInput("\"" + argument + "\" is neither a picture file nor a web address.") };
    return { fileInput(argument) };
}

}
