// PLU status bytes (STATB1, STATB2, STAT2B1..STAT2B3 of key PLU) and the sixteen
// field flags derived from the three bytes of status 2, which decide which PLU
// fields the editor offers and the device channels send. cStatReg loads and
// writes the bytes for the PLU status dialog.
//
// Threads: the GUI thread (cStatReg writes the shared Settings object).
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace zendra::catalogue {

class Settings;

enum class FieldFlag {
    MainGroupCode = 0, // STAT2B1 bit 4: MAINGRCODE
    SellDate,          // STAT2B3 bit 0: SELLDATE
    SellTime,          // STAT2B3 bit 1: SELLTIME
    UsedDate,          // STAT2B3 bit 2: USEDDATE
    PackedDate,        // STAT2B3 bit 3: PACKEDDATE
    PackedTime,        // STAT2B3 bit 4: PACKEDTIME
    PluTare,           // STAT2B1 bit 6: PLUTARE
    Quantity,          // STAT2B1 bit 7: QUANTITY
    QuantitySymbol,    // STAT2B2 bit 0: QUANTSYM
    SpecMessByRef,     // STAT2B2 bit 1: nSPECMESS
    IngredientsByRef,  // STAT2B2 bit 2: nINGRED
    PlaceNumber,       // STAT2B3 bit 5: place number
    CommodityName,     // STAT2B2 bit 5: COMMODITY1..4
    IngredientsInPlu,  // STAT2B2 bit 7: INGRNAME1..15
    MessagesInPlu,     // STAT2B2 bit 6: MESSNAME1..8
    PictureNumbers,    // STAT2B3 bit 6: PLUPICTS
};
inline constexpr std::size_t kFieldFlagCount = 16;
using FieldFlags = std::array<bool, kFieldFlagCount>;

FieldFlags deriveFieldFlags(int stat2b1, int stat2b2, int stat2b3);

// Eight bits of a byte, index = bit number (0 lowest).
using StatusBits = std::array<bool, 8>;
StatusBits byteToBits(int byte);
int bitsToByte(const StatusBits& bits);
// Text form: eight "0"/"1" characters, the first being bit 7. Reading sets bit
// (8 - i) for each position i (1..8) holding "1"; other characters are 0.
QString byteToText(int byte);
int textToByte(const QString& text);

enum class StatusByte { STATB1, STATB2, STAT2B1, STAT2B2, STAT2B3 };
QString statusByteName(StatusByte which); // "STATB1" ...
int statusByteDefault(StatusByte which);  // 116, 0, 157, 224, 3

class cStatReg {
public:
    explicit cStatReg(Settings& settings);

    // Loads a byte from the settings file, or its default when `defaults` is set,
    // and returns its bits for the dialog; nullopt ("Error reading status") when
    // the PLU key cannot be read.
    std::optional<StatusBits> Load(StatusByte which, bool defaults) const;
    // Writes the dialog's bits back, updates the in-memory byte and the field
    // flags; false ("Error writing registry") on failure.
    bool Write(StatusByte which, const StatusBits& bits);
    // Writes all five defaults.
    bool WriteDefaults();

    // Texts of the failures (section "plustat", titles 56 and 58 "Error").
    static constexpr int kReadErrorText = 55;  // "Error reading status"
    static constexpr int kWriteErrorText = 57; // "Error writing registry"

private:
    Settings& settings_;
};

} // namespace zendra::catalogue
