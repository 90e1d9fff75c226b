#pragma once

// The one set of readers every record uses. A value of the wrong kind fails the
// reading of the whole document (ReadError); a missing or null key gives the default.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"

namespace zv {

using Json = nlohmann::ordered_json;

class ReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// No record of ours nests more than a few levels; text nested deeper than this is refused before
// building it could exhaust the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses JSON text (UTF-8) into a tree; text that is not JSON, or is nested deeper than
// kMaxJsonDepth, throws ReadError. A repeated key keeps its last value.
Json parseJson(std::string_view utf8);

inline QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string ss(const QString& s) {
    return s.toStdString();
}

// Missing or null.
inline bool absent(const Json& o, const char* key) {
    auto it = o.find(key);
    return it == o.end() || it->is_null();
}

// Amounts and quantities: an integer or a real becomes a double; missing or null 0.
double numD(const Json& o, const char* key);
double numD(const Json& value);  // the same for a value on its own

QString textReq(const Json& o, const char* key);
QString textOr(const Json& o, const char* key, const QString& def = {});
std::optional<QString> textOpt(const Json& o, const char* key);

bool flagOr(const Json& o, const char* key, bool def);

// Whole numbers: a JSON integer; a real (even 1.0) fails.
qint64 intReq(const Json& o, const char* key);
qint64 intOr(const Json& o, const char* key, qint64 def);
std::optional<qint64> intOpt(const Json& o, const char* key);

DateTime dateReq(const Json& o, const char* key);
std::optional<DateTime> dateOpt(const Json& o, const char* key);

// Nested lists of objects: missing or null gives none; otherwise an array of objects.
std::vector<const Json*> maps(const Json& o, const char* key);
// An object value: missing or null gives nullptr; anything but an object fails.
const Json* objectOpt(const Json& o, const char* key);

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
