// The file layer: program paths (GBK, backslashes) mapped to the native file system, whole-file reads
// and the run directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "core.h"
#include "files.h"

namespace rt {
namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A backslash that stands as a character of its own becomes a slash; the second byte of a GBK
// double-byte character (0x5C in 運 or 誠) is left alone.
std::string with_slashes(std::string_view gbk) {
    std::string out(gbk);
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 0x81 && c <= 0xFE) {
            ++i;
        } else if (c == '\\') {
            out[i] = '/';
        }
    }
    return out;
}

}  // namespace

std::string native_path(std::string_view program_path) {
    // The run directory is the folder's name as it is on disk, whatever bytes it holds: it is kept,
    // and only what the program built after it from its own texts is mapped.
    std::string base;
    const Text run = get_run_directory();
    if (program_path.substr(0, run.size()) == run &&
        (program_path.size() == run.size() || program_path[run.size()] == '\\')) {
        base = run;
        program_path.remove_prefix(run.size());
    }
    const std::string mapped = with_slashes(program_path);
    const std::string raw = base + mapped;
    std::string utf8;
    const bool converted = utf8_from_gbk_exact(mapped, utf8);
    utf8.insert(0, base);
    if (converted && exists(utf8)) return utf8;
    if (exists(raw)) return raw;
    return converted ? utf8 : raw;
}

int open_regular_file(const std::string& native, std::int64_t& size) {
    // Non-blocking, so that a FIFO in a file's place cannot stall the program.
    int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

ByteSet read_file(std::string_view path) {
    ByteSet bytes;
    if (path.empty()) return bytes;
    std::int64_t size = 0;
    int fd = open_regular_file(native_path(path), size);
    if (fd < 0) return bytes;
    if (size <= 0 || size > kMaxFileBytes) {
        ::close(fd);
        return bytes;
    }
    bytes.resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bytes.clear();
            break;
        }
        if (n == 0) break;  // the file got shorter: keep what was read
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!bytes.empty()) bytes.resize(got);
    return bytes;
}

Text get_run_directory() {
    if (runtime_exists() && runtime().run_directory_override) return *runtime().run_directory_override;
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string exe(buffer, static_cast<size_t>(n));
    // The folder's own bytes, as they are on disk: the file layer knows them at the start of a path.
    return exe.substr(0, exe.rfind('/') == std::string::npos ? 0 : exe.rfind('/'));
}

}  // namespace rt
