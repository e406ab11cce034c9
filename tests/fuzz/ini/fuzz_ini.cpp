// Any bytes as the settings file, read as the program reads it: from data/配置.ini of a run directory
// by the program's own form of the path, every setting it turns into a number, the dialogue lines it
// hands to the balloon, and names taken from the input itself. Every value fits its buffer and lies
// on one line.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "companion.h"
#include "markup/markup.h"
#include "runtime/runtime.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// A run directory holding data/配置.ini for one input, removed again when the input is done.
class RunDirectory {
public:
    explicit RunDirectory(std::string_view settings) {
        char name[] = "/tmp/fuzz-ini-XXXXXX";
        check(mkdtemp(name) != nullptr);
        root_ = name;
        check(mkdir(data().c_str(), 0700) == 0);
        FILE* f = std::fopen(file().c_str(), "wb");
        check(f != nullptr);
        std::fwrite(settings.data(), 1, settings.size(), f);
        std::fclose(f);
    }
    ~RunDirectory() {
        unlink(file().c_str());
        rmdir(data().c_str());
        rmdir(root_.c_str());
    }
    // The path as the program builds it: the run directory, then backslashes and GBK names.
    rt::Text program_path() const { return root_ + rt::gbk_from_utf8("\\data\\配置.ini"); }

private:
    std::string data() const { return root_ + "/data"; }
    std::string file() const { return data() + "/配置.ini"; }
    std::string root_;
};

void check_value(const rt::OptText& value) {
    if (!value) return;
    check(!value->empty() && value->size() <= 10239);
    check(value->find('\n') == std::string::npos);
}

// The first "[name]" and the first "name=" of the input, whole: names that match now and then.
std::pair<std::string, std::string> names_in(std::string_view text) {
    std::string section, key;
    if (std::size_t open = text.find('['); open != std::string_view::npos) {
        std::size_t close = text.find(']', open);
        section = text.substr(open + 1, close == std::string_view::npos ? 0 : close - open - 1);
        text.remove_prefix(close == std::string_view::npos ? text.size() : close + 1);
    }
    std::size_t line = text.find('\n');
    std::size_t equals = text.find('=', line == std::string_view::npos ? 0 : line + 1);
    if (line != std::string_view::npos && equals != std::string_view::npos)
        key = text.substr(line + 1, equals - line - 1);
    return {section, key};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const RunDirectory dir(text);
    companion::state = {};
    companion::state.ini_path = dir.program_path();
    const rt::Text general = rt::gbk_from_utf8("总配置");
    const rt::Text lines = rt::gbk_from_utf8("对话脚本");
    const rt::Text x = "x", y = "y";

    // The settings start-up turns into numbers, under their own GBK names.
    for (const char* key : {"图片数量", "对话数量", "默认图片", "图片大小", "随机事件最小值", "随机事件最大值"}) {
        const rt::Text name = rt::gbk_from_utf8(key);
        check_value(rt::read_ini_value(*companion::state.ini_path, general, name));
        companion::read_setting_number(general, name);
    }
    companion::read_setting_number(lines, x);
    companion::read_setting_number(lines, y);
    // A picture's position, in the section its number names.
    for (int n : {0, 1, 16, -1}) {
        companion::read_setting_number(rt::to_text(n), x);
        companion::read_setting_number(rt::to_text(n), y);
    }
    // Dialogue lines go to the balloon as markup.
    const int count = companion::read_setting_number(general, rt::gbk_from_utf8("对话数量"));
    for (int n = 0; n <= 8 && n <= count; ++n) {
        const rt::OptText line = rt::read_ini_value(*companion::state.ini_path, lines, rt::to_text(n));
        check_value(line);
        if (line) markup::read_balloon_markup(*line);
    }
    const auto [section, key] = names_in(text);
    check_value(rt::read_ini_value(*companion::state.ini_path, section, key));
    companion::read_setting_number(section, key);
    companion::state = {};
    return 0;
}
