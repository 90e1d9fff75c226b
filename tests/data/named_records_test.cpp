#include <gtest/gtest.h>

#include <random>

#include "data/named_records.h"
#include "data/record_list.h"

using namespace zv;

// Every named record in the range is found once at its position, whatever the number named (one, a
// few, many), where they stand (ends, middle, out of the range) and however often a record is named.
TEST(NamedRecords, FindsEachNamedRecordInTheRangeOnce) {
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
        RecordList<int> list;
        const std::size_t n = random() % 300;
        for (std::size_t i = 0; i < n; ++i) list.push_back(std::make_shared<int>(int(i)));
        const std::size_t first = n == 0 || random() % 3 ? 0 : random() % n;
        std::vector<const int*> named;
        const std::size_t count = std::vector<std::size_t>{0, 1, 2, 5, 8, 9, 40}[random() % 7];
        for (std::size_t k = 0; k < count && n > 0; ++k) {
            const std::size_t at =
                random() % 4 == 0 ? n - 1 - random() % std::min<std::size_t>(n, 3) : random() % n;
            named.push_back(list[at].get());
            if (random() % 5 == 0) named.push_back(list[at].get());  // named twice
        }
        const auto stranger = std::make_shared<int>(-1);
        if (random() % 4 == 0) named.push_back(stranger.get());  // gone from the list

        std::vector<std::size_t> found;
        forEachNamed(list, named, [&](std::size_t i) { found.push_back(i); });
        std::sort(found.begin(), found.end());
        std::vector<std::size_t> expected;
        for (std::size_t i = first; i < n; ++i)
            if (std::find(named.begin(), named.end(), list[i].get()) != named.end()) expected.push_back(i);
        if (first == 0) {
            EXPECT_EQ(found, expected) << "round " << round;
        } else {
            std::vector<std::size_t> inRange;
            forEachNamed(
                list, named, [&](std::size_t i) { inRange.push_back(i); }, first);
            std::sort(inRange.begin(), inRange.end());
            EXPECT_EQ(inRange, expected) << "round " << round << ", from " << first;
        }
    }
}
