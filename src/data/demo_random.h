#pragma once

// The demonstration shop's dice: a small seeded generator whose sequence is the same on every
// platform and compiler (the standard library's distributions are not).

#include <cstdint>
#include <stdexcept>

namespace zv {

class DemoRandom {
  public:
    explicit DemoRandom(std::uint64_t seed) : state_(seed) {}

    // SplitMix64: one 64-bit step, fully defined by unsigned arithmetic.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A whole number from 0 to n - 1, every one equally likely: draws that would favour the
    // low values (the top, incomplete stretch of the 64-bit range) are thrown back.
    int below(int n) {
        if (n < 1) throw std::invalid_argument("DemoRandom::below needs n >= 1");
        const std::uint64_t span = std::uint64_t(n);
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
        std::uint64_t v;
        do v = next();
        while (v >= limit);
        return int(v % span);
    }

  private:
    std::uint64_t state_;
};

}  // namespace zv
