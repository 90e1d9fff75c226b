#include "data/json_read.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

#include "data/json_tree.h"

namespace zv {

namespace {
[[noreturn]] void fail(const char* key, const char* what) {
    throw ReadError(std::string("\"") + key + "\": " + what);
}

// Present and not null.
std::optional<JsonIn> find(JsonIn o, const char* key) {
    if (!o.isObject()) throw ReadError("not an object");
    auto v = o.find(key);
    if (!v || v->isNull()) return std::nullopt;
    return v;
}

simdjson::dom::element element(const JsonIn::Parsed& p) {
    static_assert(std::is_trivially_copyable_v<simdjson::dom::element> &&
                  sizeof(simdjson::dom::element) == sizeof(JsonIn::Parsed));
    simdjson::dom::element e;
    std::memcpy(static_cast<void*>(&e), &p, sizeof p);
    return e;
}

JsonIn view(const simdjson::dom::element& e) {
    JsonIn::Parsed p;
    std::memcpy(&p, static_cast<const void*>(&e), sizeof p);
    return JsonIn(p);
}

// The SAX events of nlohmann's parser, built into a tree with a bound on the nesting.
class BoundedTreeBuilder {
  public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    JsonTreeBuilder tree;

    bool null() { return tree.value(nullptr), true; }
    bool boolean(bool v) { return tree.value(v), true; }
    bool number_integer(number_integer_t v) { return tree.value(v), true; }
    bool number_unsigned(number_unsigned_t v) { return tree.value(v), true; }
    bool number_float(number_float_t v, const string_t&) { return tree.value(v), true; }
    bool string(string_t& v) { return tree.value(std::move(v)), true; }
    bool binary(binary_t& v) { return tree.value(Json::binary(std::move(v))), true; }
    bool start_object(std::size_t) { return deeper(), tree.start(Json::object()), true; }
    bool start_array(std::size_t) { return deeper(), tree.start(Json::array()), true; }
    bool end_object() { return --depth_, tree.end(), true; }
    bool end_array() { return --depth_, tree.end(), true; }
    bool key(string_t& k) { return tree.key(k), true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw ReadError(e.what());
    }

  private:
    void deeper() {
        if (++depth_ > kMaxJsonDepth) throw ReadError("nested too deeply");
    }
    int depth_ = 0;
};
}  // namespace

Json parseJson(std::string_view utf8) {
    BoundedTreeBuilder builder;
    try {
        Json::sax_parse(utf8.begin(), utf8.end(), &builder);
    } catch (const Json::exception& e) {
        throw ReadError(e.what());
    }
    return std::move(builder.tree.root);
}

// ---- JsonObjectFiller, JsonTreeBuilder

namespace {
// Below this many keys a walk over them is as quick as anything else. From there on, members are put
// behind one another as they come and their keys are compared once, when the object is complete.
constexpr std::size_t kIndexedFrom = 16;

// For the n keys key(0), ..., key(n-1): for each, the place of the first equal key, or none when no key
// repeats (as a rule). At most one sort of their places: n log n comparisons and no allocation for each
// key, so that no choice of keys can make it slow.
template <class KeyOf>
std::vector<std::uint32_t> firstPlacesOfKeys(std::size_t n, const KeyOf& key) {
    // Keys written from a sorted map come in order, and then none repeats: one pass tells.
    bool ascending = true;
    for (std::size_t i = 1; i < n && ascending; ++i) ascending = key(i - 1) < key(i);
    if (ascending) return {};
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = std::uint32_t(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = key(a).compare(key(b));
        return c < 0 || (c == 0 && a < b);
    });
    bool repeated = false;
    for (std::size_t i = 1; i < n && !repeated; ++i) repeated = key(order[i - 1]) == key(order[i]);
    if (!repeated) return {};
    std::vector<std::uint32_t> first(n);
    for (std::size_t i = 0, from = 0; i < n; ++i) {
        if (i > 0 && key(order[i - 1]) != key(order[i])) from = i;
        first[order[i]] = order[from];  // the lowest place of equal keys sorts first
    }
    return first;
}

// Each repeated key of the list keeps its first place and takes its last value.
void settleRepeatedKeys(Json::object_t& members) {
    Json::object_t::Container& list = members;
    const std::vector<std::uint32_t> first =
        firstPlacesOfKeys(list.size(), [&](std::size_t i) { return std::string_view(list[i].first); });
    if (first.empty()) return;
    Json::object_t::Container kept;
    kept.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (first[i] != i) list[first[i]].second = std::move(list[i].second);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (first[i] == i) kept.emplace_back(list[i].first, std::move(list[i].second));
    list.swap(kept);
}

// The value of `k` in `object`: while the object is small, its existing member or a new null one; once
// `large`, always a new one in `pending`, which holds keys that move (an object's own keys are const, so
// its list would copy every member each time it grows). completeObject puts them in the object.
Json& member(Json& object, bool& large, JsonPendingMembers& pending, std::string&& k) {
    if (!large) {
        Json::object_t::Container& list = object.get_ref<Json::object_t&>();
        for (auto& m : list)
            if (m.first == k) return m.second;
        if (list.size() + 1 < kIndexedFrom) {
            list.emplace_back(std::move(k), nullptr);
            return list.back().second;
        }
        large = true;
    }
    pending.emplace_back(std::move(k), nullptr);
    return pending.back().second;
}

// The pending members put behind the object's own, and each repeated key folded into its first place.
void completeObject(Json& object, JsonPendingMembers& pending) {
    Json::object_t& members = object.get_ref<Json::object_t&>();
    Json::object_t::Container& list = members;
    list.reserve(list.size() + pending.size());
    for (auto& [k, v] : pending) list.emplace_back(std::move(k), std::move(v));
    JsonPendingMembers().swap(pending);
    settleRepeatedKeys(members);
}
}  // namespace

JsonObjectFiller::JsonObjectFiller() = default;
JsonObjectFiller::~JsonObjectFiller() = default;

Json& JsonObjectFiller::operator[](std::string key) {
    return member(object_, large_, pending_, std::move(key));
}

Json JsonObjectFiller::take() {
    if (large_) completeObject(object_, pending_);
    large_ = false;
    return std::move(object_);
}

// An object or list being built; an object's members past the first few wait in `pending`.
struct JsonTreeBuilder::Open {
    Json* node;
    bool large = false;
    JsonPendingMembers pending;
};

JsonTreeBuilder::JsonTreeBuilder() = default;
JsonTreeBuilder::~JsonTreeBuilder() = default;

void JsonTreeBuilder::start(Json v) {
    Json* at = place(std::move(v));
    open_.push_back(Open{at, false, {}});
}

bool JsonTreeBuilder::end() {
    Open& o = open_.back();
    if (o.large) completeObject(*o.node, o.pending);
    open_.pop_back();
    return open_.empty();
}

void JsonTreeBuilder::key(std::string& k) {
    Open& o = open_.back();
    slot_ = &member(*o.node, o.large, o.pending, std::move(k));
}

void JsonTreeBuilder::value(Json v) {
    place(std::move(v));
}

Json* JsonTreeBuilder::place(Json v) {
    if (open_.empty()) {
        root = std::move(v);
        return &root;
    }
    Json& parent = *open_.back().node;
    if (parent.is_array()) {
        parent.push_back(std::move(v));
        return &parent.back();
    }
    *slot_ = std::move(v);
    return slot_;
}

// ---- SharedTexts

namespace {
thread_local SharedTexts* sharing = nullptr;
}

SharedTexts::SharedTexts() : slots_(256), outer_(sharing) {
    sharing = this;
}

SharedTexts::~SharedTexts() {
    sharing = outer_;
}

QString SharedTexts::text(std::string_view s) {
    if (!sharing || s.empty()) return qs(s);
    return sharing->find(s);
}

QString SharedTexts::find(std::string_view s) {
    // Bounded, so that texts that do not repeat after all cost little: past it, new texts are not kept.
    constexpr std::size_t kMostKept = std::size_t(1) << 16;
    constexpr std::uint64_t kHigh = ~std::uint64_t(0) << 32;
    const std::uint64_t hash = std::hash<std::string_view>{}(s), mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (std::uint64_t slot; (slot = slots_[i]) != 0; i = (i + 1) & mask) {
        if ((slot & kHigh) != (hash & kHigh)) continue;
        const Entry& e = entries_[std::size_t(slot & ~kHigh) - 1];
        if (e.utf8 == s) return e.text;
    }
    if (entries_.size() >= kMostKept) return qs(s);
    entries_.push_back({std::string(s), qs(s)});
    slots_[i] = (hash & kHigh) | entries_.size();
    QString out = entries_.back().text;
    if (entries_.size() * 2 > slots_.size()) grow();
    return out;
}

void SharedTexts::grow() {
    std::vector<std::uint64_t>(slots_.size() * 2).swap(slots_);
    constexpr std::uint64_t kHigh = ~std::uint64_t(0) << 32;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        const std::uint64_t hash = std::hash<std::string_view>{}(entries_[k].utf8);
        std::size_t i = hash & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = (hash & kHigh) | (k + 1);
    }
}

// ---- JsonIn

namespace {
// The fields of the few parsed objects read last on this thread. A record's reader asks for each of
// its keys in turn, mostly in the order they are written; walking the object for every key would cost
// the square of its size. Forgotten at every parse, which may put another value in the same place.
struct FieldMemo {
    struct Field {
        std::string_view key;
        simdjson::dom::element value;
    };
    struct Object {
        const void* doc = nullptr;  // none: a free place
        std::size_t index = 0;
        std::vector<Field> fields;  // each key once, with its last value
        std::size_t next = 0;       // where the next look-up starts
    };
    static constexpr std::size_t kMostFields = 32;  // a larger object is walked as it is
    std::array<Object, 4> objects;                  // a record, its line and the line's parts
    std::size_t turn = 0;

    void forget() {
        for (Object& o : objects) o.doc = nullptr;
    }
};
thread_local FieldMemo memo;

FieldMemo::Object* remembered(const JsonIn::Parsed& p, const simdjson::dom::object& object) {
    for (FieldMemo::Object& o : memo.objects)
        if (o.doc == p.doc && o.index == p.index) return &o;
    FieldMemo::Object& o = memo.objects[memo.turn++ % memo.objects.size()];
    o.doc = nullptr;
    o.fields.clear();
    o.next = 0;
    std::uint64_t seen = 0;  // a bit of each key's length and last letter: most keys need no search
    for (auto field : object) {
        const std::string_view key = field.key;
        const std::uint64_t bit = std::uint64_t(1)
                                  << ((key.size() * 7 + (key.empty() ? 0 : unsigned(key.back()))) & 63);
        if (seen & bit) {
            auto same =
                std::ranges::find_if(o.fields, [&](const FieldMemo::Field& f) { return f.key == key; });
            if (same != o.fields.end()) {
                same->value = field.value;  // a repeated key keeps its last value
                continue;
            }
        }
        if (o.fields.size() == FieldMemo::kMostFields) return nullptr;
        seen |= bit;
        o.fields.push_back({key, field.value});
    }
    o.doc = p.doc;
    o.index = p.index;
    return &o;
}
}  // namespace

JsonIn::Kind JsonIn::kind() const {
    if (tree_) {
        switch (tree_->type()) {
            case Json::value_t::boolean:
                return Kind::Flag;
            case Json::value_t::number_integer:
                return Kind::Integer;
            case Json::value_t::number_unsigned:
                return Kind::Unsigned;
            case Json::value_t::number_float:
                return Kind::Real;
            case Json::value_t::string:
                return Kind::Text;
            case Json::value_t::array:
                return Kind::List;
            case Json::value_t::object:
                return Kind::Object;
            default:
                return Kind::Null;  // binary and discarded values never come from JSON text
        }
    }
    using T = simdjson::dom::element_type;
    switch (element(parsed_).type()) {
        case T::BOOL:
            return Kind::Flag;
        case T::INT64:
            // nlohmann keeps a non-negative integer as unsigned; so does this view, so that both read alike.
            return element(parsed_).get_int64().value_unsafe() < 0 ? Kind::Integer : Kind::Unsigned;
        case T::UINT64:
            return Kind::Unsigned;
        case T::DOUBLE:
            return Kind::Real;
        case T::STRING:
            return Kind::Text;
        case T::ARRAY:
            return Kind::List;
        case T::OBJECT:
            return Kind::Object;
        default:
            return Kind::Null;
    }
}

std::optional<JsonIn> JsonIn::find(const char* key) const {
    if (tree_) {
        auto it = tree_->find(key);
        if (it == tree_->end()) return std::nullopt;
        return JsonIn(*it);
    }
    const auto object = element(parsed_).get_object();
    if (object.error()) return std::nullopt;  // as nlohmann's find of anything but an object
    const std::string_view k(key);
    if (FieldMemo::Object* o = remembered(parsed_, object.value_unsafe())) {
        const std::size_t n = o->fields.size();
        for (std::size_t step = 0, i = o->next; step < n; ++step, i = i + 1 == n ? 0 : i + 1) {
            if (o->fields[i].key != k) continue;
            o->next = i + 1 == n ? 0 : i + 1;
            return view(o->fields[i].value);
        }
        return std::nullopt;
    }
    std::optional<JsonIn> last;
    for (auto field : object.value_unsafe())
        if (field.key == k) last = view(field.value);
    return last;
}

std::string_view JsonIn::text() const {
    if (tree_) return tree_->get_ref<const std::string&>();
    return element(parsed_).get_string().value_unsafe();
}

bool JsonIn::flag() const {
    return tree_ ? tree_->get<bool>() : element(parsed_).get_bool().value_unsafe();
}

qint64 JsonIn::integer() const {
    return tree_ ? tree_->get<std::int64_t>() : element(parsed_).get_int64().value_unsafe();
}

quint64 JsonIn::whole() const {
    if (tree_) return tree_->get<std::uint64_t>();
    const auto e = element(parsed_);
    if (e.is_int64()) return quint64(e.get_int64().value_unsafe());
    return e.get_uint64().value_unsafe();
}

double JsonIn::real() const {
    return tree_ ? tree_->get<double>() : element(parsed_).get_double().value_unsafe();
}

std::string JsonIn::numberText() const {
    if (tree_) return tree_->dump();
    switch (kind()) {
        case Kind::Integer:
            return Json(integer()).dump();
        case Kind::Unsigned:
            return Json(whole()).dump();
        default:
            return Json(real()).dump();
    }
}

std::vector<JsonIn> JsonIn::elements() const {
    std::vector<JsonIn> out;
    if (tree_) {
        out.reserve(tree_->size());
        for (const Json& e : *tree_) out.emplace_back(e);
        return out;
    }
    const simdjson::dom::array a = element(parsed_).get_array().value_unsafe();
    out.reserve(a.size());
    for (auto e : a) out.push_back(view(e));
    return out;
}

std::vector<std::pair<std::string_view, JsonIn>> JsonIn::members() const {
    std::vector<std::pair<std::string_view, JsonIn>> out;
    if (tree_) {
        out.reserve(tree_->size());
        for (const auto& [k, v] : tree_->items()) out.emplace_back(k, JsonIn(v));
        return out;
    }
    // As in a tree: a repeated key keeps its first place and its last value. The keys are compared once
    // all are in, so that an object of very many keys costs no more than a list as long.
    const simdjson::dom::object object = element(parsed_).get_object().value_unsafe();
    out.reserve(object.size());
    for (auto field : object) {
        if (out.size() < kIndexedFrom) {
            auto same = std::ranges::find_if(out, [&](const auto& m) { return m.first == field.key; });
            if (same != out.end()) {
                same->second = view(field.value);
                continue;
            }
        }
        out.emplace_back(field.key, view(field.value));
    }
    if (out.size() <= kIndexedFrom) return out;
    const std::vector<std::uint32_t> first =
        firstPlacesOfKeys(out.size(), [&](std::size_t i) { return out[i].first; });
    if (first.empty()) return out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (first[i] != i) out[first[i]].second = out[i].second;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (first[i] == i) out[kept++] = out[i];
    out.erase(out.begin() + std::ptrdiff_t(kept), out.end());
    return out;
}

// ---- QuickParser

QuickParser::QuickParser() : parser_(std::make_unique<simdjson::dom::parser>()) {}
QuickParser::~QuickParser() {
    memo.forget();
}

std::optional<JsonIn> QuickParser::parse(std::string_view text, std::size_t readableAfter) {
    memo.forget();
    const bool padded = readableAfter >= simdjson::SIMDJSON_PADDING;
    auto root = parser_->parse(text.data(), text.size(), !padded);
    if (root.error()) return std::nullopt;
    return view(root.value_unsafe());
}

// ---- Readers

bool absent(JsonIn o, const char* key) {
    auto v = o.find(key);
    return !v || v->isNull();
}

double numD(JsonIn v) {
    switch (v.kind()) {
        case JsonIn::Kind::Null:
            return 0;
        // Above 2^63-1 the parser gives an unsigned integer, which must not wrap into a negative amount.
        case JsonIn::Kind::Unsigned:
            return double(v.whole());
        case JsonIn::Kind::Integer:
            return double(v.integer());
        case JsonIn::Kind::Real:
            return v.real();
        default:
            throw ReadError("a number was expected");
    }
}

double numD(JsonIn o, const char* key) {
    const auto v = find(o, key);
    if (!v) return 0;
    if (!v->isNumber()) fail(key, "a number was expected");
    return numD(*v);
}

namespace {
// The text of the key; missing or null gives none, anything but text fails.
std::optional<std::string_view> textAt(JsonIn o, const char* key) {
    const auto v = find(o, key);
    if (!v) return std::nullopt;
    if (!v->isText()) fail(key, "text was expected");
    return v->text();
}

std::string_view textOrFail(JsonIn o, const char* key) {
    const auto t = textAt(o, key);
    if (!t) fail(key, "missing");
    return *t;
}
}  // namespace

QString textReq(JsonIn o, const char* key) {
    return qs(textOrFail(o, key));
}

QString textOr(JsonIn o, const char* key, const QString& def) {
    const auto t = textAt(o, key);
    return t ? qs(*t) : def;
}

std::optional<QString> textOpt(JsonIn o, const char* key) {
    const auto t = textAt(o, key);
    if (!t) return std::nullopt;
    return qs(*t);
}

QString sharedReq(JsonIn o, const char* key) {
    return SharedTexts::text(textOrFail(o, key));
}

QString sharedOr(JsonIn o, const char* key, const QString& def) {
    const auto t = textAt(o, key);
    return t ? SharedTexts::text(*t) : def;
}

std::optional<QString> sharedOpt(JsonIn o, const char* key) {
    const auto t = textAt(o, key);
    if (!t) return std::nullopt;
    return SharedTexts::text(*t);
}

bool flagOr(JsonIn o, const char* key, bool def) {
    const auto v = find(o, key);
    if (!v) return def;
    if (v->kind() != JsonIn::Kind::Flag) fail(key, "a flag was expected");
    return v->flag();
}

namespace {
qint64 asInt(JsonIn v, const char* key) {
    if (v.kind() == JsonIn::Kind::Unsigned) {
        const auto u = v.whole();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) fail(key, "integer out of range");
        return qint64(u);
    }
    if (v.kind() == JsonIn::Kind::Integer) return v.integer();
    fail(key, "an integer was expected");
}
}  // namespace

qint64 intReq(JsonIn o, const char* key) {
    const auto v = find(o, key);
    if (!v) fail(key, "missing");
    return asInt(*v, key);
}

qint64 intOr(JsonIn o, const char* key, qint64 def) {
    const auto v = find(o, key);
    return v ? asInt(*v, key) : def;
}

std::optional<qint64> intOpt(JsonIn o, const char* key) {
    const auto v = find(o, key);
    if (!v) return std::nullopt;
    return asInt(*v, key);
}

std::optional<DateTime> parseDate(std::string_view t) {
    // The form the writer gives, "yyyy-MM-ddTHH:mm:ss" and ".zzz" or ".zzzzzz", is read from the bytes
    // themselves: a large shop holds one in every record. Any other text goes the general way.
    const auto digits = [&](std::size_t from, std::size_t n, int& out) {
        int v = 0;
        for (std::size_t k = from; k < from + n; ++k) {
            const char c = t[k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, frac = 0;
    const std::size_t n = t.size();
    const bool plain = (n == 19 || n == 23 || n == 26) && digits(0, 4, y) && t[4] == '-' &&
                       digits(5, 2, mo) && t[7] == '-' && digits(8, 2, d) && t[10] == 'T' &&
                       digits(11, 2, h) && t[13] == ':' && digits(14, 2, mi) && t[16] == ':' &&
                       digits(17, 2, s) && (n == 19 || (t[19] == '.' && digits(20, n - 20, frac))) &&
                       y >= 1 && h < 24 && mi < 60 && s < 60;
    if (!plain) return DateTime::parseIso(qs(t));
    const QDate date(y, mo, d);
    if (!date.isValid()) return std::nullopt;
    if (n == 23) frac *= 1000;
    return DateTime(date, ((qint64(h) * 60 + mi) * 60 + s) * 1000000LL + frac);
}

DateTime dateReq(JsonIn o, const char* key) {
    auto d = dateOpt(o, key);
    if (!d) fail(key, "missing");
    return *d;
}

std::optional<DateTime> dateOpt(JsonIn o, const char* key) {
    const auto v = find(o, key);
    if (!v) return std::nullopt;
    if (!v->isText()) fail(key, "a date was expected");
    auto d = parseDate(v->text());
    if (!d) fail(key, "not a date");
    return d;
}

std::vector<JsonIn> maps(JsonIn o, const char* key) {
    const auto v = find(o, key);
    if (!v) return {};
    if (v->kind() != JsonIn::Kind::List) fail(key, "a list was expected");
    std::vector<JsonIn> out = v->elements();
    for (const JsonIn& e : out)
        if (!e.isObject()) fail(key, "a list of objects was expected");
    return out;
}

std::optional<JsonIn> objectOpt(JsonIn o, const char* key) {
    const auto v = find(o, key);
    if (!v) return std::nullopt;
    if (!v->isObject()) fail(key, "an object was expected");
    return v;
}

}  // namespace zv
