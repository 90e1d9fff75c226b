/*
 * Builds rows of checkable chips that scroll sideways and keeps them in step with a list of
 * choices. chipRow makes the scrolling row, resizeChips matches the number of buttons to the
 * choices, and setChoiceChips gives each button its text, state, dot and click handler.
 * CompanyCategoryChips stacks two such rows, companies over categories; addTo must run before
 * sync, since it creates the rows that sync fills. Buttons are reused between syncs, so whatever
 * depends on a choice is set again each time.
 */
#include "ui/chips.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "ui/card_list.h"
#include "ui/theme.h"

namespace zv {

namespace {
constexpr char kChipDot[] = "chipDot";  // the colour of the dot the chip shows, invalid for none
}  // namespace

QPushButton* makeChip(QWidget* parent) {
    auto* chip = new QPushButton(parent);
    chip->setCheckable(true);
    // Inside a dialog, an auto-default button could be pressed by Enter.
    chip->setAutoDefault(false);
    setRole(chip, "chip");  // the application's sheet draws it, checked in the brand colour
    return chip;
}

QIcon dotIcon(const QColor& c) {
    QPixmap pm(20, 20);
    // A new pixmap's pixels are undefined until filled.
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
    // The stretch takes the spare width, so a few chips gather at the start edge at their own
    // size.
    lay->addStretch(1);
    scroll->setWidget(row);
    *inner = row;
    return scroll;
}

void resizeChips(QWidget* row, std::vector<QPushButton*>& chips, std::size_t n) {
    auto* lay = static_cast<QHBoxLayout*>(row->layout());
    while (chips.size() < n) {
        auto* chip = makeChip(row);
        // The index keeps the stretch last: with 3 chips it sits at 3, and the new chip pushes it
        // to 4.
        lay->insertWidget(int(chips.size()), chip);
        chips.push_back(chip);
    }
    while (chips.size() > n) {
        // Deleting the button also takes it out of the layout.
        delete chips.back();
        chips.pop_back();
    }
}

void setChoiceChips(QWidget* row, std::vector<QPushButton*>& chips, const std::vector<ChipChoice>& choices,
                    const QString& chosen, const QString& prefix, QObject* receiver,
                    const std::function<void(const QString&)>& pick) {
    resizeChips(row, chips, choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const ChipChoice& c = choices[i];
        QPushButton* chip = chips[i];
        chip->setObjectName(prefix + (c.value.isEmpty() ? QStringLiteral("all") : c.value));
        chip->setText(c.label);
        const bool checked = c.value == chosen;
        // This doesn't emit clicked, so a sync never calls pick.
        chip->setChecked(checked);
        // The dot is drawn again only when it changes: a new icon measures and paints the chip anew.
        const QColor dot = c.dot.isValid() && !checked ? c.dot : QColor();
        // A chip with no stored colour reads as an invalid one. The second test catches an icon
        // whose presence disagrees with the dot.
        if (chip->property(kChipDot).value<QColor>() != dot || chip->icon().isNull() == dot.isValid()) {
            chip->setIcon(dot.isValid() ? dotIcon(dot) : QIcon());
            chip->setProperty(kChipDot, dot);
        }
        // Without this, a reused chip would also call the picks of earlier syncs. It works only if
        // the receiver stays the same between calls.
        chip->disconnect(receiver);
        QObject::connect(chip, &QPushButton::clicked, receiver, [pick, v = c.value] { pick(v); });
    }
}

void CompanyCategoryChips::addTo(QVBoxLayout* col, QWidget* parent) {
    col->addWidget(chipRow(parent, &companyRow_));
    col->addWidget(chipRow(parent, &categoryRow_));
}

void CompanyCategoryChips::sync(const AppStore& store, const QString& company, const QString& category,
                                bool dots, QObject* receiver,
                                const std::function<void(const QString&)>& pickCompany,
                                const std::function<void(const QString&)>& pickCategory) {
    std::vector<ChipChoice> companies;
    for (const auto& c : store.companies)
        companies.push_back({c->id, c->name, dots ? argbColor(c->color) : QColor()});
    setChoiceChips(companyRow_, companies_, companies, company, QStringLiteral("company_"), receiver,
                   pickCompany);
    // The empty value stands for no category filter: it is checked when `category` is empty, and
    // its chip is named "category_all".
    std::vector<ChipChoice> categories{{QString(), QStringLiteral("الكل")}};
    for (const auto& c : store.categoriesOfCompany(company)) categories.push_back({c->id, c->name});
    setChoiceChips(categoryRow_, categories_, categories, category, QStringLiteral("category_"), receiver,
                   pickCategory);
}

}  // namespace zv
