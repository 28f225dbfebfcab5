#pragma once

// Picture size from a file header, read before decoding so a hostile download that claims a huge
// size is refused without allocating it. PNG and JPEG only (what picture services send).

#include <cstdint>
#include <span>

namespace crumble {

// False when the bytes are neither a PNG nor a JPEG header with a size.
bool ImageHeaderSize(std::span<const std::uint8_t> bytes, int& width, int& height);

}  // namespace crumble
