#include "platform/graphics/ImageCodecs.h"

#include "platform/foundation/NSLog.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>
#include <libexif/exif-data.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, whose default ends the process. Ours
// jumps back to the setjmp in the function that started the work. Everything that must be
// cleaned up afterwards lives in the state structs below, outside the jumping frames, so no
// destructor is skipped and no local is left indeterminate by the jump.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool truncated { false };
    char message[JMSG_LENGTH_MAX] {};
};

void errorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, manager->message);
    longjmp(manager->jump, 1);
}

void emitMessage(j_common_ptr info, int level)
{
    // A premature end is only a warning to libjpeg, which fills the rest with grey; a picture
    // with a grey bottom is not what the file holds, so it counts as damage.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(info->err)->truncated = true;
}

void outputMessage(j_common_ptr) { }

void installErrorManager(ErrorManager& manager)
{
    jpeg_std_error(&manager.base);
    manager.base.error_exit = errorExit;
    manager.base.emit_message = emitMessage;
    manager.base.output_message = outputMessage;
}

struct DecodeState {
    jpeg_decompress_struct info {};
    ErrorManager error;
    bool created { false };
    std::shared_ptr<uint8_t[]> pixels;
    int width { 0 };
    int height { 0 };
    int orientation { 1 };
    int scaleEighths { 8 };
    bool cmyk { false };
    bool adobeInverted { false };

    ~DecodeState()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Adobe's CMYK JPEGs store the inks inverted, so that R = C * K / 255 gives the colour.
void convertCMYKRow(uint8_t* row, int width, bool inverted)
{
    for (int x = 0; x < width; ++x) {
        uint8_t* pixel = row + size_t(x) * 4;
        int c = pixel[0], m = pixel[1], y = pixel[2], k = pixel[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pixel[0] = uint8_t((y * k + 127) / 255);
        pixel[1] = uint8_t((m * k + 127) / 255);
        pixel[2] = uint8_t((c * k + 127) / 255);
        pixel[3] = 0xFF;
    }
}

// Decoding may hold the picture's raster and, beside it, as much again for libjpeg: a file
// with several scans keeps every coefficient of the picture until the last scan has come. The
// file is refused by its header when that would not be enough, or when the file is too short
// to be the picture the header describes, before libjpeg allocates anything large.
//
// At a reduced scale the raster is smaller but the coefficients are not: the budget is the raster a whole decode
// would give when such a decode is allowed at all (so a reduced decode never costs more than the whole one), and
// the reduced raster for a picture too large to decode whole.
bool fitsMemoryBudget(jpeg_decompress_struct& info, size_t fileLength, int scaleEighths)
{
    constexpr uint64_t allowance = uint64_t(64) << 20;
    uint64_t rasterBytes = uint64_t(info.image_width) * info.image_height * 4;
    if (scaleEighths < 8 && !CGImage::isWithinLimits(info.image_width, info.image_height))
        rasterBytes = uint64_t(jpegScaledSide(info.image_width, scaleEighths))
            * uint64_t(jpegScaledSide(info.image_height, scaleEighths)) * 4;
    uint64_t blocks = 0;
    uint64_t coefficientBytes = 0;
    for (int index = 0; index < info.num_components; ++index) {
        const jpeg_component_info& component = info.comp_info[index];
        blocks += uint64_t(component.width_in_blocks) * component.height_in_blocks;
        auto roundUp = [](uint64_t value, uint64_t step) { return (value + step - 1) / step * step; };
        coefficientBytes += roundUp(component.width_in_blocks, uint64_t(component.h_samp_factor))
            * roundUp(component.height_in_blocks, uint64_t(component.v_samp_factor)) * sizeof(JBLOCK);
    }
    // Huffman codes are at least one bit long, and every block's DC coefficient takes one.
    // Arithmetic coding has no such floor.
    if (!info.arith_code && uint64_t(fileLength) * 8 < blocks) {
        NSLog("JPEG: refused a picture of %u x %u pixels: %zu bytes cannot hold its %llu blocks", info.image_width,
            info.image_height, fileLength, static_cast<unsigned long long>(blocks));
        return false;
    }
    uint64_t budget = rasterBytes + allowance;
    if (jpeg_has_multiple_scans(&info) && coefficientBytes > budget) {
        NSLog("JPEG: refused a picture of %u x %u pixels: its coefficients need %llu bytes, more than the %llu allowed",
            info.image_width, info.image_height, static_cast<unsigned long long>(coefficientBytes),
            static_cast<unsigned long long>(budget));
        return false;
    }
    // libjpeg's own limit stands behind the estimate above.
    info.mem->max_memory_to_use = long(budget);
    return true;
}

bool runDecode(DecodeState& state, std::span<const uint8_t> bytes)
{
    if (setjmp(state.error.jump))
        return false;
    jpeg_create_decompress(&state.info);
    state.created = true;
    jpeg_mem_src(&state.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&state.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&state.info, JPEG_APP0 + 14, 0xFF);
    if (jpeg_read_header(&state.info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Decoded at a reduced scale, a picture larger than a raster may still give one; only the output must fit.
    if (state.scaleEighths == 8 && !CGImage::isAcceptableSize(state.info.image_width, state.info.image_height, "JPEG"))
        return false;
    if (!fitsMemoryBudget(state.info, bytes.size(), state.scaleEighths))
        return false;

    for (jpeg_saved_marker_ptr marker = state.info.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && state.orientation == 1)
            state.orientation = exifOrientationValue({ marker->data, marker->data_length });
        if (marker->marker == JPEG_APP0 + 14 && marker->data_length >= 5 && std::memcmp(marker->data, "Adobe", 5) == 0)
            state.adobeInverted = true;
    }

    J_COLOR_SPACE space = state.info.jpeg_color_space;
    state.cmyk = space == JCS_CMYK || space == JCS_YCCK;
    state.info.out_color_space = state.cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    // libjpeg-turbo's inverse DCT makes M x M pixels of each 8 x 8 block, the sides rounded up as jpegScaledSide
    // gives them. Only 8 x 8 has SIMD code on x86, so 5/8 to 7/8 decode slower than 8/8; the shrink after them,
    // from far fewer pixels, gains more than that.
    state.info.scale_num = unsigned(state.scaleEighths);
    state.info.scale_denom = 8;
    // A reduced picture is shrunk further by its caller: the fast transform and plain upsampling lose nothing
    // visible there.
    if (state.scaleEighths < 8) {
        state.info.dct_method = JDCT_IFAST;
        state.info.do_fancy_upsampling = FALSE;
        state.info.do_block_smoothing = FALSE;
    }
    jpeg_start_decompress(&state.info);
    if (state.error.truncated)
        return false;

    state.width = int(state.info.output_width);
    state.height = int(state.info.output_height);
    if (state.info.output_components != 4 || !CGImage::isAcceptableSize(state.width, state.height, "JPEG"))
        return false;
    size_t bytesPerRow = size_t(state.width) * 4;
    state.pixels = CGImage::allocateBytes(bytesPerRow * state.height);
    while (state.info.output_scanline < state.info.output_height) {
        JSAMPROW rows[8];
        JDIMENSION first = state.info.output_scanline;
        int count = 0;
        for (; count < 8 && first + count < state.info.output_height; ++count)
            rows[count] = state.pixels.get() + (first + count) * bytesPerRow;
        JDIMENSION read = jpeg_read_scanlines(&state.info, rows, JDIMENSION(count));
        if (state.error.truncated || read == 0)
            return false;
        if (state.cmyk) {
            for (JDIMENSION row = 0; row < read; ++row)
                convertCMYKRow(rows[row], state.width, state.adobeInverted);
        }
    }
    // The pixels are all read; what follows the last scan (the end marker) does not matter.
    return true;
}

// Compressed bytes collect in a vector owned by the caller, so an error midway leaves nothing
// for libjpeg to free.
struct VectorDestination {
    jpeg_destination_mgr base;
    std::vector<uint8_t>* output { nullptr };
    uint8_t buffer[64 * 1024];
};

void initDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = sizeof destination->buffer;
}

boolean emptyDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    destination->output->insert(
        destination->output->end(), destination->buffer, destination->buffer + sizeof destination->buffer);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = sizeof destination->buffer;
    return TRUE;
}

void terminateDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    size_t used = sizeof destination->buffer - destination->base.free_in_buffer;
    destination->output->insert(destination->output->end(), destination->buffer, destination->buffer + used);
}

struct EncodeState {
    jpeg_compress_struct info {};
    ErrorManager error;
    VectorDestination destination;
    bool created { false };
    std::vector<uint8_t> output;
    std::vector<uint8_t> flattenedRow;

    ~EncodeState()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

bool runEncode(EncodeState& state, const CGImage& raster, int quality)
{
    if (setjmp(state.error.jump))
        return false;
    jpeg_create_compress(&state.info);
    state.created = true;
    state.destination.base.init_destination = initDestination;
    state.destination.base.empty_output_buffer = emptyDestination;
    state.destination.base.term_destination = terminateDestination;
    state.destination.output = &state.output;
    state.info.dest = &state.destination.base;
    state.info.image_width = JDIMENSION(raster.width());
    state.info.image_height = JDIMENSION(raster.height());
    state.info.input_components = 4;
    state.info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&state.info);
    jpeg_set_quality(&state.info, quality, TRUE);
    jpeg_start_compress(&state.info, TRUE);
    bool flatten = !raster.isOpaque();
    const uint8_t* pixels = raster.data().data();
    while (state.info.next_scanline < state.info.image_height) {
        const uint8_t* source = pixels + size_t(state.info.next_scanline) * raster.bytesPerRow();
        JSAMPROW row = const_cast<JSAMPROW>(source);
        if (flatten) {
            // Premultiplied colour over white: c + (255 - alpha).
            uint8_t* out = state.flattenedRow.data();
            for (int x = 0; x < raster.width(); ++x) {
                int inverse = 255 - source[x * 4 + 3];
                out[x * 4 + 0] = uint8_t(source[x * 4 + 0] + inverse);
                out[x * 4 + 1] = uint8_t(source[x * 4 + 1] + inverse);
                out[x * 4 + 2] = uint8_t(source[x * 4 + 2] + inverse);
                out[x * 4 + 3] = 0xFF;
            }
            row = out;
        }
        jpeg_write_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_compress(&state.info);
    return true;
}

}

int exifOrientationValue(std::span<const uint8_t> payload)
{
    if (payload.size() < 6 || std::memcmp(payload.data(), "Exif\0\0", 6) != 0)
        return 1;
    ExifData* exif = exif_data_new();
    if (!exif)
        return 1;
    // Read as it is: libexif would otherwise add and "fix" entries we never look at.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, payload.data(), static_cast<unsigned int>(payload.size()));
    int value = 1;
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
        value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    exif_data_unref(exif);
    return value;
}

std::optional<std::string> exifDateTimeOriginal(std::span<const uint8_t> payload)
{
    if (payload.size() < 6 || std::memcmp(payload.data(), "Exif\0\0", 6) != 0)
        return std::nullopt;
    ExifData* exif = exif_data_new();
    if (!exif)
        return std::nullopt;
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, payload.data(), static_cast<unsigned int>(payload.size()));
    std::optional<std::string> value;
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
    if (entry && entry->format == EXIF_FORMAT_ASCII && entry->size >= 19)
        value = std::string(reinterpret_cast<const char*>(entry->data), 19);
    exif_data_unref(exif);
    return value;
}

std::optional<JPEGHeader> probeJPEG(std::span<const uint8_t> bytes)
{
    DecodeState state;
    installErrorManager(state.error);
    state.info.err = &state.error.base;
    JPEGHeader header;
    if (setjmp(state.error.jump))
        return std::nullopt;
    jpeg_create_decompress(&state.info);
    state.created = true;
    jpeg_mem_src(&state.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&state.info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&state.info, TRUE) != JPEG_HEADER_OK)
        return std::nullopt;
    header.width = int(state.info.image_width);
    header.height = int(state.info.image_height);
    for (jpeg_saved_marker_ptr marker = state.info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1)
            continue;
        std::span<const uint8_t> payload { marker->data, marker->data_length };
        if (header.orientation == 1)
            header.orientation = exifOrientationValue(payload);
        if (!header.dateTimeOriginal)
            header.dateTimeOriginal = exifDateTimeOriginal(payload);
    }
    return header;
}

int64_t jpegScaledSide(int64_t side, int scaleEighths) { return (side * scaleEighths + 7) / 8; }

int jpegScaleEighthsCovering(int64_t width, int64_t height, double minimumWidth, double minimumHeight)
{
    for (int eighths = 1; eighths < 8; ++eighths) {
        if (double(jpegScaledSide(width, eighths)) >= minimumWidth
            && double(jpegScaledSide(height, eighths)) >= minimumHeight)
            return eighths;
    }
    return 8;
}

std::optional<DecodedPicture> decodeJPEG(std::span<const uint8_t> bytes, int scaleEighths)
{
    DecodeState state;
    state.scaleEighths = std::clamp(scaleEighths, 1, 8);
    installErrorManager(state.error);
    state.info.err = &state.error.base;
    if (!runDecode(state, bytes)) {
        if (state.error.message[0])
            NSLog("JPEG: cannot decode the picture: %s", state.error.message);
        else if (state.error.truncated)
            NSLog("JPEG: cannot decode the picture: the file ends before the picture does");
        return std::nullopt;
    }
    auto raster = CGImage::makeNative(state.width, state.height, true, state.width * 4, std::move(state.pixels));
    if (!raster)
        return std::nullopt;
    return DecodedPicture { std::move(raster), UIImageOrientationFromEXIF(state.orientation) };
}

std::optional<NSData> encodeJPEG(const CGImage& raster, int quality)
{
    EncodeState state;
    installErrorManager(state.error);
    state.info.err = &state.error.base;
    state.flattenedRow.resize(size_t(raster.width()) * 4);
    if (!runEncode(state, raster, quality)) {
        NSLog("JPEG: encoding a picture of %d x %d pixels failed", raster.width(), raster.height());
        return std::nullopt;
    }
    return NSData(std::move(state.output));
}
