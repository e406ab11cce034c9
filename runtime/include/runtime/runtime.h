// The form runtime: program records and start-up, exit routines and the ways out, event dispatch, and
// the commands the program calls. Texts are GBK bytes (std::string); an absent text is std::nullopt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/desktop.h"

namespace rt {

using Text = std::string;               // GBK bytes
using OptText = std::optional<Text>;    // absent = nullopt
using ByteSet = std::vector<std::uint8_t>;

// ---- Program records -------------------------------------------------------------------------

// Handlers the form description binds by name. Mouse handlers get x, y (client coordinates) and the
// key-state mask (1 Ctrl, 2 Shift, 4 Alt); one that returns 0 consumes the message.
using PlainHandler = void (*)();
using MouseHandler = void (*)(int x, int y, int keys);
using ConsumingMouseHandler = std::optional<int> (*)(int x, int y, int keys);
using IdHandler = void (*)(int id);
using TextHandler = void (*)(const Text& name);
using Handler = std::variant<PlainHandler, MouseHandler, ConsumingMouseHandler, IdHandler, TextHandler>;

struct NamedHandler {
    std::string name;
    Handler handler;
};

// A text constant of the program, written in UTF-8 in the source and held as GBK once the records
// are loaded.
struct ConstantText {
    const char* utf8;
    Text* gbk;
};

// An entry of the table of functions called by name.
struct ImportEntry {
    std::string library;
    std::string function;
};

struct ProgramRecords {
    std::string form_description;  // UTF-8 text; see form_description.cpp for its grammar
    std::vector<NamedHandler> handlers;
    std::vector<ConstantText> constants;
    std::vector<ImportEntry> imports;
};

// ---- Start-up and shutdown -------------------------------------------------------------------

struct RuntimeOptions {
    // Where the program's files are looked for instead of the executable's directory (tests).
    std::optional<std::string> run_directory;
};

// Runs a program on a desktop: sets the runtime up, calls entry, and once entry returns performs the
// shutdown with the code the message loop ended with. Does not return: the process ends.
[[noreturn]] void run_program(platform::Desktop& desktop, const ProgramRecords& records, int (*entry)(),
                              const RuntimeOptions& options = {});

// Releases a runtime whose program did not end (tests that stop a program midway).
void reset_runtime();

// How many times a function of the by-name table was looked up in its library.
int import_lookup_count();

void load_program_records();
void register_exit_routine(void (*routine)());
void load_form(std::string_view form_name);  // the form's name in the description (UTF-8)
void run_message_loop();
[[noreturn]] void end_program(int code);

// A fatal error of the runtime: the error box, then exit code -1 without the exit routines.
[[noreturn]] void fatal_error(std::string_view gbk_message, std::string_view gbk_details = {});

// ---- Commands --------------------------------------------------------------------------------

Text get_run_directory();
OptText read_ini_value(std::string_view file, std::string_view section, std::string_view key);
double to_number(std::string_view text);
// to_number, then truncation toward zero keeping the low 32 bits.
std::int32_t truncate_number(double value);
Text to_text(std::int64_t value);
ByteSet read_file(std::string_view path);
std::int32_t random_integer(std::int32_t a, std::int32_t b);

// flags: Windows message-box style bits. title/owner omitted: "信息：", no owner.
int message_box(std::string_view gbk_text, std::uint32_t flags, std::optional<std::string_view> gbk_title = {},
                std::uintptr_t owner = 0);

// Calls entry `index` of the table of functions called by name, binding it by name on first use.
std::intptr_t call_imported(int index, const std::vector<std::intptr_t>& args);

// Text conversions at the platform's edges.
Text gbk_from_utf8(std::string_view utf8);
std::string utf8_from_gbk(std::string_view gbk);

}  // namespace rt
