#include "app/InstallScreens.h"

#include "browser/pageimages/InstallPageImages.h"

void installScreens() { installPageImages(); }
