#pragma once

// The one set of readers every record uses. A value of the wrong kind fails the
// reading of the whole document (ReadError); a missing or null key gives the default.

#include <QString>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/store_errors.h"
#include "platform/date_time.h"

namespace simdjson::dom {
class parser;
}

namespace zv {

using Json = nlohmann::ordered_json;

// Text that cannot be read as what it should be. The user is told that the file is not valid; what()
// says where and why, for the log and the tests.
class ReadError : public Refusal {
  public:
    static inline const QString kMessage = QStringLiteral("الملف غير صحيح");
    explicit ReadError(std::string detail) : Refusal(kMessage, std::move(detail)) {}
};

// No record of ours nests more than a few levels; text nested deeper than this is refused before
// building it could exhaust the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses JSON text (UTF-8) into a tree; text that is not JSON, or is nested deeper than
// kMaxJsonDepth, throws ReadError. A repeated key keeps its last value.
Json parseJson(std::string_view utf8);

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
// While one lives on a thread, the texts read there by sharedReq, sharedOr and sharedOpt share one
// buffer wherever they are equal: a shop's records repeat the same product ids and names, parties and
// kinds many thousands of times, and one buffer for each keeps a large shop's memory near the size of
// its document. A text changed later detaches into a buffer of its own, as any shared QString does.
class SharedTexts {
  public:
    SharedTexts();
    ~SharedTexts();
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;

    // qs(s), shared with an equal text read before on this thread while one lives here.
    static QString text(std::string_view s);

  private:
    struct Entry {
        std::string utf8;
        QString text;
    };
    QString find(std::string_view s);
    void grow();

    // Open addressing, a power of two long: the high half of a text's hash beside its entry's place + 1,
    // 0 where free. Small, so that a large shop's tables stay in the cache while every thread reads.
    std::vector<std::uint64_t> slots_;
    std::vector<Entry> entries_;
    SharedTexts* outer_;
};

inline std::string ss(const QString& s) {
    return s.toStdString();
}

// One value being read: a node of nlohmann's tree (a restore, a setting) or of a record that the
// document reader parsed on its own (loading). Records read through this view alike, whichever made it.
class JsonIn {
  public:
    enum class Kind { Null, Flag, Integer, Unsigned, Real, Text, List, Object };

    JsonIn(const Json& tree) : tree_(&tree) {}  // NOLINT: a tree node reads as it is
    // An element of a parsed record (json_read.cpp knows its form).
    struct Parsed {
        const void* doc;
        std::size_t index;
    };
    explicit JsonIn(Parsed p) : parsed_(p) {}

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isText() const { return kind() == Kind::Text; }
    bool isNumber() const {
        const Kind k = kind();
        return k == Kind::Integer || k == Kind::Unsigned || k == Kind::Real;
    }

    // Of an object: the value of the key, its last one when the key is repeated; missing gives none.
    std::optional<JsonIn> find(const char* key) const;
    std::string_view text() const;         // a Text
    bool flag() const;                     // a Flag
    qint64 integer() const;                // an Integer
    quint64 whole() const;                 // an Unsigned
    double real() const;                   // a Real
    std::string numberText() const;        // a number as the writer writes it
    std::vector<JsonIn> elements() const;  // a List
    // An object's keys in their first order, each with its last value.
    std::vector<std::pair<std::string_view, JsonIn>> members() const;

  private:
    const Json* tree_ = nullptr;
    Parsed parsed_{};
};

// Parses one value at a time (one record of a document), several times faster than parseJson; one per
// thread, whose values are read on that thread. It takes only JSON that parseJson takes too, and reads it the
// same; whatever it refuses (also a number out of its range), parseJson is left to decide about. It knows no
// bound on the nesting.
class QuickParser {
  public:
    QuickParser();
    ~QuickParser();
    // `text` has at least `readableAfter` more bytes of memory behind it. The value lives until the
    // next parse.
    std::optional<JsonIn> parse(std::string_view text, std::size_t readableAfter);

  private:
    std::unique_ptr<simdjson::dom::parser> parser_;
};

// Missing or null.
bool absent(JsonIn o, const char* key);

// Amounts and quantities: an integer or a real becomes a double; missing or null 0.
double numD(JsonIn o, const char* key);
double numD(JsonIn value);  // the same for a value on its own

QString textReq(JsonIn o, const char* key);
QString textOr(JsonIn o, const char* key, const QString& def = {});
std::optional<QString> textOpt(JsonIn o, const char* key);
// The same for texts that many records repeat (see SharedTexts).
QString sharedReq(JsonIn o, const char* key);
QString sharedOr(JsonIn o, const char* key, const QString& def = {});
std::optional<QString> sharedOpt(JsonIn o, const char* key);

bool flagOr(JsonIn o, const char* key, bool def);

// Whole numbers: a JSON integer; a real (even 1.0) fails.
qint64 intReq(JsonIn o, const char* key);
qint64 intOr(JsonIn o, const char* key, qint64 def);
std::optional<qint64> intOpt(JsonIn o, const char* key);

DateTime dateReq(JsonIn o, const char* key);
// What DateTime::parseIso reads from the same text, as UTF-8.
std::optional<DateTime> parseDate(std::string_view utf8);
std::optional<DateTime> dateOpt(JsonIn o, const char* key);

// Nested lists of objects: missing or null gives none; otherwise an array of objects.
std::vector<JsonIn> maps(JsonIn o, const char* key);
// An object value: missing or null gives none; anything but an object fails.
std::optional<JsonIn> objectOpt(JsonIn o, const char* key);

// Writers for the values records put in their documents.
inline Json jtext(const QString& s) {
    return Json(s.toStdString());
}
inline Json jtextOrNull(const std::optional<QString>& s) {
    return s ? jtext(*s) : Json(nullptr);
}
inline Json jdate(const DateTime& d) {
    return Json(d.toIso().toStdString());
}
inline Json jdateOrNull(const std::optional<DateTime>& d) {
    return d ? jdate(*d) : Json(nullptr);
}

}  // namespace zv
