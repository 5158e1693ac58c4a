#pragma once

#include "platform/graphics/UIImage.h"

#include <memory>
#include <string>

// Synthetic pictures for the benchmarks, the same on every run.
namespace ImagingFixtures {

// Smooth light and colour with fine grain and some edges, like a phone photograph.
std::shared_ptr<UIImage> photograph(int width = 4032, int height = 3024);
// A phone screenshot: uniform bars above and below and margins beside a busy middle.
std::shared_ptr<UIImage> borderedScreenshot(int width = 1170, int height = 2532);
// One colour everywhere.
std::shared_ptr<UIImage> uniform(int width = 4032, int height = 3024);
// Smooth colour gradients across the picture under a fine texture, so that no shortcut of a flat picture applies.
std::shared_ptr<UIImage> gradients(int width, int height);
// Gradients with fine detail at 4032 x 3024, so that the encoders have real work: made once, the same picture on
// every call.
std::shared_ptr<UIImage> detailedGradients();

// The folder the fixture files go to: $ZORVANTA_BENCH_DIR, else /tmp/zorvanta-bench.
std::string directory();
// The photograph as a JPEG of quality 0.9 in directory(), written on first use.
std::string photographPath();

}
