#pragma once

// A small deterministic generator for generated fixtures: the same seed gives the same numbers
// on every platform, which the standard distributions do not promise. `salt` keeps the streams
// of different fixtures apart for equal seeds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace nubex::test {

class FixtureRng {
public:
    FixtureRng(std::uint64_t seed, std::uint64_t salt) : state_(seed * 0x9E3779B97F4A7C15ull + salt) {}
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }
    std::string hex(std::size_t digits) {
        static constexpr char HEX[] = "0123456789abcdef";
        std::string out;
        while (out.size() < digits) {
            std::uint64_t v = next();
            for (int i = 0; i < 16 && out.size() < digits; ++i, v >>= 4) out.push_back(HEX[v & 15]);
        }
        return out;
    }

private:
    std::uint64_t state_;
};

} // namespace nubex::test
