#include "ui/chips.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include "ui/theme.h"

namespace zv {

QPushButton* makeChip(QWidget* parent) {
    auto* chip = new QPushButton(parent);
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    chip->setStyleSheet(
        QStringLiteral(
            "QPushButton { min-height: 34px; border: 1px solid %1; border-radius: 17px; padding: 0 14px;"
            " background: white; color: %3; font-size: 14px; font-weight: 600; }"
            "QPushButton:checked { background: %2; color: white; border-color: %2; }")
            .arg(colors::border.name(), BrandContext::primary().name(), colors::text.name()));
    return chip;
}

QIcon dotIcon(const QColor& c) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(5, 5, 10, 10));
    return QIcon(pm);
}

QWidget* chipRow(QWidget* parent, QWidget** inner) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(56);  // a chip, its margins and room for the scroll bar under it
    auto* row = new QWidget(scroll);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(12, 4, 12, 4);
    lay->setSpacing(8);
    lay->addStretch(1);
    scroll->setWidget(row);
    *inner = row;
    return scroll;
}

void resizeChips(QWidget* row, std::vector<QPushButton*>& chips, std::size_t n) {
    auto* lay = static_cast<QHBoxLayout*>(row->layout());
    while (chips.size() < n) {
        auto* chip = makeChip(row);
        lay->insertWidget(int(chips.size()), chip);
        chips.push_back(chip);
    }
    while (chips.size() > n) {
        delete chips.back();
        chips.pop_back();
    }
}

void setChoiceChips(QWidget* row, std::vector<QPushButton*>& chips,
                    const std::vector<std::pair<QString, QString>>& choices, const QString& chosen,
                    const QString& prefix, QObject* receiver,
                    const std::function<void(const QString&)>& onChoose) {
    resizeChips(row, chips, choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const auto& [value, label] = choices[i];
        QPushButton* chip = chips[i];
        chip->setObjectName(prefix + (value.isEmpty() ? QStringLiteral("all") : value));
        chip->setText(label);
        chip->setChecked(value == chosen);
        chip->disconnect(receiver);
        QObject::connect(chip, &QPushButton::clicked, receiver, [onChoose, v = value] { onChoose(v); });
    }
}

void syncChoiceChips(QWidget* row, std::vector<QPushButton*>& chips, const std::vector<ChipChoice>& choices,
                     const QString& chosen, const QString& prefix, QObject* receiver,
                     const std::function<void(const QString&)>& pick) {
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(choices.size());
    for (const ChipChoice& c : choices) pairs.emplace_back(c.value, c.label);
    setChoiceChips(row, chips, pairs, chosen, prefix, receiver, pick);
}

}  // namespace zv
