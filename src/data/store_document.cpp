/*
 * Turns the shop's document into a `StoreData` and back, and writes and replays the journal of
 * what changed between two saves. A `TypedList` for each row of the table of lists does the work
 * for its record type. Reading goes through `DocumentReader`, fed either from a finished tree or
 * by `StreamReader` from parser events. For saving, a list's cache gives blocks of records, which
 * a `PartWriter` writes whole or compares with an earlier writer's blocks as steps to keep, drop
 * and put. On replay the steps are parsed by `readSteps`, checked by `fits`, carried out by
 * `apply`, and the list is closed with `finish`, in that order.
 */
#include "data/store_document.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "data/json_tree.h"
#include "data/save_cache.h"
#include "data/store_lists.h"

namespace zv {

namespace {

// Row `I` of the table of lists.
template <std::size_t I>
class TypedList final : public DocumentList {
    using T = typename std::remove_cvref_t<decltype(kStoreList<I>)>::Record;
    // A pointer to member, so one `TypedList` can work on whichever `StoreData` it is handed.
    static constexpr RecordList<T> StoreData::*M = kStoreList<I>.member;

  public:
    TypedList() : key_(kStoreList<I>.key) {}
    const char* key() const override { return key_; }
    void clear(StoreData& d) const override { (d.*M).clear(); }
    void read(StoreData& d, JsonIn e, const PinHasher& pins) const override {
        (d.*M).push_back(make(e, pins));
    }
    // The batch starts as `count` null places, so records can be filled in by place in any order;
    // `append` later takes them over as they are, and a place left unfilled would enter the list
    // as null.
    std::unique_ptr<RecordBatch> makeBatch(std::size_t count) const override {
        auto b = std::make_unique<Batch>();
        b->records.resize(count);
        return b;
    }
    // Neither the type of the batch nor the place is checked: the batch must come from this list's
    // `makeBatch`, and `place` must be below its count.
    void readInto(RecordBatch& b, std::size_t place, JsonIn e, const PinHasher& pins) const override {
        static_cast<Batch&>(b).records[place] = make(e, pins);
    }
    // Batches are joined in the order of the vector, after what the list already holds. The total
    // is reserved first, so the list grows once, and a batch is freed as soon as its records have
    // been moved out.
    void append(StoreData& d, std::vector<std::unique_ptr<RecordBatch>>& batches) const override {
        RecordList<T>& list = d.*M;
        std::size_t size = list.size();
        for (const auto& b : batches) size += static_cast<const Batch&>(*b).records.size();
        list.reserve(size);
        for (auto& b : batches) {
            RecordList<T>& records = static_cast<Batch&>(*b).records;
            list.insert(list.end(), std::make_move_iterator(records.begin()),
                        std::make_move_iterator(records.end()));
            b.reset();
        }
    }
    Json write(const StoreData& d) const override {
        Json a = Json::array();
        for (const auto& r : d.*M) a.push_back(r->toJson());
        return a;
    }
    // Parses steps without touching a list. A positive number keeps that many records, a negative
    // one drops them, and a list puts its records in: `[3,-1,[{...}]]` keeps three, drops the
    // fourth and puts one in its place. Whether the numbers suit the list's length is left to
    // `fits`.
    std::unique_ptr<JournalSteps> readSteps(JsonIn steps, const PinHasher& pins) const override {
        if (steps.kind() != JsonIn::Kind::List)
            throw ReadError(std::string("\"") + key_ + "\": a list of steps was expected");
        auto out = std::make_unique<Steps>();
        const auto misfit = [this] {
            return ReadError(std::string("\"") + key_ + "\": the steps do not fit the list");
        };
        for (JsonIn step : steps.elements()) {
            Step s;
            const JsonIn::Kind kind = step.kind();
            if (kind == JsonIn::Kind::Unsigned) {
                const quint64 keep = step.whole();
                // The writer leaves out a keep of 0, so one found here is refused; the upper bound
                // makes sure the number survives the cast to `size_t`.
                if (keep == 0 || keep > std::numeric_limits<std::size_t>::max() / 4) throw misfit();
                s.keep = std::size_t(keep);
            } else if (kind == JsonIn::Kind::Integer) {
                const qint64 n = step.integer();
                if (n >= 0) throw misfit();
                // Adding 1 before negating avoids overflow at the smallest integer, which has no
                // positive counterpart: -5 becomes 4, then 5.
                const quint64 drop = quint64(-(n + 1)) + 1;
                if (drop > std::numeric_limits<std::size_t>::max() / 4) throw misfit();
                s.drop = std::size_t(drop);
            } else if (kind == JsonIn::Kind::List) {
                for (JsonIn e : step.elements()) {
                    if (!e.isObject()) throw misfit();
                    s.put.push_back(make(e, pins));
                }
                if (s.put.empty()) throw misfit();
            } else {
                throw misfit();
            }
            out->plan.push_back(std::move(s));
        }
        return out;
    }
    // The replay works directly on the list inside `d`, so `d` must outlive it and holds gaps
    // until `finish`.
    std::unique_ptr<ListReplay> replay(StoreData& d) const override { return std::make_unique<Replay>(d.*M); }
    PartWriter snapshot(const StoreData& d, bool verify, QThreadPool* helpers) override {
        return writer(cache_.refresh(d.*M, verify, key_, helpers));
    }
    PartWriter snapshotNamed(const StoreData& d, const Changes& changes, bool verify,
                             QThreadPool* helpers) override {
        return writer(cache_.refreshNamed(d.*M, changes.of<T>(), verify, key_, helpers));
    }
    Sweep sweep(const StoreData& d, SweepCursor& cursor, const std::function<bool()>& timeUp) const override {
        return cache_.sweep(d.*M, cursor, timeUp);
    }

  private:
    // The closures share ownership of one set of blocks, so the writer stays usable after the
    // cache moves on to newer ones. The same pointer is handed out as the writer's state, which is
    // how a later writer finds the blocks to compare with.
    PartWriter writer(typename ListSaveCache<T>::Blocks blocks) const {
        auto shared = std::make_shared<const typename ListSaveCache<T>::Blocks>(std::move(blocks));
        auto format = [key = key_, shared] {
            // Five bytes for two quotes, a colon and two brackets, and a comma per block less one.
            // Key `cash` with three blocks gives 4 + 5 + 2 = 11 bytes besides the texts.
            qsizetype size = qsizetype(std::strlen(key)) + 5 + qsizetype(shared->size());  // "key":[,,]
            if (!shared->empty()) --size;
            for (const auto& b : *shared) {
                b->format();
                size += b->size;
            }
            return size;
        };
        // Stops and reports false as soon as `piece` refuses a part.
        auto write = [key = key_, shared](const std::function<bool(QByteArrayView)>& piece) {
            if (!piece("\"") || !piece(key) || !piece("\":[")) return false;
            bool first = true;
            for (const auto& b : *shared) {
                if (!first && !piece(",")) return false;
                if (!piece(b->text())) return false;
                first = false;
            }
            return piece("]");
        };
        auto changes = [key = key_, shared](const PartWriter& base, std::string& out) {
            // The state carries no type, so `base` must come from a writer of this same list.
            return journalChanges(key, *static_cast<const Blocks*>(base.state.get()), *shared, out);
        };
        return {std::move(format), std::move(write), std::move(changes), shared};
    }

    using Block = SaveBlock<T>;
    using Blocks = typename ListSaveCache<T>::Blocks;

    struct Batch final : RecordBatch {
        RecordList<T> records;
    };

    // The list under replay keeps a gap at the place of the last change: shop data is put in mostly
    // at one place (the front of the newest-first lists), which then costs no shifting at all, and a
    // record changed is put in its own place.
    class Replay final : public ListReplay {
      public:
        // Starts with an empty gap at the end; nothing is moved until the first change.
        explicit Replay(RecordList<T>& list) : list_(list), gapAt_(list.size()) {}
        std::size_t size() const override { return list_.size() - gap_; }
        // Brings the gap to the end and cuts it off. Before this the list has null places and is
        // longer than `size()` whenever the gap is open.
        void finish() override {
            moveGap(size());
            list_.resize(size());
        }
        // Takes a place as if there were no gap. With a gap of 3 at place 2, place 1 is slot 1 and
        // place 2 is slot 5.
        std::shared_ptr<T>& at(std::size_t i) { return list_[i < gapAt_ ? i : i + gap_]; }
        // With the gap moved to `p`, the records to erase lie right behind it; they are released
        // and their slots join the gap, so nothing after them shifts.
        void erase(std::size_t p, std::size_t n) {
            moveGap(p);
            for (std::size_t k = 0; k < n; ++k) list_[p + gap_ + k].reset();
            gap_ += n;
        }
        // Moves the records out of `from` into the start of the gap, leaving the source pointers
        // null.
        void insert(std::size_t p, std::shared_ptr<T>* from, std::size_t n) {
            moveGap(p);
            if (gap_ < n) {
                // Grows by an eighth of the list and 16 beyond the need, so a run of inserts
                // seldom shifts the tail: one record into 800 with no gap adds 1 + 100 + 16 = 117
                // slots, of which 116 stay free.
                const std::size_t more = n - gap_ + size() / 8 + 16;
                list_.insert(list_.begin() + std::ptrdiff_t(p), more, nullptr);
                gap_ += more;
            }
            std::move(from, from + n, list_.begin() + std::ptrdiff_t(p));
            gapAt_ += n;
            gap_ -= n;
        }

      private:
        void moveGap(std::size_t p) {
            const auto b = list_.begin();
            const auto at = std::ptrdiff_t(gapAt_), gap = std::ptrdiff_t(gap_), to = std::ptrdiff_t(p);
            // Source and target may overlap, so the direction matters: towards the front the
            // records between are shifted up starting from the last, towards the back they are
            // shifted down starting from the first. The cost is the distance moved, and the slots
            // left behind are null.
            if (p < gapAt_)
                std::move_backward(b + to, b + at, b + at + gap);
            else if (p > gapAt_)
                std::move(b + at + gap, b + to + gap, b + at);
            gapAt_ = p;
        }

        RecordList<T>& list_;
        std::size_t gapAt_ = 0, gap_ = 0;  // list_[gapAt_, gapAt_ + gap_) holds nothing
    };

    // As `readSteps` fills it, a step has just one of the three set.
    struct Step {
        std::size_t keep = 0, drop = 0;
        std::vector<std::shared_ptr<T>> put;
    };
    struct Steps final : JournalSteps {
        // Plays the plan on counts alone, so a bad journal is found before a record is touched.
        // `at` stays within `size`, so the subtractions cannot wrap. With 5 records, keep 3, drop
        // 1, put 2 ends at place 5 of 6; what follows the last step is kept without being named.
        bool fits(const ListReplay& list) const override {
            std::size_t size = list.size(), at = 0;
            for (const Step& s : plan) {
                if (s.keep > size - at || s.drop > size - at) return false;
                at += s.keep;
                size -= s.drop;
                at += s.put.size();
                size += s.put.size();
            }
            return true;
        }
        // Checks no ranges, so `fits` must have passed for this list as it now stands. Records are
        // moved out of the plan, so a plan can be applied once.
        void apply(ListReplay& list) override {
            auto& l = static_cast<Replay&>(list);
            std::size_t at = 0;
            for (std::size_t i = 0; i < plan.size(); ++i) {
                Step& s = plan[i];
                at += s.keep;
                std::size_t drop = s.drop;
                // Records taken out and others put in their place (a record changed): in place.
                if (drop && s.put.empty() && i + 1 < plan.size() && !plan[i + 1].keep && !plan[i + 1].drop) {
                    // Takes the following put together with this drop. Drop 3 and put 2 overwrites
                    // two places and erases one; drop 1 and put 3 overwrites one and inserts two
                    // behind it.
                    Step& next = plan[++i];
                    const std::size_t same = std::min(drop, next.put.size());
                    for (std::size_t k = 0; k < same; ++k) l.at(at + k) = std::move(next.put[k]);
                    at += same;
                    drop -= same;
                    if (drop) l.erase(at, drop);
                    if (next.put.size() > same) {
                        l.insert(at, next.put.data() + same, next.put.size() - same);
                        at += next.put.size() - same;
                    }
                    continue;
                }
                if (drop) l.erase(at, drop);
                if (!s.put.empty()) {
                    l.insert(at, s.put.data(), s.put.size());
                    at += s.put.size();
                }
            }
        }
        std::vector<Step> plan;
    };

    // The steps from the list as `old` held it to the list `now` holds: blocks both hold are kept;
    // where they differ, records of the same address and fingerprint at either end of the stretch
    // are kept too, so that a record put or changed costs about its own text.
    static bool journalChanges(const char* key, const Blocks& old, const Blocks& now, std::string& out) {
        // A commit changes a few blocks among thousands: the blocks both lists begin and end with are
        // kept as they are, and only the stretch between them is looked up.
        // Pieces of the ropes both share are passed over whole.
        std::size_t front = 0, back = 0;
        // Blocks are compared by pointer: the same block in both means the same records with the
        // same text.
        while (front < old.size() && front < now.size()) {
            if (const std::size_t shared = old.sharedFrom(now, front); shared != front)
                front = shared;
            else if (old[front] == now[front])
                ++front;
            else
                break;
        }
        while (back < old.size() - front && back < now.size() - front) {
            // The shared run may reach into blocks already counted at the front; then it is not
            // taken whole, and the blocks are compared one at a time within the loop's bounds.
            if (const std::size_t shared = old.sharedBack(now, back);
                shared != back && shared <= old.size() - front && shared <= now.size() - front)
                back = shared;
            else if (old[old.size() - 1 - back] == now[now.size() - 1 - back])
                ++back;
            else
                break;
        }
        // Old blocks A B C and new blocks A X B C give a front of 1 and a back of 2, leaving
        // nothing of the old and X of the new to look at.
        const std::size_t oldEnd = old.size() - back, nowEnd = now.size() - back;
        std::unordered_map<const Block*, std::size_t> place;
        place.reserve((oldEnd - front) * 2);
        for (std::size_t k = front; k < oldEnd; ++k) place.emplace(old[k].get(), k);
        std::string steps;
        std::size_t keep = 0, next = front;
        // `keep` counts records, not blocks, and gathers until a change forces it out; `next` is
        // the first old block not yet accounted for.
        keep = old.recordsBefore(front);
        std::vector<const Block*> gone, made;
        const auto step = [&](std::string_view s) {
            if (!steps.empty()) steps += ',';
            steps += s;
        };
        const auto flushKeep = [&] {
            if (keep) step(std::to_string(keep));
            keep = 0;
        };
        // Writes the differences gathered in `gone` and `made` as at most a keep, a drop and a
        // put, then empties both.
        const auto stretch = [&] {
            if (gone.empty() && made.empty()) return;
            struct At {
                const T* record;
                std::uint64_t print;  // 0 where a record cannot tell: never the same
                const Block* block;
                std::size_t k;
            };
            std::vector<At> was, is;
            for (const Block* b : gone)
                for (std::size_t k = 0; k < b->records.size(); ++k)
                    was.push_back({b->records[k], b->prints.empty() ? 0 : b->prints[k], b, k});
            for (const Block* b : made)
                for (std::size_t k = 0; k < b->records.size(); ++k)
                    is.push_back({b->records[k], b->prints.empty() ? 0 : b->prints[k], b, k});
            // The address alone would miss a record edited in place, which keeps its address but
            // gets another fingerprint.
            const auto same = [](const At& a, const At& b) {
                return a.record == b.record && a.print && a.print == b.print;
            };
            // The copies of the blocks put are read while nothing formats them.
            std::vector<std::unique_lock<std::mutex>> held;
            held.reserve(made.size());
            for (const Block* b : made) held.emplace_back(b->formatting);
            // A block moved out of its order may be formatted already: only its whole text is left, so
            // the stretch is put whole.
            const bool whole = std::ranges::any_of(made, [](const Block* b) { return b->copies.empty(); });
            // The tail is limited by the head so that no record counts in both. Records r1 r2 r3
            // with r2 edited give a head and tail of 1, hence keep 1, drop 1 and put the new r2.
            std::size_t head = 0, tail = 0;
            while (!whole && head < was.size() && head < is.size() && same(was[head], is[head])) ++head;
            while (!whole && tail < was.size() - head && tail < is.size() - head &&
                   same(was[was.size() - 1 - tail], is[is.size() - 1 - tail]))
                ++tail;
            // The head joins the blocks kept before it, so they come out as one number.
            keep += head;
            flushKeep();
            if (const std::size_t dropped = was.size() - head - tail) step("-" + std::to_string(dropped));
            if (is.size() - head - tail) {
                std::string put = "[";
                if (whole) {
                    for (const Block* b : made) {
                        if (put.size() > 1) put += ',';
                        if (b->copies.empty()) {
                            // A block's text is its records joined by commas without brackets, so
                            // it fits into the put as it is.
                            put += b->text().toStdString();
                        } else {
                            for (std::size_t k = 0; k < b->copies.size(); ++k) {
                                if (k) put += ',';
                                put += b->copies[k].toJson().dump();
                            }
                        }
                    }
                } else {
                    for (std::size_t i = head; i < is.size() - tail; ++i) {
                        if (i > head) put += ',';
                        // The text is made from the block's copy, not from the live record, which
                        // may have changed since the snapshot.
                        put += is[i].block->copies[is[i].k].toJson().dump();
                    }
                }
                put += ']';
                step(put);
            }
            // The tail opens the next count. If nothing follows, it is not written, as replay
            // keeps the rest anyway.
            keep = tail;
            gone.clear();
            made.clear();
        };
        for (std::size_t j = front; j < nowEnd; ++j) {
            const auto& b = now[j];
            auto it = place.find(b.get());
            // A block that now stands earlier than one already kept cannot be kept in order, so it
            // counts as made; its old place falls among the gone ones.
            if (it != place.end() && it->second >= next) {
                for (std::size_t k = next; k < it->second; ++k) gone.push_back(old[k].get());
                next = it->second + 1;
                stretch();
                keep += b->records.size();
            } else {
                made.push_back(b.get());
            }
        }
        for (std::size_t k = next; k < oldEnd; ++k) gone.push_back(old[k].get());
        stretch();
        // Without a step, `out` is left untouched and the caller learns that this list needs no
        // entry. No comma is put between lists here.
        if (steps.empty()) return false;
        out += '"';
        out += key;
        out += "\":[";
        out += steps;
        out += ']';
        return true;
    }

    // Chosen at compile time: record types whose `fromJson` takes the hasher get it, the others
    // are read from the element alone.
    static std::shared_ptr<T> make(JsonIn e, const PinHasher& pins) {
        if constexpr (requires { T::fromJson(e, pins); })
            return T::fromJson(e, pins);
        else
            return T::fromJson(e);
    }

    const char* key_;
    ListSaveCache<T> cache_;
};

// Collects the lists and settings for both ways of reading, so the closing rules in `finish` are
// the same for each. It keeps a reference to the hasher, which must outlive it.
class DocumentReader {
  public:
    explicit DocumentReader(const PinHasher& pins) : lists_(makeDocumentLists()), pins_(pins) {}

    const std::vector<std::unique_ptr<DocumentList>>& lists() const { return lists_; }
    // Null means that the document key is not one of the lists; `StreamReader` then passes its
    // value over.
    const DocumentList* find(std::string_view key) const {
        for (const auto& l : lists_)
            if (key == l->key()) return l.get();
        return nullptr;
    }
    void clear(const DocumentList* l) { l->clear(data_); }
    void record(const DocumentList* l, JsonIn e) { l->read(data_, e, pins_); }
    void settings(JsonIn o) {
        data_.settings = AppSettings::fromJson(o);
        settingsRead_ = true;
    }
    // Settings that were not read are made from an empty object, and a document without cashiers
    // is refused. The data is moved out, so this is called once, last.
    StoreData finish() {
        if (!settingsRead_) data_.settings = AppSettings::fromJson(Json::object());
        if (data_.cashiers.empty()) throw ReadError(kOldOrEmptyData);
        return std::move(data_);
    }

  private:
    std::vector<std::unique_ptr<DocumentList>> lists_;
    const PinHasher& pins_;
    StoreData data_;
    bool settingsRead_ = false;
};

// Reads the document from nlohmann's event stream: only one record's tree exists at a time.
//
// A repeated key of the document counts with its last value, as in a tree: a value that cannot be
// read fails the document only when no later value of the same key replaces it.
class StreamReader {
  public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit StreamReader(DocumentReader& doc) : doc_(doc) {}

    // The first failure that no later value replaced.
    void throwIfFailed() const {
        if (!failed_.empty()) throw ReadError(failed_.front().second);
    }

    // Null is told apart from other scalars because a list or the settings given as null read as
    // empty instead of failing.
    bool null() { return scalar(nullptr, true); }
    bool boolean(bool v) { return scalar(v); }
    bool number_integer(number_integer_t v) { return scalar(v); }
    bool number_unsigned(number_unsigned_t v) { return scalar(v); }
    bool number_float(number_float_t v, const string_t&) { return scalar(v); }
    bool string(string_t& v) { return scalar(std::move(v)); }
    bool binary(binary_t& v) { return scalar(Json::binary(std::move(v))); }

    bool start_object(std::size_t) {
        deeper();
        // The order of the tests matters: inside a record or a skipped value, nested brackets
        // belong to that value and must not reach the document's own states.
        if (building_) return tree_.start(Json::object()), true;
        if (skip_) return ++skip_, true;
        switch (at_) {
            case At::Start:
                at_ = At::Top;
                return true;
            case At::Value:
                if (pending_ == Pending::None) {
                    skip_ = 1;  // a key the document does not know
                    return true;
                }
                if (pending_ == Pending::List) return reject("a list was expected", 1);
                building_ = true;  // the settings
                tree_.start(Json::object());
                return true;
            case At::List:
                building_ = true;
                tree_.start(Json::object());
                return true;
            default:
                fail("unexpected object");
        }
    }

    bool end_object() {
        --depth_;
        if (building_) {
            if (tree_.end()) {
                building_ = false;
                // A record that cannot be read does not stop the parse, as a later value of the
                // same key may replace it. In a list one level is still open at that point; for
                // the settings, none.
                try {
                    if (at_ == At::List) {
                        doc_.record(list_, tree_.root);
                    } else {
                        doc_.settings(tree_.root);
                        at_ = At::Top;
                    }
                } catch (const ReadError& e) {
                    // The rest of a list is passed over: the list as a whole cannot be read.
                    return reject(e.what(), at_ == At::List ? 1 : 0);
                }
            }
            return true;
        }
        if (skip_) {
            if (--skip_ == 0) at_ = At::Top;
            return true;
        }
        at_ = At::Done;  // the document itself
        return true;
    }

    bool start_array(std::size_t) {
        deeper();
        if (building_) return tree_.start(Json::array()), true;
        if (skip_) return ++skip_, true;
        switch (at_) {
            case At::Start:
                fail("the document is not an object");
            case At::Value:
                if (pending_ == Pending::List) {
                    doc_.clear(list_);  // a repeated key: the last one wins, as in a tree
                    at_ = At::List;
                    return true;
                }
                if (pending_ == Pending::None) {
                    skip_ = 1;
                    return true;
                }
                return reject("an object was expected", 1);
            case At::List:
                // Two levels are open here, the inner list and the list of records around it, and
                // both must close before the next key.
                return reject("a list of objects was expected", 2);
            default:
                fail("unexpected list");
        }
    }

    bool end_array() {
        --depth_;
        if (building_) {
            tree_.end();
            return true;
        }
        if (skip_) {
            if (--skip_ == 0) at_ = At::Top;
            return true;
        }
        at_ = At::Top;  // the end of a list of records
        return true;
    }

    // Keys inside a record go to its tree, and those in a skipped value are ignored; the rest are
    // keys of the document and decide what value is expected next.
    bool key(string_t& k) {
        if (building_) return tree_.key(k), true;
        if (skip_) return true;
        key_ = k;
        if (k == "settings") {
            pending_ = Pending::Settings;
        } else if ((list_ = doc_.find(k))) {
            pending_ = Pending::List;
        } else {
            pending_ = Pending::None;
        }
        if (pending_ != Pending::None) std::erase_if(failed_, [&](const auto& f) { return f.first == key_; });
        at_ = At::Value;
        return true;
    }

    // Broken syntax ends the reading at once, unlike a rejected value, since nothing after it can
    // be relied on.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw ReadError(e.what());
    }

  private:
    // `Top` is between two keys of the document, `Value` right after a key, and `List` inside a
    // known list between its records.
    enum class At { Start, Top, Value, List, Done };
    enum class Pending { None, List, Settings };

    [[noreturn]] void fail(const char* what) {
        if (at_ == At::Start) throw ReadError(what);
        throw ReadError("\"" + key_ + "\": " + what);
    }

    // The value of the present key cannot be read: noted, and the rest of it (`open` levels that
    // are still open) passed over.
    bool reject(const std::string& what, int open) {
        // The failure is stored with its key so that `key` can remove it when the same key comes
        // again.
        failed_.emplace_back(key_, "\"" + key_ + "\": " + what);
        skip_ = open;
        // With nothing left open no closing bracket will follow to bring the state back, so it is
        // done here.
        if (open == 0) at_ = At::Top;
        return true;
    }

    // Called for skipped values too, so deep nesting under an unknown key also fails the document.
    // Both end handlers take the level off again.
    void deeper() {
        if (++depth_ > kMaxJsonDepth) throw ReadError("nested too deeply");
    }

    bool scalar(Json v, bool isNull = false) {
        if (building_) return tree_.value(std::move(v)), true;
        if (skip_) return true;
        switch (at_) {
            case At::Start:
                fail("the document is not an object");
            case At::Value:
                if (pending_ == Pending::List) {
                    if (!isNull) return reject("a list was expected", 0);
                    doc_.clear(list_);
                } else if (pending_ == Pending::Settings) {
                    if (!isNull) return reject("an object was expected", 0);
                    doc_.settings(Json::object());
                }
                at_ = At::Top;
                return true;
            case At::List:
                // The list itself is still open, so its closing bracket ends the skipping.
                return reject("a list of objects was expected", 1);
            default:
                fail("unexpected value");
        }
    }

    DocumentReader& doc_;
    At at_ = At::Start;
    Pending pending_ = Pending::None;
    const DocumentList* list_ = nullptr;
    std::string key_;
    // The number of open levels still to be passed over; 0 means nothing is being skipped.
    int skip_ = 0;
    int depth_ = 0;
    bool building_ = false;
    JsonTreeBuilder tree_;
    std::vector<std::pair<std::string, std::string>> failed_;  // key, message
};

// The lists come out in the order of the table's rows.
template <std::size_t... I>
std::vector<std::unique_ptr<DocumentList>> makeLists(std::index_sequence<I...>) {
    std::vector<std::unique_ptr<DocumentList>> l;
    l.reserve(sizeof...(I));
    (l.push_back(std::make_unique<TypedList<I>>()), ...);
    return l;
}

}  // namespace

std::vector<std::unique_ptr<DocumentList>> makeDocumentLists() {
    return makeLists(std::make_index_sequence<kListCount>{});
}

// Reads from a tree already in memory. A list's first bad record ends the reading here, with no
// waiting for a later value, since a tree holds one value per key.
StoreData readDocument(const Json& doc, const PinHasher& pins) {
    if (!doc.is_object()) throw ReadError("the document is not an object");
    SharedTexts texts;
    DocumentReader reader(pins);
    for (const auto& l : reader.lists())
        for (JsonIn e : maps(doc, l->key())) reader.record(l.get(), e);
    const Json none = Json::object();
    const auto s = objectOpt(doc, "settings");
    reader.settings(s ? *s : JsonIn(none));
    return reader.finish();
}

StoreData readDocumentText(const QByteArray& utf8, const PinHasher& pins) {
    SharedTexts texts;
    DocumentReader reader(pins);
    StreamReader events(reader);
    Json::sax_parse(utf8.cbegin(), utf8.cend(), &events);
    // Must come before `finish`: rejected values let the parse run to its end, and this is where
    // they fail the document.
    events.throwIfFailed();
    return reader.finish();
}

// Builds the whole document as one tree with fresh lists, so the save caches play no part; a list
// without records is still written, as an empty array.
Json writeDocument(const StoreData& d) {
    Json doc = Json::object();
    for (const auto& l : makeDocumentLists()) doc[l->key()] = l->write(d);
    doc["settings"] = d.settings.toJson();
    return doc;
}

}  // namespace zv
