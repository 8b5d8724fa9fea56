// Editing PLU fields by name (what zendra-cli's "plu set" and "plu show" do):
// the known fields of TPLU and TPLU2 with their types, sizes and allowed values,
// parsing "FIELD=VALUE" texts, writing them and reading a PLU back.
// PluEditor belongs to the thread of the context's connection; the parsing
// functions are pure.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace zendra::catalogue {

struct FieldDef;

struct PluFieldValue {
    QString table;  // "TPLU" or "TPLU2"
    QString column; // as the schema spells it
    QVariant value; // typed for the column
};

// Parses "FIELD=VALUE". FIELD is a column of TPLU or TPLU2 (any case; PRICE and
// NAME1..NAME4 stand for UNITPRICE and COMMODITY1..4). The value must fit the
// column's type, size and code range; nullopt with *error saying why otherwise.
std::optional<PluFieldValue> parsePluAssignment(const QString& assignment, QString* error);
// The column a field name stands for (any case, aliases included); null if none.
const FieldDef* findPluField(const QString& name);

struct PluSummary {
    qint64 number = 0;
    int group = 0;
    double price = 0;
    QString name; // the four name lines joined
};

enum class PutPluResult { Created, Updated, Refused, Failed };

class PluEditor {
public:
    explicit PluEditor(const OperationContext& context) : context_(context) {}

    // Writes the values in one transaction (a missing TPLU2 row is added). A
    // group must exist. False when the PLU does not exist or on an error.
    bool SetPluFields(qint64 pluNumber, const QList<PluFieldValue>& values,
                      QString* error = nullptr) const;
    // Creates the PLU with the defaults of a new one when it does not exist yet
    // (WGRP among the values then; the number one the devices can show) and
    // writes the values, all in one transaction. Refused: nothing stored, *error is
    // "FIELD: message".
    PutPluResult PutPlu(qint64 pluNumber, const QList<PluFieldValue>& values, QString* error) const;
    // PutPlu inside a transaction the caller holds, so that many requests share
    // one commit: throws DatabaseError; after Refused the caller undoes what was
    // written (a savepoint). *stored, when given, receives the PLU as GET shows it.
    PutPluResult PutPluInTransaction(qint64 pluNumber, const QList<PluFieldValue>& values,
                                     QString* error,
                                     QList<QPair<QString, QString>>* stored = nullptr) const;
    // Writes the values of many existing PLUs in one transaction, all or nothing.
    // Refused: *missing holds the numbers that do not exist, or *error says which
    // group does not exist; nothing stored then.
    PutPluResult SetManyPlus(const QList<QPair<qint64, QList<PluFieldValue>>>& rows,
                             QList<qint64>* missing, QString* error) const;
    // SetManyPlus inside a transaction the caller holds; throws DatabaseError.
    PutPluResult SetManyPlusInTransaction(const QList<QPair<qint64, QList<PluFieldValue>>>& rows,
                                          QList<qint64>* missing, QString* error) const;
    // Every field of the PLU and its TPLU2 row as (FIELD, text); nullopt when
    // the PLU does not exist or on an error.
    std::optional<QList<QPair<QString, QString>>> PluFields(qint64 pluNumber) const;
    // PLUs in number order, of one group or all.
    std::optional<QList<PluSummary>> ListPlus(std::optional<int> group) const;

private:
    // Runs `work` in a transaction of its own, committed unless it refused; a
    // database error is reported and gives Failed.
    PutPluResult inOwnTransaction(const std::function<PutPluResult()>& work, QString* error) const;
    const OperationContext& context_;
};

} // namespace zendra::catalogue
