// Fixture of the catalogue operation tests: a database on each engine with the
// schema, default settings, a collecting error sink, an empty language and the
// operations on the fixture's connection. Small helpers insert the rows a test
// needs and read single values back.
#pragma once

#include "catalogue/operations/catalogue_operations.h"
#include "catalogue/settings.h"
#include "localisation/language_convertor.h"
#include "support/database_fixture.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <ostream>

// Readable failure messages for Qt values (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// An empty list prints as "[]", and items are joined with ", ", so one item that holds a comma
// prints the same as two items.
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
// Milliseconds are kept so two times within the same second still print differently when a
// comparison fails.
inline void PrintTo(const QDateTime& time, std::ostream* out) {
    *out << time.toString(Qt::ISODateWithMs).toStdString();
}

namespace zendra::test {

class CatalogueOpsTest : public DatabaseTest {
protected:
    // The operations are built only after DatabaseTest::SetUp, since they are handed connection();
    // when that set-up failed or skipped the test, ops_ stays null and ops() must not be called.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        settings_ = std::make_unique<catalogue::Settings>();
        ops_ = std::make_unique<catalogue::CatalogueOperations>(connection(), *settings_, errors_,
                                                                language_, copyBuffer_);
    }
    void TearDown() override {
        // The operations go before the base tear-down, so they never outlive the connection they
        // were given.
        ops_.reset();
        DatabaseTest::TearDown();
    }

    catalogue::Settings& settings() { return *settings_; }
    catalogue::CatalogueOperations& ops() { return *ops_; }
    platform::CollectingErrorSink& errors() { return errors_; }

    // The first column of the first row, or an invalid QVariant when no row.
    QVariant value(const QString& statement, const QVariantList& params = {}) {
        QSqlQuery query = sql(statement, params);
        return query.next() ? query.value(0) : QVariant();
    }
    // For example count("TPLU", "WGRP = ?", {7}) runs "select count(*) from TPLU where WGRP = ?"
    // with 7 bound; an empty where counts the whole table.
    qint64 count(const QString& table, const QString& where = QString(),
                 const QVariantList& params = {}) {
        return value(QStringLiteral("select count(*) from ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                     params)
            .toLongLong();
    }

    void addDepartment(int code) {
        sql(QStringLiteral("insert into TDEPART (DEPARTCODE, DEPARTNAME) values (?, ?)"),
            {code, QStringLiteral("Dept %1").arg(code)});
    }
    // Group n is named "Group n" and belongs to department 1 unless told otherwise.
    void addGroup(int code, int department = 1) {
        sql(QStringLiteral(
                "insert into TMGROUP (MGROUPCODE, LNKDEPCODE, MGROUPNAME) values (?, ?, ?)"),
            {code, department, QStringLiteral("Group %1").arg(code)});
    }
    // Each PLU gets article "A" plus its number, so addPlu(42, 1) writes article "A42", and
    // barcode type 0.
    void addPlu(qint64 number, int group, const QString& name = QStringLiteral("Cheese")) {
        sql(QStringLiteral("insert into TPLU (PLUNUMBER, ARTNR, WGRP, COMMODITY1, BAR_TYPE) "
                           "values (?, ?, ?, ?, 0)"),
            {number, QStringLiteral("A%1").arg(number), group, name});
    }
    // Device n gets IP 127.0.0.n and name "Device n", with flag, busy and active marks all false.
    void addDevice(int number, int type = 0) {
        sql(QStringLiteral("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, "
                           "UPLDActive) values (?, ?, ?, ?, 0, ?, ?, ?)"),
            {number, QStringLiteral("127.0.0.%1").arg(number), type,
             QStringLiteral("Device %1").arg(number), false, false, false});
    }
    void bind(int object, int device, int kind) {
        sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?, ?, ?)"),
            {object, device, kind});
    }

private:
    // ops_ is declared last, so it is destroyed before the four members it was built from.
    std::unique_ptr<catalogue::Settings> settings_;
    platform::CollectingErrorSink errors_;
    localisation::TLanguageConvertor language_;
    catalogue::PluPropertiesBuffer copyBuffer_;
    std::unique_ptr<catalogue::CatalogueOperations> ops_;
};

} // namespace zendra::test
