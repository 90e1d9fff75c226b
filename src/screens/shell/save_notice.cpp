/*
 * Shows a warning band that follows the store's save health. Each saveHealthChanged signal runs
 * refresh, which rewrites the text, shows or hides the band and then tells listeners that its
 * place may have changed. The button only asks the store to save again; the band reacts to the
 * health reported afterwards, not to the click.
 */
#include "screens/shell/save_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "data/app_store.h"
#include "ui/theme.h"

namespace zv {

namespace {
// Latin digits, as every figure of the program.
QString sizeText(qint64 bytes) {
    // Below one mega the size is rounded up to whole kilos, with 1 as the least: 1536 bytes give
    // 2, and 0 gives 1. From there on it has one decimal, so 2621440 bytes give 2.5.
    constexpr qint64 kMega = 1024 * 1024;
    if (bytes < kMega)
        return QString::number(std::max<qint64>(1, (bytes + 1023) / 1024)) + QStringLiteral(" كيلوبايت");
    return QString::number(double(bytes) / double(kMega), 'f', 1) + QStringLiteral(" ميجابايت");
}
}  // namespace

QString saveTroubleText(const SaveHealth& health) {
    QString why;
    switch (health.trouble) {
        case SaveTrouble::None:
            // An empty text means there is nothing to report; the other cases only supply the
            // reason in the middle of the message.
            return {};
        case SaveTrouble::DiskFull:
            why = QStringLiteral("المساحة على الهارد خلصت.");
            break;
        case SaveTrouble::NoRoomForBothCopies:
            why = QStringLiteral(
                      "البرنامج بيكتب النسخة الجديدة من ملف البيانات جنب القديمة قبل ما يشيلها، فمحتاج مساحة "
                      "فاضية قد الملف (حوالي %1)، والفاضي دلوقتي %2 بس.")
                      .arg(sizeText(health.documentBytes), sizeText(health.freeBytes));
            break;
        case SaveTrouble::CannotWrite:
            why = QStringLiteral("البرنامج مش قادر يكتب ملف البيانات.");
            break;
    }
    return QStringLiteral("بياناتك مش بتتحفظ على الجهاز: ") + why +
           QStringLiteral(
               " أي تغيير من ساعتها هيضيع لو البرنامج اتقفل. فضّي مساحة أو صلّح المشكلة ودوس «جرّب تاني».");
}

SaveNotice::SaveNotice(AppStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("saveNotice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("saveNoticeText"));
    label_->setWordWrap(true);
    label_->setFont(appFont(14, QFont::Bold));
    label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(label_, 1);
    retry_ = new QPushButton(QStringLiteral("جرّب تاني"), this);
    retry_->setObjectName(QStringLiteral("saveNoticeRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFont(appFont(13, QFont::Bold));
    retry_->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: none; "
                                         "border-radius: 10px; padding: 6px 14px; min-height: 0; }")
                              .arg(colors::error.name()));
    row->addWidget(retry_, 0, Qt::AlignVCenter);
    connect(retry_, &QPushButton::clicked, this, [this] { store_.saveAgain(); });
    connect(&store_, &AppStore::saveHealthChanged, this, &SaveNotice::refresh);
    // The store may already be in trouble when the band is made, and no signal would come for
    // that.
    refresh();
}

QString SaveNotice::text() const {
    // Asks whether the band itself was hidden, so the text is also given while a parent is not on
    // screen.
    return isHidden() ? QString() : label_->text();
}

void SaveNotice::refresh() {
    const SaveHealth& health = store_.saveHealth();
    label_->setText(saveTroubleText(health));
    setVisible(!health.ok());
    // Sent last, so a listener that measures the band finds the new text and visibility in place.
    emit placingChanged();
}

void SaveNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Paints the red itself; the label's background is transparent and lets it through.
    p.fillRect(rect(), colors::error);
}

}  // namespace zv
