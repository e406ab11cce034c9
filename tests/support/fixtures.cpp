/*
 * Builds test input in memory and puts it on disk. GIF bytes come from giflib's encoder, which
 * appends to a vector through a callback, and settings text is converted to GBK by iconv. The run
 * directory creates its temporary folder on construction, sends each settings or picture file
 * through one raw byte writer, and removes the tree on destruction.
 */
#include "fixtures.h"

#include <gif_lib.h>
#include <iconv.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace fixtures {
namespace {

int write_to_vector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    // Returning the full length tells giflib that the write succeeded.
    return length;
}

}  // namespace

std::vector<std::uint8_t> make_gif(int width, int height, const std::vector<std::uint32_t>& palette,
                                   const std::vector<GifFrame>& frames) {
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_to_vector, &error);
    if (gif == nullptr) throw std::runtime_error("EGifOpen");
    // giflib accepts only power-of-two colour maps, so 5 colours give a map of 8 whose last three
    // entries are black.
    int size = 2;
    while (size < static_cast<int>(palette.size())) size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    for (int i = 0; i < size; ++i) {
        std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        map->Colors[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)};
    }
    // Selects GIF89a, which graphics control blocks need; the screen descriptor call writes the
    // header, so this comes first.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    for (const auto& f : frames) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = f.disposal;
        gcb.DelayTime = f.delay_cs;
        gcb.TransparentColor = f.transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // A control block applies to the image that follows it, so it is written before the
        // descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        for (int y = 0; y < height; ++y)
            EGifPutLine(gif, const_cast<GifByteType*>(f.indexes.data() + static_cast<size_t>(y) * width), width);
    }
    EGifCloseFile(gif, &error);
    // The encoder keeps its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
    return out;
}

std::vector<std::uint8_t> simple_gif(int frames, int delay_cs, int size) {
    std::vector<GifFrame> list;
    for (int i = 0; i < frames; ++i) {
        GifFrame f;
        f.delay_cs = delay_cs;
        f.transparent = 0;
        f.indexes.assign(static_cast<size_t>(size) * size, 0);
        // At size 20 this fills 2 to 17 both ways, a 16x16 square, with index 1, 2, 3 in turn by
        // frame. A size of 4 or less leaves the frame fully transparent.
        for (int y = 2; y < size - 2; ++y)
            for (int x = 2; x < size - 2; ++x) f.indexes[static_cast<size_t>(y) * size + x] = static_cast<std::uint8_t>(1 + i % 3);
        list.push_back(std::move(f));
    }
    return make_gif(size, size, {0xFFFFFF, 0xCC3333, 0x33AA33, 0x3333CC}, list);
}

std::string gbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* dst = out.data();
    size_t out_left = out.size();
    if (iconv(cd, &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) throw std::runtime_error("iconv");
    iconv_close(cd);
    // out_left counts the unused tail, so this trims to the converted bytes.
    out.resize(out.size() - out_left);
    return out;
}

RunDirectory::RunDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "companion-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    // mkdtemp has replaced the X characters in place, so pattern now holds the real name.
    root_ = pattern;
    std::filesystem::create_directory(root_ / "data");
}

RunDirectory::~RunDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void RunDirectory::write_settings(const std::string& utf8_text) const {
    std::string crlf;
    for (char c : utf8_text) {
        // Input should use bare LF, since an existing CR LF would become CR CR LF.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    write_file("data/配置.ini", gbk(crlf));
}

void RunDirectory::write_picture(int number, const std::vector<std::uint8_t>& bytes) const {
    write_file("data/play(" + std::to_string(number) + ").gif", std::string(bytes.begin(), bytes.end()));
}

void RunDirectory::write_file(const std::string& utf8_relative, const std::string& bytes) const {
    // Creates no folders, so any parent must already exist.
    std::ofstream out(root_ / utf8_relative, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fixtures
