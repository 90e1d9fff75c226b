#pragma once

// The "more" tab: one card per module screen with a live one-line summary, then sign-out.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "screens/app_context.h"
#include "ui/icons.h"

class QVBoxLayout;

namespace zv {

class AppStore;
class LinkCard;
class TovrixSync;

// The module screens the list can lead to, in the list's order.
enum class MoreTarget {
    Repairs,
    Installments,
    Wallets,
    OnlineOrders,
    OnlineStore,
    Devices,
    UsedBuys,
    Invoices,
    Purchase,
    Suppliers,
    Safe,
    Reports,
    Settings,
};

struct MoreEntry {
    MoreTarget target;
    Icon icon;
    QColor color;
    QString title;
    QString subtitle;
};

// What the list shows of the online-store link (the sync engine's state).
struct OnlineLinkSummary {
    bool configured = false;
    bool connected = false;  // a connection time is set
    QString shopName;
    int selected = 0;  // products chosen for the online store
    int queued = 0;    // jobs waiting to be pushed
};
QString onlineStoreSubtitle(const OnlineLinkSummary& link);
// What the engine holds now; an absent engine reads as a shop that was never linked.
OnlineLinkSummary onlineLinkSummary(const TovrixSync* sync);

// The entries the shop's module switches and the signed-in user allow, in order.
std::vector<MoreEntry> moreEntries(const AppStore& store, const OnlineLinkSummary& link = {});

// Makes the screen a card pushes; an empty function while that screen is not part of the
// application yet, and its card is then left out.
using MoreScreenFactory = std::function<QWidget*(AppContext&)>;
MoreScreenFactory moreScreenFactory(MoreTarget target);

class MoreScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit MoreScreen(AppContext& ctx, QWidget* parent = nullptr);
    // The titles of the module cards shown now, in order.
    QStringList shownTitles() const;
    LinkCard* card(MoreTarget target) const;
    void refresh();

  private:
    AppContext& ctx_;
    std::map<MoreTarget, LinkCard*> cards_;
    QVBoxLayout* list_;
    LinkCard* signOut_;
};

}  // namespace zv
