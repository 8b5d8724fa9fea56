// The product step of an import: finds or numbers the PLU of each product
// record, then updates or inserts its TPLU and TPLU2 rows. Existing PLUs, groups,
// TPLU2 rows and labeller marks are looked up in in-memory indexes loaded once per
// step; every write is a prepared statement inside the step's one transaction,
// held and sent in pieces where the engine is a server (insert_batches.h).
// Runs on the import's thread.
#include "catalogue/import/store_context.h"

#include "catalogue/import/bound_statement.h"
#include "catalogue/import/deferred_indexes.h"
#include "catalogue/import/insert_batches.h"
#include "catalogue/import/line_text.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/operations/sql_transaction.h"
#include "catalogue/transient_retry.h"
#include "platform/progress_throttle.h"

#include <QDateTime>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>

#include <map>

namespace zendra::catalogue::import {
namespace {

// The stored values of one TPLU row that updateExisting compares against to decide MRKR_STATUS.
// Each write updates them, so a later line for the same PLU is compared with what this step wrote.
struct StoredPlu {
    QString barcode;
    QString name1;
    int department = 0;
    int group = 0;
    int goodsType = 0;
    int priceBase = 0;
    int tare = 0;
    int sellDate = 0;
    platform::Fixed4 price;
    bool hasPlu2 = false;  // it has a TPLU2 row
    // Compared with batches_.piece() in store(): when a PLU's last rows are still in the current
    // held piece, that piece is flushed before the PLU is written again.
    quint32 heldPiece = 0; // the held piece its last rows went into
};

// Either sellDate and sellTime, or usedDate, depending on dateAsUseTill; see datesOf.
struct Dates {
    int sellDate = 0;
    int sellTime = 0;
    int usedDate = 0;
};

// Stops the step: the code to post and the reason for the failed-file note.
struct StepAbort {
    // The code run() posts through notify; the reason becomes the failure's message.
    std::uint16_t code;
    QString reason;
};

// Column/value pairs of one UPDATE, in the order they are set; a later value of
// the same column wins.
class Assignments {
public:
    // Uses a linear scan, so a repeated column keeps the place of its first set. For example,
    // updateExisting may set SELLTIME under dateAsUseTill and again under importSellTime; the
    // second value wins, in the first position.
    void set(const char* column, QVariant value) {
        for (auto& entry : entries_) {
            if (qstrcmp(entry.first, column) == 0) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.emplace_back(column, std::move(value));
    }
    // The column names joined by commas, in set order. updateQuery uses this as the key, so each
    // distinct column set gets one prepared UPDATE.
    QString key() const {
        QStringList names;
        for (const auto& entry : entries_)
            names << QLatin1String(entry.first);
        return names.join(QLatin1Char(','));
    }
    const std::vector<std::pair<const char*, QVariant>>& entries() const { return entries_; }

private:
    std::vector<std::pair<const char*, QVariant>> entries_;
};

// For example, columnList("INGRNAME", 3) gives "INGRNAME1,INGRNAME2,INGRNAME3"; a count of 0 gives
// an empty string.
QString columnList(const char* prefix, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
    return names.join(QLatin1Char(','));
}

// For example, placeholders(3) gives "?,?,?".
QString placeholders(int count) {
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// For the length of the product step on SQLite: a page cache large enough for
// the indexes of a whole catalogue, so that pages are not spilled to the log and
// read back while the one transaction grows, and under WAL the NORMAL sync level
// (the commit stays durable against crashes of the program; WAL keeps the file
// consistent). The connection's own values come back afterwards.
class SqliteBulkSettings {
public:
    // On other engines nothing is changed, and active_ stays false so the destructor restores
    // nothing.
    explicit SqliteBulkSettings(const StoreContext& context) {
        if (context.dialect().engine() != Engine::SQLite)
            return;
        db_ = context.db();
        cacheSize_ = pragmaValue("cache_size");
        synchronous_ = pragmaValue("synchronous");
        // A negative cache_size is a size in KiB in SQLite, so this asks for about 64 MiB.
        runSql(db_, QStringLiteral("PRAGMA cache_size = -65536"));
        // Only FULL (2) and EXTRA (3) are lowered, and only when the journal is WAL; an OFF or
        // NORMAL setting is kept as is.
        if (pragmaText("journal_mode").compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 &&
            synchronous_.toInt() > 1)
            runSql(db_, QStringLiteral("PRAGMA synchronous = NORMAL"));
        active_ = true;
    }
    // Restores the values read in the constructor. Errors are swallowed because this runs during
    // unwinding too.
    ~SqliteBulkSettings() {
        if (!active_)
            return;
        try {
            // Both values were read back as plain integers just before.
            runSql(db_, QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize_.toLongLong()));
            runSql(db_, QStringLiteral("PRAGMA synchronous = %1").arg(synchronous_.toInt()));
        } catch (const DatabaseError&) {
            // Tuning values only; the data are unaffected.
        }
    }
    SqliteBulkSettings(const SqliteBulkSettings&) = delete;
    SqliteBulkSettings& operator=(const SqliteBulkSettings&) = delete;

private:
    QString pragmaText(const char* name) {
        QSqlQuery query = runSql(db_, QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
        return query.next() ? query.value(0).toString() : QString();
    }
    // The text is kept as a QVariant and converted with toInt or toLongLong where it is used.
    QVariant pragmaValue(const char* name) { return pragmaText(name); }

    QSqlDatabase db_;
    QVariant cacheSize_;
    QVariant synchronous_;
    bool active_ = false;
};

// Made once per product step: run() loads the indexes, prepares the inserts, then calls store()
// for each record in file order.
class ProductStore {
public:
    explicit ProductStore(const StoreContext& context)
        : c_(context), s_(context.settings), db_(context.db()), batches_(db_) {}

    bool run(const std::vector<SourceFile>& files, StoreFailure& failure);

private:
    void loadIndexes();
    void prepareInserts();
    void store(const ProductRecord& record);
    void ensureGroup(int group, int department, const QString& name, std::uint16_t code);
    qint64 numberFor(const ProductRecord& record, bool& isNew, QString& article);
    std::array<QString, 4> nameLines(const QString& name) const;
    Dates datesOf(const ProductRecord& record) const;
    void updateExisting(qint64 plu, const ProductRecord& record,
                        const std::array<QString, 4>& names, const Dates& dates, int barType,
                        int labelFormat);
    void insertNew(qint64 plu, const QString& article, const ProductRecord& record,
                   const std::array<QString, 4>& names, const Dates& dates, int barType,
                   int labelFormat);
    void writePlu2(qint64 plu, StoredPlu& stored, const ProductRecord& record, bool isNew);
    BoundStatement& updateQuery(const Assignments& assignments);
    // Runs a statement that reads or changes rows the held inserts may touch.
    void runAfterHeldInserts(BoundStatement& statement) {
        batches_.flush();
        statement.exec();
    }
    bool formatIsAtica() const {
        return s_.format() == ImportFormat::Atica || s_.format() == ImportFormat::AticaNew;
    }
    // No PLU number that is a multiple of this value is accepted or given out: 100000 with
    // groupToDvc, 1000000 otherwise.
    qint64 reservedModulus() const { return s_.groupToDvc ? 100000 : 1000000; }

    const StoreContext& c_;
    const ImportSettings& s_;
    QSqlDatabase db_;
    // Members are destroyed in reverse order, so the statements prepared from batches_ go before
    // it does.
    InsertBatches batches_; // before the statements made from it

    // Keyed by PLU number and holding every TPLU row, plus each PLU this step inserts.
    QHash<qint64, StoredPlu> plus_;
    // Filled only when articleNumbers is set, mapping the article to its PLU number.
    QHash<QString, qint64> byArticle_;
    // Checked when insertNew creates such a number, so its existing TPLU2 row is updated instead
    // of inserted again.
    QSet<qint64> plu2Rows_; // of numbers without a PLU
    // PLUs with plu2mark rows; an entry is removed once updateExisting deletes its marks.
    QSet<qint64> marked_;
    QSet<int> groups_;
    // The largest PLU number seen. New numbers start above it; on an empty table the first is 1.
    qint64 highest_ = 0;
    // Every PLU this step writes gets the same change time.
    const QDateTime changed_ = pluChangeTime();

    std::unique_ptr<BoundStatement> insertPlu_;
    std::unique_ptr<BoundStatement> insertPluPlain_;
    std::unique_ptr<BoundStatement> insertPlu2_;
    std::unique_ptr<BoundStatement> updatePlu2_;
    std::unique_ptr<BoundStatement> updatePlu2New_;
    std::unique_ptr<BoundStatement> deleteMarks_;
    QSqlQuery insertGroup_;
    std::map<QString, std::unique_ptr<BoundStatement>> updates_;
};

// Sums the product lines of all files to size the progress bar. A StepAbort or DatabaseError posts
// its code, fills failure and returns false without committing.
bool ProductStore::run(const std::vector<SourceFile>& files, StoreFailure& failure) {
    std::size_t total = 0;
    for (const SourceFile& file : files)
        total += file.parse.lines.products.size();
    platform::ProgressThrottle progress(c_.sink, 0);
    progress.setMaximum(static_cast<std::uint32_t>(total));
    int fileIndex = -1;
    int line = 0;
    try {
        const SqliteBulkSettings bulk(c_);
        SqlTransaction transaction(db_);
        // A piece still being written ends before the transaction does.
        const auto settle = qScopeGuard([this] { batches_.settle(); });
        loadIndexes();
        // Each line adds at most one PLU, so this reserves room for the worst case.
        plus_.reserve(plus_.size() + qsizetype(total));
        // When the files bring at least as many lines as the table holds, its
        // secondary indexes are built once at the end instead of row by row.
        DeferredIndexes deferred;
        // For example, a table of 1000 PLUs with 1500 incoming lines defers the indexes, while 500
        // lines does not. Empty input never defers.
        if (total > 0 && total >= std::size_t(plus_.size()))
            deferred = DeferredIndexes(db_, c_.dialect(), QStringLiteral("TPLU"));
        prepareInserts();
        std::uint32_t position = 0;
        for (std::size_t f = 0; f < files.size(); ++f) {
            fileIndex = static_cast<int>(f);
            for (const ProductRecord& record : files[f].parse.lines.products) {
                line = record.line;
                batches_.setRowTag(qint64(fileIndex) << 32 | qint64(record.line));
                store(record);
                progress.position(++position);
            }
        }
        progress.flush();
        // Reset so that a failure in the final flush, rebuild or commit is not blamed on the last
        // line read, unless a held insert's tag names one.
        fileIndex = -1;
        line = 0;
        batches_.flush();
        deferred.rebuild();
        transaction.commit();
        return true;
    } catch (const StepAbort& abort) {
        progress.flush();
        c_.notify(abort.code);
        failure = {fileIndex, line, abort.reason};
    } catch (const DatabaseError& error) {
        progress.flush();
        if (const auto tag = batches_.failedTag()) {
            // A held insert failed later than its own line was read.
            fileIndex = int(*tag >> 32);
            line = int(*tag & 0xFFFFFFFF);
        }
        c_.operation.reportDatabaseError(46, "Working with PLU table", error.message());
        c_.notify(kPluWriteFailed);
        failure = {fileIndex, line, error.message()};
    }
    return false;
}

// Reads TPLU, TPLU2, plu2mark and TMGROUP once each. Where two TPLU rows share an ARTNR, the later
// one read wins in byArticle_.
void ProductStore::loadIndexes() {
    QSqlQuery plus = runSql(db_, QStringLiteral("SELECT PLUNUMBER, ARTNR, EANDATA, DEP, WGRP, "
                                                "GOODSTYPE, PriceBase, UNITPRICE, PLUTARE, "
                                                "COMMODITY1, SELLDATE FROM TPLU"));
    while (plus.next()) {
        const qint64 number = plus.value(0).toLongLong();
        StoredPlu stored;
        stored.barcode = plus.value(2).toString();
        stored.department = plus.value(3).toInt();
        stored.group = plus.value(4).toInt();
        stored.goodsType = plus.value(5).toInt();
        stored.priceBase = plus.value(6).toInt();
        // The price is read as a double and converted so it compares with record.price in
        // updateExisting.
        stored.price = platform::Fixed4::fromDouble(plus.value(7).toDouble());
        stored.tare = plus.value(8).toInt();
        stored.name1 = plus.value(9).toString();
        stored.sellDate = plus.value(10).toInt();
        plus_.emplace(number, std::move(stored));
        if (s_.articleNumbers)
            byArticle_.insert(plus.value(1).toString(), number);
        highest_ = std::max(highest_, number);
    }
    QSqlQuery plu2 = runSql(db_, QStringLiteral("SELECT PLUNUMBER FROM TPLU2"));
    while (plu2.next()) {
        const qint64 number = plu2.value(0).toLongLong();
        const auto found = plus_.find(number);
        if (found != plus_.end())
            found->hasPlu2 = true;
        else
            plu2Rows_.insert(number); // a TPLU2 row without its PLU
    }
    QSqlQuery marks = runSql(db_, QStringLiteral("SELECT DISTINCT PLUNUMBER FROM plu2mark"));
    while (marks.next())
        marked_.insert(marks.value(0).toLongLong());
    QSqlQuery groups = runSql(db_, QStringLiteral("SELECT MGROUPCODE FROM TMGROUP"));
    while (groups.next())
        groups_.insert(groups.value(0).toInt());
}

void ProductStore::prepareInserts() {
    const Dialect& d = c_.dialect();
    // kMessageLines copies of the literal ' ', so a new PLU gets a single space in each message
    // column.
    const QString blanks = QStringList(kMessageLines, QStringLiteral("' '")).join(QLatin1Char(','));
    // Records without ingredients store empty lines written into the statement.
    const auto insertSql = [&](bool withIngredients) {
        const QString ingredients =
            withIngredients
                ? placeholders(kIngredientLines)
                : QStringList(kIngredientLines, QStringLiteral("''")).join(QLatin1Char(','));
        // The 16 leading placeholders take PLUNUMBER through COMMODITY4, then come the
        // ingredients, then DEP and BAR_TYPE. The remaining columns are literals, so insertNew
        // must bind in exactly this order.
        return QStringLiteral(
                   "INSERT INTO TPLU (PLUNUMBER, ARTNR, UNITPRICE, EANDATA, WGRP, GOODSTYPE, "
                   "PriceBase, L1Format, SELLDATE, SELLTIME, USEDDATE, PLUTARE, COMMODITY1, "
                   "COMMODITY2, COMMODITY3, COMMODITY4, %1, DEP, BAR_TYPE, MAINGRCODE, "
                   "PACKEDDATE, PACKEDTIME, QUANTITY, QUANTSYM, nSPECMESS, nINGRED, %2, "
                   "MRKR_STATUS, UPLDMKR, MRKR_BAR_TYPE, CHANGED) VALUES (%3, %4, ?, ?, 1, 0, 0, "
                   "0, '0', %5, %5, %6, %7, %8, 0, %9)")
            .arg(columnList("INGRNAME", kIngredientLines), columnList("MESSNAME", kMessageLines),
                 placeholders(16), ingredients, QString::number(s_.autoProp ? 1 : 0), blanks,
                 d.boolLiteral(true), d.boolLiteral(s_.markImport), pluChangeLiteral(changed_));
    };
    insertPlu_ = batches_.prepare(insertSql(true));
    insertPluPlain_ = batches_.prepare(insertSql(false));
    insertPlu2_ = batches_.prepare(
        QStringLiteral("INSERT INTO TPLU2 (PLUNUMBER, EANDATA2, MULTI1TYPE, MULTI1DATA, "
                       "MULTI2TYPE, MULTI2DATA, MINWEIGHT, MAXWEIGHT, BLOCKLOAD, "
                       "ITOGMULTI1TYPE, ITOGMULTI1DATA, ITOGMULTI2TYPE, ITOGMULTI2DATA, "
                       "PERCENTTARE, PACKLABELFORMAT, APPROVED, PLUPICTS, FILIAXDELETED) "
                       "VALUES (?, '', 4, ?, 4, '', 0, 0, %1, 4, ?, 4, '', ?, 0, ?, "
                       "'00000000000000000000', ?)")
            .arg(d.boolLiteral(false)));
    // Positions 1 and 2 (MULTI1DATA and ITOGMULTI1DATA) are bound once here, cut to 50 characters;
    // writePlu2 rebinds only positions 0, 3, 4 and 5.
    insertPlu2_->bind(1, s_.defEan128c.left(50));
    insertPlu2_->bind(2, s_.defItogEan128c.left(50));
    updatePlu2_ = batches_.prepareUpdate(
        QStringLiteral("TPLU2"), {QStringLiteral("PERCENTTARE"), QStringLiteral("FILIAXDELETED")},
        QStringLiteral("PLUNUMBER"));
    // Unlike updatePlu2_, this also sets APPROVED; writePlu2 uses it for a PLU created in this
    // step.
    updatePlu2New_ =
        batches_.prepareUpdate(QStringLiteral("TPLU2"),
                               {QStringLiteral("PERCENTTARE"), QStringLiteral("APPROVED"),
                                QStringLiteral("FILIAXDELETED")},
                               QStringLiteral("PLUNUMBER"));
    insertGroup_ = prepareStatement(
        db_, QStringLiteral(
                 "INSERT INTO TMGROUP (MGROUPCODE, LNKDEPCODE, MGROUPNAME) VALUES (?, ?, ?)"));
    // Prepared directly rather than through batches_; it runs through runAfterHeldInserts.
    deleteMarks_ =
        BoundStatement::prepare(db_, QStringLiteral("DELETE FROM plu2mark WHERE PLUNUMBER = ?"));
}

// Makes sure the group exists, picks the PLU number, flushes if that PLU's rows are still held,
// then writes TPLU and TPLU2.
void ProductStore::store(const ProductRecord& record) {
    // For Folmart, a missing group is created as "Group #" plus its number, for example "Group
    // #12". The autoCreateGroup check below then finds it present.
    if (s_.format() == ImportFormat::Folmart && !groups_.contains(record.group))
        ensureGroup(record.group, 1,
                    c_.operation.dmText(218, "Group #") + QString::number(record.group),
                    kGroupCreationFailed);
    if (s_.autoCreateGroup && !groups_.contains(record.group)) {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        ensureGroup(record.group, 1, c_.operation.dmText(287, "Autoadded group ") + stamp,
                    kPluWriteFailed);
    }
    bool isNew = false;
    QString article;
    const qint64 plu = numberFor(record, isNew, article);
    // A PLU written again comes after its held rows.
    if (!isNew) {
        const auto found = plus_.constFind(plu);
        if (found != plus_.constEnd() && found->heldPiece == batches_.piece())
            batches_.flush();
    }
    const auto names = nameLines(record.name);
    // The record's barcode format is used when importBarcodeFormat is set, or for Atica formats
    // when the record gives a nonzero value. For example, Atica with 0 falls back to s_.barFormat.
    const int barType = (s_.importBarcodeFormat || (formatIsAtica() && record.barcodeFormat != 0))
                            ? record.barcodeFormat
                            : s_.barFormat;
    // The label format falls back to 17 unless it is imported and the record gives a nonzero
    // value.
    const int labelFormat =
        (s_.importLabelFormat && record.labelFormat != 0) ? record.labelFormat : 17;
    const Dates dates = datesOf(record);
    if (isNew)
        insertNew(plu, article, record, names, dates, barType, labelFormat);
    else
        updateExisting(plu, record, names, dates, barType, labelFormat);
    // Inserts and updates above leave the entry in place.
    StoredPlu& stored = plus_[plu];
    writePlu2(plu, stored, record, isNew);
    stored.heldPiece = batches_.piece();
}

// Flushes held rows first, because this insert runs on the same connection outside the batches. On
// failure it reports the error and throws StepAbort with the given code. The group name is cut to
// 50 characters.
void ProductStore::ensureGroup(int group, int department, const QString& name, std::uint16_t code) {
    batches_.flush(); // the connection is idle again
    insertGroup_.bindValue(0, group);
    insertGroup_.bindValue(1, department);
    insertGroup_.bindValue(2, textValue(name.left(50)));
    if (!insertGroup_.exec()) {
        noteFailedStatement(insertGroup_);
        c_.operation.errors.report(
            {c_.operation.dmText(219, "Couldn't add group"), insertGroup_.lastError().text()});
        throw StepAbort{code, QStringLiteral("group %1 could not be added: %2")
                                  .arg(group)
                                  .arg(insertGroup_.lastError().text())};
    }
    groups_.insert(group);
}

// With articleNumbers, the stripped article is looked up; an unknown one gets highest_ + 1,
// stepping past a reserved multiple. For example, with groupToDvc and highest_ 99999, 100000 is
// skipped and 100001 is used.
qint64 ProductStore::numberFor(const ProductRecord& record, bool& isNew, QString& article) {
    const QStringView stripped = stripLeadingZeros(QStringView(record.article));
    if (s_.articleNumbers) {
        const QString key = stripped.toString();
        const auto found = byArticle_.constFind(key);
        if (found != byArticle_.constEnd()) {
            isNew = false;
            return found.value();
        }
        qint64 number = highest_ + 1;
        if (number % reservedModulus() == 0)
            ++number;
        isNew = true;
        article = key.left(15);
        return number;
    }
    // Otherwise the first six characters of the stripped article are the number. For example,
    // "00001234" gives 1234 and "1234567" gives 123456. An empty, non-numeric, non-positive or
    // reserved value aborts the step.
    bool ok = false;
    const qint64 number = stripped.left(6).toLongLong(&ok);
    if (!ok || number <= 0 || number % reservedModulus() == 0)
        throw StepAbort{
            kInputFormatError,
            QStringLiteral("article \"%1\" is no valid PLU number").arg(record.article)};
    isNew = !plus_.contains(number);
    // "I" and the number left-padded with zeros to 14 digits.
    article = QString(15, QLatin1Char('0'));
    article[0] = QLatin1Char('I');
    QChar* digit = article.data() + 15;
    for (qint64 rest = number; rest > 0 && digit > article.data() + 1; rest /= 10)
        *--digit = QLatin1Char(char('0' + rest % 10));
    return number;
}

// With autoSplit and no autoCommodity, the name is cut at up to three split symbols and the rest
// goes to the fourth line. With '|', "A|B|C|D|E" gives "A", "B", "C", "D|E". Missing pieces stay
// empty, or a single space under DOS encoding.
std::array<QString, 4> ProductStore::nameLines(const QString& name) const {
    std::array<QString, 4> lines;
    if (!s_.autoCommodity && s_.autoSplit) {
        const QChar symbol(static_cast<char16_t>(s_.splitSymbol));
        qsizetype from = 0;
        int i = 0;
        for (; i < 3; ++i) {
            const qsizetype at = name.indexOf(symbol, from);
            if (at < 0)
                break;
            lines[i] = name.mid(from, at - from);
            from = at + 1;
        }
        lines[i] = name.mid(from);
    } else {
        lines[0] = name;
    }
    if (s_.dosEncoding()) {
        for (QString& line : lines) {
            if (line.isEmpty())
                line = QStringLiteral(" ");
        }
    }
    return lines;
}

// With dateAsUseTill, the record's date goes to USEDDATE, with sellDate 0 and sellTime 2.
// Otherwise it is the sell date, with the record's sell time.
Dates ProductStore::datesOf(const ProductRecord& record) const {
    if (s_.dateAsUseTill)
        return {0, 2, record.dateValue};
    return {record.dateValue, record.sellTime, 0};
}

void ProductStore::updateExisting(qint64 plu, const ProductRecord& record,
                                  const std::array<QString, 4>& names, const Dates& dates,
                                  int barType, int labelFormat) {
    StoredPlu& stored = plus_[plu];
    // Computed before any stored field is overwritten below, so it compares the row as it was
    // before this line.
    const bool unchanged = stored.barcode == record.barcode &&
                           stored.department == record.department && stored.group == record.group &&
                           stored.goodsType == record.goodsType &&
                           stored.priceBase == record.priceBase && stored.price == record.price &&
                           stored.tare == record.tareNumber && stored.name1 == names[0] &&
                           stored.sellDate == dates.sellDate;
    // False only for Atica formats without filiaxServer. Names, the sell date (outside use-till)
    // and BAR_TYPE are then left as stored.
    const bool ownsNames = s_.filiaxServer || !formatIsAtica();

    Assignments set;
    if (s_.rewriteName && ownsNames) {
        set.set("COMMODITY1", textValue(names[0]));
        set.set("COMMODITY2", textValue(names[1]));
        set.set("COMMODITY3", textValue(names[2]));
        set.set("COMMODITY4", textValue(names[3]));
        stored.name1 = names[0];
    }
    if (s_.dateAsUseTill) {
        set.set("SELLDATE", dates.sellDate);
        set.set("SELLTIME", dates.sellTime);
        set.set("USEDDATE", dates.usedDate);
        stored.sellDate = dates.sellDate;
    } else if (s_.format() != ImportFormat::Folmart && !s_.dontImportSellDay && ownsNames) {
        set.set("SELLDATE", dates.sellDate);
        stored.sellDate = dates.sellDate;
    }
    if (s_.importLabelFormat && record.labelFormat != 0)
        set.set("L1Format", labelFormat);
    // AticaNew leaves UNITPRICE and the cached price as they were.
    if (s_.format() != ImportFormat::AticaNew) {
        set.set("UNITPRICE", record.price.toDouble());
        stored.price = record.price;
    }
    set.set("EANDATA", textValue(record.barcode));
    set.set("WGRP", record.group);
    set.set("GOODSTYPE", record.goodsType);
    set.set("PriceBase", record.priceBase);
    set.set("PLUTARE", record.tareNumber);
    set.set("QUANTSYM", QStringLiteral("0"));
    set.set("DEP", record.department);
    // True only when none of the compared fields differ.
    set.set("MRKR_STATUS", unchanged);
    set.set("CHANGED", changed_);
    if (s_.importSellTime)
        set.set("SELLTIME", record.sellTime);
    if (s_.importBarcodeFormat && ownsNames)
        set.set("BAR_TYPE", barType);
    // The ingredient columns are left as stored unless the record has ingredients or
    // writeEmptyIngredients is set.
    if (record.hasIngredients || s_.writeEmptyIngredients) {
        static const char* const kIngredientColumns[kIngredientLines] = {
            "INGRNAME1",  "INGRNAME2",  "INGRNAME3",  "INGRNAME4",  "INGRNAME5",
            "INGRNAME6",  "INGRNAME7",  "INGRNAME8",  "INGRNAME9",  "INGRNAME10",
            "INGRNAME11", "INGRNAME12", "INGRNAME13", "INGRNAME14", "INGRNAME15"};
        for (int i = 0; i < kIngredientLines; ++i)
            set.set(kIngredientColumns[i], textValue(record.ingredient(i)));
    }
    // Keeps the cache matching what is written, for later lines naming the same PLU.
    stored.barcode = record.barcode;
    stored.group = record.group;
    stored.goodsType = record.goodsType;
    stored.priceBase = record.priceBase;
    stored.tare = record.tareNumber;
    stored.department = record.department;

    // Values are bound in entry order, with the PLU number at the index after the last one,
    // following the column-then-key layout given to prepareUpdate.
    BoundStatement& query = updateQuery(set);
    int index = 0;
    for (const auto& entry : set.entries())
        query.bindVariant(index++, entry.second);
    query.bind(index, plu);
    query.exec();

    // A changed PLU loses its plu2mark rows. Held rows are flushed first, and dropping the number
    // from marked_ stops a second delete later in the step.
    if (!unchanged && marked_.contains(plu)) {
        deleteMarks_->bind(0, plu);
        runAfterHeldInserts(*deleteMarks_);
        marked_.remove(plu);
    }
}

// Keeps at most one prepared UPDATE for each distinct column set that this step's options and
// records produce.
BoundStatement& ProductStore::updateQuery(const Assignments& assignments) {
    const QString key = assignments.key();
    auto found = updates_.find(key);
    if (found != updates_.end())
        return *found->second;
    QStringList columns;
    for (const auto& entry : assignments.entries())
        columns << QLatin1String(entry.first);
    return *updates_
                .emplace(key, batches_.prepareUpdate(QStringLiteral("TPLU"), columns,
                                                     QStringLiteral("PLUNUMBER")))
                .first->second;
}

// Binds values in the statement's placeholder order. The plain variant has its ingredients written
// as literals, so no ingredients are bound for it. It then adds the PLU to the in-memory indexes.
void ProductStore::insertNew(qint64 plu, const QString& article, const ProductRecord& record,
                             const std::array<QString, 4>& names, const Dates& dates, int barType,
                             int labelFormat) {
    BoundStatement& q = record.hasIngredients ? *insertPlu_ : *insertPluPlain_;
    int i = 0;
    q.bind(i++, plu);
    q.bind(i++, article);
    q.bind(i++, record.price.toDouble());
    q.bind(i++, record.barcode);
    q.bind(i++, record.group);
    q.bind(i++, record.goodsType);
    q.bind(i++, record.priceBase);
    q.bind(i++, labelFormat);
    q.bind(i++, dates.sellDate);
    q.bind(i++, dates.sellTime);
    q.bind(i++, dates.usedDate);
    q.bind(i++, record.tareNumber);
    for (const QString& line : names)
        q.bind(i++, line);
    if (record.hasIngredients) {
        for (int line = 0; line < kIngredientLines; ++line)
            q.bind(i++, record.ingredient(line));
    }
    q.bind(i++, record.department);
    q.bind(i++, barType);
    q.exec();

    StoredPlu stored;
    stored.barcode = record.barcode;
    stored.name1 = names[0];
    stored.department = record.department;
    stored.group = record.group;
    stored.goodsType = record.goodsType;
    stored.priceBase = record.priceBase;
    stored.tare = record.tareNumber;
    stored.sellDate = dates.sellDate;
    stored.price = record.price;
    // An orphan TPLU2 row for this number is updated by writePlu2 rather than inserted a second
    // time.
    stored.hasPlu2 = plu2Rows_.contains(plu);
    plus_.emplace(plu, std::move(stored));
    if (s_.articleNumbers)
        byArticle_.insert(article, plu);
    highest_ = std::max(highest_, plu);
}

// Updates the TPLU2 row if one exists, otherwise inserts it and records that it now exists. A new
// PLU is approved unless confirmNewPlu is set. An existing PLU without a row gets APPROVED true,
// and an existing row of an existing PLU keeps its APPROVED.
void ProductStore::writePlu2(qint64 plu, StoredPlu& stored, const ProductRecord& record,
                             bool isNew) {
    const double percentTare = record.percentTare.toDouble();
    if (stored.hasPlu2) {
        if (isNew) {
            updatePlu2New_->bind(0, percentTare);
            updatePlu2New_->bind(1, !s_.confirmNewPlu);
            updatePlu2New_->bind(2, record.deleted);
            updatePlu2New_->bind(3, plu);
            updatePlu2New_->exec();
        } else {
            updatePlu2_->bind(0, percentTare);
            updatePlu2_->bind(1, record.deleted);
            updatePlu2_->bind(2, plu);
            updatePlu2_->exec();
        }
        return;
    }
    insertPlu2_->bind(0, plu);
    insertPlu2_->bind(3, percentTare);
    insertPlu2_->bind(4, isNew ? !s_.confirmNewPlu : true);
    insertPlu2_->bind(5, record.deleted);
    insertPlu2_->exec();
    stored.hasPlu2 = true;
}

} // namespace

// Returns a forward-only prepared query. On a prepare error it notes the failure and throws
// DatabaseError with the driver's text.
QSqlQuery prepareStatement(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        noteFailedStatement(db, query.lastError());
        throw DatabaseError(query.lastError().text());
    }
    return query;
}

// Throws DatabaseError with the driver's text when execution fails, after noting the failed
// statement.
void execPrepared(QSqlQuery& query) {
    if (!query.exec()) {
        noteFailedStatement(query);
        throw DatabaseError(query.lastError().text());
    }
}

// A new ProductStore per call, so its indexes reflect the tables as they are when this step
// starts.
bool storeProducts(const StoreContext& context, const std::vector<SourceFile>& files,
                   StoreFailure& failure) {
    return ProductStore(context).run(files, failure);
}

} // namespace zendra::catalogue::import
