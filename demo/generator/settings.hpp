// The settings file: counts, timings, the dialogue script and picture positions,
// written as GBK with CRLF line ends.
#pragma once

#include <string>

namespace demo {

// Where every picture stands in the 700x500 animation box.
inline constexpr int kPictureLeft = 230;
inline constexpr int kPictureTop = 222;

// The file's text in UTF-8, with CRLF line ends.
std::string settings_text(int picture_count);
// Converts UTF-8 to GBK; throws std::runtime_error on text GBK cannot hold.
std::string to_gbk(const std::string& utf8);
void write_settings(const std::string& path, int picture_count);

}  // namespace demo
