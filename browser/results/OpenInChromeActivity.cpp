/*
 * Performing the activity runs the base class's implementation with nothing added.
 */
#include "browser/results/OpenInChromeActivity.h"

void OpenInChromeActivity::performActivity() { UIChromeActivity::performActivity(); }
