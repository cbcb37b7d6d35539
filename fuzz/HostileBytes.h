// Turns a fuzzer's bytes into the values of a compare call, biased towards the hostile ones:
// NaN, infinities, huge, tiny and subnormal numbers, signed zeros, repeats of earlier values,
// and small grid coordinates so that elements do line up and pair. Past the end of the input
// every read yields zero, so any byte string decodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace trel::fuzz {

class HostileBytes {
public:
    HostileBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    template <typename T>
    T raw() {
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char& b : bytes) b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    // A number from 0 to n - 1 (n > 0).
    std::uint32_t below(std::uint32_t n) { return raw<std::uint16_t>() % n; }

    // A coordinate or threshold. Most are small grid values, so that prints line up; the rest
    // are the values arithmetic goes wrong on.
    double number() {
        const std::uint8_t kind = byte();
        double x;
        switch (kind % 8) {
            case 0:
            case 1:
            case 2:
                x = byte();  // a grid of whole units: coincident centres, exact ties
                break;
            case 3:
                x = raw<std::int16_t>() / 64.0;  // fine grid, negative too
                break;
            case 4:
                x = raw<double>();  // any bit pattern: NaN payloads, subnormals
                break;
            case 5:
                x = special(byte());
                break;
            case 6:
                // An earlier value again: duplicate points, zero-length axes.
                x = seen_.empty() ? 0.0 : seen_[byte() % seen_.size()];
                break;
            default:
                x = seen_.empty() ? 0.0 : seen_[byte() % seen_.size()] + raw<std::int8_t>() / 256.0;
                break;
        }
        if (seen_.size() < 256) seen_.push_back(x);
        return x;
    }

    // A threshold: mostly a sensible one near the usual value, else anything number() gives.
    double threshold(double usual) {
        const std::uint8_t kind = byte();
        if (kind < 128) return usual;
        if (kind < 192) return usual * (byte() / 64.0);
        return number();
    }

    // A mode: the four meaningful ones most of the time, any int32 otherwise.
    std::int32_t mode() {
        const std::uint8_t kind = byte();
        return kind < 224 ? kind % 4 : raw<std::int32_t>();
    }

    // 1e154 overflows when squared; 1e16 + 1 rounds back to 1e16.
    static double special(std::uint8_t i) {
        using L = std::numeric_limits<double>;
        constexpr double nan = L::quiet_NaN(), inf = L::infinity(), max = L::max();
        constexpr double min = L::min(), subnormal = L::denorm_min();
        const std::array<double, 20> values = {nan,  -nan, inf,       -inf,  0.0,    -0.0,   max,
                                               -max, min,  subnormal, 1e300, -1e300, 1e-300, 1e154,
                                               -1e9, 1e9,  1e16,      0.666, 0.01,   1.0};
        return values[i % values.size()];
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::vector<double> seen_;
};

}  // namespace trel::fuzz
