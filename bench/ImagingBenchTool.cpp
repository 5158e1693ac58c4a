// One step of the picture path per process, timed by imaging-side-by-side.sh next to the same step
// done by djpeg, ImageMagick and libvips.
//   imaging_bench_tool start            does nothing: the cost of starting the process
//   imaging_bench_tool fixture          writes the photograph JPEG, prints its path
//   imaging_bench_tool decode FILE      decodes FILE
//   imaging_bench_tool upload FILE OUT  FILE to the upload JPEG (longest side 320, quality 0.5) in OUT
//   imaging_bench_tool fit whole|scaled SIDE FILE OUT
//                                       FILE to a JPEG of SIDE pixels on its longer side (quality 0.5) in OUT,
//                                       decoded whole or at a reduced scale

#include "bench/FittedPicture.h"
#include "bench/ImagingFixtures.h"
#include "imaging/ImageHelper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "start") == 0)
        return 0;
    if (argc == 2 && std::strcmp(argv[1], "fixture") == 0) {
        std::printf("%s\n", ImagingFixtures::photographPath().c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "decode") == 0)
        return UIImage::imageWithContentsOfFile(argv[2]) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "upload") == 0) {
        auto image = ImageHelper::fastNormalizeImageOrientation(UIImage::imageWithContentsOfFile(argv[2]));
        auto small = ImageHelper::resizeImage(image, 320);
        auto jpeg = small ? UIImageJPEGRepresentation(*small, 0.5) : std::nullopt;
        return jpeg && jpeg->writeToFileAtomically(argv[3]) ? 0 : 1;
    }
    if (argc == 6 && std::strcmp(argv[1], "fit") == 0) {
        auto bytes = NSData::contentsOfFile(argv[4]);
        auto picture = bytes ? fittedPicture(*bytes, std::atof(argv[3]), std::strcmp(argv[2], "scaled") == 0) : nullptr;
        auto jpeg = picture ? UIImageJPEGRepresentation(*picture, 0.5) : std::nullopt;
        return jpeg && jpeg->writeToFileAtomically(argv[5]) ? 0 : 1;
    }
    std::fprintf(stderr,
        "usage: imaging_bench_tool start | fixture | decode FILE | upload FILE OUT | fit whole|scaled SIDE FILE OUT\n");
    return 2;
}
