#include "data/json_read.h"

namespace zv {

namespace {
[[noreturn]] void fail(const char* key, const char* what) {
    throw ReadError(std::string("\"") + key + "\": " + what);
}

const Json* find(const Json& o, const char* key) {
    if (!o.is_object()) throw ReadError("not an object");
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}
// nlohmann's own tree builder, with a bound on the nesting.
class BoundedTreeBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

  public:
    explicit BoundedTreeBuilder(Json& root) : Base(root, true) {}
    bool start_object(std::size_t n) { return deeper(), Base::start_object(n); }
    bool start_array(std::size_t n) { return deeper(), Base::start_array(n); }
    bool end_object() { return --depth_, Base::end_object(); }
    bool end_array() { return --depth_, Base::end_array(); }

  private:
    void deeper() {
        if (++depth_ > kMaxJsonDepth) throw ReadError("nested too deeply");
    }
    int depth_ = 0;
};
}  // namespace

Json parseJson(std::string_view utf8) {
    Json root;
    BoundedTreeBuilder builder(root);
    try {
        Json::sax_parse(utf8.begin(), utf8.end(), &builder);
    } catch (const Json::exception& e) {
        throw ReadError(e.what());
    }
    return root;
}

double numD(const Json& v) {
    if (v.is_null()) return 0;
    // Above 2^63-1 the parser gives an unsigned integer, which must not wrap into a negative amount.
    if (v.is_number_unsigned()) return double(v.get<std::uint64_t>());
    if (v.is_number_integer()) return double(v.get<std::int64_t>());
    if (v.is_number_float()) return v.get<double>();
    throw ReadError("a number was expected");
}

double numD(const Json& o, const char* key) {
    const Json* v = find(o, key);
    if (!v) return 0;
    if (!v->is_number()) fail(key, "a number was expected");
    return numD(*v);
}

QString textReq(const Json& o, const char* key) {
    const Json* v = find(o, key);
    if (!v) fail(key, "missing");
    if (!v->is_string()) fail(key, "text was expected");
    return qs(v->get_ref<const std::string&>());
}

QString textOr(const Json& o, const char* key, const QString& def) {
    const Json* v = find(o, key);
    if (!v) return def;
    if (!v->is_string()) fail(key, "text was expected");
    return qs(v->get_ref<const std::string&>());
}

std::optional<QString> textOpt(const Json& o, const char* key) {
    const Json* v = find(o, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(key, "text was expected");
    return qs(v->get_ref<const std::string&>());
}

bool flagOr(const Json& o, const char* key, bool def) {
    const Json* v = find(o, key);
    if (!v) return def;
    if (!v->is_boolean()) fail(key, "a flag was expected");
    return v->get<bool>();
}

namespace {
qint64 asInt(const Json& v, const char* key) {
    // Unsigned first: nlohmann counts an unsigned value as an integer too.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) fail(key, "integer out of range");
        return qint64(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    fail(key, "an integer was expected");
}
}  // namespace

qint64 intReq(const Json& o, const char* key) {
    const Json* v = find(o, key);
    if (!v) fail(key, "missing");
    return asInt(*v, key);
}

qint64 intOr(const Json& o, const char* key, qint64 def) {
    const Json* v = find(o, key);
    return v ? asInt(*v, key) : def;
}

std::optional<qint64> intOpt(const Json& o, const char* key) {
    const Json* v = find(o, key);
    if (!v) return std::nullopt;
    return asInt(*v, key);
}

DateTime dateReq(const Json& o, const char* key) {
    auto d = dateOpt(o, key);
    if (!d) fail(key, "missing");
    return *d;
}

std::optional<DateTime> dateOpt(const Json& o, const char* key) {
    const Json* v = find(o, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(key, "a date was expected");
    auto d = DateTime::parseIso(qs(v->get_ref<const std::string&>()));
    if (!d) fail(key, "not a date");
    return d;
}

std::vector<const Json*> maps(const Json& o, const char* key) {
    std::vector<const Json*> out;
    const Json* v = find(o, key);
    if (!v) return out;
    if (!v->is_array()) fail(key, "a list was expected");
    out.reserve(v->size());
    for (const Json& e : *v) {
        if (!e.is_object()) fail(key, "a list of objects was expected");
        out.push_back(&e);
    }
    return out;
}

const Json* objectOpt(const Json& o, const char* key) {
    const Json* v = find(o, key);
    if (!v) return nullptr;
    if (!v->is_object()) fail(key, "an object was expected");
    return v;
}

}  // namespace zv
