#pragma once

#include <QColor>
#include <QFrame>
#include <QList>

namespace zv {

class AppStore;

// The settings' palette choice: one circle per palette; the stored index is the selected
// one (a stored index outside 0..3 selects none). A tap stores the palette's index.
class ThemeColorPicker final : public QFrame {
    Q_OBJECT
  public:
    explicit ThemeColorPicker(AppStore& store, QWidget* parent = nullptr);
    int selectedIndex() const;  // -1 when no circle is selected

  private:
    void refresh();
    AppStore& store_;
    QList<class PaletteCircle*> circles_;
};

}  // namespace zv
