#include <gtest/gtest.h>

#include <QSignalSpy>
#include <vector>

#include "ui/row_model.h"

namespace zv {
namespace {

class IntRows final : public RowListModel<int> {
  protected:
    QVariant rowData(const int& row, int) const override { return row; }
};

// Rows filled again as they were are drawn again without a reset, so that the view keeps its
// layout and still shows what changed in them; other rows replace them with a reset.
TEST(RowListModelTest, RefillingTheSameRowsRedrawsThemWithoutAReset) {
    IntRows m;
    m.refillChanged([](std::vector<int>& rows) { rows = {1, 2, 3}; });
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    const struct {
        std::vector<int> rows;
        int resets, changed;
    } steps[] = {
        {{1, 2, 3}, 0, 1}, {{1, 2}, 1, 0}, {{2, 1}, 1, 0}, {{2, 1}, 0, 1},
        {{}, 1, 0},        {{}, 0, 0},     {{7}, 1, 0},
    };
    for (const auto& k : steps) {
        resets.clear();
        changed.clear();
        m.refillChanged([&](std::vector<int>& rows) {
            EXPECT_TRUE(rows.empty());
            rows = k.rows;
        });
        EXPECT_EQ(m.rows(), k.rows);
        EXPECT_EQ(resets.count(), k.resets) << k.rows.size();
        ASSERT_EQ(changed.count(), k.changed) << k.rows.size();
        if (k.changed) {
            EXPECT_EQ(changed[0][0].toModelIndex(), m.index(0));
            EXPECT_EQ(changed[0][1].toModelIndex(), m.index(int(k.rows.size()) - 1));
        }
    }
}

}  // namespace
}  // namespace zv
