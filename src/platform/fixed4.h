// Fixed-point money and weight values with four decimals, as they travel between
// the device channels and the database: a 64-bit count of ten-thousandths.
#pragma once

#include <cstdint>
#include <optional>
#include <QString>

namespace zendra::platform {

class Fixed4 {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Fixed4() = default;
    static constexpr Fixed4 fromRaw(std::int64_t raw) { return Fixed4(raw); }
    static constexpr Fixed4 fromUnits(std::int64_t units) { return Fixed4(units * kScale); }
    // Scaled integer from a device field: value / 10^decimals, e.g. (1250, 3) = 1.25.
    static Fixed4 fromScaled(std::int64_t value, int decimals);
    // Rounds half away from zero to four decimals.
    static Fixed4 fromDouble(double value);
    // Parses "12.5", "-3,25", "7"; nullopt on anything else or more than 4 decimals.
    static std::optional<Fixed4> parse(const QString& text);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return static_cast<double>(raw_) / kScale; }
    // Shortest text: "12.5", "4", "-0.0001".
    QString toString() const;
    // Value times 10^decimals, rounded half away from zero: (12.5, 2) = 1250.
    std::int64_t scaled(int decimals) const;

    friend constexpr bool operator==(Fixed4, Fixed4) = default;
    friend constexpr auto operator<=>(Fixed4 a, Fixed4 b) { return a.raw_ <=> b.raw_; }
    friend constexpr Fixed4 operator+(Fixed4 a, Fixed4 b) { return Fixed4(a.raw_ + b.raw_); }
    friend constexpr Fixed4 operator-(Fixed4 a, Fixed4 b) { return Fixed4(a.raw_ - b.raw_); }

private:
    constexpr explicit Fixed4(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};

} // namespace zendra::platform
