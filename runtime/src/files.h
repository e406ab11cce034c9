#pragma once

#include <cstdint>
#include <string>

namespace rt {

// Larger files give an empty byte set instead of exhausting memory.
constexpr std::int64_t kMaxFileBytes = 256ll * 1024 * 1024;

// Opens a regular file read-only; -1 for anything else. size receives its length.
int open_regular_file(const std::string& native, std::int64_t& size);

}  // namespace rt
