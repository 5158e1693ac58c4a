#include "platform/media/AVCaptureDevice.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSLog.h"
#include "platform/media/CameraDevice.h"

#include <atomic>

namespace {

std::atomic<AVAuthorizationStatus>& videoStatus()
{
    static std::atomic<AVAuthorizationStatus> status { AVAuthorizationStatus::NotDetermined };
    return status;
}

bool isVideo(const std::string& mediaType) { return mediaType == AVMediaTypeVideo; }

}

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const std::string& mediaType)
{
    return isVideo(mediaType) ? videoStatus().load() : AVAuthorizationStatus::Restricted;
}

void AVCaptureDevice::requestAccessForMediaType(const std::string& mediaType, std::function<void(bool)> handler)
{
    bool isVideoRequest = isVideo(mediaType);
    dispatch_async(DispatchQueue::global(), [isVideoRequest, handler = std::move(handler)] {
        if (!isVideoRequest) {
            handler(false);
            return;
        }
        auto device = CameraDevice::defaultDevice();
        if (!device) {
            handler(false);
            return;
        }
        auto failure = device->probe();
        if (failure)
            NSLog("AVCaptureDevice: camera access denied: %s", failure->localizedDescription().c_str());
        videoStatus() = failure ? AVAuthorizationStatus::Denied : AVAuthorizationStatus::Authorized;
        handler(!failure);
    });
}

void AVCaptureDevice::resetAuthorizationStatusForTesting() { videoStatus() = AVAuthorizationStatus::NotDetermined; }
