#pragma once

#include <QLineEdit>
#include <QString>
#include <optional>

#include "ui/icons.h"

namespace zv {

// A text field with a label inside that floats to the top once the field has focus or text,
// and an optional icon at the start edge.
class TextField : public QLineEdit {
    Q_OBJECT
  public:
    explicit TextField(QString label, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return label_; }
    void setLeadingIcon(Icon icon);
    // Hides the typed characters behind "•".
    void setSecret(bool secret);
    // A PIN: secret, and a digits-only keyboard that neither shows nor learns what is typed.
    void setPinEntry();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    Qt::LayoutDirection formDirection() const;
    void updateMargins();
    QString label_;
    std::optional<Icon> icon_;
};

}  // namespace zv
