// Writes the markup the balloon is given in a real run into the directory given: every dialogue line
// of the settings file named, the menu, and lines that reach the reader's limits.
#include <fstream>
#include <string>

#include "companion.h"
#include "runtime/runtime.h"

namespace {

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string settings = argv[1], dir = argv[2];
    const rt::Text lines = rt::gbk_from_utf8("对话脚本");
    const rt::OptText count = rt::read_ini_value(settings, rt::gbk_from_utf8("总配置"), rt::gbk_from_utf8("对话数量"));
    const int n = count ? rt::truncate_number(rt::to_number(*count)) : 0;
    for (int i = 1; i <= n && i <= 100; ++i)
        if (rt::OptText line = rt::read_ini_value(settings, lines, rt::to_text(i))) write(dir + "/line-" + std::to_string(i), *line);
    for (const rt::ConstantText& c : companion::program_records().constants)
        if (c.gbk == &companion::texts.menu_markup) write(dir + "/menu", rt::gbk_from_utf8(c.utf8));
    // Deeper than the reader keeps open elements, and more attributes than it keeps.
    write(dir + "/deep", repeat("<b><i><font size=5>", 60) + rt::gbk_from_utf8("深") + repeat("</font></i></b>", 60));
    write(dir + "/attributes", "<a " + repeat("x=1 ", 40) + "event=e href=h>a</a>");
    return 0;
}
