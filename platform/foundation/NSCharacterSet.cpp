#include "platform/foundation/NSCharacterSet.h"

namespace {

constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view digits = "0123456789";

constexpr NSCharacterSet alphanumericsWith(std::string_view extra)
{
    return NSCharacterSet::characterSetWithCharactersInString(letters)
        .unionWith(NSCharacterSet::characterSetWithCharactersInString(digits))
        .unionWith(NSCharacterSet::characterSetWithCharactersInString(extra));
}

}

NSCharacterSet NSCharacterSet::URLHostAllowedCharacterSet() { return alphanumericsWith("!$&'()*+,-.:;=[]_~"); }

NSCharacterSet NSCharacterSet::URLPathAllowedCharacterSet() { return alphanumericsWith("!$&'()*+,-./:=@_~"); }

NSCharacterSet NSCharacterSet::URLQueryAllowedCharacterSet() { return alphanumericsWith("!$&'()*+,-./:;=?@_~"); }

NSCharacterSet NSCharacterSet::URLFragmentAllowedCharacterSet() { return URLQueryAllowedCharacterSet(); }

NSCharacterSet NSCharacterSet::URLUserAllowedCharacterSet() { return alphanumericsWith("!$&'()*+,-.;=_~"); }

NSCharacterSet NSCharacterSet::URLPasswordAllowedCharacterSet() { return URLUserAllowedCharacterSet(); }

NSCharacterSet NSCharacterSet::alphanumericCharacterSet() { return alphanumericsWith({}); }

NSCharacterSet NSCharacterSet::URLUnreservedCharacterSet() { return alphanumericsWith("-._~"); }
