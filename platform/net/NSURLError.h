#pragma once

#include "platform/foundation/NSError.h"

#include <cstdint>
#include <string>

inline constexpr char NSURLErrorDomain[] = "NSURLErrorDomain";

// The codes the URL loading system reports, with the platform's values.
enum NSURLErrorCode : int64_t {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorResourceUnavailable = -1008,
    NSURLErrorNotConnectedToInternet = -1009,
    NSURLErrorRedirectToNonExistentLocation = -1010,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorCannotDecodeContentData = -1016,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateHasBadDate = -1201,
    NSURLErrorServerCertificateUntrusted = -1202,
    NSURLErrorServerCertificateHasUnknownRoot = -1203,
    NSURLErrorServerCertificateNotYetValid = -1204,
};

// An error of NSURLErrorDomain with the platform's sentence for the code, the failing URL under
// NSErrorFailingURLStringKey, and `reason` (what the transport said) as the failure reason.
NSError NSURLErrorMake(NSURLErrorCode, const std::string& failingURL = {}, const std::string& reason = {});
