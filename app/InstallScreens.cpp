#include "app/InstallScreens.h"

void installScreens() { }
