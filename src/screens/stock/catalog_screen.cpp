/*
 * Shows the companies as cards that open to their sections and categories, with product counts,
 * and lets the user add at each level. The store holds the data; the screen itself remembers which
 * company ids are open. Each refresh builds a whole new tree from the store and drops the old one,
 * so no pointer into the tree outlives it. The add coroutines ask for a name and write to the
 * store without touching the tree: the store subscription made in the constructor is what brings
 * the new entry on screen.
 */
#include "screens/stock/catalog_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <unordered_map>

#include "data/app_store.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

// The scroll area and the empty state share the column with equal stretch, and refresh() shows one
// and hides the other. It therefore runs once at the end, when both exist.
CatalogScreen::CatalogScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    QVBoxLayout* col = makePageFrame(this, "catalogScreen", QStringLiteral("الشركات والأقسام والتصنيفات"),
                                     {.body = PageBody::none})
                           .screen;
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    col->addWidget(scroll_, 1);
    empty_ = new EmptyState(Icon::Tree, QStringLiteral("أضف شركة ثم أقسامها وتصنيفاتها"), this);
    empty_->setObjectName(QStringLiteral("empty"));
    col->addWidget(empty_, 1);
    auto* fab = new FloatingButton(Icon::Shop, QStringLiteral("شركة جديدة"), Tint::brand(), this);
    // Dropping the returned task does not cancel it: a QCoro task starts at once and carries on by
    // itself while the dialog is open.
    connect(fab, &QPushButton::clicked, this, [this] { addCompany(); });
    // Product is in the filter because the counts depend on it, though no product is listed by
    // name.
    followStore(
        this, ctx_.store,
        [](const StoreChange& c) { return c.touches<Company, Section, ProductCategory, Product>(); },
        [this] { refresh(); });
    refresh();
}

// The id is not checked against the store; one that matches no company has no effect on the tree.
// Repeating a call leaves the set as it was but still rebuilds the tree.
void CatalogScreen::setExpanded(const QString& companyId, bool expanded) {
    if (expanded)
        expanded_.insert(companyId);
    else
        expanded_.remove(companyId);
    refresh();
}

// The tree is small (a shop has a handful of companies); it is laid out again on every change,
// keeping the scroll position and which companies are open.
void CatalogScreen::refresh() {
    const AppStore& store = ctx_.store;
    // Read before setWidget() replaces the tree and put back at the end, where the scroll bar
    // clamps it to its range.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // One pass counts the products by category id, so the cards need no search of their own.
    // Reading a missing key with [] adds it as 0, which is the right count for a category without
    // products. A company with 3 products in one category and none in the other shows 3 + 0 = 3.
    std::unordered_map<QString, int> perCategory;
    for (const auto& p : store.products) ++perCategory[p->categoryId];

    auto* content = new QWidget();
    auto* lay = new QVBoxLayout(content);
    lay->setContentsMargins(14, 14, 14, 88);
    lay->setSpacing(10);
    for (const auto& company : store.companies) {
        const QColor color = argbColor(company->color);
        const auto sections = store.sectionsOf(company->id);
        int products = 0;
        for (const auto& c : store.categoriesOfCompany(company->id)) products += perCategory[c->id];
        QVBoxLayout* cardLay = nullptr;
        auto* card = makeCard(content, &cardLay, 12);
        card->setObjectName(QStringLiteral("company_") + company->id);
        auto* head = new QPushButton(card);
        head->setObjectName(QStringLiteral("head"));
        head->setProperty("variant", QStringLiteral("text"));
        head->setCursor(Qt::PointingHandCursor);
        auto* headLay = new QHBoxLayout(head);
        headLay->setContentsMargins(4, 4, 4, 4);
        auto* badge = new QLabel(head);
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(iconPixmap(Icon::Shop, color, 20));
        // The badge's disc is the company colour at 15% opacity. HexArgb keeps the alpha in the
        // text, where the plain name() would drop it: #336699 becomes #26336699, as 0.15 of 255 is
        // about 38, or hex 26. The radius of 20 is half the fixed 40, which makes a circle.
        QColor tint = color;
        tint.setAlphaF(0.15);
        badge->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 20px;").arg(tint.name(QColor::HexArgb)));
        headLay->addWidget(badge);
        auto* texts = new QVBoxLayout();
        auto* name = new QLabel(company->name, head);
        name->setObjectName(QStringLiteral("title"));
        name->setFont(appFont(15, QFont::ExtraBold));
        auto* sub = new QLabel(QString::number(sections.size()) + QStringLiteral(" قسم  •  ") +
                                   QString::number(products) + QStringLiteral(" صنف"),
                               head);
        sub->setObjectName(QStringLiteral("subtitle"));
        setTone(sub, "grey");
        texts->addWidget(name);
        texts->addWidget(sub);
        headLay->addLayout(texts, 1);
        // This is the state the tree is being built with. The click handler captures it and asks
        // for the opposite, which stays correct because each toggle rebuilds the tree and gives
        // the new button the new value.
        const bool open = expanded_.contains(company->id);
        auto* chevron = new QLabel(head);
        chevron->setPixmap(iconPixmap(open ? Icon::Back : Icon::Chevron, colors::grey, 18));
        headLay->addWidget(chevron);
        // Mouse events pass through the labels to the button beneath, so a press anywhere on the
        // row toggles the card. This has to follow the last label, since findChildren() sees only
        // those already made.
        for (auto* l : head->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        head->setMinimumHeight(60);
        // Queued: the tree, this button included, is laid out anew.
        connect(
            head, &QPushButton::clicked, this, [this, id = company->id, open] { setExpanded(id, !open); },
            Qt::QueuedConnection);
        cardLay->addWidget(head);

        // A closed card has no section widgets at all, rather than hidden ones. An open company
        // without sections shows just the button that adds one.
        if (open) {
            for (const auto& section : sections) {
                auto* block = new QWidget(card);
                block->setObjectName(QStringLiteral("section_") + section->id);
                auto* bl = new QVBoxLayout(block);
                bl->setContentsMargins(8, 4, 8, 4);
                auto* row = new QHBoxLayout();
                auto* folder = new QLabel(block);
                folder->setPixmap(iconPixmap(Icon::Folder, colors::grey, 18));
                row->addWidget(folder);
                auto* title = new QLabel(QStringLiteral("قسم ") + section->name, block);
                title->setObjectName(QStringLiteral("title"));
                title->setFont(appFont(14, QFont::Bold));
                row->addWidget(title, 1);
                auto* add = new QPushButton(brandIcon(Icon::Add, 16), QStringLiteral("تصنيف"), block);
                add->setObjectName(QStringLiteral("addCategory"));
                add->setProperty("variant", QStringLiteral("text"));
                connect(add, &QPushButton::clicked, this, [this, id = section->id] { addCategory(id); });
                row->addWidget(add);
                bl->addLayout(row);
                const auto cats = store.categoriesOfSection(section->id);
                if (cats.empty()) {
                    auto* none = new QLabel(QStringLiteral("لا توجد تصنيفات"), block);
                    none->setObjectName(QStringLiteral("noCategories"));
                    setTone(none, "grey");
                    bl->addWidget(none);
                } else {
                    auto* chips = new QWidget(block);
                    auto* flow = new FlowLayout(chips, 6);
                    for (const auto& c : cats) {
                        auto* chip = new QLabel(c->name + QStringLiteral(" (") +
                                                    QString::number(perCategory[c->id]) + QStringLiteral(")"),
                                                chips);
                        chip->setObjectName(QStringLiteral("chip"));
                        chip->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 14px;"
                                                           " padding: 4px 12px; background: white;")
                                                .arg(colors::border.name()));
                        flow->addWidget(chip);
                    }
                    bl->addWidget(chips);
                }
                cardLay->addWidget(block);
            }
            auto* addSectionButton =
                new QPushButton(brandIcon(Icon::Folder, 16), QStringLiteral("إضافة قسم"), card);
            addSectionButton->setObjectName(QStringLiteral("addSection"));
            addSectionButton->setProperty("variant", QStringLiteral("text"));
            connect(addSectionButton, &QPushButton::clicked, this,
                    [this, id = company->id] { addSection(id); });
            cardLay->addWidget(addSectionButton, 0, Qt::AlignLeading);
        }
        lay->addWidget(card);
    }
    // Takes the spare height, so that a few cards stay together at the top.
    lay->addStretch(1);
    scroll_->setWidget(content);  // deletes the previous tree
    content_ = content;
    scroll_->verticalScrollBar()->setValue(scrolled);
    const bool none = store.companies.empty();
    scroll_->setVisible(!none);
    empty_->setVisible(none);
}

// The screen may be destroyed while the dialog is open, so self is tested before anything else:
// ctx_ is reached through this. No name and an empty name both end without a change.
QCoro::Task<> CatalogScreen::addCompany() {
    QPointer<CatalogScreen> self(this);
    const QString title = QStringLiteral("شركة جديدة");
    const QString label = QStringLiteral("الاسم");
    const auto name = co_await askText(this, title, label);
    if (!self || !name || name->isEmpty()) co_return;
    ctx_.store.addCompany(*name);
}

// The id is taken by value so that the coroutine holds its own copy: a refresh during the wait can
// delete the button whose handler passed it. An unknown company ends here, before any dialog, as
// the title needs its name.
QCoro::Task<> CatalogScreen::addSection(QString companyId) {
    QPointer<CatalogScreen> self(this);
    auto company = ctx_.store.companyById(companyId);
    if (!company) co_return;
    const QString title = QStringLiteral("قسم جديد في ") + company->name;
    const QString label = QStringLiteral("الاسم");
    const auto name = co_await askText(this, title, label);
    if (!self || !name || name->isEmpty()) co_return;
    ctx_.store.addSection(companyId, *name);
}

// Follows the same path as addSection, one level down, with the section looked up first for the
// title and the id kept for the write after the wait.
QCoro::Task<> CatalogScreen::addCategory(QString sectionId) {
    QPointer<CatalogScreen> self(this);
    auto section = ctx_.store.sectionById(sectionId);
    if (!section) co_return;
    const QString title = QStringLiteral("تصنيف جديد في قسم ") + section->name;
    const QString label = QStringLiteral("الاسم");
    const auto name = co_await askText(this, title, label);
    if (!self || !name || name->isEmpty()) co_return;
    ctx_.store.addCategory(sectionId, *name);
}

}  // namespace zv
