/*
 * Runs the program's entry point from cleared state while a test's script drives the virtual
 * desktop, and turns the exceptions that stop a run into an Outcome. It also recomputes the random
 * draws for tests to compare.
 */
#include "harness.h"

namespace scenario {

Outcome run_companion(VirtualDesktop& desktop, const fixtures::RunDirectory& dir,
                      const std::function<void(VirtualDesktop&)>& script, const rt::ProgramRecords& records) {
    companion::state = {};
    companion::texts = {};
    desktop.script = script;
    Outcome outcome;
    rt::RuntimeOptions options;
    options.run_directory = fixtures::gbk(dir.path().string());
    try {
        rt::run_program(desktop, records, companion::program_entry, options);
    } catch (const platform::virt::ProcessExit& e) {
        outcome.exit_code = e.code;
        outcome.ended = true;
    } catch (const platform::virt::ScriptEnded&) {
        outcome.ended = false;
    }
    rt::reset_runtime();
    return outcome;
}

int ExpectedRandom::between(int a, int b) {
    long long lo = a < 0 ? 0 : a, hi = b < 0 ? 0 : b;
    if (lo > hi) std::swap(lo, hi);
    // Equal bounds use up no draw: between(4000, 4000) leaves the sequence where it was, and so
    // does (-4, 0) once clamped.
    if (lo == hi) return static_cast<int>(lo);
    s_ = (s_ * 214013 + 2531011) % 4294967296ULL;
    long long r = static_cast<long long>((s_ >> 16) & 0x7FFF);
    return static_cast<int>(lo + r % (hi - lo + 1));
}

rt::Form& form() { return rt::main_form(); }

}  // namespace scenario
