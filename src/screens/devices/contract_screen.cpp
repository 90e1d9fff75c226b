/*
 * Composes an installment contract as one plain text from a plan, its customer and invoice and the
 * shop's settings, shows it on a page and hands it on to be printed or shared. The static text
 * function makes the wording, and refresh keeps it unaltered in text_ while showing a copy
 * prepared line by line for right-to-left reading. Printing takes text_, not the shown copy, so
 * display changes stay out of the paper version. The page follows the store and rebuilds the text
 * in place when something it draws on changes.
 */
#include "screens/devices/contract_screen.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "data/app_store.h"
#include "print/print_actions.h"
#include "screens/common/page_kit.h"
#include "ui/bidi.h"
#include "ui/format.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/tafqeet.h"
#include "ui/theme.h"

namespace zv {

using namespace kit;

namespace {

// The contract's text as it is, blanks and line breaks kept, selectable, spaced at 1.8 lines and
// as tall as its wrapped text.
class ContractText final : public QTextEdit {
  public:
    explicit ContractText(QWidget* parent) : QTextEdit(parent) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With both scroll bars off, text beyond the widget's height could not be reached, so the
        // height is fixed and set only from the layout below.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; }"));
        viewport()->setAutoFillBackground(false);
        // A new width wraps the text anew, and the layout then reports its new size here. Rounding
        // up keeps a fraction from cutting the last line: 300.2 becomes 301, plus the frame at top
        // and bottom.
        connect(
            document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) { setFixedHeight(int(std::ceil(size.height())) + 2 * frameWidth()); });
    }
    void showText(const QString& text) {
        setPlainText(text);
        QTextBlockFormat spacing;
        spacing.setLineHeight(180, QTextBlockFormat::ProportionalHeight);
        QTextCursor all(document());
        // setPlainText makes each line a block of its own and replaces the old ones, so the
        // spacing has to be merged over the whole document after each new text.
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(spacing);
    }
};

}  // namespace

// Builds the wording from top to bottom. Phones, card numbers, the guarantor, the dates and the
// late fee drop out when the data lacks them, while a missing customer leaves the name blank and a
// missing invoice leaves the goods empty.
QString ContractScreen::text(const AppStore& store, const InstallmentPlan& plan) {
    const auto customer = store.partyById(plan.customerId);
    std::shared_ptr<const Invoice> invoice;
    for (const auto& inv : store.invoices)
        if (inv->id == plan.invoiceId) {
            invoice = inv;
            break;
        }
    const AppSettings& shop = store.settings;
    const Guarantor& g = plan.guarantor;
    // One flag governs the guarantor's party line, the pledge and the signature place, so the
    // three appear together or not at all.
    const bool guarantor = !g.isEmpty();
    const double scheduleTotal = plan.scheduleTotal();
    // Taken from the plan, not from the invoice, so that the first two clauses add up: 1000 down
    // and a schedule of 5000 give a price of 6000, with 1000 paid and 5000 left.
    const double totalPrice = plan.downPayment + scheduleTotal;

    QString t = QStringLiteral("عقد بيع بالتقسيط رقم ") + plan.code();
    t += QStringLiteral("\nبتاريخ ") + fmtDay(plan.createdAt);
    t += QStringLiteral("\n\nالطرف الأول (البائع): ") + shop.storeName;
    if (!shop.phone.isEmpty()) t += QStringLiteral(" — ت: ") + shop.phone;
    t += QStringLiteral("\nالطرف الثاني (المشتري): ") + (customer ? customer->name : QString());
    if (!plan.customerIdNo.isEmpty()) t += QStringLiteral(" — بطاقة رقم: ") + plan.customerIdNo;
    if (customer && !customer->phone.isEmpty()) t += QStringLiteral(" — ت: ") + customer->phone;
    t += u'\n';
    if (guarantor) {
        t += QStringLiteral("الطرف الثالث (الضامن): ") + g.name;
        if (!g.idNo.isEmpty()) t += QStringLiteral(" — بطاقة رقم: ") + g.idNo;
        if (!g.phone.isEmpty()) t += QStringLiteral(" — ت: ") + g.phone;
    }
    t += QStringLiteral("\n\nاتفق الأطراف على أن يشتري الطرف الثاني من الطرف الأول:\n");
    if (invoice) {
        QStringList goods;
        for (const Line& l : invoice->lines) {
            // This line is not listed among the goods. The amounts below come from the plan, so
            // leaving it out changes none of them.
            if (l.productId == AppStore::kMarkupProductId) continue;
            QString g = QStringLiteral("- ") + l.name + QStringLiteral(" × ") + qty(l.qty);
            if (!l.serials.empty()) {
                QStringList serials(l.serials.begin(), l.serials.end());
                g += QStringLiteral(" (IMEI: ") + serials.join(QStringLiteral("، ")) + u')';
            }
            goods << g;
        }
        t += goods.join(u'\n');
    }
    t += QStringLiteral("\n\nأولًا: الثمن الإجمالي ") + money(totalPrice) + QStringLiteral(" (") +
         tafqeet(totalPrice) + QStringLiteral(")، دفع منه المشتري مقدمًا ") + money(plan.downPayment) +
         QStringLiteral(" (") + tafqeet(plan.downPayment) + QStringLiteral(").");
    // The call to arg binds to the last literal alone, before the pieces are joined, so nothing in
    // the amounts can be taken for a placeholder.
    t += QStringLiteral("\nثانيًا: يُسدَّد الباقي ") + money(scheduleTotal) + QStringLiteral(" (") +
         tafqeet(scheduleTotal) + QStringLiteral(") على %1 قسط شهري").arg(plan.schedule.size());
    // A restored or hand-edited document may hold a plan without a schedule: no dates to name then.
    if (!plan.schedule.empty()) {
        const Installment& first = plan.schedule.front();
        const Installment& last = plan.schedule.back();
        t += QStringLiteral("، أولها يوم ") + fmtDay(first.due) + QStringLiteral(" وآخرها يوم ") +
             fmtDay(last.due) + QStringLiteral("، وقيمة القسط ") + money(first.amount);
        // Only a last installment that differs from the first is named: with 333, 333 and 334 the
        // text gives 333 and adds 334 for the last, with equal amounts it gives one figure.
        if (last.amount != first.amount) t += QStringLiteral(" (والقسط الأخير ") + money(last.amount) + u')';
    }
    // Closes the second clause whether or not the dates were added.
    t += QStringLiteral(".\n");
    // A late fee of zero or less leaves the third clause out.
    if (plan.lateFee > 0)
        t += QStringLiteral("ثالثًا: في حالة التأخر عن سداد أي قسط يلتزم المشتري بغرامة تأخير قدرها ") +
             money(plan.lateFee) + QStringLiteral(" عن كل قسط متأخر.\n");
    if (guarantor) t += QStringLiteral("يضمن الطرف الثالث الطرف الثاني في سداد كامل الأقساط المتبقية.\n");
    const QString dots(18, u'.');
    t += QStringLiteral("\nتوقيع البائع: ") + dots + QStringLiteral("    توقيع المشتري: ") + dots;
    if (guarantor) t += QStringLiteral("    توقيع الضامن: ") + dots;
    t += u'\n';
    return t;
}

ContractScreen::ContractScreen(AppContext& ctx, std::shared_ptr<const InstallmentPlan> plan, QWidget* parent)
    : QWidget(parent), ctx_(ctx), plan_(std::move(plan)) {
    const PageFrame page = makePageFrame(this, "contractScreen", QStringLiteral("عقد ") + plan_->code());
    auto* share = page.bar->addAction(Icon::Share, QStringLiteral("مشاركة PDF"));
    share->setObjectName(QStringLiteral("barShare"));
    connect(share, &QToolButton::clicked, this, [this] { print(true); });
    auto* printA4 = page.bar->addAction(Icon::Print, QStringLiteral("طباعة A4"));
    printA4->setObjectName(QStringLiteral("barPrint"));
    connect(printA4, &QToolButton::clicked, this, [this] { print(false); });
    QVBoxLayout* c = nullptr;
    page.column->addWidget(namedCard(page.body, &c, "card"));
    auto* body = new ContractText(page.body);
    body->setObjectName(QStringLiteral("text"));
    // The header knows only QTextEdit, as ContractText is local to this file. refresh casts the
    // pointer back, so it must not be set to another kind of widget.
    body_ = body;
    c->addWidget(body_);
    auto* buttons = new QHBoxLayout();
    auto* printButton =
        new QPushButton(makeIcon(Icon::Print, Qt::white), QStringLiteral("طباعة A4"), page.body);
    printButton->setObjectName(QStringLiteral("print"));
    connect(printButton, &QPushButton::clicked, this, [this] { print(false); });
    auto* shareButton = new QPushButton(brandIcon(Icon::Share), QStringLiteral("مشاركة PDF"), page.body);
    shareButton->setObjectName(QStringLiteral("share"));
    shareButton->setProperty("variant", QStringLiteral("outlined"));
    connect(shareButton, &QPushButton::clicked, this, [this] { print(true); });
    buttons->addWidget(printButton, 1);
    buttons->addWidget(shareButton, 1);
    page.column->addLayout(buttons);
    page.column->addWidget(
        makeNote(QStringLiteral("نموذج العقد ده عام — راجعه مع محاميك قبل ما تعتمده."), page.body));
    page.column->addStretch(1);
    // The plan, its customer and sale, and the shop.
    followStore(
        this, ctx_.store,
        [this](const StoreChange& c) {
            // These are the sources that text() reads. If the wording comes to use another kind of
            // record, it has to be added here, or the page would go on showing the old text.
            return c.names(*plan_) || c.listMoved<InstallmentPlan>() || c.settings() ||
                   c.touches<Party, Invoice>();
        },
        [this] { refresh(); });
    refresh();
}

void ContractScreen::refresh() {
    // Kept without the display changes made below, because print and shownText hand out this
    // member.
    text_ = text(ctx_.store, *plan_);
    // Plain text: the runs of blanks between the signatures must stay as written. Each line is
    // isolated on its own: a goods line may start with a Latin name and end with a count.
    QStringList lines = text_.split(u'\n');
    for (QString& line : lines) line = rtlText(line);
    static_cast<ContractText*>(body_)->showText(lines.join(u'\n'));
}

// Needs both the print and the files service, for sharing as well as for paper; if either is
// absent, the call does nothing.
void ContractScreen::print(bool share) {
    if (ctx_.print && ctx_.files)
        printContract(this, PrintEnv{ctx_.store, *ctx_.print, *ctx_.files}, plan_, text_, share);
}

}  // namespace zv
