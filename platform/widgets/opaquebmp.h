#pragma once
// An opaque picture written as a BMP file by our own code: the program draws a few small pictures
// at start-up and keeps them as named resources, and Qt's image writer looks for image plug-ins
// at every call (half a million instructions the first time, twenty times the writing of a small
// picture after).

#include <string>

namespace qor {

class TRasterImage;

// Image as an uncompressed 24-bit BMP file, bottom line first: its pixels read back exactly when
// they are opaque (alpha is not kept).
std::string OpaqueBmp(const TRasterImage& Image);

}  // namespace qor
