// The table of functions called by name, and the built-in "user32.dll" module that provides the two
// window functions the program calls: the extended style and the layered attributes of our windows.
#include <cstdio>
#include <strings.h>

#include "core.h"

namespace rt {
namespace {

using Function = std::intptr_t (*)(const std::vector<std::intptr_t>&);

Form* form_for_handle(std::intptr_t handle) {
    Runtime& r = runtime();
    if (handle == 0 || !r.form || static_cast<std::intptr_t>(r.form->window()) != handle) return nullptr;
    return r.form.get();
}

constexpr std::intptr_t kGwlExStyle = -20;

// SetWindowLongA(window, index, value): returns the former value, 0 on failure.
std::intptr_t set_window_long(const std::vector<std::intptr_t>& args) {
    if (args.size() != 3) return 0;
    Form* form = form_for_handle(args[0]);
    if (form == nullptr || args[1] != kGwlExStyle) return 0;
    return form->set_ex_style(static_cast<std::uint32_t>(args[2]));
}

// SetLayeredWindowAttributes(window, colour key, alpha, flags): non-zero on success.
std::intptr_t set_layered_window_attributes(const std::vector<std::intptr_t>& args) {
    if (args.size() != 4) return 0;
    Form* form = form_for_handle(args[0]);
    if (form == nullptr) return 0;
    return form->set_layered_attributes(static_cast<std::uint32_t>(args[1]), static_cast<std::uint8_t>(args[2]),
                                        static_cast<std::uint32_t>(args[3]))
               ? 1
               : 0;
}

struct Export {
    const char* name;
    Function function;
};

struct Module {
    const char* name;
    std::vector<Export> exports;
};

const std::vector<Module>& modules() {
    static const std::vector<Module> list = {
        {"user32.dll",
         {{"SetWindowLongA", set_window_long}, {"SetLayeredWindowAttributes", set_layered_window_attributes}}},
    };
    return list;
}

// Library names are file names and compare without case; function names compare exactly.
Function look_up(const std::string& library, const std::string& function) {
    for (const auto& m : modules()) {
        if (strcasecmp(m.name, library.c_str()) != 0) continue;
        for (const auto& e : m.exports)
            if (function == e.name) return e.function;
    }
    return nullptr;
}

}  // namespace

std::intptr_t call_imported(int index, const std::vector<std::intptr_t>& args) {
    Runtime& r = runtime();
    if (index < 0 || static_cast<size_t>(index) >= r.import_addresses.size()) return 0;
    Function& address = r.import_addresses[static_cast<size_t>(index)];
    if (address == nullptr) {
        const ImportEntry& entry = r.records.imports[static_cast<size_t>(index)];
        ++r.import_lookups;
        address = look_up(entry.library, entry.function);
        if (address == nullptr) {
            Text message = gbk_from_utf8("无法找到指定DLL库文件“") + gbk_from_utf8(entry.library) +
                           gbk_from_utf8("”中的输出命令“") + gbk_from_utf8(entry.function) + gbk_from_utf8("”");
            fatal_error(message);
        }
    }
    return address(args);
}

}  // namespace rt
