/*
 * Records the wanted creations and deletions in the transaction that is current on the calling
 * thread, without carrying them out here. Creation requests are built first and then enlisted,
 * which gives them their placeholder; deletions are added directly as assets. With no current
 * transaction, the call is logged and nothing is recorded.
 */
#include "platform/photos/PHAssetChangeRequest.h"

#include "platform/foundation/NSLog.h"
#include "platform/photos/PHAssetCreationRequest.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/photos/PhotoLibraryTransaction.h"

void PhotoLibraryTransaction::enlist(const std::shared_ptr<PHAssetChangeRequest>& request)
{
    // Set before the transaction is looked up, so a request made outside one has a placeholder
    // too.
    request->m_placeholder = PHObjectPlaceholder { PhotoLibraryIndex::newLocalIdentifier() };
    if (auto* transaction = current())
        transaction->creations.push_back(request);
    else
        NSLog("Photos: a change request made outside performChanges does nothing");
}

PhotoLibraryTransaction*& PhotoLibraryTransaction::current()
{
    // One slot for each thread, null at first. It is returned by reference, so the same call
    // serves to read and to set it.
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
    // A second photo replaces the first; other types are dropped.
    if (type == PHAssetResourceType::photo)
        m_data = data;
}
