// Runs the whole program (companion and runtime) on the virtual desktop.
#pragma once

#include <functional>
#include <string>

#include "companion.h"
#include "fixtures.h"
#include "platform_virtual/virtual_desktop.h"

namespace scenario {

using platform::virt::VirtualDesktop;

struct Outcome {
    int exit_code = 0;
    bool ended = false;  // the program ended (rather than the script running out)
};

// The program's records as built in, or a copy a test altered.
Outcome run_companion(VirtualDesktop& desktop, const fixtures::RunDirectory& dir,
                      const std::function<void(VirtualDesktop&)>& script,
                      const rt::ProgramRecords& records = companion::program_records());

// The generator written out from its definition, independent of the program: s = s * 214013 +
// 2531011, r = bits 16..30, a value between two bounds as lo + r mod (hi - lo + 1).
class ExpectedRandom {
public:
    int between(int a, int b);

private:
    std::uint64_t s_ = 1;
};

// Screen helpers.
rt::Form& form();
// A point of the screen inside the animation box, in box coordinates.
inline int screen_x(int box_x) { return rt::main_form().left() + box_x; }
inline int screen_y(int box_y) { return rt::main_form().top() + box_y; }

}  // namespace scenario
