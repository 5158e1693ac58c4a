#pragma once

#include <memory>

class NSExtensionItem;

// The share sheets' last item: one attachment of empty data under the application's own type identifier, by which
// the application's share extension knows the share comes from the application.
std::shared_ptr<NSExtensionItem> makeShareMarkerItem();
