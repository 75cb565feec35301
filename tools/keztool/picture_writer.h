#pragma once
// Pictures written in the format their file name's extension names, with
// the engine's own writers, for the commands that write pictures.

#include <cstdint>

class BOStream;
class Image;

// The formats written: .bmp, .pcx, .tga, .zar, .jpg and .jpeg, in any
// letter case.
constexpr const char* pictureExtensions = ".bmp, .pcx, .tga, .zar, .jpg or .jpeg";

// Whether a writer exists for the extension of path.
bool hasPictureWriter(const char* path);

// Writes image into out in the format of path's extension: a PCX file is
// palettised first when the picture is not 8-bit, a TGA file takes 32 bits
// where the picture has alpha, else 24, and a JPEG file the quality (0 to
// 100). The bytes written; 0 or less when nothing could be.
std::int32_t writePicture(Image& image, const char* path, std::int32_t quality, BOStream& out);

// Writes image as writePicture does into the file at path, a path of the
// system taken as it stands (relative to the current folder): a file whose
// name differs only in letter case is another file. Whole or not at all:
// written aside, under a name no file has yet (path with ".tmp", else with
// ".tmp1", ".tmp2" and so on, cut as writeWholeFile cuts them), and put in
// place only when every byte was taken, so that a failed write leaves the
// file that was there (or none) and no file of the user's is written over
// but the one named. Something other than a file in path's place is
// refused. opened, where given, tells whether the aside file could be made.
bool writePictureFile(Image& image, const char* path, std::int32_t quality, bool* opened = nullptr);
