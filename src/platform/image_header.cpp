/*
 * Reads width and height from the first bytes of a PNG or by walking the segments of a JPEG; w and
 * h are written only when it returns true.
 */
#include "platform/image_header.h"

#include <algorithm>
#include <cstddef>

namespace crumble {

bool ImageHeaderSize(std::span<const std::uint8_t> b, int& w, int& h) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    auto be32 = [&](std::size_t i) {
        return (static_cast<std::uint32_t>(b[i]) << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3];
    };
    if (b.size() >= 24 && std::equal(kPng, kPng + 8, b.begin())) {
        const std::uint32_t pw = be32(16), ph = be32(20);
        // Checked while still unsigned: 3000000000 would turn negative as an int.
        if (pw > 1u << 20 || ph > 1u << 20) return false;
        w = static_cast<int>(pw);
        h = static_cast<int>(ph);
        return true;
    }
    if (b.size() >= 4 && b[0] == 0xff && b[1] == 0xd8) {
        std::size_t i = 2;
        // The furthest byte read below is i + 8, so this keeps every read inside the data.
        while (i + 9 < b.size()) {
            if (b[i] != 0xff) return false;
            const std::uint8_t marker = b[i + 1];
            // Extra 0xff bytes may pad a marker; step over them one at a time.
            if (marker == 0xff) {
                ++i;
                continue;
            }
            const std::size_t len = (static_cast<std::size_t>(b[i + 2]) << 8) | b[i + 3];
            const bool sof =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (sof) {
                h = (b[i + 5] << 8) | b[i + 6];
                w = (b[i + 7] << 8) | b[i + 8];
                return true;
            }
            if (len < 2) return false;
            // The length counts its own two bytes but not the marker: at i = 2 with length 16, the
            // next marker is at 20.
            i += 2 + len;
        }
    }
    return false;
}

}  // namespace crumble
