#include "platform/photos/PHAssetChangeRequest.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/SecRandom.h"
#include "platform/photos/PHAssetCreationRequest.h"
#include "platform/photos/PhotoLibraryTransaction.h"

#include <cstdio>

namespace {

std::string newPlaceholderIdentifier()
{
    uint8_t bytes[16];
    SecRandomCopyBytes(bytes, sizeof bytes);
    char text[64];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X/L0/001",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
        bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}

void PhotoLibraryTransaction::enlist(const std::shared_ptr<PHAssetChangeRequest>& request)
{
    request->m_placeholder = PHObjectPlaceholder { newPlaceholderIdentifier() };
    if (auto* transaction = current())
        transaction->creations.push_back(request);
    else
        NSLog("Photos: a change request made outside performChanges does nothing");
}

PhotoLibraryTransaction*& PhotoLibraryTransaction::current()
{
    thread_local PhotoLibraryTransaction* transaction = nullptr;
    return transaction;
}

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::creationRequestForAssetFromImage(
    const std::shared_ptr<UIImage>& image)
{
    auto request = std::shared_ptr<PHAssetChangeRequest>(new PHAssetChangeRequest);
    request->m_image = image;
    PhotoLibraryTransaction::enlist(request);
    return request;
}

void PHAssetChangeRequest::deleteAssets(const std::vector<std::shared_ptr<const PHAsset>>& assets)
{
    auto* transaction = PhotoLibraryTransaction::current();
    if (!transaction) {
        NSLog("Photos: a change request made outside performChanges does nothing");
        return;
    }
    for (const auto& asset : assets) {
        if (asset)
            transaction->deletions.push_back(asset);
    }
}

std::shared_ptr<PHAssetCreationRequest> PHAssetCreationRequest::creationRequestForAsset()
{
    auto request = std::shared_ptr<PHAssetCreationRequest>(new PHAssetCreationRequest);
    PhotoLibraryTransaction::enlist(request);
    return request;
}

void PHAssetCreationRequest::addResourceWithType(
    PHAssetResourceType type, const NSData& data, const PHAssetResourceCreationOptions*)
{
    if (type == PHAssetResourceType::photo)
        m_data = data;
}
