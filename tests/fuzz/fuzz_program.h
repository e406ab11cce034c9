// The whole program (companion and runtime) run once per fuzz input on the virtual desktop.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

#include "companion.h"
#include "platform_virtual/virtual_desktop.h"
#include "runtime/runtime.h"

namespace fuzzing {

inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The program as built in, on a smaller form and box so that each input costs a fraction of the
// pixels: the same units, settings and routines. Without start-up, its created handler does nothing:
// no credit box, no settings, no picture.
inline rt::ProgramRecords small_program(bool with_start_up) {
    rt::ProgramRecords copy = companion::program_records();
    auto replace = [&copy](const std::string& from, const std::string& to) {
        const std::size_t at = copy.form_description.find(from);
        check(at != std::string::npos);
        copy.form_description.replace(at, from.size(), to);
    };
    replace("main_form 50 50 860 501 shown", "main_form 50 50 200 151 shown");
    replace("动画框 0 0 700 500 shown", "动画框 0 0 180 150 shown");
    if (!with_start_up)
        for (rt::NamedHandler& h : copy.handlers)
            if (h.name == "on_form_created") h.handler = rt::PlainHandler{[] {}};
    return copy;
}

// Runs the program from the run directory (its own bytes) with the desktop's script, to its end. The
// program makes its run directory the current one; the fuzzer's own is restored after, so that
// relative paths and the files the fuzzer writes on a finding still land where it was started.
inline void run(platform::virt::VirtualDesktop& desktop, const rt::ProgramRecords& records,
                const std::string& run_directory) {
    char cwd[PATH_MAX];
    check(getcwd(cwd, sizeof cwd) != nullptr);
    companion::state = {};
    companion::texts = {};
    try {
        rt::RuntimeOptions options;
        options.run_directory = run_directory;
        rt::run_program(desktop, records, companion::program_entry, options);
    } catch (const platform::virt::ProcessExit&) {
        // The program ended, by its exit link for instance.
    } catch (const platform::virt::ScriptEnded&) {
    }
    rt::reset_runtime();
    companion::state = {};
    check(chdir(cwd) == 0);
}

}  // namespace fuzzing
