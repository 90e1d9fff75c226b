#pragma once

// The save cache asks every record, on every commit, whether it changed since it was last written.
// A record answers with a fingerprint of where its values live rather than of the values themselves,
// so that no text is read: a QString shares its buffer with the copy the cache keeps, and any change
// to the record's string detaches it into a new buffer; the cache's copy keeps the old buffer alive,
// so its address cannot come back for another text. The same buffer therefore means the same text.
// Numbers go in by their bits, so that 0.0 and -0.0 (written differently) differ; nested lists and
// maps are std containers (copied whole by the cache) and go in element by element.
//
// A record therefore holds only QString, numbers, flags, DateTime, std::optional and std containers of
// these (or of classes with their own `fingerprint`), and puts every written field in its fingerprint.
// Never put a QString::fromRawData over a buffer that is later changed into a record.
//
// Once a block's text is written, the cache lets go of the copies and holds only their text buffers
// (KeptBuffers): a pointer each instead of whole records.

#include <QString>
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/date_time.h"

namespace zv {

// Holds text buffers so that none of them is freed, and its address taken by another text, while a
// fingerprint of it is kept. Holding counts as sharing: a record's text changed in place then still
// moves to a buffer of its own.
class KeptBuffers {
  public:
    KeptBuffers() = default;
    KeptBuffers(const KeptBuffers&) = delete;
    KeptBuffers& operator=(const KeptBuffers&) = delete;
    ~KeptBuffers() {
        for (Data* d : held_) release(d);
    }

    void hold(const QString& s) {
        Data* d = const_cast<QString&>(s).data_ptr().d_ptr();
        if (!d) return;  // static text is never freed
        d->ref();
        held_.push_back(d);
    }
    // Done holding: each buffer once, in as little room as it takes.
    void seal() {
        std::sort(held_.begin(), held_.end());
        std::size_t kept = 0;
        for (std::size_t i = 0; i < held_.size(); ++i) {
            if (kept && held_[kept - 1] == held_[i])
                release(held_[i]);  // held twice; the first hold stays
            else
                held_[kept++] = held_[i];
        }
        held_.resize(kept);
        held_.shrink_to_fit();
    }
    std::size_t size() const { return held_.size(); }

  private:
    using Data = QTypedArrayData<char16_t>;
    static void release(Data* d) {
        if (!d->deref()) Data::deallocate(d);
    }
    std::vector<Data*> held_;
};

class Fingerprint {
  public:
    Fingerprint() = default;
    // Also holds every text buffer it is given, for as long as `keep` lives.
    explicit Fingerprint(KeptBuffers& keep) : keep_(&keep) {}

    // User-space addresses fit in 48 bits; the size goes above them.
    void add(const QString& s) {
        word(std::uint64_t(reinterpret_cast<std::uintptr_t>(s.constData())) ^
             (std::uint64_t(s.size()) << 48));
        if (keep_) keep_->hold(s);
    }
    void add(double v) { word(std::bit_cast<std::uint64_t>(v)); }
    void add(qint64 v) { word(std::uint64_t(v)); }
    void add(int v) { word(std::uint64_t(qint64(v))); }
    void add(bool v) { word(v ? 1 : 2); }
    void add(const DateTime& d) {
        word(std::uint64_t(d.date().toJulianDay()) * 86400000000ull + std::uint64_t(d.microsOfDay()));
    }
    template <class T>
    requires requires(const T& t, Fingerprint& f) { t.fingerprint(f); }
    void add(const T& t) { t.fingerprint(*this); }
    template <class T>
    void add(const std::optional<T>& o) {
        word(o ? 1 : 2);
        if (o) add(*o);
    }
    template <class A, class B>
    void add(const std::pair<A, B>& p) {
        add(p.first);
        add(p.second);
    }
    template <class T>
    void add(const std::vector<T>& v) {
        word(v.size());
        for (const T& e : v) add(e);
    }
    template <class K, class V>
    void add(const std::map<K, V>& m) {
        word(m.size());
        for (const auto& [k, v] : m) {
            add(k);
            add(v);
        }
    }
    template <class... T>
    void all(const T&... v) {
        (add(v), ...);
    }

    std::uint64_t value() {
        mixIn();
        std::uint64_t h = mix(lanes_[0] ^ count_);
        for (int i = 1; i < 4; ++i) h = mix(h ^ lanes_[i]);
        return h;
    }

  private:
    // Words are gathered and then mixed four lanes at a time: a commit fingerprints every record of
    // the store, so this has to be quick. Every step is a bijection of its lane, so a change in any one
    // word always changes the result; the shift carries high bits down so that changes in two words
    // cannot cancel out bit by bit.
    static std::uint64_t mix(std::uint64_t x) {
        x *= 0x9E3779B97F4A7C15ull;
        return x ^ (x >> 29);
    }
    void word(std::uint64_t w) {
        words_[n_++] = w;
        if (n_ == kWords) mixIn();
    }
    void mixIn() {
        std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
        std::size_t i = 0;
        for (; i + 4 <= n_; i += 4) {
            a = mix(a ^ words_[i]);
            b = mix(b ^ words_[i + 1]);
            c = mix(c ^ words_[i + 2]);
            d = mix(d ^ words_[i + 3]);
        }
        if (i < n_) a = mix(a ^ words_[i++]);
        if (i < n_) b = mix(b ^ words_[i++]);
        if (i < n_) c = mix(c ^ words_[i++]);
        lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
        count_ += n_;
        n_ = 0;
    }

    static constexpr std::size_t kWords = 64;
    KeptBuffers* keep_ = nullptr;
    std::uint64_t words_[kWords];
    std::size_t n_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t lanes_[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                               0x082EFA98EC4E6C89ull};
};

template <class T>
std::uint64_t fingerprintOf(const T& record) {
    Fingerprint f;
    record.fingerprint(f);
    return f.value();
}

}  // namespace zv
