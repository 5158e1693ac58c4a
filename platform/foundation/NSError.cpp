#include "platform/foundation/NSError.h"

NSError NSError::make(std::string domain, int64_t code, std::string localizedDescription)
{
    NSError error { std::move(domain), code, {} };
    if (!localizedDescription.empty())
        error.userInfo[NSLocalizedDescriptionKey] = std::move(localizedDescription);
    return error;
}

std::string NSError::localizedDescription() const
{
    if (auto it = userInfo.find(NSLocalizedDescriptionKey); it != userInfo.end())
        return it->second;
    return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

std::string NSError::localizedFailureReason() const
{
    auto it = userInfo.find(NSLocalizedFailureReasonErrorKey);
    return it == userInfo.end() ? std::string() : it->second;
}
