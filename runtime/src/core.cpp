// Start-up, the message loop, the ways out, event dispatch and the runtime's message box.
#include "core.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace rt {
namespace {

std::unique_ptr<Runtime> g_runtime;
// Set by run_message_loop and read by run_program once the entry function returns. It stays 0 when
// no loop ran, so that case exits with code 0.
int g_loop_code = 0;

const char* const kFatalTitle = "错误";
const char* const kFatalFirstLine = "运行时出错!";
const char* const kFatalMessageLabel = "错误信息：";
const char* const kDefaultBoxTitle = "信息：";

// Returns an owning raw pointer that load_form wraps at once, or null for an unknown type, which
// load_form turns into a fatal error. The form's own type is absent because load_form builds the
// form itself.
Unit* make_unit(Form* form, const Runtime::UnitDescription& d) {
    if (d.type == "时钟") return new Timer(form, d.name, d.rect, d.shown, d.settings);
    if (d.type == "动画物体") return new AnimationObject(form, d.name, d.rect, d.shown, d.settings);
    if (d.type == "动画框") return new AnimationBox(form, d.name, d.rect, d.shown, d.settings);
    if (d.type == "气球提示框") return new Balloon(form, d.name, d.rect, d.shown, d.settings);
    return nullptr;
}

const Handler* find_handler(const ProgramRecords& records, const std::string& name) {
    for (const auto& h : records.handlers)
        if (h.name == name) return &h.handler;
    return nullptr;
}

}  // namespace

// Dereferences without a check, so code that can run while no runtime is set, such as a unit's
// destructor, has to ask runtime_exists() first.
Runtime& runtime() { return *g_runtime; }
bool runtime_exists() { return g_runtime != nullptr; }

Runtime::Runtime(platform::Desktop& d, const ProgramRecords& r, const RuntimeOptions& options)
    : desktop(d), records(r), run_directory_override(options.run_directory) {
    random_state = 1;
    desktop.set_sink(this);
}

Runtime::~Runtime() {
    // When g_runtime.reset() brings us here, the global pointer is already null, so unit
    // destructors that ask runtime_exists() skip their own timer clean-up. The sweep over the
    // timer map in release_resources stops those timers instead.
    release_resources();
    desktop.set_sink(nullptr);
}

void reset_runtime() { g_runtime.reset(); }

void run_program(platform::Desktop& desktop, const ProgramRecords& records, int (*entry)(),
                 const RuntimeOptions& options) {
    // The old runtime must be gone before the new one is built. With the assignment alone, the old
    // destructor would run second and clear the sink that the new constructor had just set.
    g_runtime.reset();
    g_runtime = std::make_unique<Runtime>(desktop, records, options);
    g_loop_code = 0;
    entry();
    // The message loop has ended: the same shutdown as end_program, with the loop's code.
    runtime().shutdown(g_loop_code);
}

platform::TimerId Runtime::start_timer(int period_ms, bool repeating, std::function<void()> callback) {
    platform::TimerId id = desktop.start_timer(period_ms, repeating);
    // The id 0 means no timer was started: nothing is stored, and the caller's field keeps the
    // value that stop_timer treats as nothing to stop.
    if (id != 0) timers[id] = {std::move(callback), repeating};
    return id;
}

// Zeroes the caller's id, so stopping the same field twice is harmless.
void Runtime::stop_timer(platform::TimerId& timer) {
    if (timer == 0) return;
    desktop.stop_timer(timer);
    timers.erase(timer);
    timer = 0;
}

void Runtime::on_timer(platform::TimerId timer) {
    auto it = timers.find(timer);
    if (it == timers.end()) return;
    // The callback is copied and a one-shot entry erased before the call, because the callback may
    // stop or start timers and so change the map. Running it in place could destroy the function
    // while it executes.
    std::function<void()> callback = it->second.callback;
    if (!it->second.repeating) timers.erase(it);
    callback();
}

// True means a handler is bound, even when it is of another kind and was therefore not called.
bool Runtime::raise(const Unit& unit, const std::string& event) {
    if (!events_enabled) return false;
    const Handler* h = unit.handler_for(event);
    if (h == nullptr) return false;
    if (auto* plain = std::get_if<PlainHandler>(h)) (*plain)();
    return true;
}

bool Runtime::raise_mouse(const Unit& unit, const std::string& event, int x, int y, int keys) {
    if (!events_enabled) return false;
    const Handler* h = unit.handler_for(event);
    if (h == nullptr) return false;
    if (auto* mouse = std::get_if<MouseHandler>(h)) {
        (*mouse)(x, y, keys);
    } else if (auto* consuming = std::get_if<ConsumingMouseHandler>(h)) {
        std::optional<int> result = (*consuming)(x, y, keys);
        // Only a returned 0 consumes the message. An empty result or any other number lets it
        // pass, as does a plain MouseHandler.
        return result && *result == 0;
    }
    return false;
}

void Runtime::raise_id(const Unit& unit, const std::string& event, int id) {
    if (!events_enabled) return;
    const Handler* h = unit.handler_for(event);
    if (h == nullptr) return;
    if (auto* f = std::get_if<IdHandler>(h)) (*f)(id);
}

void Runtime::raise_text(const Unit& unit, const std::string& event, const Text& text) {
    if (!events_enabled) return;
    const Handler* h = unit.handler_for(event);
    if (h == nullptr) return;
    if (auto* f = std::get_if<TextHandler>(h)) (*f)(text);
}

void Runtime::release_resources() {
    // The form goes first: while the runtime is still set, its units' destructors may call
    // stop_timer, which erases from the map and must not happen during the loop below.
    form.reset();
    for (auto& [id, entry] : timers) desktop.stop_timer(id);
    timers.clear();
}

void Runtime::shutdown(int code) {
    // Switched off before anything else, so neither the exit routines nor the teardown can raise
    // an event into the program.
    events_enabled = false;
    std::vector<void (*)()> routines;
    // The list is emptied before it is walked. A routine that registers another cannot disturb the
    // iteration, and one that ends the program again does not start the routines over.
    routines.swap(exit_routines);
    for (auto routine : routines) routine();
    release_resources();
    desktop.exit_process(code);
    std::abort();  // a desktop whose exit returned
}

void Runtime::on_input(platform::WindowId window, const platform::Input& input) {
    if (!form) return;
    // The balloons see every message of the program's windows before the window it is meant for.
    std::vector<Balloon*> balloons;
    for (auto& u : form->units())
        if (auto* b = dynamic_cast<Balloon*>(u.get())) balloons.push_back(b);
    for (Balloon* b : balloons) {
        b->hook(window, input);
        // A click on a balloon's link can run a handler that closes the form. The collected
        // pointers would then dangle, so the walk stops here.
        if (!form) return;
    }
    if (window == form->window()) {
        form->on_input(input);
        return;
    }
    for (Balloon* b : balloons)
        if (b->window() == window) b->on_own_input(input);
}

void Runtime::on_close_request(platform::WindowId window) {
    if (!form || window != form->window()) return;
    // Nothing refuses the close: the form goes, and with the last form the loop ends with 0.
    form.reset();
    desktop.quit_loop(0);
}

void Runtime::on_moved(platform::WindowId window, int x, int y) {
    if (form && window == form->window()) form->moved_to(x, y);
}

void Runtime::on_expose(platform::WindowId window, const platform::Rect& area) {
    if (!form) return;
    if (window == form->window()) {
        form->expose(area);
        return;
    }
    for (auto& u : form->units())
        if (auto* b = dynamic_cast<Balloon*>(u.get()); b && b->window() == window) b->expose();
}

void load_program_records() {
    Runtime& r = runtime();
    for (const auto& c : r.records.constants) *c.gbk = gbk_from_utf8(c.utf8);
    if (!parse_form_description(r.records.form_description, r.records, r.forms))
        fatal_error(gbk_from_utf8("载入窗口模板数据段出错!"));
    // One null slot per import record, so the two lists have equal length from the start.
    r.import_addresses.assign(r.records.imports.size(), nullptr);
    // The program's directory becomes the current directory.
    std::string directory = native_path(get_run_directory());
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
        // Not fatal: every path the program builds is absolute.
    }
}

void register_exit_routine(void (*routine)()) {
    auto& list = runtime().exit_routines;
    // A routine registered twice keeps its first place and runs once: A, B, A runs as A, B.
    if (std::find(list.begin(), list.end(), routine) == list.end()) list.push_back(routine);
}

void load_form(std::string_view form_name) {
    Runtime& r = runtime();
    const Runtime::FormDescription* description = nullptr;
    for (const auto& f : r.forms)
        if (f.name == form_name) description = &f;
    const Text failed = gbk_from_utf8("载入启动窗口失败");
    if (description == nullptr || description->units.empty() || description->units.front().type != "窗口")
        fatal_error(failed, gbk_from_utf8(std::string("窗口：") + std::string(form_name)));

    const auto& fd = description->units.front();
    // Stored in the runtime before any unit is made, since each unit receives a pointer to its
    // form.
    r.form = std::make_unique<Form>(fd.name, fd.rect, fd.shown, fd.settings);
    for (const auto& [event, handler] : fd.events) r.form->bind(event, *find_handler(r.records, handler));
    if (!r.form->create()) fatal_error(failed, gbk_from_utf8("窗口：") + fd.name);

    for (size_t i = 1; i < description->units.size(); ++i) {
        const auto& ud = description->units[i];
        std::unique_ptr<Unit> u(make_unit(r.form.get(), ud));
        if (!u) fatal_error(failed, gbk_from_utf8("窗口：") + fd.name + gbk_from_utf8("\r\n组件：") + ud.name);
        for (const auto& [event, handler] : ud.events) u->bind(event, *find_handler(r.records, handler));
        r.form->units().push_back(std::move(u));
    }
    // A second pass, so every unit is bound and in the form's list before the first create() runs.
    for (auto& u : r.form->units())
        if (!u->create()) fatal_error(failed, gbk_from_utf8("窗口：") + fd.name + gbk_from_utf8("\r\n组件：") + u->name());

    r.raise(*r.form, "创建完毕");
    // The handler just raised may have closed the form.
    if (r.form) r.form->show_window();
}

void run_message_loop() {
    Runtime& r = runtime();
    if (!r.form) return;
    g_loop_code = r.desktop.run_loop();
}

// Does not return, so the shutdown at the end of run_program is not reached on this path.
void end_program(int code) { runtime().shutdown(code); }

void fatal_error(std::string_view gbk_message, std::string_view gbk_details) {
    Runtime& r = runtime();
    // Events and exit routines are dropped before the box opens, so no bound handler runs while it
    // is up and no exit routine runs afterwards.
    r.events_enabled = false;
    r.exit_routines.clear();
    Text text = gbk_from_utf8(kFatalFirstLine) + "\r\n" + gbk_from_utf8(kFatalMessageLabel) + std::string(gbk_message);
    if (!gbk_details.empty()) text += "\r\n" + std::string(gbk_details);
    message_box(text, 0x10, gbk_from_utf8(kFatalTitle));
    r.release_resources();
    r.desktop.exit_process(-1);
    std::abort();
}

int message_box(std::string_view gbk_text, std::uint32_t flags, std::optional<std::string_view> gbk_title,
                std::uintptr_t owner) {
    if ((flags & 0x3000) == 0) flags |= 0x2000;  // task-modal unless told otherwise
    platform::MessageBoxRequest request;
    request.text = utf8_from_gbk(gbk_text);
    // Windows writes line breaks as CR LF; the desktop's boxes want LF alone.
    for (size_t p; (p = request.text.find("\r\n")) != std::string::npos;) request.text.erase(p, 1);
    // Only a missing title gets the default; one given as empty stays empty.
    request.title = gbk_title ? utf8_from_gbk(*gbk_title) : std::string(kDefaultBoxTitle);
    // The flags pack the icon in the second hex digit and the buttons in the lowest: 0x34 gives
    // the warning icon and button set 4. An icon digit not listed here shows no icon.
    switch (flags & 0xF0) {
        case 0x10: request.icon = platform::BoxIcon::Error; break;
        case 0x20: request.icon = platform::BoxIcon::Question; break;
        case 0x30: request.icon = platform::BoxIcon::Warning; break;
        case 0x40: request.icon = platform::BoxIcon::Information; break;
        default: request.icon = platform::BoxIcon::None; break;
    }
    request.buttons = static_cast<int>(flags & 0xF);
    request.application_modal = true;
    (void)owner;  // the desktop's boxes have no owner window of ours; none of the program's boxes asks for one
    return runtime().desktop.message_box(request);
}

int import_lookup_count() { return runtime().import_lookups; }

}  // namespace rt
