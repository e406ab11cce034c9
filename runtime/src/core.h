// The runtime's own state, shared by its source files.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/desktop.h"
#include "runtime/runtime.h"
#include "runtime/units.h"

namespace rt {

struct RuntimeOptions;

class Runtime final : public platform::Sink {
public:
    Runtime(platform::Desktop& desktop, const ProgramRecords& records, const RuntimeOptions& options);
    ~Runtime() override;

    platform::Desktop& desktop;
    const ProgramRecords& records;
    std::optional<std::string> run_directory_override;

    std::vector<void (*)()> exit_routines;
    bool events_enabled = true;

    // Parsed form descriptions, by form name (UTF-8).
    struct UnitDescription {
        std::string name;  // GBK
        std::string type;  // UTF-8
        platform::Rect rect;
        bool shown = true;
        Settings settings;                        // GBK keys and values
        std::vector<std::pair<std::string, std::string>> events;  // event (UTF-8), handler name
    };
    struct FormDescription {
        std::string name;
        std::vector<UnitDescription> units;  // the first is the form
    };
    std::vector<FormDescription> forms;

    std::unique_ptr<Form> form;
    std::vector<std::intptr_t (*)(const std::vector<std::intptr_t>&)> import_addresses;  // empty until bound
    int import_lookups = 0;

    struct TimerEntry {
        std::function<void()> callback;
        bool repeating = false;
    };
    std::map<platform::TimerId, TimerEntry> timers;
    platform::TimerId start_timer(int period_ms, bool repeating, std::function<void()> callback);
    void stop_timer(platform::TimerId& timer);

    // Raises an event into its bound handler, unless a shutdown has begun. For mouse events the result
    // tells whether the handler consumed the message.
    bool raise(const Unit& unit, const std::string& event);
    bool raise_mouse(const Unit& unit, const std::string& event, int x, int y, int keys);
    void raise_id(const Unit& unit, const std::string& event, int id);
    void raise_text(const Unit& unit, const std::string& event, const Text& text);

    [[noreturn]] void shutdown(int code);
    void release_resources();

    void on_input(platform::WindowId window, const platform::Input& input) override;
    void on_close_request(platform::WindowId window) override;
    void on_timer(platform::TimerId timer) override;
    void on_moved(platform::WindowId window, int x, int y) override;
    void on_expose(platform::WindowId window, const platform::Rect& area) override;
};

// The random generator's state: 1 at program start.
extern std::uint32_t random_state;

Runtime& runtime();
bool runtime_exists();

// Windows colours are 0x00BBGGRR; our pixels hold 0xRRGGBB.
constexpr std::uint32_t rgb_from_bgr(std::uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}
// A background colour as an opaque pixel; 0xFF000000 (no colour of its own) is the button face.
constexpr std::uint32_t background_pixel(std::int64_t colour) {
    return (colour & 0xFF000000) != 0 ? 0xFFF0F0F0u : 0xFF000000u | rgb_from_bgr(static_cast<std::uint32_t>(colour));
}

// Parses a form description; false when it cannot be read.
bool parse_form_description(const std::string& text, const ProgramRecords& records,
                            std::vector<Runtime::FormDescription>& out);

// Maps a program path (GBK, backslashes) to a native path that exists, or the best guess.
std::string native_path(std::string_view program_path);

}  // namespace rt

namespace rt {
// Conversions that report whether every byte converted.
bool utf8_from_gbk_exact(std::string_view gbk, std::string& out);
}  // namespace rt
