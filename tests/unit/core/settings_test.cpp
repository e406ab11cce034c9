// Reading values from INI files and turning texts into numbers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fixtures.h"
#include "runtime/runtime.h"

namespace {

using fixtures::gbk;

class IniTest : public ::testing::Test {
protected:
    std::string path() const { return (dir.path() / "data" / "配置.ini").string(); }
    // The program's own form of the path: backslashes, GBK.
    std::string program_path() const { return gbk(dir.path().string() + "\\data\\配置.ini"); }
    void write(const std::string& utf8) { dir.write_settings(utf8); }
    std::optional<std::string> read(const std::string& section, const std::string& key) {
        return rt::read_ini_value(program_path(), gbk(section), gbk(key));
    }
    fixtures::RunDirectory dir;
};

TEST_F(IniTest, FollowsWindowsReadingRules) {
    write(
        "; a comment line\n"
        "[总配置]\n"
        "图片数量 = 20\n"
        "  Key2=  spaced value  \n"
        "quoted=\"inside quotes\"\n"
        "single='one'\n"
        "mismatched=\"open\n"
        "line without equals sign\n"
        ";commented=1\n"
        "empty=\n"
        "dup=first\n"
        "dup=second\n"
        "bare\n"
        "bare=never read\n"
        "[no closing bracket\n"
        "after bracket=still here\n"
        "cr=one\rcr next=two\r"
        "[对话脚本]\n"
        "1=<b>你好</b>\n"
        "[总配置]\n"
        "later=ignored\n"
        "[Section]\n"
        "key=lower\n"
        "[揮]\n"  // GBK 93 5D: the second byte is "]"
        "k=wave\n"
        "[a]b] trailing\n"
        "k=last bracket\n");
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"总配置", "图片数量", "20"},
        {"总配置", "key2", "spaced value"},
        {"  总配置", "Key2", "spaced value"},  // leading blanks of names are skipped
        {"总配置", "quoted", "inside quotes"},
        {"总配置", "single", "one"},
        {"总配置", "mismatched", "\"open"},
        {"总配置", "line without equals sign", std::nullopt},
        {"总配置", ";commented", std::nullopt},
        {"总配置", "empty", std::nullopt},
        {"总配置", "dup", "first"},
        {"总配置", "later", std::nullopt},  // only the first section of a name is read
        {"总配置", "bare", std::nullopt},   // a key without "=" holds no value, and is its key's first line
        {"总配置", "[no closing bracket", std::nullopt},
        {"总配置", "after bracket", "still here"},  // a "[" line without "]" starts no section
        {"总配置", "cr", "one"},            // a lone CR ends a line
        {"总配置", "cr next", "two"},
        {"揮", "k", "wave"},
        {"a]b", "k", "last bracket"},      // a section's name runs to the last "]"
        {"对话脚本", "1", gbk("<b>你好</b>")},
        {"SECTION", "KEY", "lower"},
        {"总配置", "", std::nullopt},
        {"", "图片数量", std::nullopt},
        {"missing", "x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        EXPECT_EQ(read(c.section, c.key), c.value ? std::optional<std::string>(*c.value) : std::nullopt);
    }
}

TEST_F(IniTest, NonAsciiNamesAreComparedExactly) {
    // 丄 is 81 41 and 乤 is 81 61 in GBK: the same lead byte, trail bytes that read as ASCII 'A' and
    // 'a'. A trail byte is part of its character and never has its case folded.
    write("[丄]\n乤=1\n");
    EXPECT_EQ(read("丄", "乤"), "1");
    EXPECT_EQ(read("丄", "丄"), std::nullopt);
    EXPECT_EQ(read("乤", "乤"), std::nullopt);
}

TEST_F(IniTest, LongValuesAreCutToTheBuffer) {
    write("[对话脚本]\n1=" + std::string(20000, 'a') + "\n");
    auto v = read("对话脚本", "1");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 10239u);
}

TEST_F(IniTest, AChangedFileIsSeenAtTheNextRead) {
    write("[总配置]\n默认图片=1\n");
    EXPECT_EQ(read("总配置", "默认图片"), "1");
    write("[总配置]\n默认图片=7\n");
    EXPECT_EQ(read("总配置", "默认图片"), "7");
}

TEST_F(IniTest, BadFilesReadAsMissingValues) {
    // No file at all.
    EXPECT_EQ(read("总配置", "图片数量"), std::nullopt);
    // Binary garbage with NUL bytes.
    std::string garbage;
    for (int i = 0; i < 100000; ++i) garbage.push_back(static_cast<char>((i * 7919) % 256));
    dir.write_file("data/配置.ini", garbage);
    EXPECT_EQ(read("总配置", "图片数量"), std::nullopt);
    // A NUL byte ends a value.
    dir.write_file("data/配置.ini", std::string("[a]\r\nk=12\0" "34\r\n", 15));
    EXPECT_EQ(rt::read_ini_value(program_path(), "a", "k"), "12");
    // A directory in the file's place.
    std::filesystem::remove(path());
    std::filesystem::create_directory(path());
    EXPECT_EQ(read("总配置", "图片数量"), std::nullopt);
}

TEST_F(IniTest, AHugeLineCostsTimeNotMemory) {
    // A 50 MB line before the section: the value after it is still found.
    dir.write_file("data/配置.ini", "[x]\r\nk=" + std::string(50 * 1024 * 1024, 'z') + "\r\n" + gbk("[总配置]\r\n图片数量=5\r\n"));
    EXPECT_EQ(read("总配置", "图片数量"), "5");
    auto v = rt::read_ini_value(program_path(), "x", "k");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 10239u);
}

TEST(ToNumber, ConvertsAsTheSettingsTableSays) {
    struct Case {
        std::string text;
        std::int32_t number;
    } cases[] = {
        {"", 0},
        {"\xA3\xB1\xA3\xB2\xA3\xB0", 120},  // full-width digits
        {"\xA1\xA1" "30", 30},             // ideographic space
        {"\xA3\xAD" "5", -5},              // full-width minus
        {"3.9", 3},
        {"-3.9", -3},
        {"12px", 12},
        {"abc", 0},
        {"0x1F", 0},
        {"1e3", 1000},
        {"1E3", 1000},
        {"1d3", 1000},
        {"1D3", 1000},
        {"2e", 2},
        {"2e+", 2},
        {"- 5", 0},
        {"4294967297", 1},           // 2^32 + 1
        {"2147483648", -2147483648},  // 2^31
        {"1e19", 0},
        {"1e400", 0},
        {"-1e400", 0},
        {"1e-400", 0},
        {" \t\r\n42", 42},
        {"+7", 7},
        {".5e1", 5},
        {"inf", 0},
        {"nan", 0},
        {"\xA3\xB1\xA3\xAE\xA3\xB5\xA3\xE5\xA3\xB2", 150},  // full-width 1.5e2
        {"7\xB0", 7},   // a lead byte at the end is dropped
        {"9223372036854775807", 0},
        {"-9223372036854775808", 0},
        {"9223372036854774784", -1024},  // the largest double below 2^63 keeps its low 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rt::truncate_number(rt::to_number(c.text)), c.number);
    }
}

TEST(ToText, SignedDecimal) {
    EXPECT_EQ(rt::to_text(0), "0");
    EXPECT_EQ(rt::to_text(7), "7");
    EXPECT_EQ(rt::to_text(-3), "-3");
    EXPECT_EQ(rt::to_text(-2147483648LL), "-2147483648");
}

}  // namespace
