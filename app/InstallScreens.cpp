#include "app/InstallScreens.h"

#include "browser/results/InstallResultsBrowser.h"

void installScreens() { installResultsBrowser(); }
