// HI-700 data packets (see hi700_documents.h).
#include "channels/hi700/hi700_documents.h"

#include "catalogue/settings.h"
#include "platform/fixed4.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>

#include <cmath>

namespace zendra::channels::hi700 {
namespace {

QString number(std::int64_t value) {
    return QString::number(value);
}

// A stored real as the catalogue shows it: "12.5", "3".
QString realText(double value) {
    // Uses 15 significant digits in 'g' form, so 12.5 gives "12.5" and 3.0 gives "3", with no
    // trailing zeros.
    return QString::number(value, 'g', 15);
}

QString orDefault(const QString& value, const QString& fallback) {
    // A setting that is blank or only whitespace takes the fallback. A non-blank value is returned
    // untrimmed.
    return value.trimmed().isEmpty() ? fallback : value;
}

std::int64_t grams(const std::optional<double>& kilograms) {
    // Rounds to whole grams: 0.25 kg gives 250. A missing weight gives 0.
    return kilograms ? std::llround(*kilograms * 1000.0) : 0;
}

// The encoding an XML declaration names ("UTF-8" when it names none); an
// instruction whose name only begins with "xml" is no declaration.
QByteArray declaredEncoding(const QByteArray& bytes) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*<\?xml\s[^>]*?encoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    const QRegularExpressionMatch match =
        pattern.match(QString::fromLatin1(bytes.left(200).constData(), qMin(bytes.size(), 200)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("UTF-8");
}

QByteArray encodeAs(const QByteArray& encoding, const QString& text) {
    QStringEncoder encoder(encoding.constData());
    // An encoding name the converter does not know falls back to UTF-8 bytes.
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

bool carriable(char32_t c) {
    // The XML 1.0 character set: tab, LF and CR, then everything from 0x20 up except surrogates,
    // U+FFFE and U+FFFF. xmlCarriable calls this with single UTF-16 units, so a surrogate that is
    // not part of a pair is rejected.
    if (c == 0x9 || c == 0xA || c == 0xD)
        return true;
    if (c < 0x20)
        return false;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF;
}

// Ingredient line text inside a double-quoted attribute value.
QString ingredientLine(const QString& line, int* dropped) {
    // Characters XML cannot carry are dropped first and counted in *dropped. Then semicolons
    // become commas and double quotes become apostrophes, so the quoted attribute needs no &quot;.
    // This text does not pass through appendAttributeText.
    QString text = xmlCarriable(line, dropped);
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '\r':
            // CR, LF and tab are written as three-digit decimal references, the same form as the
            // line break that ingredientRow puts between lines.
            escaped += QLatin1String("&#013;");
            break;
        case '\n':
            escaped += QLatin1String("&#010;");
            break;
        case '\t':
            escaped += QLatin1String("&#009;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Attribute text as the DOM writes it: markup, quotes and line ends as references.
void appendAttributeText(QString& out, const QString& value) {
    const auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == '&' || u == '<' || u == '>' || u == '"' || u == '\n' || u == '\r' || u == '\t';
    };
    // Values without any special character are appended unchanged, with no per-character loop.
    if (std::none_of(value.cbegin(), value.cend(), special)) {
        out += value;
        return;
    }
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\n':
            // Line ends and tabs become references because an XML parser normalises literal
            // whitespace in attribute values to spaces.
            out += QLatin1String("&#xa;");
            break;
        case '\r':
            out += QLatin1String("&#xd;");
            break;
        case '\t':
            out += QLatin1String("&#x9;");
            break;
        default:
            out += c;
        }
    }
}

// The attributes of every element directly inside the first ROWDATA of the first
// DATAPACKET of the root, in document order, each in the order written.
std::vector<Attributes> rowDataAttributes(const QByteArray& bytes) {
    QXmlStreamReader reader(bytes);
    std::vector<Attributes> result;
    // depth counts the open elements, with the root at 1: Write(1) > DATAPACKET(2) > ROWDATA(3) >
    // ROW(4). The root's name is not checked here.
    int depth = 0;
    bool seenPacket = false;
    bool seenRowData = false;
    bool inRowData = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // ROWDATA's children are always skipped whole, so the next end tag seen at depth 3 is
            // ROWDATA's own, and the scan stops there.
            if (depth == 3 && inRowData)
                break;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringView name = reader.name();
        if (depth == 2 && !seenPacket && name == QLatin1String("DATAPACKET")) {
            seenPacket = true;
            continue;
        }
        if (depth == 3 && seenPacket && !seenRowData && name == QLatin1String("ROWDATA")) {
            seenRowData = inRowData = true;
            continue;
        }
        // Every element child of ROWDATA is recorded, not only ROW, so the positions match
        // elementIndex.
        if (depth == 4 && inRowData) {
            Attributes attributes;
            for (const QXmlStreamAttribute& a : reader.attributes())
                attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            result.push_back(std::move(attributes));
        }
        if (depth > 1) {
            // Nothing below is of interest: another packet, its other children, a row's content.
            reader.skipCurrentElement();
            // skipCurrentElement consumes the element's end tag, which the EndElement branch
            // therefore never sees, so the depth is undone here.
            --depth;
        }
    }
    return result;
}

// Why an XML reader that knows namespaces refuses the bytes (an undeclared
// prefix, a prefixed attribute given twice, ...); empty when it reads them.
QString readerError(const QByteArray& bytes) {
    // The stream reader processes namespaces, so an undeclared prefix is reported as an error. The
    // whole input is read so that an error anywhere is found.
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return {};
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(reader.errorString())
        .arg(reader.lineNumber())
        .arg(reader.columnNumber());
}

// The XML declaration as written at the start of the bytes (after a byte-order
// mark); empty when there is none.
QString declarationText(const QByteArray& bytes) {
    // A UTF-8 byte-order mark is skipped. The result runs from "<?xml" through "?>", read as
    // Latin-1. Without "?>" it is empty.
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (bytes.mid(start, 5) != "<?xml")
        return {};
    const qsizetype end = bytes.indexOf("?>", start);
    return end < 0 ? QString() : QString::fromLatin1(bytes.mid(start, end + 2 - start));
}

// Position of `element` among the element children of `parent`.
int elementIndex(const QDomElement& parent, const QDomElement& element) {
    // Counts every element child, not only ROW, in the same way rowDataAttributes does. Returns -1
    // when the element is not a child.
    int index = 0;
    for (QDomElement e = parent.firstChildElement(); !e.isNull();
         e = e.nextSiblingElement(), ++index)
        if (e == element)
            return index;
    return -1;
}

} // namespace

Options Options::from(const catalogue::MarkiratorSettings& s) {
    // Each label file name that is blank in the settings takes the default Options value. The
    // EAN-13 types and the label-format switch are taken as stored.
    const Options defaults;
    Options o;
    o.piecePlu = orDefault(s.PiecePluLable, defaults.piecePlu);
    o.weightPlu = orDefault(s.WeightPluLable, defaults.weightPlu);
    o.pieceTotal1 = orDefault(s.PieceTotal1Lable, defaults.pieceTotal1);
    o.weightTotal1 = orDefault(s.WeightTotal1Lable, defaults.weightTotal1);
    o.pieceTotal2 = orDefault(s.PieceTotal2Lable, defaults.pieceTotal2);
    o.weightTotal2 = orDefault(s.WeightTota21Lable, defaults.weightTotal2);
    o.ean13Piece = s.Ean13Piece;
    o.ean13Weight = s.Ean13Weight;
    o.labelFormatFromPlu = s.Hi700LabelFormatFromPLU;
    return o;
}

bool isPieceGoods(int goodsType) {
    // Goods types 1 and 3 are piece goods. Every other value counts as weight goods.
    return goodsType == 1 || goodsType == 3;
}

LabelFiles labelFiles(const PluData& plu, const Options& options) {
    if (options.labelFormatFromPlu) {
        // The format comes from the PLU. l1Format 19 gives n = 3: "f3.fmt", "f3tot_kor.fmt" and
        // "f3tot_pal.fmt". Values of 17 or less, and PLUs without a TPLU2 row, give f1.
        const int n = plu.hasExtra ? std::max(1, plu.l1Format - 16) : 1;
        const QString base = QStringLiteral("f") + QString::number(n);
        return {base + QStringLiteral(".fmt"), base + QStringLiteral("tot_kor.fmt"),
                base + QStringLiteral("tot_pal.fmt")};
    }
    if (isPieceGoods(plu.goodsType))
        return {options.piecePlu, options.pieceTotal1, options.pieceTotal2};
    return {options.weightPlu, options.weightTotal1, options.weightTotal2};
}

int barcodeType(const PluData& plu, const Options& options) {
    // A TPLU2 barcode format of 2 or more is used as is. Below that, the EAN-13 type from the
    // settings for piece or weight goods applies.
    if (plu.barcodeFormat >= 2)
        return plu.barcodeFormat;
    return isPieceGoods(plu.goodsType) ? options.ean13Piece : options.ean13Weight;
}

Attributes pluRowAttributes(const PluData& plu, int level, const Options& options) {
    // Level 0 is the goods label, level 1 the first total and level 2 the second. The level picks
    // both the PLU-number offset and the label file.
    const std::int64_t offsets[] = {0, kTotal1Offset, kTotal2Offset};
    const LabelFiles labels = labelFiles(plu, options);
    const QString label = level == 0 ? labels.goods : level == 1 ? labels.total1 : labels.total2;
    const QString common = number(kCommonRecord);
    Attributes a;
    a.reserve(24);
    a.emplace_back(QStringLiteral("PLUnumber"), number(plu.number + offsets[level]));
    for (int i = 0; i < 4; ++i)
        a.emplace_back(QStringLiteral("Commodityname%1").arg(i + 1), plu.commodity[i]);
    // The ingredient and barcode 2 records are keyed by the PLU number, matching Number in
    // ingredientRow and BarcodeRecordNumber in barcodeRowAttributes. Barcode 1 and most text
    // numbers point at the common record.
    a.emplace_back(QStringLiteral("Ingredientnumber1"), number(plu.number));
    a.emplace_back(QStringLiteral("Barcode2recordnumber"), number(plu.number));
    a.emplace_back(QStringLiteral("Barcode1recordnumber"), common);
    a.emplace_back(QStringLiteral("Unitprice"),
                   platform::Fixed4::fromDouble(plu.unitPrice).toString());
    a.emplace_back(QStringLiteral("Bestbeforedate"), number(plu.sellDate));
    for (int i : {1, 2, 3, 4, 5, 7, 8})
        a.emplace_back(QStringLiteral("Textnumber%1").arg(i), common);
    // PLU 42 gives Textnumber6 = 4200.
    a.emplace_back(QStringLiteral("Textnumber6"), number(plu.number * 100));
    // Without a tare text no Tare is set, so appendRow keeps the template's own Tare, if it has
    // one.
    if (plu.tareWeight)
        a.emplace_back(QStringLiteral("Tare"), *plu.tareWeight);
    // "0" marks the goods row and "1" marks both total rows.
    a.emplace_back(QStringLiteral("PLU_Type"),
                   level == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    a.emplace_back(QStringLiteral("Labelformatname"), label);
    // Limits are written in grams, or 0 when not set (see grams).
    a.emplace_back(QStringLiteral("Minweightlimit"), number(grams(plu.minWeightKg)));
    a.emplace_back(QStringLiteral("Maxweightlimit"), number(grams(plu.maxWeightKg)));
    return a;
}

Attributes barcodeRowAttributes(const PluData& plu, const Options& options) {
    Attributes a{{QStringLiteral("BarcodeRecordNumber"), number(plu.number)},
                 {QStringLiteral("BarType"), number(barcodeType(plu, options))}};
    const QString ean = plu.eanData.trimmed();
    // The text is trimmed. Longer than four characters, it is split: "2012345" gives CountryCode
    // "20" and ArticleCode "12345". Shorter texts leave both attributes to the template.
    if (ean.size() > 4) {
        a.emplace_back(QStringLiteral("ArticleCode"), ean.mid(2));
        a.emplace_back(QStringLiteral("CountryCode"), ean.left(2));
    }
    return a;
}

Attributes totalRowAttributes(const PluData& plu, int row) {
    // row counts the rows of the totals template from 1. Odd rows take kTotal1Offset and even rows
    // kTotal2Offset. Rows 3 and 4 get only PLUNumber and PLU.
    Attributes a{{QStringLiteral("PLUNumber"), number(plu.number)},
                 {QStringLiteral("PLU"),
                  number(plu.number + (row % 2 == 1 ? kTotal1Offset : kTotal2Offset))}};
    if (row == 1) {
        // The restart time falls back to "0" when not set. Stop_Infeed is TRUE exactly when this
        // text is not "0".
        const QString restart = plu.restartTime ? number(*plu.restartTime) : QStringLiteral("0");
        a.emplace_back(QStringLiteral("Reset_Value"),
                       plu.resetValue ? realText(*plu.resetValue) : QStringLiteral("0"));
        a.emplace_back(QStringLiteral("Restart_Time"), restart);
        a.emplace_back(QStringLiteral("Reset_On_Count"), plu.resetOnCount.value_or(false)
                                                             ? QStringLiteral("TRUE")
                                                             : QStringLiteral("FALSE"));
        a.emplace_back(QStringLiteral("Label_Copies"),
                       plu.labelCopies ? number(*plu.labelCopies) : QStringLiteral("1"));
        a.emplace_back(QStringLiteral("Stop_Infeed"), restart != QLatin1String("0")
                                                          ? QStringLiteral("TRUE")
                                                          : QStringLiteral("FALSE"));
    } else if (row == 2) {
        a.emplace_back(QStringLiteral("Reset_Value"),
                       plu.resetValue2 ? number(*plu.resetValue2) : QStringLiteral("0"));
    }
    return a;
}

QString xmlCarriable(const QString& text, int* dropped) {
    // Most texts are fine as they are and are handed back without a copy.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0xD800) || u == 0x9 || u == 0xA || u == 0xD ||
               (u >= 0xE000 && u < 0xFFFE);
    });
    if (plain)
        return text;
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        // Valid surrogate pairs are kept whole. Any other rejected unit is dropped and counted:
        // "a\x01b" gives "ab" and adds 1 to *dropped.
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
            continue;
        }
        if (carriable(c.unicode())) {
            result += c;
        } else if (dropped) {
            ++*dropped;
        }
    }
    return result;
}

CharacterReferences::CharacterReferences(const QByteArray& encoding) : encoding_(encoding) {
    const auto known = QStringConverter::encodingForName(encoding.constData());
    // unicode_ set means every character can be written as is, and holds and apply then do
    // nothing. Latin1 and System count as not full Unicode. A name Qt does not list is checked per
    // character if an encoder accepts it; if none does, encodeAs writes UTF-8, so everything
    // passes.
    if (known)
        unicode_ = *known != QStringConverter::Latin1 && *known != QStringConverter::System;
    else // a code page; one no converter knows is written as UTF-8 (encodeAs)
        unicode_ = !QStringEncoder(encoding.constData()).isValid();
}

// A code point is encodable only if it round-trips through the encoder and decoder without error
// and comes back identical, so a substitute byte fails. Each result is cached in known_.
bool CharacterReferences::encodable(char32_t c) {
    const auto found = known_.constFind(c);
    if (found != known_.constEnd())
        return *found;
    const QString text = QString::fromUcs4(&c, 1);
    QStringEncoder encoder(encoding_.constData());
    QStringDecoder decoder(encoding_.constData());
    const QByteArray bytes = encoder.encode(text);
    const QString back = decoder.decode(bytes);
    const bool result = !encoder.hasError() && !decoder.hasError() && back == text;
    known_.insert(c, result);
    return result;
}

bool CharacterReferences::holds(QStringView text) {
    if (unicode_)
        return true;
    // ASCII is taken as encodable without a lookup. Surrogate pairs are joined into one code point
    // before the check.
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80)
            continue;
        char32_t point = c.unicode();
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            point = QChar::surrogateToUcs4(c, text.at(++i));
        if (!encodable(point))
            return false;
    }
    return true;
}

void CharacterReferences::apply(QString& text, qsizetype from) {
    if (unicode_)
        return;
    // Only the text from `from` on is examined, so appendRow can treat just the value it has
    // added. An all-ASCII remainder returns without copying.
    qsizetype i = from;
    const qsizetype size = text.size();
    while (i < size && text.at(i).unicode() < 0x80)
        ++i;
    if (i == size)
        return;
    const qsizetype first = i;
    QString tail;
    tail.reserve(size - i + 16);
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            tail += c;
            continue;
        }
        char32_t point = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        // A code point the encoding cannot carry becomes an uppercase hex reference. In Latin-1,
        // U+20AC gives "&#x20AC;".
        if (encodable(point))
            tail += QStringView(text).mid(i, units);
        else
            tail += QStringLiteral("&#x") + QString::number(uint(point), 16).toUpper() +
                    QLatin1Char(';');
        i += units - 1;
    }
    text.truncate(first);
    text += tail;
}

QString ingredientRow(std::int64_t pluNumber, const std::array<QString, 15>& lines, int* dropped) {
    static const QString kLineBreak = QStringLiteral("&#013;&#010;");
    QString row = QStringLiteral("<ROW Number=\"") + number(pluNumber) + QLatin1Char('"');
    for (int group = 0; group < 3; ++group) {
        QStringList parts;
        for (int line = 0; line < 5; ++line)
            parts << ingredientLine(lines[std::size_t(group * 5 + line)], dropped);
        // Two blanks before the first name.
        row += (group == 0 ? QStringLiteral("  Name") : QStringLiteral(" Name")) +
               QString::number(group + 1) + QStringLiteral("=\"") + parts.join(kLineBreak) +
               QLatin1Char('"');
    }
    row += QStringLiteral(" Name4=\"\" Name5=\"\"/>");
    return row;
}

IngredientDocument::IngredientDocument(QByteArray prefix)
    : prefix_(std::move(prefix)), encoding_(declaredEncoding(prefix_)), references_(encoding_) {}

void IngredientDocument::append(const QString& row) {
    // Characters the encoding cannot carry become references before the row is encoded. rows_
    // counts the rows since the last reset.
    QString text = row;
    references_.apply(text);
    body_ += encodeAs(encoding_, text);
    ++rows_;
}

QByteArray IngredientDocument::finish() const {
    // Does not clear the body. reset() is needed before the next batch.
    return prefix_ + body_ + kIngredientsClosing;
}

void IngredientDocument::reset() {
    body_.clear();
    rows_ = 0;
}

QByteArray deselectCommand() {
    // Both commands are ASCII with no encoding attribute.
    return QByteArrayLiteral("<?xml version=\"1.0\" standalone=\"yes\"?><DeSelectOnly/>");
}

QByteArray deleteNewPluCommand() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" standalone=\"yes\"?><Delete set=\"newplu\" key=\"*\"/>");
}

std::optional<TemplateDocument>
TemplateDocument::parse(const QByteArray& bytes, const QString& name, Rows rows, QString* error) {
    auto fail = [error](const QString& message) -> std::optional<TemplateDocument> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QString loadError = QStringLiteral("Ошибка шаблона загрузки шаблона");
    TemplateDocument t;
    QString message;
    int line = 0;
    int column = 0;
    // The checks run in this order: empty bytes, DOM parse, declared encoding, forbidden
    // characters, namespace reader, structure, template rows, then a trial write. The first
    // failure sets *error and returns nullopt.
    if (bytes.trimmed().isEmpty())
        return fail(loadError + QStringLiteral(" %1: empty").arg(name));
    if (!t.document_.setContent(bytes, &message, &line, &column))
        return fail(loadError + QStringLiteral(" %1: %2 (line %3, column %4)")
                                    .arg(name, message)
                                    .arg(line)
                                    .arg(column));
    // Bytes the declared encoding cannot read come back from the encoder as its
    // substitute byte, which no XML reader takes.
    t.encoding_ = declaredEncoding(bytes);
    t.references_ = CharacterReferences(t.encoding_);
    QStringDecoder decoder(t.encoding_.constData());
    // An encoding name without a decoder is read as UTF-8, matching encodeAs.
    const QString text = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
    if (!t.references_.holds(text))
        return fail(loadError + QStringLiteral(" %1: bytes that are not %2 text")
                                    .arg(name, QString::fromLatin1(t.encoding_)));
    // The DOM keeps what its reader let pass (a NUL in an instruction); written
    // back, no reader takes it.
    int forbidden = 0;
    (void)xmlCarriable(text, &forbidden);
    if (forbidden > 0)
        return fail(loadError + QStringLiteral(" %1: characters XML does not allow").arg(name));
    // The DOM takes names as written; the device needs every prefix declared.
    if (const QString problem = readerError(bytes); !problem.isEmpty())
        return fail(loadError + QStringLiteral(" %1: %2").arg(name, problem));
    const QDomElement root = t.document_.documentElement();
    // The root must be Write. Otherwise the packet is null, and firstChildElement of a null
    // element is also null, so both cases end in the ROWDATA failure.
    const QDomElement packet = root.tagName() == QLatin1String("Write")
                                   ? root.firstChildElement(QStringLiteral("DATAPACKET"))
                                   : QDomElement();
    QDomElement rowData = packet.firstChildElement(QStringLiteral("ROWDATA"));
    if (rowData.isNull())
        return fail(loadError + QStringLiteral(" %1: no Write/DATAPACKET/ROWDATA").arg(name));
    std::vector<QDomElement> templateRows;
    // FirstRow needs ROWDATA's first element child to be a ROW itself. UpToFour takes at most four
    // ROW children, passes over other elements, and accepts none.
    if (rows == Rows::FirstRow) {
        const QDomElement first = rowData.firstChildElement();
        if (first.isNull() || first.tagName() != QLatin1String("ROW"))
            return fail(QStringLiteral("Не найден шаблонный элемент ROW для шаблона ") + name);
        templateRows.push_back(first);
    } else {
        for (QDomElement row = rowData.firstChildElement(QStringLiteral("ROW"));
             !row.isNull() && templateRows.size() < 4;
             row = row.nextSiblingElement(QStringLiteral("ROW")))
            templateRows.push_back(row);
    }

    // The attributes in the order the template gives them (the DOM keeps no order).
    const std::vector<Attributes> ordered = rowDataAttributes(bytes);
    for (QDomElement& row : templateRows) {
        RowTemplate rowTemplate;
        // A DOM row is matched to its streamed attributes by its position among ROWDATA's element
        // children. Both sides count every element child in document order. A position outside the
        // list leaves the attributes empty.
        const int position = elementIndex(rowData, row);
        if (position >= 0 && position < int(ordered.size()))
            rowTemplate.attributes = ordered[std::size_t(position)];
        // A row's content is saved without indentation and kept verbatim after the attributes. An
        // empty row becomes "/>".
        if (row.hasChildNodes()) {
            QString content;
            QTextStream stream(&content);
            for (QDomNode child = row.firstChild(); !child.isNull(); child = child.nextSibling())
                child.save(stream, -1);
            stream.flush();
            rowTemplate.tail = QLatin1Char('>') + content + QStringLiteral("</ROW>");
        } else {
            rowTemplate.tail = QStringLiteral("/>");
        }
        t.templates_.push_back(std::move(rowTemplate));
    }
    // The template rows are removed and a single marker instruction is appended at the end of
    // ROWDATA. Other children of ROWDATA therefore stay before the rows that are generated.
    for (QDomElement& row : templateRows)
        rowData.removeChild(row);
    static const QString kMarker = QStringLiteral("zendra-rows-1f6b2c");
    rowData.appendChild(t.document_.createProcessingInstruction(kMarker, QString()));
    // The placeholder has no "?>", because the writer may put a blank before it.
    t.placeholder_ = QStringLiteral("<?") + kMarker;
    // The declaration is written back as the template has it; the DOM writer would
    // also try (and fail, with a warning) to encode by it.
    const QDomNode first = t.document_.firstChild();
    // The declaration is taken out of the DOM and kept as text, and serialise writes it in front
    // of the document.
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml")) {
        t.declaration_ = declarationText(bytes);
        if (t.declaration_.isEmpty())
            t.declaration_ = QStringLiteral("<?xml ") + first.toProcessingInstruction().data() +
                             QStringLiteral("?>");
        t.document_.removeChild(first);
    }
    // What the DOM took must still read as XML once written back: its writer
    // puts a blank after an instruction's target, and a target the reader let
    // pass without one (`<?a@b?>`) is refused with it.
    TemplateDocument written = t;
    // The check runs on a copy that has one row per template with no attributes changed. t itself
    // is returned without those rows.
    for (int k = 0; k < written.templateCount(); ++k)
        written.appendRow(k, {});
    if (const QString problem = readerError(written.serialise()); !problem.isEmpty())
        return fail(loadError + QStringLiteral(" %1: not XML once written: %2").arg(name, problem));
    return t;
}

void TemplateDocument::appendRow(int index, const Attributes& attributes, int* dropped) {
    const RowTemplate& rowTemplate = templates_.at(std::size_t(index));
    // Starts from the template's attributes in template order. A given attribute replaces a
    // same-named one in place; new ones go at the end. Template A,B,C with given C,D gives
    // A,B,C(new),D.
    Attributes row = rowTemplate.attributes;
    for (const auto& set : attributes) {
        auto same = std::find_if(row.begin(), row.end(), [&set](const auto& attribute) {
            return attribute.first == set.first;
        });
        if (same != row.end())
            same->second = set.second;
        else
            row.push_back(set);
    }
    rows_ += QLatin1String("<ROW");
    for (const auto& [name, value] : row) {
        rows_ += QLatin1Char(' ');
        rows_ += name;
        rows_ += QLatin1String("=\"");
        const qsizetype start = rows_.size();
        // Forbidden characters are dropped, then markup is escaped, and only then are references
        // added from `start`. The ampersands of those references are therefore never escaped
        // again.
        appendAttributeText(rows_, xmlCarriable(value, dropped));
        references_.apply(rows_, start);
        rows_ += QLatin1Char('"');
    }
    rows_ += rowTemplate.tail;
    ++appended_;
}

QByteArray TemplateDocument::serialise() const {
    // The text is written without indentation. The marker, through its "?>" and one following line
    // end, is replaced by the collected rows. Characters outside the encoding are already
    // references in rows_, and the template text was checked by holds at parse.
    QString text = declaration_ + document_.toString(-1);
    // The writer may put a blank before the end of the instruction and a line end after it.
    const qsizetype at = text.indexOf(placeholder_);
    qsizetype end = at < 0 ? -1 : text.indexOf(QLatin1String("?>"), at);
    if (end >= 0) {
        end += 2;
        if (end < text.size() && text.at(end) == QLatin1Char('\n'))
            ++end;
        text.replace(at, end - at, rows_);
    }
    return encodeAs(encoding_, text);
}

void TemplateDocument::reset() {
    // Only the rows are cleared. The template stays, ready for the next batch.
    rows_.clear();
    appended_ = 0;
}

std::optional<Batch> Batch::fromTemplates(const std::array<QByteArray, 5>& templates,
                                          const Options& options, QString* error) {
    std::vector<TemplateDocument> documents;
    // The five templates follow kFiles order. Index 3 is the totals document with up to four rows;
    // the others use their first row. The first template that fails stops the batch, and its
    // message stays in *error.
    for (std::size_t i = 0; i < kFiles.size(); ++i) {
        const QString name = QStringLiteral("hi700/") + QLatin1String(kFiles[i]);
        const auto rows =
            i == 3 ? TemplateDocument::Rows::UpToFour : TemplateDocument::Rows::FirstRow;
        auto document = TemplateDocument::parse(templates[i], name, rows, error);
        if (!document)
            return std::nullopt;
        documents.push_back(std::move(*document));
    }
    return Batch(std::move(documents), options);
}

void Batch::add(const PluData& plu) {
    // Each PLU adds one row to each of documents 0–2 (goods, first total, second total), one row
    // per totals template row to document 3 (numbered from 1), and one barcode row to document 4.
    // Dropped characters accumulate in dropped_.
    for (int level = 0; level < 3; ++level)
        documents_[std::size_t(level)].appendRow(0, pluRowAttributes(plu, level, options_),
                                                 &dropped_);
    TemplateDocument& totals = documents_[3];
    for (int row = 0; row < totals.templateCount(); ++row)
        totals.appendRow(row, totalRowAttributes(plu, row + 1), &dropped_);
    documents_[4].appendRow(0, barcodeRowAttributes(plu, options_), &dropped_);
    ++count_;
}

std::vector<Batch::Document> Batch::documents() const {
    std::vector<Document> result;
    // Each document is serialised under its name from kFiles.
    for (std::size_t i = 0; i < kFiles.size(); ++i)
        result.push_back({QString::fromLatin1(kFiles[i]), documents_[i].serialise()});
    return result;
}

void Batch::reset() {
    // Empties all five documents and resets both counters, so the same batch serves the next
    // device.
    for (TemplateDocument& document : documents_)
        document.reset();
    count_ = 0;
    dropped_ = 0;
}

} // namespace zendra::channels::hi700
