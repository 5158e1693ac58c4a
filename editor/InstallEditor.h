#pragma once

#include <functional>

// Plugs the editor into the search's factories (the editor a picture source gets, the editor a cancelled search
// opens), into the navigation controller's Back (which recognises the results browser through the check the browser
// registered with the search), and hands its warm-up to `setWarmUp` (the home screen's seam, which lives above this
// library). Called once at start-up.
void installEditor(const std::function<void(std::function<void()>)>& setWarmUp);
