// Any bytes as a settings file: the reader and the number conversion never crash or hang, and every
// value they give fits its buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/fuzz-ini-XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        return std::string(name);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::string text(reinterpret_cast<const char*>(data), size);
    // Section and key taken from the input itself, so matching lines are found now and then.
    size_t cut = text.find('\n');
    std::string section = text.substr(0, std::min<size_t>(cut, 8));
    std::string key = cut == std::string::npos ? "k" : text.substr(cut + 1, 4);
    for (const auto& [s, k] : {std::pair{section, key}, std::pair{std::string("a"), std::string("k")}}) {
        rt::OptText value = rt::read_ini_value(path, s, k);
        if (value && (value->empty() || value->size() > 10239)) std::abort();
    }
    rt::truncate_number(rt::to_number(text));
    return 0;
}
