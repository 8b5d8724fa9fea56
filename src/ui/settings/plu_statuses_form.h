// TFPluStat: the five PLU status bytes (key PLU) as check boxes, one per bit;
// bits that the scales fix are shown disabled. Save writes the bytes in order
// and re-reads the object settings, Apply writes the defaults. Not modal: the
// reference editor stays usable beside it.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/stat_reg.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <array>

class QCheckBox;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFPluStat : public QDialog {
    Q_OBJECT
public:
    explicit TFPluStat(catalogue::TDM1& dm, QWidget* parent = nullptr);

    // Box of one bit (0 lowest) of one byte.
    QCheckBox* box(catalogue::StatusByte byte, int bit) const;

    // Reads the five bytes into the boxes; false (after the message) when the
    // key cannot be read.
    bool LoadStatuses();
    void Save();
    void Apply();

private:
    void showBits(catalogue::StatusByte byte, const catalogue::StatusBits& bits);
    catalogue::StatusBits bitsOf(catalogue::StatusByte byte) const;
    void makeExclusive(QCheckBox* first, QCheckBox* second);
    void writeFailed();

    catalogue::TDM1& dm_;
    UiTexts texts_;
    std::array<std::array<QCheckBox*, 8>, 5> boxes_{};
};

} // namespace zendra::ui
