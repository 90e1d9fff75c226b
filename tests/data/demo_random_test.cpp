#include <gtest/gtest.h>

#include <vector>

#include "data/demo_random.h"

using namespace zv;

// The demonstration shop must come out the same on every build machine, so the sequence itself is
// pinned: these are SplitMix64's outputs for seed 7.
TEST(DemoRandom, SequenceIsPinned) {
    DemoRandom r(7);
    const std::vector<std::uint64_t> expected = {7191089600892374487ull, 309689372594955804ull,
                                                 16616101746815609346ull, 10753165928301472203ull};
    std::vector<std::uint64_t> got;
    for (size_t i = 0; i < expected.size(); ++i) got.push_back(r.next());
    EXPECT_EQ(got, expected);

    DemoRandom d(7);
    std::vector<int> draws;
    for (int n : {2, 3, 4, 10, 3800, 1}) draws.push_back(d.below(n));
    EXPECT_EQ(draws, (std::vector<int>{1, 0, 2, 3, 3274, 0}));
}

TEST(DemoRandom, DrawsStayBelowTheirBoundAndReachEveryValue) {
    DemoRandom r(7);
    for (int n : {1, 2, 3, 6, 11, 60}) {
        std::vector<int> seen(n, 0);
        for (int i = 0; i < 200 * n; ++i) {
            const int v = r.below(n);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
            ++seen[v];
        }
        for (int v = 0; v < n; ++v) EXPECT_GT(seen[v], 100) << v << " below " << n;
    }
    EXPECT_THROW(r.below(0), std::invalid_argument);
}
