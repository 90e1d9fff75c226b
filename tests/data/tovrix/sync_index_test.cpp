/*
 * Holds the ordered map, the job queue and the engine's change detection and saving against slower
 * answers worked out beside them: a vector of pairs, a linear scan, a look at every linked
 * product, and a fresh dump of the whole state. Each test runs a table of named steps in order on
 * the same objects, so a step starts from what the earlier ones left, and moving one changes what
 * the later ones prove. After each step the two answers are compared, and the step's name is
 * printed with a failure. The map and queue tests stand alone; the engine tests start from a
 * connected shop with linked products.
 */
#include <functional>
#include <set>

#include "data/store_inside.h"
#include "data/tovrix/sync_fixture.h"

using namespace zv;
using zv::test::wait;

namespace {

// The keys of a map in its order, and what each finds, as a list of pairs kept alongside would.
template <class V>
void expectSame(const OrderedMap<V>& map, const std::vector<std::pair<QString, V>>& model, const char* step) {
    // Comparing whole sequences checks the order as well as the contents, which the lookups by key
    // below cannot do.
    std::vector<std::pair<QString, V>> items(map.begin(), map.end());
    EXPECT_EQ(items, model) << step;
    EXPECT_EQ(map.size(), model.size()) << step;
    for (const auto& [k, v] : model) {
        // The assertion leaves this helper before the next line can dereference a null result; the
        // calling test goes on to its next step.
        ASSERT_TRUE(map.find(k)) << step << " " << k.toStdString();
        EXPECT_EQ(*map.find(k), v) << step;
    }
    // A key that was taken out must not be found through a leftover index entry. These four
    // letters come and go during the steps, so those the model lacks at the moment are asked for
    // as well.
    for (const char* gone : {"a", "b", "c", "d"})
        if (std::none_of(model.begin(), model.end(), [&](const auto& i) { return i.first == gone; }))
            EXPECT_FALSE(map.contains(gone)) << step << " " << gone;
}

TEST(SyncRecords, TheOrderedMapsIndexFollowsEveryChange) {
    OrderedMap<int> map;
    std::vector<std::pair<QString, int>> model;
    // Mirrors what set must do: a known key keeps its place and gets the new value, a new key goes
    // last.
    auto put = [&](const QString& k, int v) {
        auto it = std::find_if(model.begin(), model.end(), [&](const auto& i) { return i.first == k; });
        if (it != model.end())
            it->second = v;
        else
            model.emplace_back(k, v);
    };
    auto take = [&](const QString& k) { std::erase_if(model, [&](const auto& i) { return i.first == k; }); };
    struct Step {
        const char* what;
        std::function<void()> both;
    };
    OrderedMap<int> copied;
    // The steps hold references to the map, the model and the copy, so all three are declared
    // before the table and outlive it.
    const std::vector<Step> steps{
        {"put new",
         [&] {
             for (const char* k : {"a", "b", "c", "d"}) {
                 map.set(k, 1);
                 put(k, 1);
             }
         }},
        {"put again",
         [&] {
             map.set("b", 7);
             put("b", 7);
         }},
        {"take from the middle",
         [&] {
             EXPECT_TRUE(map.remove("b"));
             take("b");
         }},
        {"take the first",
         [&] {
             // With b already gone this leaves c and d, so the index has to follow entries whose
             // positions have shifted twice.
             EXPECT_TRUE(map.remove("a"));
             take("a");
         }},
        {"take the last",
         [&] {
             EXPECT_TRUE(map.remove("d"));
             take("d");
         }},
        {"take one not there", [&] { EXPECT_FALSE(map.remove("b")); }},
        {"put only when new",
         [&] {
             EXPECT_FALSE(map.insert("c", 8));  // kept as it was
             EXPECT_TRUE(map.insert("e", 6));
             put("e", 6);
         }},
        {"put back after taking",
         [&] {
             // Keys taken out earlier rejoin at the end, not at their old places: the order is now
             // c, e, a, b.
             map.set("a", 3);
             put("a", 3);
             map.set("b", 4);
             put("b", 4);
         }},
        {"copied",
         [&] {
             // Assigning back makes the later steps run on a map that was itself filled by a copy.
             // The z set afterwards would show up in the comparison if the two still shared
             // anything.
             copied = map;
             map = copied;
             copied.set("z", 9);  // the copy is its own
         }},
        {"room made for more",
         [&] {
             map.reserve(200);
             map.set("d", 2);
             put("d", 2);
         }},
        {"most taken out, the rest closed up",
         [&] {
             // Enough keys come and go that the emptied places are given back, in two rounds.
             for (int round = 0; round < 2; ++round) {
                 // Of 60 keys only those with i % 7 == 3 stay: 3, 10, 17 and so on to 59, nine in
                 // all, while 51 are removed. In the second round the nine are overwritten in
                 // place and the other 51 are appended again.
                 for (int i = 0; i < 60; ++i) {
                     map.set(QString("k%1").arg(i), i);
                     put(QString("k%1").arg(i), i);
                 }
                 for (int i = 0; i < 60; ++i)
                     if (i % 7 != 3) {
                         EXPECT_TRUE(map.remove(QString("k%1").arg(i)));
                         take(QString("k%1").arg(i));
                     }
             }
             map.set("k10", -1);  // one put again after the closing up goes last
             put("k10", -1);
             map.set("k3", 33);
             put("k3", 33);
         }},
        {"many keys put and taken in a mixed order",
         [&] {
             // Keys that meet in the table and move back as others go, while it grows.
             for (int i = 0; i < 3000; ++i) {
                 // 37 and 700 share no factor, so 700 turns visit all 700 keys before one repeats.
                 // A key's next visit is 700 turns later, which shifts i % 3 by one: m37 is set at
                 // i = 1, removed at 701 and set again at 1401.
                 const QString k = QString("m%1").arg(i * 37 % 700);
                 if (i % 3 == 2) {
                     // Looked up before the removal, since the map's answer must tell whether the
                     // key was there until now. Early turns ask for keys not yet put, such as m74
                     // at i = 2.
                     const bool there =
                         std::any_of(model.begin(), model.end(), [&](const auto& m) { return m.first == k; });
                     EXPECT_EQ(map.remove(k), there) << k.toStdString();
                     take(k);
                 } else {
                     map.set(k, i);
                     put(k, i);
                 }
             }
         }},
        {"cleared and filled",
         [&] {
             // The thousands of turns before this leave a well-filled table, so a clear that
             // forgot the index would still find old m keys in the check after the step.
             map.clear();
             model.clear();
             map.set("c", 5);
             put("c", 5);
         }},
    };
    quint64 version = map.version();
    for (const Step& s : steps) {
        s.both();
        expectSame(map, model, s.what);
        for (const auto& [k, v] : model) EXPECT_TRUE(map.contains(k)) << s.what << " " << k.toStdString();
        // Covers the whole key range of the mixed step, present and absent alike. In the other
        // steps it shows that none of these keys is found too early or after the clearing.
        for (int i = 0; i < 700; ++i) {
            const QString k = QString("m%1").arg(i);
            const bool there =
                std::any_of(model.begin(), model.end(), [&](const auto& m) { return m.first == k; });
            EXPECT_EQ(map.contains(k), there) << s.what << " " << k.toStdString();
        }
        // The version has to move with every step that changes the map, assignment from a copy
        // included. The one exempt step removes a missing key, and nothing is asserted about the
        // version there.
        if (std::string(s.what) != "take one not there") EXPECT_NE(map.version(), version) << s.what;
        version = map.version();
    }
}

TEST(SyncRecords, TheQueueFindsEveryJobByItsKeyWhateverChangedIt) {
    SyncQueue queue;
    // Returns the address of the stored job, so the comparison below demands that find points at
    // the very element in the queue and not merely at an equal one.
    auto scan = [&](const QString& kind, const QString& id) -> const SyncJob* {
        for (const auto& j : queue)
            if (j.kind == kind && j.id == id) return &j;
        return nullptr;
    };
    auto job = [](const QString& kind, const QString& id) {
        return SyncJob{kind, id, 1, 0, DateTime(2026, 3, 1)};
    };
    struct Step {
        const char* what;
        std::function<void()> make;
    };
    SyncQueue copy;
    const std::vector<Step> steps{
        {"appended",
         [&] {
             for (const char* id : {"1", "2", "3", "4"})
                 EXPECT_TRUE(queue.push_back(job(SyncJob::stock, id)));
         }},
        {"a second kind of the same product",
         [&] { EXPECT_TRUE(queue.push_back(job(SyncJob::product, "1"))); }},
        {"a repeated key left out", [&] { EXPECT_FALSE(queue.push_back(job(SyncJob::stock, "2"))); }},
        {"a kind of its own, read from an older state",
         [&] {
             EXPECT_TRUE(queue.push_back(job("other", "2")));
             EXPECT_FALSE(queue.push_back(job("other", "2")));
         }},
        {"the first taken", [&] { EXPECT_TRUE(queue.remove(SyncJob::stock, "1")); }},
        {"one from the middle taken", [&] { EXPECT_TRUE(queue.remove(SyncJob::stock, "3")); }},
        {"one not there", [&] { EXPECT_FALSE(queue.remove(SyncJob::stock, "3")); }},
        {"another kind of a product with a job", [&] { EXPECT_FALSE(queue.remove(SyncJob::product, "2")); }},
        {"one of two kinds of a product taken", [&] { EXPECT_TRUE(queue.remove("other", "2")); }},
        {"put again after taking", [&] { EXPECT_TRUE(queue.push_back(job(SyncJob::stock, "1"))); }},
        {"room made for more", [&] { queue.reserve(500); }},
        {"changed in place",
         [&] {
             // The available figure is no part of the key, so changing it through the pointer must
             // leave the job findable under the same kind and id.
             ASSERT_TRUE(queue.find(SyncJob::stock, "2"));
             queue.find(SyncJob::stock, "2")->available = 9;
         }},
        {"copied",
         [&] {
             // The queue is refilled from its copy and the copy is then emptied. Lookups that
             // still led into the copy's jobs would fail the address comparison.
             copy = queue;
             queue = copy;
             copy.clear();
         }},
        {"cleared and filled",
         [&] {
             queue.clear();
             EXPECT_TRUE(queue.push_back(job(SyncJob::stock, "9")));
         }},
    };
    for (const Step& s : steps) {
        s.make();
        // Fifteen kind and id pairs are asked for after each step, most of them absent at any
        // time; for those both sides must give null. Id 9 appears only in the last step.
        for (const char* kind : {"stock", "product", "other"})
            for (const char* id : {"1", "2", "3", "4", "9"})
                EXPECT_EQ(static_cast<const SyncQueue&>(queue).find(kind, id), scan(kind, id))
                    << s.what << " " << kind << ":" << id;
        // Inserting into a set reports false for a key it already holds, so this fails as soon as
        // two jobs share a key.
        std::set<QString> keys;
        for (const auto& j : queue) EXPECT_TRUE(keys.insert(j.key()).second) << s.what;
    }
    EXPECT_EQ(queue.size(), 1u);
}

// Six products: the first four are linked and selected, the fifth is linked but not selected, and
// the sixth is neither. The cases below pick their product by these roles.
class SyncIndexes : public SyncFixture {
  protected:
    std::vector<std::shared_ptr<Product>> products;
    void SetUp() override {
        SyncFixture::SetUp();
        for (int i = 0; i < 6; ++i) products.push_back(addProduct(QString("صنف %1").arg(i), 10, 5, 10));
        connectShop();
        // The online stock and the pushed figure both equal the shop's 10, so nothing is
        // outstanding when a test begins.
        for (int i = 0; i < 5; ++i) link(products[size_t(i)], 10, i != 4);
        // An hour's delay keeps queued jobs from being pushed in the middle of a test, where they
        // would vanish from the queue being compared.
        sync->pushDelay = std::chrono::hours(1);
        wait(sync->_save());
    }
    QString savedText() { return prefs.getString(TovrixSync::kStateKey).value_or(""); }
};

// A commit is noticed by the engine's listener as it happens. Each case then runs the full look,
// which must report no change and leave the queue and the signatures as they were.
TEST_F(SyncIndexes, DetectionOfWhatACommitNamedMissesNothingAFullLookFinds) {
    struct Case {
        const char* change;
        std::function<void()> make;
    };
    const std::vector<Case> cases{
        {"a sale",
         [&] {
             std::vector<Line> lines{line(*products[0], 2, 10)};
             inside(*store).saveSale(lines, 20);
         }},
        {"stock of two named",
         [&] {
             products[1]->stock = 3;
             products[2]->stock = 4;
             inside(*store).commit(Changes{}.add(products[1]).add(products[2]));
         }},
        {"a rename saved",
         [&] {
             Product values = *products[3];
             values.name = "اسم جديد";
             inside(*store).saveProduct(products[3], values);
         }},
        {"a price change of all", [&] { store->adjustPrices(std::nullopt, 10); }},
        {"a linked product deleted", [&] { store->deleteProduct(products[2]); }},
        {"a new product", [&] { addProduct("جديد", 1, 1, 1); }},
        {"an unselected linked product changed",
         [&] {
             products[4]->stock = 1;
             inside(*store).commit(Changes{}.add(products[4]));
         }},
        {"a plain commit",
         [&] {
             products[0]->stock = 1;
             inside(*store).commit();
         }},
        {"a backup restored",
         [&] {
             // The text is taken while product 1 has a stock of 3, from the earlier case. The 99
             // is committed after that, so the restore is a further change back to 3 that has to
             // be noticed on its own.
             const QString text = store->exportBackup().text;
             products[1]->stock = 99;
             inside(*store).commit(Changes{}.add(products[1]));
             EXPECT_EQ(QCoro::waitFor(store->importBackup(text)), std::nullopt);
         }},
    };
    for (const Case& k : cases) {
        k.make();
        // Taken after the change and before the full look, so that only what the look itself adds
        // can make a difference.
        const size_t queued = sync->queue.size();
        const QString sigs = QString::fromStdString(sync->_toJson()["sigs"].dump());
        // A look at every linked product finds nothing the listener left out.
        EXPECT_FALSE(sync->_detectChanges(false)) << k.change;
        EXPECT_EQ(sync->queue.size(), queued) << k.change;
        EXPECT_EQ(QString::fromStdString(sync->_toJson()["sigs"].dump()), sigs) << k.change;
    }
    // Deleting the product must also drop it from the selection. The vector still holds the
    // object, so its id can be read here.
    EXPECT_FALSE(sync->selected.contains(products[2]->id));
    // Guards the comparisons above: if nothing were ever detected, they would all hold with an
    // empty queue.
    EXPECT_FALSE(sync->queue.empty());
}

// The saved text must equal a dump of the whole state after each kind of change, so a part left
// stale from an earlier save shows up at the case that changed it.
TEST_F(SyncIndexes, EverySaveWritesTheWholeStateAsItStands) {
    struct Case {
        const char* change;
        std::function<void()> make;
    };
    const QString p0 = products[0]->id, p1 = products[1]->id, p5 = products[5]->id;
    const std::vector<Case> cases{
        {"nothing", [] {}},
        {"a link added",
         [&] {
             sync->links.set(p5, TovrixLink{"op-x", "v", true});
         }},
        {"a link removed", [&] { sync->links.remove(p5); }},
        {"a link changed",
         [&] {
             sync->links.set(p0, TovrixLink{"op-y", std::nullopt, false});
         }},
        {"selected", [&] { sync->selected.insert(p5); }},
        {"unselected", [&] { sync->selected.remove(p1); }},
        {"a pushed figure", [&] { sync->pushed.set(p0, 77); }},
        {"a pushed figure dropped", [&] { sync->pushed.remove(p1); }},
        {"a signature", [&] { sync->sigs.set(p0, "x|1.0||true"); }},
        {"a job", [&] { sync->_enqueue(SyncJob::stock, p0, 5); }},
        {"a job changed", [&] { sync->_enqueue(SyncJob::stock, p0, 6); }},
        {"a log line", [&] { sync->_log("سطر", true); }},
        {"the small members",
         [&] {
             sync->shopName = "متجر آخر";
             sync->supportsBulk = false;
             sync->scopes.reset();
         }},
        {"a store change detected",
         [&] {
             // Here the state is not touched directly: the commit reaches the engine through the
             // store, and what detection changed must be saved too.
             products[3]->stock = 2;
             inside(*store).commit(Changes{}.add(products[3]));
         }},
        {"a selection",
         [&] {
             wait(sync->setSelected({p1, p5}, true));
         }},
        {"read from a saved text", [&] { sync->_fromJson(Json::parse(savedText().toStdString())); }},
        {"every map cleared",
         [&] {
             sync->links.clear();
             sync->pushed.clear();
             sync->sigs.clear();
             sync->selected.clear();
             sync->queue.clear();
         }},
    };
    for (const Case& k : cases) {
        k.make();
        ASSERT_TRUE(wait(sync->_save())) << k.change;
        EXPECT_EQ(savedText().toStdString(), sync->_toJson().dump()) << k.change;
    }
    // Saves asked for together are one, and each of them holds all the changes before it.
    sync->pushed.set(p0, 1);
    auto first = sync->_save();
    sync->pushed.set(p0, 2);
    auto second = sync->_save();
    sync->pushed.set(p0, 3);
    auto third = sync->_save();
    // Awaited in another order than they were asked for, so no save may depend on an earlier one
    // being awaited first. Each task is moved in because it cannot be copied.
    EXPECT_TRUE(wait(std::move(first)));
    EXPECT_TRUE(wait(std::move(third)));
    EXPECT_TRUE(wait(std::move(second)));
    // The last figure set was 3, before the third save was asked for, so the stored text must hold
    // 3 and not 1 or 2.
    EXPECT_EQ(savedText().toStdString(), sync->_toJson().dump());
}

}  // namespace
