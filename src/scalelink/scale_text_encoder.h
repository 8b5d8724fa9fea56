// How catalogue texts (Unicode) become the 8-bit bytes of a scale record's TEXT
// fields, by device type and language mode. Immutable; any thread.
#pragma once

#include "localisation/language_table.h"

#include <QByteArray>
#include <QStringView>
#include <array>
#include <cstdint>

namespace zendra::scalelink {

class ScaleTextEncoder {
public:
    ScaleTextEncoder(int deviceType, localisation::LanguageMode mode);

    // The usual rule: the SM-700 (type 6) gets its letters through map 18; other
    // types get code page 866 in Russian mode and Georgian-PS in Georgian mode.
    QByteArray deviceText(QStringView text) const;
    // Code page 866 on every type in Russian mode (scroll messages, key labels).
    QByteArray cp866Text(QStringView text) const;
    // Operator names: code page 866 unless the device is an SM-700 or the mode is
    // Georgian; there the 8-bit catalogue text goes as it is.
    QByteArray operatorText(QStringView text) const;
    // The catalogue's own 8-bit form, no conversion (barcode data).
    QByteArray unconvertedText(QStringView text) const;

    int deviceType() const { return deviceType_; }
    localisation::LanguageMode mode() const { return mode_; }

private:
    // Bytes of the code points below kTableSize in one conversion, made once, so
    // that the many short texts of a PLU file need no converter each.
    static constexpr int kTableSize = 0x500;
    using ByteTable = std::array<std::uint8_t, kTableSize>;
    QByteArray throughTable(QStringView text, const ByteTable& table,
                            QByteArray (*convert)(QStringView)) const;

    int deviceType_;
    localisation::LanguageMode mode_;
    ByteTable cp866Table_{};
    ByteTable deviceTable_{};
};

} // namespace zendra::scalelink
