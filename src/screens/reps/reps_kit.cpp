/*
 * Turns a rep's status, visits, speed and place into the colour, texts and small widgets that the
 * reps' list and map share. The text helpers depend on nothing but their argument. The two add()
 * builders create labels under the parent passed in, lay them into the caller's layout and return
 * a small struct of pointers. A later set() on that struct rewrites texts and colours without
 * building anything. The struct owns nothing, so copies are cheap, but it must not be used once
 * the parent is gone.
 */
#include "screens/reps/reps_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>

#include "data/reps/rep_tracker.h"
#include "ui/format.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv::reps {

// Anything but the two named statuses falls through to grey, so an unknown status looks like an
// offline one.
Tint repColor(const Rep& rep) {
    if (rep.status == u"moving") return Tint::brand();
    if (rep.status == u"stopped") return colors::orange;
    return colors::grey;
}

QString visitsText(const Rep& rep) {
    return QStringLiteral("زيارات %1/%2").arg(rep.visits).arg(rep.plannedVisits);
}

QString speedText(const Rep& rep) {
    return QString::number(std::lround(rep.speedKmh)) + QStringLiteral(" كم/س");
}

// A stopped rep without a stop name yields the bare prefix, since value_or() supplies an empty
// string.
QString whereText(const Rep& rep) {
    if (rep.status == u"stopped") return QStringLiteral("عند: ") + rep.stopName.value_or(QString());
    if (rep.status == u"moving") return rep.area + QStringLiteral("  •  ") + speedText(rep);
    return QStringLiteral("آخر ظهور: ") + rep.area;
}

// A name without a blank comes back whole; one that starts with a blank gives an empty string, as
// left(0) takes nothing.
QString firstWord(const QString& name) {
    const qsizetype blank = name.indexOf(u' ');
    return blank < 0 ? name : name.left(blank);
}

// ---- StatusCircle ----

StatusCircle::StatusCircle(int size, std::optional<Icon> icon, bool tinted, QWidget* parent)
    : QWidget(parent), icon_(icon), tinted_(tinted), color_(colors::grey) {
    setFixedSize(size, size);
}

void StatusCircle::setColor(const Tint& color) {
    color_ = color;
    update();
}

void StatusCircle::setLetter(const QString& letter) {
    letter_ = letter;
    update();
}

// The letter wins over the icon, and with neither the circle is a plain dot. Both scale with the
// height: at 44 pixels the font size is 18 and the icon is 25 pixels wide.
void StatusCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor color = color_.color();
    QColor fill = color;
    if (tinted_) fill.setAlphaF(0.14);
    p.setBrush(fill);
    p.drawEllipse(QRectF(rect()));
    const QColor ink = tinted_ ? color : QColor(Qt::white);
    if (!letter_.isEmpty()) {
        p.setPen(ink);
        p.setFont(appFont(int(height() * 0.42), QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, letter_);
    } else if (icon_) {
        const int s = int(std::lround(height() * 0.56));
        p.drawPixmap((width() - s) / 2, (height() - s) / 2, iconPixmap(*icon_, ink, s));
    }
}

// ---- RepHeader ----

RepHeader RepHeader::add(QBoxLayout* into, QWidget* parent, StatusCircle* circle, int nameSize,
                         const char* lineName) {
    auto* head = new QHBoxLayout();
    head->setSpacing(nameSize > 16 ? 12 : 10);
    head->addWidget(circle);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    // The braces fill the struct in declaration order. The name and line are both QLabel, so
    // swapping those two fields would still compile and mix up the texts.
    RepHeader h{circle, new QLabel(parent), new QLabel(parent), new Pill(QString(), colors::grey, parent)};
    h.name->setObjectName(QStringLiteral("name"));
    h.name->setFont(appFont(nameSize, QFont::Bold));
    h.line->setObjectName(QString::fromLatin1(lineName));
    h.line->setFont(appFont(nameSize > 16 ? 13 : 12));
    setTone(h.line, "grey");
    names->addWidget(h.name);
    names->addWidget(h.line);
    // The stretch gives the texts the spare width and so pushes the pill to the far end.
    head->addLayout(names, 1);
    h.status->setObjectName(QStringLiteral("status"));
    head->addWidget(h.status);
    into->addLayout(head);
    return h;
}

void RepHeader::set(const Rep& rep, const QString& lineText) {
    const Tint color = repColor(rep);
    circle->setColor(color);
    name->setText(rep.name);
    line->setText(lineText);
    status->setText(rep.statusLabel());
    status->setColor(color);
}

// ---- RepFigures ----

RepFigures RepFigures::add(QBoxLayout* into, QWidget* parent, int visitsSize) {
    auto* row = new QHBoxLayout();
    RepFigures f{new QLabel(parent), new QLabel(parent)};
    f.visits->setObjectName(QStringLiteral("visits"));
    f.visits->setFont(appFont(visitsSize, QFont::Medium));
    f.collected->setObjectName(QStringLiteral("collected"));
    f.collected->setFont(appFont(13, QFont::Bold));
    setTone(f.collected, "green");
    row->addWidget(f.visits);
    row->addStretch(1);
    row->addWidget(f.collected);
    into->addLayout(row);
    return f;
}

void RepFigures::set(const Rep& rep, const QString& collectedPrefix) {
    visits->setText(visitsText(rep));
    collected->setText(collectedPrefix + money(rep.collectedToday));
}

}  // namespace zv::reps
