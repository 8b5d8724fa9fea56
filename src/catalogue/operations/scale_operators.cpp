// Scale operators; see scale_operators.h.
#include "catalogue/operations/scale_operators.h"

#include "catalogue/dialect.h"
#include "catalogue/operations/numbering.h"
#include "catalogue/operations/sql_support.h"

#include <QSqlQuery>

namespace zendra::catalogue {

namespace {
// Longer names and passwords are cut to these lengths, without notice, on both Add and Update.
constexpr int kNameLength = 16;
constexpr int kPasswordLength = 6;
} // namespace

// `error` may be null, in which case the database message is dropped.
std::optional<std::vector<ScaleOperator>> ScaleOperators::List(QString* error) const {
    try {
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("select ID, NAME, PASSWD, STARTPLU, "
                                                 "ENDPLU from ScaleOpers order by ID"));
        std::vector<ScaleOperator> operators;
        // The column order matches the member order of ScaleOperator: id, name, password,
        // firstPlu, lastPlu.
        while (query.next())
            operators.push_back({query.value(0).toInt(), query.value(1).toString(),
                                 query.value(2).toString(), query.value(3).toLongLong(),
                                 query.value(4).toLongLong()});
        return operators;
    } catch (const DatabaseError& failure) {
        if (error)
            *error = failure.message();
        return std::nullopt;
    }
}

OperatorResult ScaleOperators::Add(const ScaleOperator& op, int* id, QString* error) const {
    // If Numbering fails, *error has already been filled by it, and the result counts as a
    // database error.
    const std::optional<int> next = Numbering(context_).NextScaleOperatorNumber(error);
    if (!next)
        return OperatorResult::DatabaseError;
    // An identifier above 9994 is refused before anything is written, and *id is left untouched.
    if (*next > kHighestId)
        return OperatorResult::NoMoreOperators;
    try {
        insertRow(context_.db(), QStringLiteral("ScaleOpers"),
                  {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("PASSWD"),
                   QStringLiteral("STARTPLU"), QStringLiteral("ENDPLU")},
                  {*next, op.name.left(kNameLength), op.password.left(kPasswordLength), op.firstPlu,
                   op.lastPlu});
        // *id is set only after the insert has succeeded.
        if (id)
            *id = *next;
        return OperatorResult::Ok;
    } catch (const DatabaseError& failure) {
        if (error)
            *error = failure.message();
        return OperatorResult::DatabaseError;
    }
}

OperatorResult ScaleOperators::Update(const ScaleOperator& op, QString* error) const {
    try {
        // An id that matches no row updates nothing and still returns Ok.
        runSql(context_.db(),
               QStringLiteral("update ScaleOpers set NAME=?, PASSWD=?, STARTPLU=?, ENDPLU=? "
                              "where ID=?"),
               {op.name.left(kNameLength), op.password.left(kPasswordLength), op.firstPlu,
                op.lastPlu, op.id});
        return OperatorResult::Ok;
    } catch (const DatabaseError& failure) {
        if (error)
            *error = failure.message();
        return OperatorResult::DatabaseError;
    }
}

OperatorResult ScaleOperators::Delete(int id, QString* error) const {
    try {
        // Deleting an id that does not exist also returns Ok.
        runSql(context_.db(), QStringLiteral("delete from ScaleOpers where ID=?"), {id});
        return OperatorResult::Ok;
    } catch (const DatabaseError& failure) {
        if (error)
            *error = failure.message();
        return OperatorResult::DatabaseError;
    }
}

} // namespace zendra::catalogue
