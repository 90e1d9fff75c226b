/*
 * Looks up single devices by serial, checks the serials of a sale or a purchase before it is
 * saved, and takes the cost of serialized products from the devices in stock. The lookups and the
 * check compare a normalized serial with the stored `imei` as it stands, so devices must be stored
 * under normalized serials to be found. Checking rewrites the serials of the lines it is given but
 * leaves the store alone; costing edits products and names them in the caller's `Changes`.
 */
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

#include "data/serials.h"
#include "data/store_engine.h"

namespace zv {

namespace {

QString qtyText(double qty) {
    return QString::number(qint64(std::round(qty)));
}

}  // namespace

std::shared_ptr<Device> StoreEngine::deviceBySerial(const QString& serial) const {
    const QString key = normalizeSerial(serial);
    for (const auto& d : devices)
        if (d->imei == key) return d;
    return nullptr;
}

// The store must match exactly and the device must be available; the result shares the records and
// keeps the order of `devices`.
RecordList<Device> StoreEngine::devicesOf(const QString& productId, const QString& storeId) const {
    RecordList<Device> out;
    for (const auto& d : devices)
        if (d->productId == productId && d->isAvailable() && d->storeId == storeId) out.push_back(d);
    return out;
}

// Returns the text of the first refusal, or nothing when all lines pass. Lines reached before a
// refusal keep their rewritten serials. `storeId` counts for a sale alone; a purchase ignores it.
std::optional<QString> StoreEngine::checkSerials(std::vector<Line>& lines, bool forSale,
                                                 const std::optional<QString>& storeId) const {
    // A few serials are looked up one by one; a large purchase builds an index once, so the check
    // stays linear in the number of devices.
    QHash<QString, const Device*> bySerial;
    int lookups = 0;
    auto lookup = [&](const QString& serial) -> const Device* {
        // Three serials cost three scans; 500 cost eight scans and one pass to build the index.
        if (++lookups <= 8) {
            for (const auto& d : devices)
                if (d->imei == serial) return d.get();
            return nullptr;
        }
        if (bySerial.isEmpty()) {
            bySerial.reserve(qsizetype(devices.size()));
            // From the back, so that the first device of the list wins.
            for (auto it = devices.rbegin(); it != devices.rend(); ++it)
                bySerial.insert((*it)->imei, it->get());
        }
        return bySerial.value(serial, nullptr);
    };

    // Shared by all lines, so a serial repeated in two different lines is refused as well.
    QSet<QString> seen;
    for (Line& line : lines) {
        const auto product = productById(line.productId);
        if (!product || !product->serialized) continue;

        // Entries that normalize to nothing are dropped before counting: three entries with one
        // blank among them satisfy a quantity of 2.
        std::vector<QString> canonical;
        canonical.reserve(line.serials.size());
        for (const QString& s : line.serials) {
            QString n = normalizeSerial(s);
            if (!n.isEmpty()) canonical.push_back(std::move(n));
        }
        line.serials = std::move(canonical);

        const double wanted = std::round(line.qty);
        if (double(line.serials.size()) != wanted)
            return QStringLiteral("«") + product->name + QStringLiteral("»: عدد السيريالات (") +
                   QString::number(line.serials.size()) + QStringLiteral(") لازم يساوي الكمية (") +
                   qtyText(line.qty) + QStringLiteral(").");

        for (const QString& serial : line.serials) {
            if (seen.contains(serial))
                return QStringLiteral("السيريال ") + serial + QStringLiteral(" متكرر في نفس الفاتورة.");
            seen.insert(serial);
            const Device* d = lookup(serial);
            if (!forSale) {
                // An unknown serial in a purchase is a new device. A known one passes if it was
                // sold and belongs to the same product, which is a unit coming back.
                if (!d) continue;
                if (d->status != DeviceStatus::sold)
                    return QStringLiteral("السيريال ") + serial + QStringLiteral(" متسجل عندك بالفعل (") +
                           DeviceStatus::label(d->status) + QStringLiteral(").");
                // Buying back a sold unit under another product would leave one unit in two products.
                if (d->productId != line.productId)
                    return QStringLiteral("السيريال ") + serial + QStringLiteral(" تبع صنف تاني.");
                continue;
            }
            if (!d) return QStringLiteral("السيريال ") + serial + QStringLiteral(" مش متسجل في المخزن.");
            if (d->productId != line.productId)
                return QStringLiteral("السيريال ") + serial + QStringLiteral(" تبع صنف تاني.");
            // Sold is tested ahead of the other statuses to give it its own message; the next test
            // covers whatever else is not available.
            if (d->status == DeviceStatus::sold)
                return QStringLiteral("الجهاز ") + serial +
                       QStringLiteral(" اتباع قبل كده — مينفعش يتباع مرتين.");
            if (d->status != DeviceStatus::available)
                return QStringLiteral("الجهاز ") + serial + QStringLiteral(" حالته «") +
                       DeviceStatus::label(d->status) + QStringLiteral("» ومش متاح للبيع.");
            // A sale without a store refuses here, since no place can be matched.
            if (!storeId || d->storeId != *storeId)
                return QStringLiteral("الجهاز ") + serial + QStringLiteral(" موجود في ") +
                       storeName(d->storeId) + QStringLiteral(" مش في مخزنك.");
        }
    }
    return std::nullopt;
}

// Sets a product's cost to the average of its unsold devices, provided they account for the stock
// held in every place. Two devices at 100 and 140 with a stock of 2 give 120; with a stock of 3
// the old cost stays, because one unit has no device to tell its cost.
void StoreEngine::_costFromDevices(const std::vector<std::shared_ptr<Product>>& touched, Changes& changes) {
    struct InStock {
        Product* product = nullptr;
        double sum = 0;
        int count = 0;
        QHash<QString, int> perStore{};
    };
    QHash<QString, InStock> byId;
    // A product touched twice is entered once, so it is edited and named once.
    for (const auto& p : touched)
        if (p && p->serialized && !byId.contains(p->id)) byId.insert(p->id, InStock{p.get()});
    if (byId.isEmpty()) return;

    // One pass over the devices for all the products of the operation.
    for (const auto& d : devices) {
        // Every status but sold counts as in stock here, not just available.
        if (d->status == DeviceStatus::sold) continue;
        const auto it = byId.find(d->productId);
        if (it == byId.end()) continue;
        it->sum += d->cost;
        ++it->count;
        ++it->perStore[d->storeId];
    }

    for (const InStock& s : std::as_const(byId)) {
        if (s.count == 0) continue;  // nothing to take a cost from
        // A negative quantity needs no devices, and a store without any counts 0.
        const auto covers = [&s](const QString& storeId, double qty) {
            return std::max(0.0, qty) <= double(s.perStore.value(storeId));
        };
        bool covered = covers(QString::fromLatin1(kMainStore), s.product->stock);
        for (const auto& [storeId, qty] : s.product->cashierStock) covered = covered && covers(storeId, qty);
        if (!covered) continue;
        _edit(*s.product).cost = s.sum / s.count;
        changes.add(*s.product);
    }
}

}  // namespace zv
