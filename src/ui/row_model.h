#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <vector>

namespace zv {

// A list model over the rows it was last shown, all replaced at once. The model of a list says
// what one row gives for a role; the count, the rows outside the list and the reset are here.
template <class Row>
class RowListModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const final {
        if (!has(index)) return {};
        return rowData(rows_[std::size_t(index.row())], role);
    }
    void show(std::vector<Row> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // Shows the rows `fill` appends to the emptied list (whose room is kept for the next time).
    template <class Fill>
    void refill(Fill&& fill) {
        beginResetModel();
        rows_.clear();
        fill(rows_);
        endResetModel();
    }
    // The same, but when `fill` gives the very rows shown already they are only drawn again (their
    // records may have changed): the view keeps its layout, and a keystroke that leaves the rows as
    // they were costs no layout of the whole list.
    template <class Fill>
    void refillChanged(Fill&& fill) {
        next_.clear();
        fill(next_);
        if (next_ == rows_) {
            if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
            return;
        }
        beginResetModel();
        rows_.swap(next_);
        endResetModel();
    }
    const Row& rowAt(int row) const { return rows_[std::size_t(row)]; }
    const std::vector<Row>& rows() const { return rows_; }

  protected:
    virtual QVariant rowData(const Row& row, int role) const = 0;
    // A row of this list, not of another model's or of a list shown before.
    bool has(const QModelIndex& index) const {
        return index.isValid() && index.model() == this && index.row() < int(rows_.size());
    }

  private:
    std::vector<Row> rows_;
    std::vector<Row> next_;  // the rows being filled by refillChanged, with their room kept
};

}  // namespace zv
