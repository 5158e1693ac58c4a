#pragma once

#include "platform/ui/NSLayoutConstraint.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The visual format language of layout constraints: one row or column of views per string.
//
//   [H:|V:] [| connection] view (connection view)* [connection |]
//   view        [name] or [name(predicate, ...)]         size of the view
//   connection  nothing (flush), - (standard spacing: 8 between views, 20 to the superview),
//               -predicate- or -(predicate, ...)-         the gap
//   predicate   [== | <= | >=] (number | metric | view name) [@ (number | metric)]
//
// "|" is the superview of the view next to it. A view name in a size predicate means that view's size;
// in a gap it is an error. Names are letters, digits and underscores, not starting with a digit; a name
// found among the metrics is a metric. Spaces are ignored. Alignment options add, for every two views
// that follow each other, a constraint that aligns them on each attribute named.
namespace VisualFormat {

// Empty, with a log line naming the place, when the format cannot be read, names an unknown view or
// metric, uses "|" next to a view without a superview, or asks for an alignment along the row's own axis.
std::vector<std::shared_ptr<NSLayoutConstraint>> constraints(std::string_view format, NSLayoutFormatOptions,
    const std::map<std::string, double>& metrics, const std::map<std::string, std::shared_ptr<UIView>>& views);

inline constexpr double standardSpacing = 8;
inline constexpr double standardSuperviewSpacing = 20;

}
