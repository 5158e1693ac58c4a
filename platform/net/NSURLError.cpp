#include "platform/net/NSURLError.h"

namespace {

const char* sentence(NSURLErrorCode code)
{
    switch (code) {
    case NSURLErrorCancelled:
        return "cancelled";
    case NSURLErrorBadURL:
        return "unsupported URL";
    case NSURLErrorTimedOut:
        return "The request timed out.";
    case NSURLErrorUnsupportedURL:
        return "unsupported URL";
    case NSURLErrorCannotFindHost:
        return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost:
        return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost:
        return "The network connection was lost.";
    case NSURLErrorHTTPTooManyRedirects:
        return "too many HTTP redirects";
    case NSURLErrorResourceUnavailable:
        return "The requested resource is not available.";
    case NSURLErrorNotConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case NSURLErrorRedirectToNonExistentLocation:
        return "The server redirected to a location that does not exist.";
    case NSURLErrorBadServerResponse:
        return "The server returned an invalid response.";
    case NSURLErrorCannotDecodeContentData:
        return "The data could not be decoded.";
    case NSURLErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NSURLErrorServerCertificateHasBadDate:
        return "The certificate for this server has expired.";
    case NSURLErrorServerCertificateUntrusted:
        return "The certificate for this server is invalid.";
    case NSURLErrorServerCertificateHasUnknownRoot:
        return "The certificate for this server was signed by an unknown certifying authority.";
    case NSURLErrorServerCertificateNotYetValid:
        return "The certificate for this server is not yet valid.";
    default:
        return "An unknown error occurred.";
    }
}

}

NSError NSURLErrorMake(NSURLErrorCode code, const std::string& failingURL, const std::string& reason)
{
    NSError error = NSError::make(NSURLErrorDomain, code, sentence(code));
    if (!failingURL.empty())
        error.userInfo[NSURLErrorFailingURLStringErrorKey] = failingURL;
    if (!reason.empty())
        error.userInfo[NSLocalizedFailureReasonErrorKey] = reason;
    return error;
}
