/*
 * Performing the activity runs the base class's implementation with nothing added.
 */
#include "browser/results/OpenInSafariActivity.h"

void OpenInSafariActivity::performActivity() { UISafariActivity::performActivity(); }
