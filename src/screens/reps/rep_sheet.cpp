/*
 * Shows a bottom sheet with one sales rep's live figures and buttons to call or message them. The
 * content keeps the rep's id, not the rep, and looks it up in the tracker for each refresh and
 * each click. Tracker and theme changes both lead to the same refresh, which rewrites the header
 * and rows. If the id is no longer found, the last values stay and the buttons do nothing.
 */
#include "screens/reps/rep_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/reps/rep_tracker.h"
#include "platform/url_launcher.h"
#include "screens/app_context.h"
#include "screens/reps/reps_kit.h"
#include "ui/bottom_sheet.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

class RepSheetContent final : public QWidget {
  public:
    // Builds the widgets empty and lets refresh() fill them, so first display and later updates
    // take the same path. The context and tracker are held by reference and must outlive the
    // sheet.
    RepSheetContent(AppContext& ctx, RepTracker& tracker, QString repId, QWidget* parent)
        : QWidget(parent), ctx_(ctx), tracker_(tracker), repId_(std::move(repId)) {
        setObjectName(QStringLiteral("repSheet"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);

        head_ = reps::RepHeader::add(col, this, new reps::StatusCircle(52, std::nullopt, false, this), 20,
                                     "vehicle");
        col->addSpacing(8);

        // Appends a row with a key and no value yet; call order is screen order. The object name
        // is also what findChild() goes by below.
        auto row = [&](const char* name, const QString& key, bool bold = false, const QColor& color = {}) {
            auto* r = new RowKV(key, QString(), bold, color, this);
            r->setObjectName(QString::fromLatin1(name));
            col->addWidget(r);
            return r;
        };
        stop_ = row("stopRow", QStringLiteral("متوقف عند"));
        row("areaRow", QStringLiteral("المنطقة"));
        speed_ = row("speedRow", QStringLiteral("السرعة الحالية"));
        visits_ = row("visitsRow", QStringLiteral("الزيارات"));
        sales_ = row("salesRow", QStringLiteral("مبيعات اليوم"));
        collected_ = row("collectedRow", QStringLiteral("تحصيلات اليوم"), true, colors::green);
        updated_ = row("updatedRow", QStringLiteral("آخر تحديث"));
        // Found by the name given above, so the two strings must stay the same. Otherwise area_
        // would be null when refresh() writes to it.
        area_ = findChild<RowKV*>(QStringLiteral("areaRow"));
        col->addSpacing(8);

        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(10);
        auto* call = new QPushButton(makeIcon(Icon::Phone, Qt::white), QStringLiteral("اتصال"), this);
        call->setObjectName(QStringLiteral("call"));
        auto* chat = new QPushButton(brandIcon(Icon::Chat), QStringLiteral("واتساب"), this);
        chat->setObjectName(QStringLiteral("chat"));
        chat->setProperty("variant", QStringLiteral("outlined"));
        buttons->addWidget(call, 1);
        buttons->addWidget(chat, 1);
        col->addLayout(buttons);

        connect(call, &QPushButton::clicked, this, [this] {
            if (const Rep* r = rep()) {
                // Built from parts, not parsed from a string: setPath() takes the number as
                // decoded text, so a # in it is encoded and does not start a fragment.
                QUrl tel;
                tel.setScheme(QStringLiteral("tel"));
                tel.setPath(r->phone);
                // Without a telephone application there is nothing to say: the launcher's answer is unused.
                ctx_.urls.openExternal(tel);
            }
        });
        // The rep is looked up at the click, so the number and the greeting use the tracker's
        // current data.
        connect(chat, &QPushButton::clicked, this, [this] {
            if (const Rep* r = rep())
                openWhatsApp(this, ctx_.urls, r->phone,
                             QStringLiteral("أهلاً ") + r->name + QStringLiteral("، "));
        });
        connect(&tracker_, &RepTracker::changed, this, [this] { refresh(); });
        // A moving rep is drawn in the brand colour.
        connect(&ThemeSignals::instance(), &ThemeSignals::changed, this, [this] { refresh(); });
        refresh();
    }

  private:
    // Linear search by id, null when the rep is gone. The pointer refers into the tracker's list,
    // so callers use it at once and do not store it.
    const Rep* rep() const {
        for (const Rep& r : tracker_.reps())
            if (r.id == repId_) return &r;
        return nullptr;
    }

    void refresh() {
        const Rep* r = rep();
        if (!r) return;
        // Takes a whole grapheme, so a letter with combining marks is not cut apart.
        head_.circle->setLetter(ProductBadge::firstGrapheme(r->name));
        head_.set(*r, r->vehicle + QStringLiteral("  •  ") + r->plate);
        // The stop row is hidden, not blanked, when the rep has no stop.
        stop_->setVisible(r->stopName.has_value());
        stop_->setValue(r->stopName.value_or(QString()));
        area_->setValue(r->area);
        // Speed is given only while the status is "moving"; in any other state a dash replaces it.
        speed_->setValue(r->status == u"moving" ? reps::speedText(*r) : QStringLiteral("—"));
        // Done against planned: 3 visits out of 8 fill the two places in that order.
        visits_->setValue(QStringLiteral("%1 من %2").arg(r->visits).arg(r->plannedVisits));
        sales_->setValue(money(r->salesToday));
        collected_->setValue(money(r->collectedToday));
        updated_->setValue(fmtTime(r->lastUpdate));
    }

    AppContext& ctx_;
    RepTracker& tracker_;
    QString repId_;
    reps::RepHeader head_;
    RowKV *stop_, *area_, *speed_, *visits_, *sales_, *collected_, *updated_;
};

}  // namespace

// Only the id is taken from rep, so the reference need not stay valid after the call. The content
// is added before open(), and the sheet is returned already opened.
BottomSheet* showRepSheet(QWidget* context, AppContext& ctx, RepTracker& tracker, const Rep& rep) {
    auto* sheet = new BottomSheet(context);
    sheet->content()->addWidget(new RepSheetContent(ctx, tracker, rep.id, sheet));
    sheet->open();
    return sheet;
}

}  // namespace zv
