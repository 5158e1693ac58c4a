#pragma once

#include <string>

// Names an asset that a change request creates: its identifier is the new asset's, once the changes are done.
struct PHObjectPlaceholder {
    std::string localIdentifier;
};
