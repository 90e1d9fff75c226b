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
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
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

// Records found by the outline, handed on while it goes on: `records` of `list`, or the values of
// keys the document does not know (no list).
using Found = std::function<void(const DocumentList* list, std::vector<Span>&& records)>;

// The document's top level, with the place of every value in it. Only structure is looked at here;
// the text of each value is parsed strictly later on. The records are handed on a share at a time, so
// that they are read while the rest of the document is still being walked.
class Outline {
  public:
    // Shares small enough to even out between threads, large enough to cost little each.
    static constexpr std::size_t kShare = 512;

    std::optional<Span> settings;  // missing or null: the defaults

    Outline(const std::vector<std::unique_ptr<DocumentList>>& known, const char* begin, const char* end,
            Found found)
        : known_(known), at_(begin), end_(end), found_(std::move(found)) {}

    void run() {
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
        if (!others_.empty()) found_(nullptr, std::move(others_));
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
            if (literal("null")) return;
            records(l.get());
            return;
        }
        others_.push_back(value());
    }

    // A list of objects, each nested under the document and the list.
    void records(const DocumentList* list) {
        expect('[');
        space();
        if (peek() == ']') {
            ++at_;
            return;
        }
        std::vector<Span> share;
        share.reserve(kShare);
        for (;;) {
            share.push_back(nested('{', 2));
            if (share.size() == kShare) {
                found_(list, std::move(share));
                share = {};
                share.reserve(kShare);
            }
            space();
            if (peek() == ',') {
                ++at_;
                space();
                continue;
            }
            expect(']');
            if (!share.empty()) found_(list, std::move(share));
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
    Found found_;
    std::set<std::string_view> keys_;  // a tree: no choice of keys makes finding one slow
    std::vector<Span> others_;         // values of keys the document does not know, to be checked
};

// A share of the work: records of one list, read into a batch of their own, or the other values.
struct Share {
    const DocumentList* list;  // none: the values of unknown keys
    std::vector<Span> records;
    std::unique_ptr<RecordBatch> batch;
};

class ParallelReading {
  public:
    ParallelReading(const QByteArray& utf8, const PinHasher& pins)
        : lists_(makeDocumentLists()),
          pins_(pins),
          text_(utf8.constData()),
          textEnd_(utf8.constData() + utf8.size()) {}

    StoreData run(QThreadPool& pool) {
        // The helpers wait for the shares the outline hands on, and the calling thread joins them
        // once it has walked the whole document. Only threads that are free now, and no more than the
        // document can keep busy: waiting for a busy pool would be slower than reading alone.
        constexpr qsizetype kBytesEach = 256 * 1024;
        QSemaphore done;
        int helpers = 0;
        while (helpers < (textEnd_ - text_) / kBytesEach && pool.tryStart([this, &done] {
            work();
            done.release();
        }))
            ++helpers;
        Outline outline(lists_, text_, textEnd_,
                        [this](const DocumentList* list, std::vector<Span>&& records) {
                            if (unsure_) throw Unsure{};  // a reader gave up: so does the outline
                            {
                                std::lock_guard lock(mutex_);
                                shares_.push_back(Share{list, std::move(records), nullptr});
                            }
                            ready_.release();
                        });
        std::exception_ptr fault;
        try {
            outline.run();
        } catch (...) {
            fault = std::current_exception();
            unsure_ = true;
        }
        ready_.release(helpers + 1);  // one end for each reader
        work();
        done.acquire(helpers);
        if (fault) std::rethrow_exception(fault);
        if (unsure_) throw Unsure{};

        // Each list is one run of shares, in the document's order.
        for (auto s = shares_.begin(); s != shares_.end();) {
            auto next = s;
            std::vector<std::unique_ptr<RecordBatch>> batches;
            for (; next != shares_.end() && next->list == s->list; ++next)
                if (next->batch) batches.push_back(std::move(next->batch));
            if (s->list) s->list->append(data_, batches);
            s = next;
        }

        QuickParser parser;
        data_.settings = AppSettings::fromJson(Json::object());
        if (outline.settings) data_.settings = AppSettings::fromJson(parse(parser, *outline.settings));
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

    // Reads shares as they come, until an end.
    void work() {
        QuickParser parser;
        SharedTexts texts;
        for (;;) {
            ready_.acquire();
            Share* s = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (next_ < shares_.size()) s = &shares_[next_++];
            }
            if (!s) return;
            if (unsure_) continue;
            try {
                if (s->list) {
                    s->batch = s->list->makeBatch(s->records.size());
                    for (std::size_t r = 0; r < s->records.size(); ++r)
                        s->list->readInto(*s->batch, r, parse(parser, s->records[r]), pins_);
                    std::vector<Span>().swap(s->records);
                } else {
                    for (const Span& v : s->records) parse(parser, v);
                }
            } catch (...) {
                unsure_ = true;
            }
        }
    }

    std::vector<std::unique_ptr<DocumentList>> lists_;
    const PinHasher& pins_;
    const char* text_;
    const char* textEnd_;
    StoreData data_;
    std::mutex mutex_;
    std::deque<Share> shares_;  // its places stay as shares are added behind
    std::size_t next_ = 0;      // the first share no reader has taken
    QSemaphore ready_;          // one for each share handed on, and one end for each reader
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
