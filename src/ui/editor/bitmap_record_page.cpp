// The BMP pages' shared parts; see bitmap_record_page.h.
#include "ui/editor/bitmap_record_page.h"

#include "catalogue/tdm1.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>

namespace zendra::ui {

BitmapRecordPage::BitmapRecordPage(catalogue::TDM1& dm, catalogue::ReferenceTable table,
                                   RecordPageMessages messages, QWidget* parent,
                                   const QString& fileObjectName, QSize previewSize)
    : RecordPage(dm, std::move(table), std::move(messages), parent) {
    // Only creates the widgets. The page places them, and fileRow gives it the file field and its
    // button together.
    file_ = new QLineEdit(this);
    file_->setObjectName(fileObjectName);
    file_->setReadOnly(true);
    browse_ = new QPushButton(texts_.text(110, "Browse..."), this);
    browse_->setObjectName(QStringLiteral("browse"));
    browse_->setAutoDefault(false);
    connect(browse_, &QPushButton::clicked, this, &BitmapRecordPage::browse);
    bind_ = new QPushButton(texts_.text(111, "Bind to scales"), this);
    bind_->setObjectName(QStringLiteral("bind"));
    bind_->setAutoDefault(false);
    connect(bind_, &QPushButton::clicked, this, [this] { bindToScales(); });
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setFrameShape(QFrame::Box);
    preview_->setAlignment(Qt::AlignCenter);
    previewSize_ = previewSize;
    // The frame is added on both sides, so previewSize stays the inner area left for the image.
    const int frame = 2 * preview_->frameWidth();
    preview_->setMinimumSize(previewSize + QSize(frame, frame));
}

QHBoxLayout* BitmapRecordPage::fileRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(file_);
    row->addWidget(browse_);
    return row;
}

void BitmapRecordPage::browse() {
    // The picker set by setFilePicker goes to the chooser; an empty result, as when the chooser is
    // cancelled, leaves the field unchanged.
    const QString chosen = BmpFileDialog(dm_.texts(), this, picker_).exec();
    if (!chosen.isEmpty())
        file_->setText(chosen);
}

void BitmapRecordPage::showImage(const QByteArray& bytes) {
    QImage image;
    // An empty record, or bytes that do not decode as BMP, clear the preview.
    if (bytes.isEmpty() || !image.loadFromData(bytes, "BMP")) {
        preview_->clear();
        return;
    }
    // Whole pixels, as large as the preview box allows, never below their size.
    const int factor = std::max(
        1, std::min(previewSize_.width() / image.width(), previewSize_.height() / image.height()));
    preview_->setPixmap(QPixmap::fromImage(image.scaled(image.size() * factor)));
}

} // namespace zendra::ui
