// The settings file: counts, timings, the dialogue script and picture positions,
// written as GBK with CRLF line ends.
#pragma once

#include <string>

namespace demo {

// Where every picture stands in the 700x500 animation box.
inline constexpr int kPictureLeft = 230;
inline constexpr int kPictureTop = 222;

// Throws std::runtime_error when the file cannot be written.
void write_settings(const std::string& path, int picture_count);

}  // namespace demo
