/*
 * A QLayout that gives items their size hint and breaks the line when the next one would overflow,
 * so its height depends on its width. It owns the items added to it and deletes those left in its
 * destructor.
 */
#pragma once

#include <QLayout>
#include <QList>

namespace zv {

// A wrapping row that keeps to the layout direction (used by choice chips).
class FlowLayout final : public QLayout {
  public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Measures without moving anything: three items 40 wide, spacing 8, in w = 100 take two lines.
    int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& r) override;

  private:
    int arrange(const QRect& r, bool apply) const;
    QList<QLayoutItem*> items_;
};

}  // namespace zv
