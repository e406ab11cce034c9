// Fixtures the tests make themselves: GIFs written with giflib's encoder, settings files written as
// GBK bytes, and a temporary run directory that holds them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct GifFrame {
    int delay_cs = 10;        // hundredths of a second
    int disposal = 1;
    int transparent = -1;     // palette index, -1 for none
    std::vector<std::uint8_t> indexes;  // width * height of the logical screen
};

// A GIF of width x height with a palette of 0xRRGGBB colours (padded to a power of two).
std::vector<std::uint8_t> make_gif(int width, int height, const std::vector<std::uint32_t>& palette,
                                   const std::vector<GifFrame>& frames);

// A GIF of `frames` frames of `delay_cs` each: a coloured square on a transparent background, with
// the top-left pixel left uncovered (white key).
std::vector<std::uint8_t> simple_gif(int frames, int delay_cs, int size = 20);

std::string gbk(const std::string& utf8);

// A run directory in a fresh temporary folder, with a data directory below it.
class RunDirectory {
public:
    RunDirectory();
    ~RunDirectory();
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    const std::filesystem::path& path() const { return root_; }
    // The settings file, written from UTF-8 text as GBK with CR LF line ends.
    void write_settings(const std::string& utf8_text) const;
    void write_picture(int number, const std::vector<std::uint8_t>& bytes) const;
    void write_file(const std::string& utf8_relative, const std::string& bytes) const;

private:
    std::filesystem::path root_;
};

}  // namespace fixtures
