/*
 * Composes the settings as UTF-8 text, converts the whole of it to GBK and only then opens the
 * file, so a failed conversion leaves an existing file untouched.
 */
#include "settings.hpp"

#include <iconv.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "gif_writer.hpp"

namespace demo {
namespace {

const char* const kLines[] = {
    "你好呀，我是<b>糯糯</b>！",
    "今天也要开开心心的哦～<br>记得多喝水。",
    "累了就休息一下吧，<br>我会在这里陪着你。",
    "想知道我从哪里来吗？<a href=https://example.org/nuonuo>点这里看看</a>",
    "嘿嘿，被你发现我在偷懒了。",
    "伸个懒腰……<br>坐久了要站起来走走！",
    "加油！你一定可以的！",
    "我刚才梦见了一大块饼干……",
    "窗外的天气怎么样？<br>我这里一直是晴天。",
    "拖着我走，<br>可以带我去别的地方哦。",
};

// The balloon's tail tip sits just above the sprout, over the middle of the picture.
constexpr int kBalloonX = kPictureLeft + kCanvasSize / 2;
constexpr int kBalloonY = kPictureTop + 70;

// The file's text in UTF-8, with CRLF line ends.
std::string settings_text(int picture_count) {
    std::string s;
    auto line = [&](const std::string& text) { s += text + "\r\n"; };
    line("[总配置]");
    line("图片数量=" + std::to_string(picture_count));
    // Taken from kLines, as is the numbering below, so a new dialogue line needs no other change
    // here.
    line("对话数量=" + std::to_string(std::size(kLines)));
    line("默认图片=1");
    line("图片大小=1000");
    line("随机事件最小值=4000");
    line("随机事件最大值=9000");
    line("");
    line("[对话脚本]");
    for (size_t i = 0; i < std::size(kLines); ++i) line(std::to_string(i + 1) + "=" + kLines[i]);
    // Must come before the first picture header, so that the balloon position belongs to the
    // dialogue section.
    line("x=" + std::to_string(kBalloonX));
    line("y=" + std::to_string(kBalloonY));
    for (int n = 1; n <= picture_count; ++n) {
        line("");
        line("[" + std::to_string(n) + "]");
        line("x=" + std::to_string(kPictureLeft));
        line("y=" + std::to_string(kPictureTop));
    }
    return s;
}

std::string to_gbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert UTF-8 to GBK");
    std::vector<char> in(utf8.begin(), utf8.end());
    // GBK needs at most two bytes for a character and UTF-8 at least one, so this cannot run out;
    // the extra byte keeps the buffer non-empty.
    std::vector<char> out(utf8.size() * 2 + 1);
    char* src = in.data();
    char* dst = out.data();
    size_t src_left = in.size(), dst_left = out.size();
    // Advances dst past the last byte written, which marks the end of the result.
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    // Closed before the check, so the throw leaves no descriptor open.
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error("text that GBK cannot hold");
    return std::string(out.data(), dst);
}

}  // namespace

void write_settings(const std::string& path, int picture_count) {
    std::string gbk = to_gbk(settings_text(picture_count));
    // Binary mode keeps the CRLF pairs and GBK bytes exactly as built.
    std::ofstream file(path, std::ios::binary);
    file.write(gbk.data(), static_cast<std::streamsize>(gbk.size()));
    // A failed open or write also shows here, because the stream keeps its error state.
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace demo
