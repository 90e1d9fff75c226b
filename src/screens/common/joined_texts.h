#pragma once

// Searching many entries' texts on every keystroke: the texts of all the entries joined into one,
// each ended by a separator that nothing typed holds, so that one pass of indexOf finds every
// entry holding a query, each hit mapped back to its entry through where the entries start.

#include <QString>
#include <cstddef>
#include <vector>

namespace zv {

class JoinedTexts {
  public:
    JoinedTexts() { clear(); }

    // Empties it, keeping its room.
    void clear();
    // Makes room for `entries` entries whose texts hold `characters` characters in all, counting
    // one for each text's separator.
    void reserve(qsizetype characters, std::size_t entries);
    // Starts the next entry: the first is entry 0, each later one the next number.
    void beginEntry() { starts_.push_back(text_.size()); }
    // Adds a text to the entry begun last.
    void add(const QString& text);
    std::size_t entries() const { return starts_.size() - 1; }

    // Calls hit(entry) once for each entry one of whose texts holds `query` (letter case counts),
    // in the entries' order; an empty query is held by every entry with a text. False, calling
    // nothing, for a query that holds the separator: the caller reads its own texts then.
    template <class Hit>
    bool forEachHolding(const QString& query, Hit&& hit) const;

  private:
    static constexpr QChar kSeparator = QChar(0);
    QString text_;
    // Where each entry's texts start in text_, and last the end of the last entry.
    std::vector<qsizetype> starts_;
};

template <class Hit>
bool JoinedTexts::forEachHolding(const QString& query, Hit&& hit) const {
    if (query.contains(kSeparator)) return false;
    const std::size_t n = entries();
    std::size_t i = 0;
    if (query.isEmpty()) {
        for (; i < n; ++i)
            if (starts_[i + 1] > starts_[i]) hit(i);
        return true;
    }
    for (qsizetype from = 0;;) {
        const qsizetype at = text_.indexOf(query, from);
        if (at < 0) break;
        while (starts_[i + 1] <= at) ++i;
        hit(i);
        // The entry is in: its later texts need not be searched as well.
        from = starts_[++i];
    }
    return true;
}

}  // namespace zv
