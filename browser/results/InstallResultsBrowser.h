#pragma once

// Makes the results browser the searching screen's next screen for a lead result (and what it recognises as an
// older browser to replace). Called once at start-up by installScreens(); nothing in the extension.
void installResultsBrowser();
