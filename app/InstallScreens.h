#pragma once

// Plugs the screens of the areas above the search (the editor, the results browser, the page-images grid) into
// the search's factories and the home screen. The application and the extension call it once at start-up, before
// the first screen; tests that run the whole road call it too. Each area adds one line here.
void installScreens();
