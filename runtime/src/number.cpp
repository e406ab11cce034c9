// Text to number, number to text, and the random generator.
#include <charconv>
#include <cmath>
#include <string>

#include "core.h"

namespace rt {
namespace {

// Full-width forms of GBK folded to ASCII; other double-byte characters copied as they are.
std::string fold_full_width(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            continue;
        }
        if (i + 1 >= text.size()) break;  // a lead byte without its partner is dropped
        auto trail = static_cast<unsigned char>(text[++i]);
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
            out.push_back(static_cast<char>(trail - 0x80));
        } else if (lead == 0xA1 && trail == 0xA1) {
            out.push_back(' ');
        } else if (lead == 0xA1 && trail == 0xAB) {
            out.push_back('~');
        } else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) {
            out.push_back('*');
        } else {
            out.push_back(static_cast<char>(lead));
            out.push_back(static_cast<char>(trail));
        }
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal conversion: optional sign, digits with at most one point, optional exponent after e, E, d
// or D. The number ends at the first byte that does not fit; without a digit the value is 0.
double parse_decimal(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string number;
    bool digits = false;
    while (i < s.size() && is_digit(s[i])) {
        number.push_back(s[i++]);
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        number.push_back(s[i++]);
        while (i < s.size() && is_digit(s[i])) {
            number.push_back(s[i++]);
            digits = true;
        }
    }
    if (!digits) return 0.0;
    if (number.front() == '.') number.insert(number.begin(), '0');
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            if (s[j] == '-') exponent.push_back('-');
            ++j;
        }
        if (j < s.size() && is_digit(s[j])) {
            while (j < s.size() && is_digit(s[j])) exponent.push_back(s[j++]);
            number += exponent;
        }
    }
    double value = 0.0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double, or so small it is 0: decide by the exponent's sign.
        size_t e = number.find('e');
        bool tiny = e != std::string::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

}  // namespace

double to_number(std::string_view text) { return parse_decimal(fold_full_width(text)); }

std::int32_t truncate_number(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!(std::fabs(value) < kLimit)) return 0;
    auto whole = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

Text to_text(std::int64_t value) { return std::to_string(value); }

std::uint32_t random_state = 1;

std::int32_t random_integer(std::int32_t a, std::int32_t b) {
    std::int64_t lo = a < 0 ? 0 : a;
    std::int64_t hi = b < 0 ? 0 : b;
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) return static_cast<std::int32_t>(lo);
    std::uint32_t& state = random_state;
    state = state * 214013u + 2531011u;
    std::int64_t r = (state >> 16) & 0x7FFF;
    return static_cast<std::int32_t>(lo + r % (hi - lo + 1));
}

}  // namespace rt
