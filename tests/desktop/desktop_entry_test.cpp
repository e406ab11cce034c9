/*
 * Checks, mostly through tables of input and expected result, the steps that lead from an
 * installed desktop entry to a command that opens an address. The data directories are worked out
 * from the environment, a desktop file is found in them by its id, its Exec value is read and
 * unescaped, and that value is split into arguments with the address put in. A separate test
 * covers how the exit of a started opener is judged. The file lookup tests run on a small
 * directory tree built afresh for each of them, and the environment test sets the variables it
 * depends on before each case.
 */
#include "platform_qt/desktop_entry.h"

#include <gtest/gtest.h>

#include "url_opener.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform::qt {
namespace {

using Args = std::vector<std::string>;

TEST(OpenerFailed, OnlyAFailureWithinTheVerdictTime) {
    struct Case {
        bool normal_exit;
        int code;
        std::int64_t ran_ms;
        bool failed;
    };
    // The exit code counts only after a normal exit, so a crash with code 0 is still a failure.
    // The limit itself is already outside the verdict time: one millisecond less fails, the exact
    // value does not.
    const Case cases[] = {
        {true, 0, 30, false},                     // handed on to the desktop's browser
        {true, 4, 30, true},                      // nothing could open the address
        {false, 0, 30, true},                     // the opener crashed
        {true, 3, kOpenerVerdictMs - 1, true},
        {true, 4, kOpenerVerdictMs, false},       // a browser's exit: it had the address
        {true, 4, 10 * 60 * 1000, false},
        {false, 0, 10 * 60 * 1000, false},
        {true, 0, 10 * 60 * 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " after " + std::to_string(c.ran_ms) + " ms");
        EXPECT_EQ(opener_failed(c.normal_exit, c.code, c.ran_ms), c.failed);
    }
}

TEST(SplitExecLine, QuotingRules) {
    struct Case {
        std::string exec;
        std::optional<Args> args;
    };
    // Quotes group text but do not end an argument, so a"b c"d becomes the single argument "ab
    // cd", and an empty pair of quotes still yields one empty argument. Single quotes are ordinary
    // characters. An unclosed quote gives no result at all, unlike an empty line, which gives an
    // empty list.
    const Case cases[] = {
        {"firefox %u", Args{"firefox", "%u"}},
        {"  a \t b  ", Args{"a", "b"}},
        {R"("/opt/My Browser/run" --x)", Args{"/opt/My Browser/run", "--x"}},
        {R"("say \"hi\" \$HOME \\ \`x\`")", Args{R"(say "hi" $HOME \ `x`)"}},
        {R"(a"b c"d)", Args{"ab cd"}},
        {R"("")", Args{""}},
        {R"(a\ b)", Args{"a b"}},
        {"x 'single quotes' stay", Args{"x", "'single", "quotes'", "stay"}},
        {R"("unterminated)", std::nullopt},
        {"", Args{}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_exec_line(c.exec), c.args) << c.exec;
}

TEST(CommandForAddress, FieldCodes) {
    const std::string a = "http://example.com/a b?x=1&y=2";
    struct Case {
        std::string exec;
        Args command;
    };
    // The address replaces %u, %U, %f or %F, even inside a longer argument, and stays one argument
    // despite its space. The other codes vanish along with an argument they leave empty, and %%
    // becomes a percent sign. With no address code present, the address is added at the end. Where
    // no program name remains, as with "%i", the command is empty rather than the address alone.
    const Case cases[] = {
        {"firefox %u", {"firefox", a}},
        {"firefox %U", {"firefox", a}},
        {"viewer --file=%f", {"viewer", "--file=" + a}},
        {"viewer %F --new", {"viewer", a, "--new"}},
        {"browser %i %c %k --x", {"browser", "--x", a}},
        {"browser --percent=100%%", {"browser", "--percent=100%", a}},
        {"browser", {"browser", a}},
        {"browser %d%D %n%N %v%m", {"browser", a}},
        {"\"my browser\" \"%u\"", {"my browser", a}},
        {"", {}},
        {"%i", {}},
        {"\"broken", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(command_for_address(c.exec, a), c.command) << c.exec;
}

TEST(DesktopEntryExec, ReadsTheMainGroupOnly) {
    struct Case {
        std::string text;
        std::optional<std::string> exec;
    };
    // Spaces around the equals sign and at the line's end are dropped, as is a carriage return,
    // and a localised key such as Exec[de] is not taken for Exec. The value's own escapes are
    // undone after that trimming: \s becomes a space, and a final \t survives as a tab.
    const Case cases[] = {
        {"[Desktop Entry]\nName=B\nExec=browser %u\n", "browser %u"},
        {"[Desktop Entry]\r\nExec = browser %u \r\n", "browser %u"},
        {"# comment\n[Desktop Entry]\nExec[de]=nein\nExec=ja\n", "ja"},
        {"[Desktop Action new]\nExec=action\n[Desktop Entry]\nExec=main\n", "main"},
        {"[Desktop Entry]\nName=B\n[Desktop Action x]\nExec=action\n", std::nullopt},
        {R"([Desktop Entry]
Exec="/opt/a\sb/run" "x\\\\y" \t)", R"("/opt/a b/run" "x\\y" )" "\t"},
        {"Exec=outside\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(desktop_entry_exec(c.text), c.exec) << c.text;
}

TEST(DesktopEntryExec, BackslashesSurviveBothEscapeLayers) {
    // The C++ literal puts four backslashes in the file. Reading the value halves them to two, and
    // splitting the quoted argument halves them again to the one expected below.
    const std::optional<std::string> exec = desktop_entry_exec("[Desktop Entry]\nExec=run \"a\\\\\\\\b\"\n");
    ASSERT_TRUE(exec);
    EXPECT_EQ(command_for_address(*exec, "u"), (Args{"run", "a\\b", "u"}));
}

class FindDesktopFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so the tests of this fixture do not share a tree.
        root_ = std::filesystem::temp_directory_path() /
                ("desktop_entry_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name, since a stray file
        // could change what a lookup finds.
        std::filesystem::remove_all(root_);
        touch("home/applications/mine.desktop");
        touch("usr/applications/mine.desktop");
        touch("usr/applications/shared.desktop");
        touch("usr/applications/kde4/okular.desktop");
        touch("usr/applications/vendor-apps/tool.desktop");
        // A directory whose name looks like a desktop file, which a lookup must not return.
        std::filesystem::create_directories(root_ / "usr/applications/sub.desktop");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    void touch(const std::string& relative) {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "[Desktop Entry]\n";
    }
    // The order matters: mine.desktop exists in both trees, and the one under home has to win.
    std::vector<std::string> dirs() const { return {(root_ / "home").string(), (root_ / "usr").string()}; }
    std::string at(const std::string& relative) const { return (root_ / relative).string(); }

    std::filesystem::path root_;
};

// A dash in an id can stand for a directory separator, but not every dash does:
// vendor-apps-tool.desktop is found only by splitting at the second dash, because the directory
// itself is called vendor-apps.
TEST_F(FindDesktopFile, SearchesInOrderAndThroughPrefixDirectories) {
    EXPECT_EQ(find_desktop_file("mine.desktop", dirs()), at("home/applications/mine.desktop"));
    EXPECT_EQ(find_desktop_file("shared.desktop", dirs()), at("usr/applications/shared.desktop"));
    EXPECT_EQ(find_desktop_file("kde4-okular.desktop", dirs()), at("usr/applications/kde4/okular.desktop"));
    EXPECT_EQ(find_desktop_file("vendor-apps-tool.desktop", dirs()), at("usr/applications/vendor-apps/tool.desktop"));
}

TEST_F(FindDesktopFile, RejectsWhatIsNoFileOfItsOwn) {
    // Two of these ids, "../applications/mine.desktop" and "kde4/okular.desktop", would reach
    // existing files if simply joined to a path, so they show that an id containing a slash is
    // refused.
    for (const std::string id : {"", "missing.desktop", "sub.desktop", "../applications/mine.desktop",
                                 "kde4-", "-okular.desktop", "..", "kde4-..", "kde4/okular.desktop"}) {
        EXPECT_EQ(find_desktop_file(id, dirs()), "") << id;
    }
}

TEST(XdgDataDirs, DefaultsAndOverrides) {
    struct Case {
        const char* data_home;
        const char* data_dirs;
        std::vector<std::string> expected;
    };
    // An empty or relative XDG_DATA_HOME falls back to the directory under HOME. In XDG_DATA_DIRS
    // empty and relative entries are skipped one by one, so "::/a:relative:" leaves just /a.
    const Case cases[] = {
        {nullptr, nullptr, {"/home/u/.local/share", "/usr/local/share", "/usr/share"}},
        {"/x/home", "/a:/b", {"/x/home", "/a", "/b"}},
        {"relative", "::/a:relative:", {"/home/u/.local/share", "/a"}},
        {"", "", {"/home/u/.local/share", "/usr/local/share", "/usr/share"}},
    };
    // A null value removes the variable, which keeps the unset case distinct from the empty one.
    const auto set = [](const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    for (const Case& c : cases) {
        set("HOME", "/home/u");
        set("XDG_DATA_HOME", c.data_home);
        set("XDG_DATA_DIRS", c.data_dirs);
        EXPECT_EQ(xdg_data_dirs(), c.expected) << (c.data_home ? c.data_home : "(unset)");
    }
}

}  // namespace
}  // namespace platform::qt
