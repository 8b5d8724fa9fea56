// Read-only queries of the main window's catalogue tree and property list:
// departments, groups of one department, PLUs of one group (filter and order),
// the PLU's shown properties, binding lines and the two searches. Each reads only
// what one tree level needs, so the tree never reads the whole PLU table.
//
// Threads: belongs to the thread of the context's connection (the GUI thread).
#pragma once
#include "catalogue/operations/operation_context.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace zendra::catalogue {

struct TreeGroup {
    int code = 0;
    QString name;
};

struct TreeDepartment {
    int code = 0;
    QString name;
    bool hasGroups = false;
    std::vector<TreeGroup> groups; // in code order
};

struct TreePlu {
    qint64 number = 0;
    std::array<QString, 4> names; // COMMODITY1..4
    QString joinedNames() const { return names[0] + names[1] + names[2] + names[3]; }
};

// Which PLUs a group lists when new PLUs must be confirmed.
enum class ApprovalFilter { All, Confirmed, NotConfirmed };

struct PluDetails {
    qint64 number = 0;
    int group = 0;
    int goodsType = 0;
    double unitPrice = 0;
    int priceBase = 0;
    QString ean;
    int sellDate = 0;
    int sellTime = 0;
    int usedDate = 0;
    int packedDate = 0;
    int tare = 0;
    QString tareText; // as Lookups::TareText
    int messageNumber = 0;
    int ingredientNumber = 0;
    std::array<QString, 4> names;
    std::array<QString, 8> messageLines;
    std::array<QString, 15> ingredientLines;
};

class TreeQueries {
public:
    explicit TreeQueries(const OperationContext& context) : context_(context) {}

    // Every query reports its failure with the step's text of section treeview
    // and returns nullopt.
    // Departments with their groups, in one statement.
    std::optional<std::vector<TreeDepartment>> Departments() const;
    std::optional<std::vector<TreeGroup>> Groups(int department) const;
    std::optional<std::vector<TreePlu>> Plus(int group, ApprovalFilter filter,
                                             bool orderByNumber) const;
    // nullopt when missing or on an error (reported).
    std::optional<PluDetails> Plu(qint64 number) const;
    // Lines of a special message / ingredient text record; nullopt when missing.
    std::optional<std::array<QString, 8>> MessageLines(int number) const;
    std::optional<std::array<QString, 15>> IngredientLines(int number) const;
    // Devices the object is bound to (distinct, ascending).
    std::optional<std::vector<int>> BoundDevices(int objectNumber, int objectTag) const;
    // The group of the PLU with this number; nullopt when there is none.
    // `failed` is set on a database error, which is only logged: the caller
    // warns the user itself.
    std::optional<int> GroupOfPlu(qint64 number, bool* failed) const;
    // The group of the first PLU (number order) whose first name line begins
    // with `prefix`, ignoring case.
    std::optional<int> GroupOfFirstPluNamed(const QString& prefix, bool* failed) const;

private:
    QString text(int number, const char* defaultText) const;
    void report(int number, const char* defaultText, const QString& message) const;

    const OperationContext& context_;
};

} // namespace zendra::catalogue
