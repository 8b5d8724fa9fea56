// Page layout of reports; see report_painter.h.
#include "printing/report_painter.h"

#include "platform/safe_file.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace zendra::printing {
namespace {

using namespace catalogue::reports;

// Used for all four page margins in preparePage.
constexpr qreal kMarginMm = 10;

class PageWriter {
public:
    PageWriter(const ReportDocument& doc, QPagedPaintDevice& device, QPainter& painter)
        : doc_(doc), device_(device), painter_(painter) {
        // Fonts are given in points and metrics are taken on the device, so all sizes follow its
        // resolution (300 dpi for the PDF).
        body_ = QFont(QStringLiteral("DejaVu Sans"), 8);
        bold_ = body_;
        bold_.setBold(true);
        title_ = QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold);
        painter_.setFont(body_);
        bodyMetrics_ = QFontMetricsF(body_, &device_);
        boldMetrics_ = QFontMetricsF(bold_, &device_);
        // A row is 1.35 font heights tall, which leaves room above and below the text.
        rowHeight_ = QFontMetrics(body_, &device_).height() * 1.35;
        // Width and height are in the device's own units and bound all drawing; y_ runs from 0
        // down to height_.
        width_ = device_.width();
        height_ = device_.height();
        // Each column gets its share of the width, but at least its title's width.
        const QFontMetrics titleMetrics(bold_, &device_);
        const qreal pad = rowHeight_ * 0.15;
        int total = 0;
        for (const ReportColumn& column : doc_.columns)
            total += std::max(1, column.width);
        qreal sum = 0;
        for (const ReportColumn& column : doc_.columns) {
            // Example: a width of 1000 and column weights 1 and 3 give 250 and 750; if the first
            // title needs 300, the columns become 300 and 750.
            const qreal share = width_ * std::max(1, column.width) / std::max(1, total);
            columnW_.push_back(
                std::max(share, titleMetrics.horizontalAdvance(column.title) + 3 * pad));
            sum += columnW_.back();
        }
        qreal x = 0;
        for (qreal& w : columnW_) {
            // When title minimums push the sum past the width, every column shrinks in proportion:
            // 300 and 750 (1050 in all) become about 286 and 714.
            if (sum > width_)
                w = w * width_ / sum;
            // Left edges are the running sums of the final widths.
            columnX_.push_back(x);
            x += w;
        }
    }

    int write() {
        // The first page is begun here; ensureRoom begins every later one.
        startPage();
        if (!doc_.columnTitlesPerGroup)
            columnTitles();
        for (const ReportGroup& group : doc_.groups) {
            if (!group.header.isEmpty()) {
                // A group header is not left alone at the foot of a page.
                ensureRoom(rowHeight_ * (doc_.columnTitlesPerGroup ? 3 : 2));
                y_ += rowHeight_ * 0.3;
                painter_.setFont(bold_);
                painter_.drawText(QRectF(0, y_, width_, rowHeight_),
                                  Qt::AlignLeft | Qt::AlignVCenter, group.header);
                painter_.setFont(body_);
                y_ += rowHeight_;
                if (doc_.columnTitlesPerGroup)
                    columnTitles();
            }
            for (const ReportLine& row : group.rows) {
                // A page break inside a group repeats the group's column titles when titles are
                // per group; otherwise ensureRoom has already drawn them.
                if (ensureRoom(rowHeight_) && doc_.columnTitlesPerGroup)
                    columnTitles();
                cells(row.cells, row.shade, false);
            }
            if (!group.footer.isEmpty()) {
                ensureRoom(rowHeight_);
                // A rule is drawn above the footer, which is set in bold.
                rule();
                cells(group.footer, RowShade::None, true);
            }
        }
        if (!doc_.summary.isEmpty()) {
            // Room for the gap, the rule and the summary line.
            ensureRoom(rowHeight_ * 1.5);
            y_ += rowHeight_ * 0.3;
            rule();
            cells(doc_.summary, RowShade::None, true);
        }
        // The number of pages begun, which is at least one.
        return page_;
    }

private:
    // Starts a new page when `needed` does not fit; true when it did.
    bool ensureRoom(qreal needed) {
        // An exact fit counts as fitting, so a row that ends right at the bottom stays on the
        // page.
        if (y_ + needed <= height_)
            return false;
        device_.newPage();
        startPage();
        // Without per-group titles, every page repeats the column titles under its title band.
        if (!doc_.columnTitlesPerGroup)
            columnTitles();
        return true;
    }

    void startPage() {
        ++page_;
        y_ = 0;
        const QFontMetrics small(body_, &device_);
        // For example "Page 3" when pageText is "Page".
        const QString page = doc_.pageText + QLatin1Char(' ') + QString::number(page_);
        const QString date = doc_.date.toString(QStringLiteral("dd.MM.yyyy"));
        painter_.setFont(body_);
        painter_.drawText(QRectF(0, y_, width_, rowHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                          doc_.header);
        painter_.drawText(QRectF(0, y_, width_, rowHeight_), Qt::AlignRight | Qt::AlignVCenter,
                          date);
        y_ += rowHeight_;
        painter_.setFont(title_);
        const qreal titleHeight = QFontMetrics(title_, &device_).height() * 1.4;
        // The title's box stops one row height short of the page text, so a long title is cut
        // instead of drawn over it.
        painter_.drawText(
            QRectF(0, y_, width_ - small.horizontalAdvance(page) - rowHeight_, titleHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, doc_.title);
        painter_.setFont(body_);
        painter_.drawText(QRectF(0, y_, width_, titleHeight), Qt::AlignRight | Qt::AlignVCenter,
                          page);
        y_ += titleHeight;
        // A rule closes the title band, followed by a small gap.
        rule();
        y_ += rowHeight_ * 0.2;
    }

    void columnTitles() {
        QStringList titles;
        for (const ReportColumn& column : doc_.columns)
            titles << column.title;
        painter_.fillRect(QRectF(0, y_, width_, rowHeight_), QColor(0xe8, 0xe8, 0xe8));
        // The titles are bold but not a leading label, so the first title keeps its column's width
        // and alignment.
        cells(titles, RowShade::None, true, false);
    }

    void rule() { painter_.drawLine(QPointF(0, y_), QPointF(width_, y_)); }

    void cells(const QStringList& values, RowShade shade, bool bold, bool leadingLabel = true) {
        if (shade != RowShade::None)
            painter_.fillRect(QRectF(0, y_, width_, rowHeight_), shade == RowShade::Green
                                                                     ? QColor(0xb8, 0xe6, 0xb0)
                                                                     : QColor(0xf2, 0xb0, 0xaa));
        const QFont& font = bold ? bold_ : body_;
        const QFontMetricsF& metrics = bold ? boldMetrics_ : bodyMetrics_;
        painter_.setFont(font);
        const qreal pad = rowHeight_ * 0.15;
        // Each cell is one line of text: measured once and drawn at its baseline,
        // without the layout pass of a text drawn into a box (a report of ten
        // thousand lines has seventy thousand cells).
        const qreal baseline =
            y_ + (rowHeight_ - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
        // Labels of totals keep their full width; what follows moves right of them.
        qreal minX = 0;
        // Values past the last column, and columns past the last value, are left out.
        for (int i = 0; i < values.size() && i < int(columnX_.size()); ++i) {
            const QString& value = values.at(i);
            // An empty value draws nothing and does not move minX.
            if (value.isEmpty())
                continue;
            const bool label = bold && leadingLabel && i == 0;
            // A cell starts no further left than the end of the text before it plus a gap.
            const qreal left = std::max(columnX_[i] + pad, minX);
            qreal right = columnX_[i] + columnW_[i] - pad;
            qreal advance = widthOf(value, bold);
            // A bold first cell in a totals line may run past its column; minX then pushes the
            // cells after it to the right.
            if (label)
                right = std::max(right, left + advance);
            // A cell pushed past its own right edge is skipped.
            if (right <= left)
                continue;
            QString shown = value;
            // Text wider than the room, allowing one unit of slack, is cut with an ellipsis and
            // measured again.
            if (advance > right - left + 1) {
                shown = metrics.elidedText(value, Qt::ElideRight, right - left + 1);
                advance = metrics.horizontalAdvance(shown);
            }
            const bool alignRight = doc_.columns[i].align == Align::Right && !label;
            painter_.drawText(QPointF(alignRight ? right - advance : left, baseline), shown);
            // The next cell may not start before the right end of this text plus two pads.
            minX = alignRight ? right + 2 * pad : left + advance + 2 * pad;
        }
        painter_.setFont(body_);
        // Every call moves down one row, even when nothing was drawn.
        y_ += rowHeight_;
    }

    // Names, devices and amounts repeat down a long report: each text is measured
    // once per font.
    qreal widthOf(const QString& text, bool bold) {
        // Each cache lives as long as the writer, which means one report.
        QHash<QString, qreal>& widths = bold ? boldWidths_ : bodyWidths_;
        const auto found = widths.constFind(text);
        if (found != widths.constEnd())
            return *found;
        const qreal width = (bold ? boldMetrics_ : bodyMetrics_).horizontalAdvance(text);
        widths.insert(text, width);
        return width;
    }

    const ReportDocument& doc_;
    QPagedPaintDevice& device_;
    QPainter& painter_;
    QFont body_;
    QFont bold_;
    QFont title_;
    // QFontMetricsF has no default constructor; the constructor sets these again once the fonts
    // are chosen.
    QFontMetricsF bodyMetrics_{body_};
    QFontMetricsF boldMetrics_{bold_};
    QHash<QString, qreal> bodyWidths_;
    QHash<QString, qreal> boldWidths_;
    qreal rowHeight_ = 0;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal y_ = 0;
    int page_ = 0;
    std::vector<qreal> columnX_;
    std::vector<qreal> columnW_;
};

} // namespace

void preparePage(const ReportDocument& document, QPagedPaintDevice& device) {
    // A4 in the report's orientation, with margins given in millimetres.
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(document.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                          QPageLayout::Millimeter);
}

int paintReport(const ReportDocument& document, QPagedPaintDevice& device) {
    QPainter painter;
    // A device that cannot be painted on yields 0 pages, which writeReportPdf treats as failure.
    if (!painter.begin(&device))
        return 0;
    PageWriter writer(document, device, painter);
    const int pages = writer.write();
    // end() finishes the painting on the device before the page count is returned.
    painter.end();
    return pages;
}

bool writeReportPdf(const ReportDocument& document, const QString& fileName, QString* error) {
    // Painted in memory first: the file is then written whole, never through a
    // link, and a failed write keeps the old file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int pages = 0;
    {
        // The writer lives only inside this block, so it is gone before the buffer's data is read.
        QPdfWriter pdf(&buffer);
        pdf.setTitle(document.title);
        pdf.setCreator(QStringLiteral("Zendra"));
        // At 300 dpi the layout's device units are 1/300 inch.
        pdf.setResolution(300);
        preparePage(document, pdf);
        pages = paintReport(document, pdf);
    }
    // Nothing is written when painting failed, so any existing file stays as it was.
    if (pages == 0) {
        if (error)
            *error = QStringLiteral("%1: the PDF could not be painted").arg(fileName);
        return false;
    }
    return platform::writeFileSafely(fileName, buffer.data(), error);
}

} // namespace zendra::printing
