#pragma once

// Plugs the page-images grid into the shared image download delegate: from then on a URL that is no picture turns
// the screen that was given it into the grid of that page's pictures.
void installPageImages();
