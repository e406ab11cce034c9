// Reading freedesktop.org desktop entries: enough to start the program registered for a document
// type with one address, without a shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::qt {

// The Exec value of the [Desktop Entry] group, with the string escapes (\s \n \t \r \\) undone, or
// nullopt when the text has no such key there.
std::optional<std::string> desktop_entry_exec(std::string_view text);

// Splits an Exec value into arguments: blanks separate them, double quotes group them, and inside
// quotes a backslash escapes the next character. nullopt when a quote is left open.
std::optional<std::vector<std::string>> split_exec_line(std::string_view exec);

// The command that opens address: %u %U %f %F become the address, %% a percent sign, other field
// codes are dropped, and the address is appended when no code took it. Empty when there is no program.
std::vector<std::string> command_for_address(std::string_view exec, const std::string& address);

// The file of a desktop file id among <dir>/applications of each data directory, the first found
// ("a-b.desktop" may also live as a/b.desktop); "" when there is none.
std::string find_desktop_file(const std::string& id, const std::vector<std::string>& data_dirs);

// $XDG_DATA_HOME, then the entries of $XDG_DATA_DIRS, with their defaults when unset.
std::vector<std::string> xdg_data_dirs();

}  // namespace platform::qt
