#pragma once

class NSHTTPCookieStorage;
class NSHTTPURLResponse;
class NSMutableURLRequest;
class NSURLCache;
class NSURLConnection;
class NSURLConnectionDataDelegate;
class NSURLConnectionDelegate;
class NSURLRequest;
class NSURLResponse;
struct NSCachedURLResponse;
struct NSHTTPCookie;
