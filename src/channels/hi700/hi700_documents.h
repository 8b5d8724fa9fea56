// The data packets of the HI-700 labeller, built without any network: PLU,
// barcode and total rows filled from one PLU, the template documents that
// carry them, the ingredient rows built as text, the fixed clear commands and
// the batch of five documents sent per 80 PLUs. Pure functions and plain
// objects; a batch belongs to one thread.
#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zendra::catalogue {
struct MarkiratorSettings;
}

namespace zendra::channels::hi700 {

inline constexpr std::uint16_t kPort = 7700;
inline constexpr int kBatchSize = 80;
inline constexpr int kIngredientBatchSize = 200;
inline constexpr int kMaxSends = 6;
inline constexpr int kMaxReply = 500;
inline constexpr std::int64_t kTotal1Offset = 1000000;
inline constexpr std::int64_t kTotal2Offset = 2000000;
inline constexpr std::int64_t kCommonRecord = 1000001;

// One PLU as the documents need it: TPLU, its TPLU2 row when there is one, and
// the tare weight text found in the tare table.
struct PluData {
    std::int64_t number = 0;
    std::array<QString, 4> commodity;
    double unitPrice = 0;
    std::int64_t sellDate = 0;
    int goodsType = 0;
    QString eanData;
    int l1Format = 0;
    std::optional<QString> tareWeight; // WghTare when PLUTARE > 0 and the tare exists

    bool hasExtra = false; // a TPLU2 row exists; the fields below come from it
    std::optional<double> minWeightKg;
    std::optional<double> maxWeightKg;
    std::optional<bool> resetOnCount;
    std::optional<double> resetValue;
    std::optional<std::int64_t> restartTime;
    std::optional<std::int64_t> labelCopies;
    std::optional<std::int64_t> resetValue2;
    int barcodeFormat = 0;
};

// The HI-700 values of the label settings.
struct Options {
    QString piecePlu = QStringLiteral("podlogka_p.fmt");
    QString weightPlu = QStringLiteral("podlogka.fmt");
    QString pieceTotal1 = QStringLiteral("korobka_p.fmt");
    QString weightTotal1 = QStringLiteral("korobka.fmt");
    QString pieceTotal2 = QStringLiteral("palleta_p.fmt");
    QString weightTotal2 = QStringLiteral("pallete.fmt");
    int ean13Piece = 0;
    int ean13Weight = 0;
    bool labelFormatFromPlu = false;

    // Empty stored names read as the defaults.
    static Options from(const catalogue::MarkiratorSettings& settings);
};

using Attributes = std::vector<std::pair<QString, QString>>;

struct LabelFiles {
    QString goods;
    QString total1;
    QString total2;
};

bool isPieceGoods(int goodsType);
LabelFiles labelFiles(const PluData& plu, const Options& options);
int barcodeType(const PluData& plu, const Options& options);

// Level 0: the goods; 1: first-level totals (boxes); 2: second-level totals (pallets).
Attributes pluRowAttributes(const PluData& plu, int level, const Options& options);
Attributes barcodeRowAttributes(const PluData& plu, const Options& options);
// Attributes of the copy of template row `row` (1..4) of the totals document.
Attributes totalRowAttributes(const PluData& plu, int row);

// The text without the characters XML 1.0 cannot carry; *dropped counts them.
QString xmlCarriable(const QString& text, int* dropped = nullptr);

// Characters a document's encoding cannot hold, written as character references:
// the encoder would put a substitute byte there (0x1A for the code pages), which
// is not XML. Applied to markup-free or escaped text; markup itself is ASCII.
class CharacterReferences {
public:
    explicit CharacterReferences(const QByteArray& encoding);
    // From `from` on, in place.
    void apply(QString& text, qsizetype from = 0);
    // Whether the encoding holds every character of the text.
    bool holds(QStringView text);

private:
    bool encodable(char32_t c);

    QByteArray encoding_;
    bool unicode_ = true;
    QHash<char32_t, bool> known_;
};

// One ingredient row as text, in the text encoding of the document it joins.
// `lines` are INGRNAME1..15. Characters XML cannot carry are dropped and counted.
QString ingredientRow(std::int64_t number, const std::array<QString, 15>& lines,
                      int* dropped = nullptr);
inline constexpr const char* kIngredientsClosing = "</ROWDATA></DATAPACKET></Write>";

// The ingredient document of one batch: template prefix, rows, closing text.
// Rows are encoded as the prefix's XML declaration says (UTF-8 when it says nothing).
class IngredientDocument {
public:
    explicit IngredientDocument(QByteArray prefix);
    void append(const QString& row);
    int rowCount() const { return rows_; }
    QByteArray finish() const; // the whole document
    void reset();

private:
    QByteArray prefix_;
    QByteArray body_;
    QByteArray encoding_;
    CharacterReferences references_;
    int rows_ = 0;
};

// The two fixed documents that clear the device's PLU list, in sending order.
QByteArray deselectCommand();
QByteArray deleteNewPluCommand();

// A template document: Write/DATAPACKET/ROWDATA with its template rows taken out.
// Filled copies of the template rows are appended; reset() takes them out again.
// The document is held as a DOM; the copies are kept as text, in the template
// row's attribute order, and take their place in ROWDATA when the document is
// serialised (a DOM node per attribute of 5,000 PLUs costs seconds).
class TemplateDocument {
public:
    enum class Rows { FirstRow, UpToFour };

    // nullopt and *error (the message to show) when the document cannot be used.
    static std::optional<TemplateDocument> parse(const QByteArray& bytes, const QString& name,
                                                 Rows rows, QString* error);

    int templateCount() const { return int(templates_.size()); }
    // Appends a copy of template row `index` with the attributes set (values are
    // made carriable first). *dropped counts characters left out.
    void appendRow(int index, const Attributes& attributes, int* dropped = nullptr);
    int rowCount() const { return appended_; }
    QByteArray serialise() const;
    void reset();

private:
    struct RowTemplate {
        Attributes attributes; // in the template's order, values as read
        QString tail;          // "/>", or the row's content and end tag
    };

    TemplateDocument() = default;

    QDomDocument document_;
    QString declaration_; // the template's XML declaration, if any
    QString placeholder_; // stands in ROWDATA where the rows go
    std::vector<RowTemplate> templates_;
    QString rows_;
    QByteArray encoding_;
    CharacterReferences references_{QByteArray("UTF-8")};
    int appended_ = 0;
};

// One batch of PLUs: the five documents in sending order.
class Batch {
public:
    struct Document {
        QString fileName; // the template's file name, e.g. "PLU0.xml"
        QByteArray bytes;
    };
    static constexpr std::array<const char*, 5> kFiles{"PLU0.xml", "PLU1.xml", "PLU2.xml",
                                                       "Totals.xml", "Ean13.xml"};

    // Loads the five templates from their bytes (kFiles order); nullopt and
    // *error when one cannot be used.
    static std::optional<Batch> fromTemplates(const std::array<QByteArray, 5>& templates,
                                              const Options& options, QString* error);

    // Appends the PLU's three PLU rows, its barcode row and its total rows.
    void add(const PluData& plu);
    int count() const { return count_; }
    // Characters left out of the texts since the last reset.
    int droppedCharacters() const { return dropped_; }
    std::vector<Document> documents() const;
    void reset();

private:
    Batch(std::vector<TemplateDocument> documents, Options options)
        : documents_(std::move(documents)), options_(std::move(options)) {}

    std::vector<TemplateDocument> documents_;
    Options options_;
    int count_ = 0;
    int dropped_ = 0;
};

} // namespace zendra::channels::hi700
