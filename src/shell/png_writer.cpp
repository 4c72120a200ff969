/*
 * Writes a client image as an 8-bit RGB PNG and reads a PNG back into the same pixel form, with
 * libpng doing the coding. The public functions own the buffers, the libpng structs and the
 * message text; encode and decode make the calls that can fail midway. A libpng error jumps back
 * into that step, which returns false, and its caller then frees the structs and reports the path
 * with the reason.
 */
#include "shell/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "modelio/modelio.h"

namespace orlesk::shell {
namespace {

// Large enough for any screen, small enough that width x height x 4 cannot
// overflow or exhaust memory on a hostile header.
constexpr png_uint_32 kMaxSide = 32768;
// At three bytes a pixel, 2^27 pixels take 402653184 bytes. Two sides of 32768 would give 2^30
// pixels, so the side limit alone does not hold the memory down.
constexpr std::size_t kMaxPixels = std::size_t(1) << 27;

struct PngMessage {
  char text[256] = "";
};

void onError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngMessage*>(png_get_error_ptr(png));
  if (sink) std::snprintf(sink->text, sizeof sink->text, "%s", message ? message : "libpng error");
  // libpng requires that an error handler does not return; this jump lands at the setjmp in encode
  // or decode.
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

Result failureAt(const std::string& path, const std::string& what) {
  return failure(path + ": " + what);
}

// The file is composed in memory and then written whole, as every output.
// A full vector cannot grow: bad_alloc must not cross libpng's C frames.
void appendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<png_byte>*>(png_get_io_ptr(png));
  // png_error leaves by a jump, and a jump out of the catch block would leave the exception
  // unfinished, so a flag carries the failure out first.
  bool grown = true;
  try {
    out->insert(out->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) png_error(png, "out of memory");
}

// With a null pointer in its place libpng would install its own flush, which takes the vector for
// a FILE.
void flushNothing(png_structp) {}

// libpng reports errors by longjmp to here; only C frames lie in between,
// and every C++ object touched lives in the caller.
bool encode(png_structp png, png_infop info, std::vector<png_byte>& file, const ClientImage& image,
            std::vector<png_byte>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &file, appendBytes, flushNothing);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* src = image.pixels.data() + std::size_t(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      // 0x00D62728 is written as the bytes D6, 27, 28; the top byte is dropped.
      row[3 * std::size_t(x) + 0] = png_byte(src[x] >> 16);
      row[3 * std::size_t(x) + 1] = png_byte(src[x] >> 8);
      row[3 * std::size_t(x) + 2] = png_byte(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return true;
}

// Lives in readPng's frame, so a jump back into decode leaves the vectors whole, to be destroyed
// normally.
struct Decoded {
  png_uint_32 width = 0, height = 0;
  std::vector<png_byte> bytes;
  std::vector<png_bytep> rows;
  std::string problem;
};

bool decode(png_structp png, png_infop info, std::FILE* file, Decoded& d) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // readPng has already read the 8 signature bytes; untold, libpng would look for them in the data
  // that follows.
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  d.width = png_get_image_width(png, info);
  d.height = png_get_image_height(png, info);
  if (d.width == 0 || d.height == 0 || std::size_t(d.width) * d.height > kMaxPixels) {
    d.problem = "image too large";
    return false;
  }
  const int colourType = png_get_color_type(png, info);
  // From here on, palette, grey, 16-bit and alpha forms are brought to three 8-bit channels. The
  // requests must precede png_read_update_info, after which the row size describes converted rows.
  // Alpha is dropped without blending.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // readPng steps through the bytes three at a time with no gaps between rows; this check makes
  // that hold.
  if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8 ||
      rowBytes != 3 * std::size_t(d.width)) {
    d.problem = "unsupported pixel format";
    return false;
  }
  // A bad_alloc here crosses no libpng frame and is caught in readPng. The row pointers aim into
  // bytes, so it must not be resized once they are set.
  d.bytes.resize(rowBytes * d.height);
  d.rows.resize(d.height);
  for (png_uint_32 y = 0; y < d.height; ++y) d.rows[y] = d.bytes.data() + rowBytes * y;
  png_read_image(png, d.rows.data());
  // Reads on to the end chunk, so a file cut short after its pixels is refused.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

Result writePng(const std::string& path, const ClientImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) {
    return failureAt(path, "empty or inconsistent image");
  }
  PngMessage message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  std::vector<png_byte> file;
  if (info) {
    try {
      std::vector<png_byte> row(3 * std::size_t(image.width));
      ok = encode(png, info, file, image, row);
    } catch (const std::bad_alloc&) {
      std::snprintf(message.text, sizeof message.text, "out of memory");
    }
  } else {
    std::snprintf(message.text, sizeof message.text, "cannot start the PNG encoder");
  }
  // Success, a libpng error and a caught bad_alloc all meet here, so the structs are freed once on
  // each path.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (!ok) return failureAt(path, message.text);
  return writeWholeFile(path, file);
}

Result readPng(const std::string& path, ClientImage& out) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return failureAt(path, std::strerror(errno));
  }
  png_byte signature[8];
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return failureAt(path, "not a PNG file");
  }
  PngMessage message;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  Decoded d;
  bool ok = false;
  if (info) {
    try {
      ok = decode(png, info, file.get(), d);
    } catch (const std::bad_alloc&) {
      d.problem = "out of memory";
    }
  } else {
    d.problem = "cannot start the PNG decoder";
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  // A reason set by decode or by the code above goes first; an empty one means libpng failed and
  // onError kept its text.
  if (!ok) return failureAt(path, !d.problem.empty() ? d.problem : std::string(message.text));
  ClientImage image;
  image.width = int(d.width);
  image.height = int(d.height);
  image.pixels.resize(std::size_t(d.width) * d.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const png_byte* p = d.bytes.data() + 3 * i;
    image.pixels[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // Moved in last, so out keeps its old picture on each failure return above.
  out = std::move(image);
  return {};
}

}  // namespace orlesk::shell
