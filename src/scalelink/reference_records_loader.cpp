// Database reads behind the reference records.
#include "scalelink/reference_records_loader.h"

#include "catalogue/dialect.h"
#include "localisation/language_convertor.h"
#include "scalelink/reference_records_device.h"
#include "scalelink/reference_records_media.h"
#include "scalelink/reference_records_text.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace zendra::scalelink {
namespace {

using Records = std::optional<std::vector<QByteArray>>;

// Reference kinds passed to loadReferenceRecords. kLabelFormat, kScrollMessage, kLogotype and
// kPictureScroll double as the ObjTAG values looked up in WAAGLOAD, and the literal tags 10 and 20
// in the queries below equal kMainGroup and kPictures.
enum Kind {
    kLabelFormat = 1,
    kScrollMessage = 2,
    kScrollSequence = 3,
    kLogotype = 4,
    kKeyboard = 5,
    kLabelConstants = 6,
    kShopName = 7,
    kIngredients = 9,
    kMainGroup = 10,
    kDepartment = 11,
    kSpecialMessages = 12,
    kPasswords = 17,
    kOperators = 18,
    kPictures = 20,
    kPictureScroll = 21,
    kClock = 25,
};

// Prepares the query, binds params positionally in their order and executes it, returning the
// forward-only query positioned before its first row. A failed prepare or exec throws
// catalogue::DatabaseError with the driver's message.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {}) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw catalogue::DatabaseError(query.lastError().text());
    for (const QVariant& p : params)
        query.addBindValue(p);
    if (!query.exec())
        throw catalogue::DatabaseError(query.lastError().text());
    return query;
}

// Comma-separated column list of the prefix followed by 1..count: numberedColumns("Key", 3) gives
// Key1,Key2,Key3.
QString numberedColumns(const char* prefix, int count) {
    QStringList columns;
    for (int i = 1; i <= count; ++i)
        columns << QString::fromLatin1(prefix) + QString::number(i);
    return columns.join(QLatin1Char(','));
}

// The object of `tag` bound to the device (at most one is bound).
std::optional<int> boundObject(const ReferenceContext& c, int tag) {
    // min() makes the query return exactly one row, with a null value when nothing is bound; if
    // several objects are bound, the smallest number is used.
    QSqlQuery q = run(c.db,
                      QStringLiteral("select min(ObjNUM) from WAAGLOAD where WAGNum = ? and "
                                     "ObjTAG = ?"),
                      {c.device.number, tag});
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toInt();
}

// Font size codes 1..count of a settings group, in line order, for the record builders.
template <typename Fonts> std::vector<int> fontsOf(const Fonts& fonts, int count) {
    std::vector<int> codes;
    for (int i = 1; i <= count; ++i)
        codes.push_back(fonts.fontSize(i));
    return codes;
}

// Special messages take every TMess row with 8 lines. Ingredients take 15 lines, and only those
// used by a PLU whose group is bound to this scale under tag 10. Column 0 is the number and
// columns 1..n are the lines. One row that cannot be encoded makes the whole kind nullopt.
Records lineListRows(const ReferenceContext& c, int kind) {
    const bool messages = kind == kSpecialMessages;
    const int lineCount = messages ? 8 : 15;
    const std::vector<int> fonts =
        messages ? fontsOf(c.settings.SPECMESS, 8) : fontsOf(c.settings.INGRIDIENT, 15);
    const QString sql =
        messages ? QStringLiteral("select MESSAGENUM,") + numberedColumns("MESSNAME", 8) +
                       QStringLiteral(" from TMess order by MESSAGENUM")
                 : QStringLiteral("select INGRNUMBER,") + numberedColumns("INGRNAME", 15) +
                       QStringLiteral(" from TINGR where INGRNUMBER in (select nINGRED from TPLU"
                                      " where WGRP in (select ObjNUM from WAAGLOAD where WAGNum "
                                      "= ? and ObjTAG = 10)) order by INGRNUMBER");
    // Only the ingredient query has a placeholder, so only it gets the device number.
    QSqlQuery q = run(c.db, sql, messages ? QVariantList{} : QVariantList{c.device.number});
    std::vector<QByteArray> records;
    // Reused for each row; every line is overwritten, so no text carries over from the previous
    // row.
    std::vector<QString> lines(static_cast<std::size_t>(lineCount));
    while (q.next()) {
        for (int i = 0; i < lineCount; ++i)
            lines[static_cast<std::size_t>(i)] = q.value(i + 1).toString();
        const std::int64_t number = q.value(0).toLongLong();
        std::optional<QByteArray> record =
            messages ? specialMessageRecord(number, lines, fonts, c.encoder)
                     : ingredientRecord(number, lines, fonts, c.encoder);
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

// Only the first shop by SHOPNUMBER is sent; no shop gives an empty list rather than nullopt.
Records shopName(const ReferenceContext& c) {
    QSqlQuery q = run(c.db, QStringLiteral("select SHOPNAME1,SHOPNAME2,SHOPNAME3 from TShop "
                                           "order by SHOPNUMBER"));
    if (!q.next())
        return std::vector<QByteArray>{};
    const QString lines[3] = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    const std::vector<int> fonts = fontsOf(c.settings.SHOP, 3);
    std::optional<QByteArray> record = shopNameRecord(lines, fonts, c.encoder);
    if (!record)
        return std::nullopt;
    return std::vector<QByteArray>{std::move(*record)};
}

Records scrollMessages(const ReferenceContext& c, int kind) {
    const std::optional<int> id = boundObject(c, kScrollMessage);
    if (!id)
        return std::vector<QByteArray>{};
    QSqlQuery q = run(c.db,
                      QStringLiteral("select SCROLLMESS1,SCROLLMESS2,SCROLLMESS3 from SCROLLMESS "
                                     "where ID = ?"),
                      {*id});
    // A bound id with no SCROLLMESS row sends nothing.
    if (!q.next())
        return std::vector<QByteArray>{};
    const std::array<QString, 3> lines{q.value(0).toString(), q.value(1).toString(),
                                       q.value(2).toString()};
    if (kind == kScrollMessage) {
        const std::array<QByteArray, 3> records = scrollMessageRecords(lines, c.encoder);
        return std::vector<QByteArray>(records.begin(), records.end());
    }
    std::array<ScrollLineMode, 3> modes;
    for (int i = 0; i < 3; ++i) {
        const catalogue::ScrollLine& line = c.settings.SCROLLMESSAGE.line(i + 1);
        modes[static_cast<std::size_t>(i)] = {line.storedType(), line.storedSpeed()};
    }
    return std::vector<QByteArray>{scrollSequenceRecord(lines, modes)};
}

// The bitmap of the bound logotype; a file that cannot be read as the logo's pixels makes the kind
// nullopt.
Records logotype(const ReferenceContext& c) {
    const std::optional<int> id = boundObject(c, kLogotype);
    if (!id)
        return std::vector<QByteArray>{};
    QSqlQuery q = run(c.db, QStringLiteral("select IMAGE from LOGOTYPE where ID = ?"), {*id});
    if (!q.next())
        return std::vector<QByteArray>{};
    std::optional<QByteArray> record = logotypeRecord(q.value(0).toByteArray(), c.device.type);
    if (!record)
        return std::nullopt;
    return std::vector<QByteArray>{std::move(*record)};
}

// Only pictures bound to this scale under tag 20, in ascending number order.
Records pictures(const ReferenceContext& c) {
    QSqlQuery q = run(c.db,
                      QStringLiteral("select PICTNUMBER, PICTDATA from pictures where PICTNUMBER "
                                     "in (select ObjNUM from WAAGLOAD where WAGNum = ? and "
                                     "ObjTAG = 20) order by PICTNUMBER"),
                      {c.device.number});
    std::vector<QByteArray> records;
    while (q.next()) {
        std::optional<QByteArray> record =
            pictureRecord(q.value(0).toInt(), q.value(1).toByteArray());
        if (!record)
            return std::nullopt; // one broken picture: the device gets none
        records.push_back(std::move(*record));
    }
    return records;
}

Records pictureScroll(const ReferenceContext& c) {
    const std::optional<int> num = boundObject(c, kPictureScroll);
    if (!num)
        return std::vector<QByteArray>{};
    QStringList columns;
    // %1 replaces each occurrence, so step j yields four columns, for example
    // SCROLL3PICTNUM,SCROLL3TYPE,SCROLL3TIME,SCROLL3COLOR.
    for (int j = 1; j <= 24; ++j)
        columns << QStringLiteral("SCROLL%1PICTNUM,SCROLL%1TYPE,SCROLL%1TIME,SCROLL%1COLOR").arg(j);
    QSqlQuery q = run(c.db,
                      QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                          QStringLiteral(" from pictscroll where NUM = ?"),
                      {*num});
    if (!q.next())
        return std::vector<QByteArray>{};
    std::array<PictureScrollStep, 24> steps{};
    // Step j reads columns 4j to 4j+3, so the third step (j = 2) reads columns 8 to 11.
    for (int j = 0; j < 24; ++j)
        steps[static_cast<std::size_t>(j)] = {
            q.value(4 * j).toLongLong(), q.value(4 * j + 1).toInt(), q.value(4 * j + 2).toInt(),
            q.value(4 * j + 3).toInt()};
    std::optional<QByteArray> record = pictureScrollRecord(steps);
    if (!record)
        return std::nullopt;
    return std::vector<QByteArray>{std::move(*record)};
}

// Both label kinds use the format bound under tag kLabelFormat. Kind 1 sends its LFormat34Text
// column and kind 6 its LFormat38Text column, split into the records the text already holds.
Records labelFormat(const ReferenceContext& c, int kind) {
    const std::optional<int> id = boundObject(c, kLabelFormat);
    if (!id)
        return std::vector<QByteArray>{};
    const QString column =
        kind == kLabelFormat ? QStringLiteral("LFormat34Text") : QStringLiteral("LFormat38Text");
    QSqlQuery q =
        run(c.db, QStringLiteral("select ") + column + QStringLiteral(" from LFormat where ID = ?"),
            {*id});
    if (!q.next())
        return std::vector<QByteArray>{};
    return splitLabelFormatText(q.value(0).toString());
}

Records keyboard(const ReferenceContext& c) {
    // OPER_KEY sits between Key100 and Key101, so it is column 100. Key<k> up to 100 is column k -
    // 1, and Key<k> above 100 is column k.
    const QString columns = numberedColumns("Key", 100) + QStringLiteral(",OPER_KEY,") +
                            QStringList([] {
                                QStringList keys;
                                for (int k = 101; k <= 120; ++k)
                                    keys << QStringLiteral("Key%1").arg(k);
                                return keys;
                            }())
                                .join(QLatin1Char(','));
    QSqlQuery q = run(
        c.db, QStringLiteral("select ") + columns + QStringLiteral(" from ScaleKbrd where Num = ?"),
        {c.device.number});
    if (!q.next())
        return std::nullopt; // a scale without a layout row is an error
    KeyboardRow row;
    for (int k = 1; k <= 100; ++k)
        row.keys[static_cast<std::size_t>(k)] = q.value(k - 1).toLongLong();
    row.operKey = q.value(100).toBool();
    for (int k = 101; k <= 120; ++k)
        row.keys[static_cast<std::size_t>(k)] = q.value(k).toLongLong();

    // Prepared once and executed again for each PLU key that asks for a label.
    QSqlQuery names(c.db);
    names.setForwardOnly(true);
    if (!names.prepare(QStringLiteral("select COMMODITY1,COMMODITY2,COMMODITY3,COMMODITY4 from "
                                      "TPLU where PLUNUMBER = ?")))
        throw catalogue::DatabaseError(names.lastError().text());
    // Captures names by reference, so it is valid only while this function runs; keyboardRecords
    // calls it before returning. The four COMMODITY lines are joined without separators, and
    // finish() releases the result before the next exec.
    const PluNameLookup lookup = [&names](std::int64_t plu) -> std::optional<QString> {
        names.bindValue(0, static_cast<qlonglong>(plu));
        if (!names.exec())
            throw catalogue::DatabaseError(names.lastError().text());
        if (!names.next())
            return std::nullopt;
        QString joined;
        for (int i = 0; i < 4; ++i)
            joined += names.value(i).toString();
        names.finish();
        return joined;
    };
    return keyboardRecords(c.device.type, row, c.settings.Communication.GroupToDVC, lookup,
                           c.encoder);
}

// Every ScaleOpers row in id order, not filtered by scale; one row that does not fit rejects all
// operators.
Records operators(const ReferenceContext& c) {
    QSqlQuery q = run(c.db, QStringLiteral("select ID, NAME, PASSWD, STARTPLU, ENDPLU from "
                                           "ScaleOpers order by ID"));
    std::vector<QByteArray> records;
    while (q.next()) {
        const ScaleOperatorRow row{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toLongLong(), q.value(4).toLongLong()};
        std::optional<QByteArray> record = operatorRecord(row, c.encoder);
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

// Wraps one built record as a one-element list and passes nullopt through.
Records single(std::optional<QByteArray> record) {
    if (!record)
        return std::nullopt;
    return std::vector<QByteArray>{std::move(*record)};
}

} // namespace

// Dispatches on kind; kinds not listed, such as 8, give an empty list, so nothing is sent for
// them.
Records loadReferenceRecords(int kind, const ReferenceContext& c) {
    switch (kind) {
    case kDepartment:
        // The department and main group records carry a text from the language convertor, section
        // clntsock, entries 3 and 4.
        return single(departmentRecord(
            c.language.GetText(QStringLiteral("clntsock"), 3, QStringLiteral("Main department")),
            c.encoder));
    case kMainGroup:
        return single(mainGroupRecord(
            c.language.GetText(QStringLiteral("clntsock"), 4, QStringLiteral("Main group")),
            c.encoder));
    case kSpecialMessages:
    case kIngredients:
        return lineListRows(c, kind);
    case kShopName:
        return shopName(c);
    case kPasswords: {
        // The eight PSWD settings, read as password(1) to password(8).
        std::array<int, 8> passwords{};
        for (int i = 0; i < 8; ++i)
            passwords[static_cast<std::size_t>(i)] = c.settings.PSWD.password(i + 1);
        return single(passwordsRecord(passwords));
    }
    case kOperators:
        return operators(c);
    case kScrollMessage:
    case kScrollSequence:
        return scrollMessages(c, kind);
    case kLogotype:
        return logotype(c);
    case kPictures:
        return pictures(c);
    case kPictureScroll:
        return pictureScroll(c);
    case kKeyboard:
        return keyboard(c);
    case kLabelFormat:
    case kLabelConstants:
        return labelFormat(c, kind);
    case kClock:
        // Uses the time stored in the context, not a fresh reading of the clock.
        return single(clockRecord(c.now, c.device.type));
    default:
        return std::vector<QByteArray>{};
    }
}

} // namespace zendra::scalelink
