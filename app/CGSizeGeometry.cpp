#include "app/CGSizeGeometry.h"

CGSize CGSizeResize(CGSize size, CGSize bounds)
{
    double factor = bounds.width / size.width;
    if (size.height * factor > bounds.height)
        factor = bounds.height / size.height;
    return { size.width * factor, size.height * factor };
}

CGSize CGSizeMultiply(CGSize size, double factor) { return { size.width * factor, size.height * factor }; }
