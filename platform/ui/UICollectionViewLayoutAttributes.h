#pragma once

#include "platform/graphics/CGRect.h"
#include "platform/ui/NSIndexPath.h"

#include <string>

enum class UICollectionElementCategory {
    Cell,
    SupplementaryView,
};

inline constexpr const char* UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

// Where one element of a collection view goes: a cell, or a supplementary view of a kind (header, footer).
struct UICollectionViewLayoutAttributes {
    UICollectionElementCategory category { UICollectionElementCategory::Cell };
    // Empty for cells.
    std::string kind;
    NSIndexPath indexPath;
    CGRect frame;
    double alpha { 1 };
    bool hidden { false };
    int64_t zIndex { 0 };
};
