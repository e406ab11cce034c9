// The fixed palette every picture shares: the character's colours, white, and
// ramps between the colour pairs that meet at anti-aliased edges.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "raster.hpp"

namespace demo {

namespace colour {
inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb outline{84, 54, 58};
inline constexpr Rgb body{255, 214, 176};
inline constexpr Rgb shade{243, 180, 144};
inline constexpr Rgb belly{255, 231, 204};
inline constexpr Rgb gloss{255, 243, 228};
inline constexpr Rgb cheek{255, 160, 162};
inline constexpr Rgb mouth{190, 70, 86};
inline constexpr Rgb tongue{255, 128, 140};
inline constexpr Rgb leaf{132, 200, 104};
inline constexpr Rgb stem{94, 164, 80};
inline constexpr Rgb blue{118, 150, 232};
inline constexpr Rgb heart{240, 92, 118};
inline constexpr Rgb yellow{255, 204, 80};
inline constexpr Rgb cookie{214, 150, 86};
inline constexpr Rgb bubble{234, 241, 252};
inline constexpr Rgb tear{148, 204, 246};
inline constexpr Rgb sparkle{250, 250, 250};
}  // namespace colour

class Palette {
public:
    static constexpr uint8_t transparent = 0;  // the GIF's transparent index
    static constexpr uint8_t white = 1;        // opaque white, used to clear covered pixels

    Palette();
    // The entry closest to `c`, never the transparent one.
    uint8_t nearest(Rgb c);
    // 256 entries; those past the used ones repeat the outline colour and are never referenced.
    const std::vector<Rgb>& entries() const { return entries_; }

private:
    std::vector<Rgb> entries_;
    int used_ = 0;
    std::unordered_map<uint32_t, uint8_t> cache_;
};

}  // namespace demo
