// Reading a numeric setting from the settings file.
#include "companion.h"

namespace companion {

std::int32_t read_setting_number(const rt::Text& section, const rt::Text& key) {
    rt::OptText value = rt::read_ini_value(state.ini_path.value_or(rt::Text{}), section, key);
    return rt::truncate_number(rt::to_number(value.value_or(rt::Text{})));
}

}  // namespace companion
