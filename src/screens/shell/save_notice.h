#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace zv {

class AppStore;
struct SaveHealth;

// What the notice says about a save that failed: that the data is not being stored, and why.
QString saveTroubleText(const SaveHealth& health);

// A lasting red band, shown over every screen while the shop's data is not being stored and gone
// at the next save that is. Its button writes the document again, once the user has made room.
class SaveNotice final : public QWidget {
    Q_OBJECT
  public:
    explicit SaveNotice(AppStore& store, QWidget* parent = nullptr);

    QString text() const;

  signals:
    void placingChanged();  // shown, hidden, or another text that may need another height

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    void refresh();

    AppStore& store_;
    QLabel* label_;
    QPushButton* retry_;
};

}  // namespace zv
