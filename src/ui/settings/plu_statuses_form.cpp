// The PLU status window; see plu_statuses_form.h.
#include "ui/settings/plu_statuses_form.h"

#include "catalogue/tdm1.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendra::ui {

namespace {

// Leaves room for the window frame on a 1366 px wide screen.
constexpr int kWidestSideBySide = 1340;

using catalogue::StatusByte;

// One caption per status bit. A fixed bit is shown as a disabled box, but its loaded value is
// still written back by Save.
struct BitText {
    int number; // 0: no text
    const char* text;
    bool fixed;
};

// Per byte, bits 0..7.
// text-table kBits: plustat
const std::array<std::array<BitText, 8>, 5> kBits{{
    {{{14, "Non-weight PLU", true},
      {15, "Use second price", false},
      {16, "Print sell date", false},
      {17, "Print use by date", false},
      {18, "Print pack date", false},
      {19, "Print sell time", false},
      {20, "Print pack time", false},
      {21, "Pack time RTC (RTC \\ keyb.)", false}}},
    {{{23, "Sell time RTC (RTC \\ keyb.)", false},
      {24, "Price base (kg / 100g)", false},
      {0, "", true},
      {25, "Print calories", false},
      {26, "Price redefinition", false},
      {0, "", true},
      {0, "", true},
      {0, "", true}}},
    {{{28, "Label format 1 in PLU", false},
      {29, "Second label", true},
      {30, "Barcode format in PLU", true},
      {31, "Articul (cancel/apply)", true},
      {32, "Maingroup code <> 997", false},
      {33, "Upload cost price", true},
      {34, "Upload tare weight", false},
      {35, "Upload quantity", false}}},
    {{{37, "Upload quantity symbol", false},
      {38, "Specmessages by ref", false},
      {39, "Ingredients by ref", false},
      {40, "Discount (off/on)", true},
      {41, "Calories (not U1/U1)", true},
      {42, "Upload PLU name", false},
      {43, "Specmessages in PLU", false},
      {44, "Ingredients in PLU", false}}},
    {{{46, "Upload sell date", false},
      {47, "Upload sell time", false},
      {48, "Upload use by date", false},
      {49, "Upload pack date", false},
      {50, "Upload pack time", false},
      {51, "Upload place #", true},
      {52, "Upload picture #", false},
      {53, "Upload bonus", true}}},
}};

// The position in this array selects the row of kBits and of boxes_ when the boxes are built.
// However, box() indexes boxes_ by the enumerator's value. So each byte's enumerator must equal
// its position here.
constexpr std::array<StatusByte, 5> kBytes{StatusByte::STATB1, StatusByte::STATB2,
                                           StatusByte::STAT2B1, StatusByte::STAT2B2,
                                           StatusByte::STAT2B3};

} // namespace

TFPluStat::TFPluStat(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("plustat")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "PLU statuses"));
    setModal(false);

    // text-lookup byteGroup: plustat
    auto byteGroup = [&](int index, int number, const char* title) {
        auto* group = new QGroupBox(texts_.text(number, title), this);
        auto* column = new QVBoxLayout(group);
        for (int bit = 0; bit < 8; ++bit) {
            // index is the position in kBytes, and bit counts from 0 for the lowest bit.
            const BitText& text = kBits[std::size_t(index)][std::size_t(bit)];
            auto* box =
                // text-ids: kBits
                new QCheckBox(text.number ? texts_.wide(text.number, text.text) : QString(), group);
            // Gives each box a unique name, the status byte's name followed by "_" and the bit.
            // For example, bit 3 of a byte called N is named "N_3".
            box->setObjectName(QStringLiteral("%1_%2")
                                   .arg(catalogue::statusByteName(kBytes[std::size_t(index)]))
                                   .arg(bit));
            box->setEnabled(!text.fixed);
            column->addWidget(box);
            boxes_[std::size_t(index)][std::size_t(bit)] = box;
        }
        column->addStretch();
        return group;
    };
    // The first group holds the two bytes of the first status, kBytes positions 0 and 1. The
    // second holds the three bytes of status 2, positions 2 to 4.
    auto* status1 = new QGroupBox(texts_.text(13, "PLU status"), this);
    auto* status1Layout = new QHBoxLayout(status1);
    status1Layout->addWidget(byteGroup(0, 7, "Byte 1"));
    status1Layout->addWidget(byteGroup(1, 8, "Byte 2"));
    auto* status2 = new QGroupBox(texts_.text(60, "PLU status 2"), this);
    auto* status2Layout = new QHBoxLayout(status2);
    status2Layout->addWidget(byteGroup(2, 61, "Byte 1"));
    status2Layout->addWidget(byteGroup(3, 62, "Byte 2"));
    status2Layout->addWidget(byteGroup(4, 63, "Byte 3"));

    // In the second byte of status 2, specmessages by reference (bit 1) and in the PLU (bit 6)
    // exclude each other. The same holds for ingredients by reference (bit 2) and in the PLU (bit
    // 7).
    makeExclusive(box(StatusByte::STAT2B2, 1), box(StatusByte::STAT2B2, 6));
    makeExclusive(box(StatusByte::STAT2B2, 2), box(StatusByte::STAT2B2, 7));

    auto* buttons = new QHBoxLayout;
    // text-lookup addButton: plustat
    auto addButton = [&](const char* name, int number, const char* text, auto slot) {
        auto* button = new QPushButton(texts_.text(number, text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        // slot is either a member function or a lambda. Both connect with this as the context
        // object.
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
    };
    buttons->addStretch();
    addButton("save", 4, "Save", &TFPluStat::Save);
    addButton("apply", 5, "Apply", &TFPluStat::Apply);
    addButton("exit", 6, "Exit", [this] { close(); });

    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    // The stretch factors 2 and 3 follow the two and three byte groups in each status.
    groups->addWidget(status1, 2);
    groups->addWidget(status2, 3);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // Long captions (Georgian) would make the window wider than a 1366 px screen:
    // the two statuses then stand one above the other.
    if (layout->sizeHint().width() > kWidestSideBySide)
        groups->setDirection(QBoxLayout::TopToBottom);

    // Runs only after all boxes exist. If a byte cannot be read, the message shows, bytes already
    // read stay shown, and the rest stay unchecked.
    LoadStatuses();
}

// No range check is made, so bit must be 0 to 7.
QCheckBox* TFPluStat::box(StatusByte byte, int bit) const {
    return boxes_[std::size_t(byte)][std::size_t(bit)];
}

// Checking either box unchecks the other, while unchecking one leaves the other alone. The false
// toggle that follows does nothing, so the handlers cannot loop.
void TFPluStat::makeExclusive(QCheckBox* first, QCheckBox* second) {
    connect(first, &QCheckBox::toggled, second, [second](bool on) {
        if (on)
            second->setChecked(false);
    });
    connect(second, &QCheckBox::toggled, first, [first](bool on) {
        if (on)
            first->setChecked(false);
    });
}

// Copies bit i of the stored bits into box i of that byte.
void TFPluStat::showBits(StatusByte byte, const catalogue::StatusBits& bits) {
    for (int bit = 0; bit < 8; ++bit) {
        // The stored combination is shown as it is, even one the pairs exclude.
        const QSignalBlocker blocker(box(byte, bit));
        box(byte, bit)->setChecked(bits[std::size_t(bit)]);
    }
}

// Reads every box, disabled ones included, so fixed bits keep the values they were loaded with.
catalogue::StatusBits TFPluStat::bitsOf(StatusByte byte) const {
    catalogue::StatusBits bits{};
    for (int bit = 0; bit < 8; ++bit)
        bits[std::size_t(bit)] = box(byte, bit)->isChecked();
    return bits;
}

// Reads the bytes in kBytes order and stops at the first read failure. Bytes before the failure
// are already shown in their boxes.
bool TFPluStat::LoadStatuses() {
    catalogue::cStatReg reg(dm_.settings());
    for (StatusByte byte : kBytes) {
        const auto bits = reg.Load(byte, false);
        if (!bits) {
            langMessageBox(this, texts_.text(55, "Error reading status"), texts_.text(56, "Error"),
                           QMessageBox::Critical);
            return false;
        }
        showBits(byte, *bits);
    }
    return true;
}

// The single write-failure message shared by Save and Apply.
void TFPluStat::writeFailed() {
    langMessageBox(this, texts_.text(57, "Error writing registry"), texts_.text(58, "Error"),
                   QMessageBox::Critical);
}

// Writes the bytes in kBytes order. At the first failure it stops, and bytes before it are already
// written. The success notice and the re-read of the object settings happen only when all five
// writes succeed.
void TFPluStat::Save() {
    catalogue::cStatReg reg(dm_.settings());
    for (StatusByte byte : kBytes) {
        if (!reg.Write(byte, bitsOf(byte))) {
            writeFailed();
            return;
        }
    }
    langMessageBox(this, texts_.text(64, "Statuses saved"), texts_.text(65, "Information"),
                   QMessageBox::Information);
    dm_.settings().ReadObjectSettings();
}

// Shows the default bits in the boxes before writing them. A failed WriteDefaults still leaves the
// defaults on screen, and the object settings are re-read only on success. Unlike Save, Apply
// shows no success notice.
void TFPluStat::Apply() {
    catalogue::cStatReg reg(dm_.settings());
    for (StatusByte byte : kBytes)
        showBits(byte, catalogue::byteToBits(catalogue::statusByteDefault(byte)));
    if (!reg.WriteDefaults()) {
        writeFailed();
        return;
    }
    dm_.settings().ReadObjectSettings();
}

} // namespace zendra::ui
