// The program: the companion on the real desktop.
#include "companion.h"
#include "platform_qt/qt_desktop.h"

int main(int argc, char** argv) {
    std::unique_ptr<platform::Desktop> desktop = platform::qt::make_desktop(argc, argv);
    if (!desktop) return 1;
    rt::run_program(*desktop, companion::program_records(), companion::program_entry);
}
