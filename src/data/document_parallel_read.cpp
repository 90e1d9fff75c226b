// Loading a large shop: the document's top level is walked once to find where each record's text
// lies, then the records are parsed and read side by side, each into its own place of its list.
//
// Only the writer's plain form is read this way. Wherever this reader is not sure to come to what the
// streaming reader comes to (readDocumentText), it gives up and that reader reads the document again:
// it decides, with its own messages, about every fault.

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string_view>

#include "data/store_document.h"

namespace zv {

namespace {

// Reading must be handed to the streaming reader.
struct Unsure {};

struct Span {
    const char* begin;
    const char* end;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The document's top level, with the place of every value in it. Only structure is looked at here;
// the text of each value is parsed strictly later on.
class Outline {
  public:
    struct List {
        const DocumentList* list;
        std::vector<Span> records;
    };
    std::vector<List> lists;       // the lists the document holds, in its order
    std::optional<Span> settings;  // missing or null: the defaults
    std::vector<Span> others;      // values of keys the document does not know, to be checked

    Outline(const std::vector<std::unique_ptr<DocumentList>>& known, const char* begin, const char* end)
        : known_(known), at_(begin), end_(end) {
        space();
        expect('{');
        space();
        if (peek() == '}') {
            ++at_;
        } else {
            for (;;) {
                member();
                space();
                if (peek() == ',') {
                    ++at_;
                    space();
                    continue;
                }
                expect('}');
                break;
            }
        }
        space();
        if (at_ != end_) throw Unsure{};
    }

  private:
    char peek() const { return at_ < end_ ? *at_ : '\0'; }
    void expect(char c) {
        if (peek() != c) throw Unsure{};
        ++at_;
    }
    void space() {
        while (at_ < end_ && isSpace(*at_)) ++at_;
    }
    bool literal(std::string_view word) {
        if (std::size_t(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // A key of plain letters; anything escaped or beyond ASCII is the streaming reader's.
    std::string_view key() {
        expect('"');
        const char* from = at_;
        while (at_ < end_ && *at_ != '"') {
            const unsigned char c = static_cast<unsigned char>(*at_);
            if (c < 0x20 || c >= 0x80 || c == '\\') throw Unsure{};
            ++at_;
        }
        std::string_view k(from, std::size_t(at_ - from));
        expect('"');
        return k;
    }

    void member() {
        const std::string_view k = key();
        if (!keys_.insert(k).second) throw Unsure{};  // a repeated key
        space();
        expect(':');
        space();
        if (k == "settings") {
            if (!literal("null")) settings = nested('{', 1);
            return;
        }
        for (const auto& l : known_) {
            if (k != l->key()) continue;
            List& list = lists.emplace_back(List{l.get(), {}});
            if (literal("null")) return;
            records(list.records);
            return;
        }
        others.push_back(value());
    }

    // A list of objects, each nested under the document and the list.
    void records(std::vector<Span>& out) {
        expect('[');
        space();
        if (peek() == ']') {
            ++at_;
            return;
        }
        for (;;) {
            out.push_back(nested('{', 2));
            space();
            if (peek() == ',') {
                ++at_;
                space();
                continue;
            }
            expect(']');
            return;
        }
    }

    // Any value, its extent only.
    Span value() {
        if (peek() == '{' || peek() == '[') return nested(peek(), 1);
        const char* from = at_;
        if (peek() == '"') {
            ++at_;
            string();
        } else {
            while (at_ < end_ && !isSpace(*at_) && *at_ != ',' && *at_ != '}' && *at_ != ']') ++at_;
        }
        if (at_ == from) throw Unsure{};
        return {from, at_};
    }

    // Past the closing quote of a string whose opening quote is behind. Most of a document is the
    // inside of strings, so they are passed over by memchr: a quote ends the string unless an odd
    // number of backslashes stands right before it.
    void string() {
        const char* from = at_;
        for (;;) {
            const auto* quote = static_cast<const char*>(std::memchr(at_, '"', std::size_t(end_ - at_)));
            if (!quote) throw Unsure{};
            at_ = quote + 1;
            const char* b = quote;
            while (b > from && b[-1] == '\\') --b;
            if ((quote - b) % 2 == 0) return;
        }
    }

    // An object or a list opening with `open`, `outer` levels deep already: its extent, as far as the
    // brackets tell. Deeper than the streaming reader's bound goes to it, for its message.
    Span nested(char open, int outer) {
        if (peek() != open) throw Unsure{};
        const char* from = at_;
        int depth = 0;
        while (at_ < end_) {
            const char c = *at_++;
            if (c == '"') {
                string();
            } else if (c == '{' || c == '[') {
                if (outer + ++depth > kMaxJsonDepth) throw Unsure{};
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return {from, at_};
            }
        }
        throw Unsure{};
    }

    const std::vector<std::unique_ptr<DocumentList>>& known_;
    const char* at_;
    const char* end_;
    std::set<std::string_view> keys_;  // a tree: no choice of keys makes finding one slow
};

// A share of the work: records [from, to) of one list, or the other values.
struct Share {
    const Outline::List* list;  // none: the values of unknown keys
    std::size_t from, to;
};

class ParallelReading {
  public:
    ParallelReading(const QByteArray& utf8, const PinHasher& pins)
        : lists_(makeDocumentLists()),
          pins_(pins),
          textEnd_(utf8.constData() + utf8.size()),
          outline_(lists_, utf8.constData(), textEnd_) {}

    StoreData run(QThreadPool& pool) {
        for (const auto& l : outline_.lists) l.list->makePlaces(data_, l.records.size());
        // Shares small enough to even out between threads, large enough to cost little each.
        constexpr std::size_t kShare = 512;
        for (const auto& l : outline_.lists)
            for (std::size_t i = 0; i < l.records.size(); i += kShare)
                shares_.push_back({&l, i, std::min(i + kShare, l.records.size())});
        if (!outline_.others.empty()) shares_.push_back({nullptr, 0, outline_.others.size()});

        // Only threads that are free now: waiting for a busy pool would be slower than reading alone.
        QSemaphore done;
        int helpers = 0;
        while (helpers + 1 < int(shares_.size()) && pool.tryStart([this, &done] {
            work();
            done.release();
        }))
            ++helpers;
        work();
        done.acquire(helpers);
        if (unsure_) throw Unsure{};

        QuickParser parser;
        data_.settings = AppSettings::fromJson(Json::object());
        if (outline_.settings) data_.settings = AppSettings::fromJson(parse(parser, *outline_.settings));
        if (data_.cashiers.empty()) throw Unsure{};  // the streaming reader's own message
        return std::move(data_);
    }

  private:
    JsonIn parse(QuickParser& parser, Span s) const {
        auto v = parser.parse(std::string_view(s.begin, std::size_t(s.end - s.begin)),
                              std::size_t(textEnd_ - s.end));
        if (!v) throw Unsure{};
        return *v;
    }

    void work() {
        QuickParser parser;
        SharedTexts texts;
        for (std::size_t i = next_++; i < shares_.size() && !unsure_; i = next_++) {
            const Share& s = shares_[i];
            try {
                if (s.list) {
                    for (std::size_t r = s.from; r < s.to; ++r)
                        s.list->list->readInto(data_, r, parse(parser, s.list->records[r]), pins_);
                } else {
                    for (const Span& v : outline_.others) parse(parser, v);
                }
            } catch (...) {
                unsure_ = true;
            }
        }
    }

    std::vector<std::unique_ptr<DocumentList>> lists_;
    const PinHasher& pins_;
    const char* textEnd_;
    Outline outline_;
    StoreData data_;
    std::vector<Share> shares_;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<bool> unsure_ = false;
};

}  // namespace

StoreData readDocumentParallel(const QByteArray& utf8, const PinHasher& pins, QThreadPool& pool,
                               bool* sideBySide) {
    if (sideBySide) *sideBySide = true;
    try {
        return ParallelReading(utf8, pins).run(pool);
    } catch (const Unsure&) {
    } catch (const ReadError&) {
    }
    if (sideBySide) *sideBySide = false;
    return readDocumentText(utf8, pins);
}

}  // namespace zv
