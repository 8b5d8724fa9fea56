// Rows of the reference tables edited page by page in the reference editor
// (shops, ingredients, messages, scroll messages, tares, branches, logotypes,
// pictures, picture scrolls, label formats): read in key order, inserted,
// rewritten and deleted by key. The tables and columns are fixed here; values
// are always bound, never written into the statement.
//
// Threads: belongs to the thread of the context's connection (the GUI thread).
#pragma once
#include "catalogue/operations/operation_context.h"

#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace zendra::catalogue {

struct ReferenceTable {
    QString table;
    QString key;
    QStringList columns; // without the key
    int contextNumber = 0;
    const char* contextText = "";
    bool numericKey = true; // a text key (tares) is still ordered by its number
};

// The tables of the editor's pages.
namespace referenceTables {
ReferenceTable shops();
ReferenceTable ingredients();
ReferenceTable messages();
ReferenceTable scrollMessages();
ReferenceTable tares();
ReferenceTable branches();
ReferenceTable logotypes();
ReferenceTable pictures();
ReferenceTable pictureScrolls();
ReferenceTable labelFormats();
// A PLU's own ingredient and message lines (same column names in TPLU).
ReferenceTable pluIngredients();
ReferenceTable pluMessages();
} // namespace referenceTables

// One row: the key, then the columns' values in the table's order.
struct ReferenceRow {
    QVariant key;
    QVariantList values;
};

class ReferenceRows {
public:
    explicit ReferenceRows(const OperationContext& context) : context_(context) {}

    // Every row in key order; nullopt after an error (reported).
    std::optional<std::vector<ReferenceRow>> Rows(const ReferenceTable& table) const;
    // False after an error (reported); nothing is written then.
    bool Insert(const ReferenceTable& table, const ReferenceRow& row) const;
    bool Update(const ReferenceTable& table, const ReferenceRow& row) const;
    bool Delete(const ReferenceTable& table, const QVariant& key) const;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue
