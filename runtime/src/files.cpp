// The file layer: program paths (GBK, backslashes) mapped to the native file system, whole-file reads
// and the run directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "core.h"
#include "files.h"

namespace rt {
namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string native_path(std::string_view program_path) {
    std::string raw(program_path);
    std::replace(raw.begin(), raw.end(), '\\', '/');
    std::string utf8;
    bool converted = utf8_from_gbk_exact(raw, utf8);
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
    std::string directory = exe.substr(0, exe.rfind('/') == std::string::npos ? 0 : exe.rfind('/'));
    // The program's texts are GBK: a directory that GBK can hold is handed out as GBK, others as they
    // are on disk (the file layer tries both).
    Text gbk;
    return gbk_from_utf8_exact(directory, gbk) ? gbk : directory;
}

}  // namespace rt
