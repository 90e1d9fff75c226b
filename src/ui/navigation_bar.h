/*
 * Declares the widgets that switch between the home shell's destinations. One base class takes the
 * orientation and the list of destinations, and two thin subclasses only fix the orientation. The
 * selection is an index starting at 0, and a signal carrying an index is there to announce its
 * changes.
 */
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include "ui/icons.h"

namespace zv {

// A small red count; hidden while the count is 0 or less.
class CountBadge final : public QWidget {
    Q_OBJECT
  public:
    explicit CountBadge(QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }
    // Formats whatever the count is, without a cap: 120 gives "120", and the initial 0 gives "0",
    // not an empty text.
    QString text() const { return QString::number(count_); }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int count_ = 0;
};

struct NavDestination {
    QString label;
    Icon icon;
};

// The five destinations of the home shell, as a side rail (vertical) or a bottom bar.
class NavigationBar : public QWidget {
    Q_OBJECT
  public:
    NavigationBar(Qt::Orientation orientation, const QList<NavDestination>& destinations,
                  QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return selected_; }
    void setBadge(int index, int count);
    int badge(int index) const;
    // QList::value gives a null pointer for an index outside the list, such as -1, so the result
    // has to be checked before use.
    QAbstractButton* item(int index) const { return items_.value(index); }

  signals:
    void selectedChanged(int index);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Qt::Orientation orientation_;
    QList<QAbstractButton*> items_;
    int selected_ = 0;
};

class NavigationRail final : public NavigationBar {
    Q_OBJECT
  public:
    explicit NavigationRail(const QList<NavDestination>& d, QWidget* parent = nullptr)
        : NavigationBar(Qt::Vertical, d, parent) {}
};

class BottomBar final : public NavigationBar {
    Q_OBJECT
  public:
    explicit BottomBar(const QList<NavDestination>& d, QWidget* parent = nullptr)
        : NavigationBar(Qt::Horizontal, d, parent) {}
};

}  // namespace zv
