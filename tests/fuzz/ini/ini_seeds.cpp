// Writes the settings files the INI target starts from into the directory given: a copy of the
// settings file named, one whose value passes the value buffer, one whose value line passes the line
// cut, and one whose first line does, so that the rest of a cut line is skipped in a later read.
#include <fstream>
#include <string>

namespace {

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string settings = argv[1], dir = argv[2];
    std::ifstream in(settings, std::ios::binary);
    if (!in) return 1;
    std::ofstream(dir + "/demo.ini", std::ios::binary) << in.rdbuf();
    write(dir + "/long-value.ini", "[1]\r\nx=" + std::string(10300, '7') + "\r\ny=-3\r\n");
    write(dir + "/long-line.ini", "[1]\r\nx=" + std::string(66000, 'b') + "\r\ny=5\r\n[2]\r\nx=1\r\n");
    write(dir + "/long-first-line.ini", ";" + std::string(66000, 'c') + "\r\n[1]\r\nx=5\r\n");
    return 0;
}
