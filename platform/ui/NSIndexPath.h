#pragma once

#include <compare>
#include <cstdint>

// A place in a list of sections: the section and the row (tables) or item (collections) within it. Ordered by
// section, then row.
struct NSIndexPath {
    int64_t section { 0 };
    int64_t row { 0 };

    static NSIndexPath forRow(int64_t row, int64_t section) { return { section, row }; }
    static NSIndexPath forItem(int64_t item, int64_t section) { return { section, item }; }
    int64_t item() const { return row; }

    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};
