// The random generator and the bounds rules.
#include <gtest/gtest.h>

#include "core.h"
#include "runtime/runtime.h"

namespace {

// The generator written out from its definition: s = s * 214013 + 2531011 mod 2^32, r = bits 16..30.
std::vector<int> expected_draws(int count) {
    std::vector<int> out;
    std::uint64_t s = 1;
    for (int i = 0; i < count; ++i) {
        s = (s * 214013 + 2531011) % 4294967296ULL;
        out.push_back(static_cast<int>((s / 65536) % 32768));
    }
    return out;
}

TEST(Random, FirstTwentyNumbersFollowTheGenerator) {
    rt::random_state = 1;
    std::vector<int> got;
    for (int i = 0; i < 20; ++i) got.push_back(rt::random_integer(0, 32767));
    EXPECT_EQ(got, expected_draws(20));
    EXPECT_EQ(got[0], 41);  // the well-known first draw of this generator from state 1
}

TEST(Random, BoundsRules) {
    struct Case {
        int a, b;
        int lo, hi;
        bool draws;
    } cases[] = {
        {1, 5, 1, 5, true},   {5, 1, 1, 5, true},        {-3, 2, 0, 2, true}, {1, -4, 0, 1, true},
        {7, 7, 7, 7, false},  {-1, -9, 0, 0, false},     {0, 0, 0, 0, false},
        {5000, 60000, 5000, 5000 + 32767, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
        rt::random_state = 1;
        for (int i = 0; i < 2000; ++i) {
            std::uint32_t before = rt::random_state;
            int v = rt::random_integer(c.a, c.b);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            ASSERT_EQ(before != rt::random_state, c.draws);
        }
    }
    // Both bounds come out.
    rt::random_state = 1;
    bool saw_low = false, saw_high = false;
    for (int i = 0; i < 200; ++i) {
        int v = rt::random_integer(1, 2);
        saw_low |= v == 1;
        saw_high |= v == 2;
    }
    EXPECT_TRUE(saw_low && saw_high);
    // The result is lo + (r mod (hi - lo + 1)).
    rt::random_state = 1;
    EXPECT_EQ(rt::random_integer(10, 20), 10 + expected_draws(1)[0] % 11);
}

}  // namespace
