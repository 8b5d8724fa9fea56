// Scale operators (table ScaleOpers): the list, a new operator under the next
// free identifier (refused above 9994), rewriting and deleting one. Errors are
// left to the caller, which shows the database's message.
//
// Threads: belongs to the thread of the context's connection.
#pragma once
#include "catalogue/operations/operation_context.h"

#include <QString>
#include <optional>
#include <vector>

namespace zendra::catalogue {

struct ScaleOperator {
    int id = 0;
    QString name;     // up to 16 characters, unique
    QString password; // up to 6 digits
    qint64 firstPlu = 0;
    qint64 lastPlu = 0;
    friend bool operator==(const ScaleOperator&, const ScaleOperator&) = default;
};

enum class OperatorResult { Ok, NoMoreOperators, DatabaseError };

class ScaleOperators {
public:
    explicit ScaleOperators(const OperationContext& context) : context_(context) {}

    static constexpr int kHighestId = 9994;

    // In identifier order; nullopt with *error set after a database error.
    std::optional<std::vector<ScaleOperator>> List(QString* error) const;
    // Stores the operator under the next free identifier (written to *id).
    OperatorResult Add(const ScaleOperator& op, int* id, QString* error) const;
    OperatorResult Update(const ScaleOperator& op, QString* error) const;
    OperatorResult Delete(int id, QString* error) const;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue
