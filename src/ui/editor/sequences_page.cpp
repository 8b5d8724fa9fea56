// The Sequences page; see sequences_page.h.
#include "ui/editor/sequences_page.h"

#include "catalogue/tdm1.h"
#include "ui/devices/binding_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zendra::ui {

namespace {

// Each item's data is its code number, so findData and currentData work with codes rather than
// list positions, and the captions keep the list's order.
QComboBox* listBox(QWidget* parent, const std::vector<catalogue::CodeCaption>& list) {
    auto* box = new QComboBox(parent);
    for (const catalogue::CodeCaption& code : list)
        box->addItem(code.caption, code.num);
    return box;
}

// A stored code the list lacks (or none) shows the list's first entry.
void selectStored(QComboBox* box, const QVariant& value) {
    // findData gives -1 for an absent code and std::max turns that into index 0; a null value is
    // looked up as code 0, which in a picture box is the empty entry that loadPictures puts first.
    box->setCurrentIndex(std::max(0, box->findData(value.isNull() ? 0 : value.toInt())));
}

} // namespace

// text-numbers deleteQuestions: options 442 +1 "Confirmation" "Delete current record?"
// text-table recordMessages: options +1 "Error!"
SequencesPage::SequencesPage(catalogue::TDM1& dm, QWidget* parent)
    : RecordPage(dm, catalogue::referenceTables::pictureScrolls(),
                 {438, "Error working with picture scrolling table", 444,
                  "Error working with picture scrolling table", 0, 442, 446,
                  "Error working with picture scrolling table"},
                 parent) {
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("sequenceNumber"));
    number_->setReadOnly(true);
    // setAutoDefault(false) keeps this button from becoming the default button that Enter presses,
    // so Enter does not open the binding dialog.
    auto* bind = new QPushButton(texts_.text(111, "Bind to scales"), this);
    bind->setObjectName(QStringLiteral("bind"));
    bind->setAutoDefault(false);
    connect(bind, &QPushButton::clicked, this, &SequencesPage::bindToScales);

    // The grid holds a header row 0 and step n in row n, with columns for number, picture, type,
    // speed and colour.
    auto* stepsWidget = new QWidget(this);
    auto* grid = new QGridLayout(stepsWidget);
    grid->addWidget(new QLabel(texts_.text(472, "Step"), stepsWidget), 0, 0);
    grid->addWidget(new QLabel(texts_.text(473, "Picture"), stepsWidget), 0, 1);
    grid->addWidget(new QLabel(texts_.text(474, "Scroll type"), stepsWidget), 0, 2);
    grid->addWidget(new QLabel(texts_.text(475, "Speed"), stepsWidget), 0, 3);
    grid->addWidget(new QLabel(texts_.text(476, "Colour"), stepsWidget), 0, 4);
    // The loop counts from 1 for labels and object names and indexes steps_ with n - 1.
    for (int n = 1; n <= kSteps; ++n) {
        Step& step = steps_[std::size_t(n - 1)];
        step.picture = new QComboBox(stepsWidget);
        step.picture->setObjectName(QStringLiteral("picture%1").arg(n));
        step.picture->setMinimumContentsLength(16);
        // The picture box is left empty here; loadPictures fills it at the end of the constructor
        // and again on every showObject.
        step.type = listBox(stepsWidget, dm.scrollTypes());
        step.type->setObjectName(QStringLiteral("type%1").arg(n));
        step.speed = listBox(stepsWidget, dm.scrollSpeeds());
        step.speed->setObjectName(QStringLiteral("speed%1").arg(n));
        step.color = listBox(stepsWidget, dm.scrollColors());
        step.color->setObjectName(QStringLiteral("color%1").arg(n));
        grid->addWidget(new QLabel(QString::number(n), stepsWidget), n, 0);
        grid->addWidget(step.picture, n, 1);
        grid->addWidget(step.type, n, 2);
        grid->addWidget(step.speed, n, 3);
        grid->addWidget(step.color, n, 4);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(stepsWidget);
    scroll->setWidgetResizable(true);
    // Only the steps scroll, so every column stays in sight.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width is the grid's preferred width, plus the vertical scroll bar's width, plus the
    // frame on both sides. With the horizontal bar switched off, this keeps the last column from
    // being cut off.
    scroll->setMinimumWidth(stepsWidget->sizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width() +
                            2 * scroll->frameWidth());

    auto* form = new QFormLayout;
    form->addRow(texts_.text(471, "Sequence N"), number_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(
        new QLabel(texts_.text(477, "Only for SM-500 scales with a 64x264 display"), this));
    // Stretch factor 1 gives the steps area all the extra height of the page.
    layout->addWidget(scroll, 1);
    layout->addWidget(bind);
    loadPictures();
}

// The stored picture code of each box is read before clear() and selected again after the refill.
// A picture that no longer exists falls back to the empty entry. A failed read yields an empty
// list, so only the empty entry remains.
void SequencesPage::loadPictures() {
    const auto pictures = rowsAccess()
                              .Rows(catalogue::referenceTables::pictures())
                              .value_or(std::vector<catalogue::ReferenceRow>{});
    for (const Step& step : steps_) {
        const QVariant chosen = step.picture->currentData();
        step.picture->clear();
        step.picture->addItem(QString(), 0); // an empty step
        for (const catalogue::ReferenceRow& picture : pictures)
            step.picture->addItem(picture.values.value(0).toString().trimmed(),
                                  picture.key.toInt());
        selectStored(step.picture, chosen);
    }
}

// The pictures are reloaded before the base class shows the record, so showRow's selectStored can
// find pictures added since the last load.
void SequencesPage::showObject(qint64 object) {
    loadPictures();
    RecordPage::showObject(object);
}

// When no record is current (invalid key), this does nothing. Otherwise it opens the binding
// dialog modally with the sequence key and the shown number.
void SequencesPage::bindToScales() {
    if (!currentKey().isValid())
        return;
    TFSelWaag dialog(dm_, catalogue::BindingKind::PictureScroll, currentKey().toInt(),
                     number_->text(), this);
    dialog.exec();
}

// A record keeps four values per step in the order picture, type, speed, colour. For example, step
// 3 (n = 2) reads values 8 to 11. A null row, or a value beyond the list, gives a null QVariant,
// which selects each box's first entry.
void SequencesPage::showRow(const catalogue::ReferenceRow* row) {
    number_->setText(row ? row->key.toString().trimmed() : QString());
    for (int n = 0; n < kSteps; ++n) {
        const Step& step = steps_[std::size_t(n)];
        auto value = [&](int field) { return row ? row->values.value(n * 4 + field) : QVariant(); };
        selectStored(step.picture, value(0));
        selectStored(step.type, value(1));
        selectStored(step.speed, value(2));
        selectStored(step.color, value(3));
    }
}

// The adding flag is ignored and the check always succeeds. It returns 24 × 4 = 96 values in the
// layout showRow reads; a step with picture 0 gives 0, 0, 0, 0 whatever its other boxes show.
std::optional<QVariantList> SequencesPage::checkedValues(bool) {
    QVariantList values;
    for (const Step& step : steps_) {
        const int picture = step.picture->currentData().toInt();
        // A step without a picture is sent as all zeros; store it so.
        values << picture << (picture ? step.type->currentData().toInt() : 0)
               << (picture ? step.speed->currentData().toInt() : 0)
               << (picture ? step.color->currentData().toInt() : 0);
    }
    return values;
}

// A 0 from the numbering is turned into an invalid QVariant.
QVariant SequencesPage::nextKey() {
    const int number = dm_.operations().numbering.NextPictScrollNumber();
    return number == 0 ? QVariant() : QVariant(number);
}

// Because && short-circuits, bindings are purged only after the row is deleted, and the result is
// false if either step fails.
bool SequencesPage::deleteRow(const QVariant& key) {
    // A binding left behind would send a sequence that no longer exists.
    return RecordPage::deleteRow(key) && dm_.operations().deletion.PurgeBindings(
                                             key.toInt(), catalogue::BindingKind::PictureScroll);
}

} // namespace zendra::ui
