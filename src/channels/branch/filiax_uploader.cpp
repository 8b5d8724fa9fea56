// Branch export job; see filiax_uploader.h.
#include "channels/branch/filiax_uploader.h"

#include "catalogue/import/branch_file.h"
#include "platform/codepages.h"
#include "platform/safe_file.h"

#include <QDir>
#include <QSqlQuery>

namespace zendra::channels {
namespace {

using catalogue::import::BranchPlu;

// Status 0 is posted only when every enabled branch got its file; status 7 covers any failure,
// whether in the database or in the file system.
constexpr std::uint16_t kStatusDone = 0;
constexpr std::uint16_t kStatusInternalError = 7;

// Builds a comma-separated list of numbered columns of the `t` alias; for instance,
// columns("MESSNAME", 3) gives "t.MESSNAME1, t.MESSNAME2, t.MESSNAME3".
QString columns(const char* prefix, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("t.%1%2").arg(QLatin1String(prefix)).arg(i);
    return names.join(QStringLiteral(", "));
}

} // namespace

QStringList branchExportTargets(const QSqlDatabase& db) {
    QStringList targets;
    QSqlQuery query = catalogue::runSql(
        db, QStringLiteral("SELECT EXPORTDIR, ISENABLED FROM Filiaxs ORDER BY ID"));
    // Rows come in branch ID order, so files are written in that order, and a failure leaves the
    // later branches without a file.
    while (query.next()) {
        const QString directory = query.value(0).toString().trimmed();
        if (query.value(1).toBool() && !directory.isEmpty())
            targets << directory;
    }
    return targets;
}

QByteArray branchFileBytes(const QSqlDatabase& db, const catalogue::Dialect& dialect) {
    // Column layout: 0 PLU number, 1–4 the four names, 5 sell date, 6 sell time, 7 EAN, 8 bar
    // type, then the message lines, then the ingredient lines, and FILIAXDELETED last. Only rows
    // whose TPLU2 entry is approved are read.
    const QString sql =
        QStringLiteral("SELECT t.PLUNUMBER, t.COMMODITY1, t.COMMODITY2, t.COMMODITY3, "
                       "t.COMMODITY4, t.SELLDATE, t.SELLTIME, t.EANDATA, t.BAR_TYPE, %1, %2, "
                       "p.FILIAXDELETED FROM TPLU t JOIN TPLU2 p ON p.PLUNUMBER = t.PLUNUMBER "
                       "WHERE p.APPROVED = %3 ORDER BY t.PLUNUMBER")
            .arg(columns("MESSNAME", catalogue::import::kMessageLines),
                 columns("INGRNAME", catalogue::import::kIngredientLines),
                 dialect.boolLiteral(true));
    QSqlQuery query = catalogue::runSql(db, sql);
    QString text;
    while (query.next()) {
        const qint64 number = query.value(0).toLongLong();
        // FILIAXDELETED comes after the 9 fixed columns, the message lines and the ingredient
        // lines.
        const int deletedColumn =
            9 + catalogue::import::kMessageLines + catalogue::import::kIngredientLines;
        // A PLU marked deleted yields only a delete record; none of its other columns are read.
        if (query.value(deletedColumn).toBool()) {
            text += catalogue::import::branchDeleteLine(number);
            continue;
        }
        BranchPlu plu;
        plu.number = number;
        for (int i = 0; i < 4; ++i)
            plu.names[i] = query.value(1 + i).toString();
        plu.sellDate = query.value(5).toInt();
        plu.sellTime = query.value(6).toInt();
        plu.barcode = query.value(7).toString();
        plu.barType = query.value(8).toInt();
        for (int i = 0; i < catalogue::import::kMessageLines; ++i)
            plu.messages[i] = query.value(9 + i).toString();
        for (int i = 0; i < catalogue::import::kIngredientLines; ++i)
            plu.ingredients[i] = query.value(9 + catalogue::import::kMessageLines + i).toString();
        text += catalogue::import::branchAddLine(plu);
    }
    return platform::toWindows1251(text);
}

void TFiliaxUploader::run() {
    QString error;
    const bool ok = exportFiles(&error);
    if (!ok)
        qWarning("branch export: %s", qUtf8Printable(error));
    // The status is posted on success and on failure alike, with device 0.
    sink_.post(platform::statusNotification(ok ? kStatusDone : kStatusInternalError,
                                            kBranchExportJobCode, 0));
}

bool TFiliaxUploader::exportFiles(QString* error) {
    const auto connection = database_.connect(error);
    if (!connection)
        return false;
    try {
        const QSqlDatabase db = connection->db();
        const QStringList targets = branchExportTargets(db);
        const QByteArray bytes = branchFileBytes(db, connection->dialect());
        // The file name comes from the injected clock and is computed once, so every branch gets
        // the same name and the same bytes.
        const QString fileName = catalogue::import::branchFileName(now_());
        // The first target that fails stops the loop; files already written to earlier targets are
        // left in place.
        for (const QString& target : targets) {
            QDir directory(target);
            // mkpath(".") creates the export directory and any missing parents, and succeeds when
            // it already exists.
            if (!directory.mkpath(QStringLiteral("."))) {
                *error = QStringLiteral("cannot create %1").arg(target);
                return false;
            }
            // Written under a temporary name and renamed, so a branch never
            // reads a half-written file; the name is predictable, so a link
            // planted under it is refused.
            if (!platform::writeFileSafely(directory.absoluteFilePath(fileName), bytes, error))
                return false;
        }
        return true;
    } catch (const catalogue::DatabaseError& failure) {
        *error = failure.message();
        return false;
    }
}

} // namespace zendra::channels
