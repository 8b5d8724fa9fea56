// The property list of the main window; see property_list.h.
#include "ui/main/property_list.h"

#include "catalogue/tdm1.h"
#include "catalogue/tree/tree_queries.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>

namespace zendra::ui {

namespace {
// The same value is passed as the second argument of BoundDevices by both showGroup and showPlu.
constexpr int kGroupTag = 10;
}

PropertyList::PropertyList(catalogue::TDM1& dm, QWidget* parent)
    : QTreeWidget(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("treeview")) {
    setObjectName(QStringLiteral("propertyList"));
    setColumnCount(2);
    setHeaderLabels({texts_.text(139, "Parameters"), texts_.text(140, "Values")});
    // No root decoration, no focus, no editing and no selection: the widget is shown as a flat,
    // read-only table of rows.
    setRootIsDecorated(false);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    // The order matters: showPlu pairs captions_[i + 1] with its i-th value, so entry 0 is never
    // used by that loop, and inserting a caption shifts every row.
    captions_ = {texts_.text(53, "Uploading device #"), texts_.text(54, "PLU Number"),
                 texts_.text(55, "PLU Type"),           texts_.text(56, "Unit Price"),
                 texts_.text(57, "Pricebase"),          texts_.text(58, "Barcode"),
                 texts_.text(59, "Sell By(days)"),      texts_.text(60, "Sell By(hours)"),
                 texts_.text(61, "Use By(days)"),       texts_.text(62, "Packed(days)"),
                 texts_.text(63, "Pack type")};
}

void PropertyList::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    const int width = viewport()->width();
    // Two thirds and one third of the viewport, each less a pixel or two so the pair stays inside
    // it: a width of 300 gives 198 and 99.
    setColumnWidth(0, width * 2 / 3 - 2);
    setColumnWidth(1, width / 3 - 1);
}

void PropertyList::addRow(const QString& parameter, const QString& value, bool withIcon) {
    auto* item = new QTreeWidgetItem(this, QStringList{parameter, value});
    if (withIcon)
        item->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView));
}

QString PropertyList::deviceList(const std::vector<int>& devices, bool rs232ForOne) const {
    // Each device is written as " ->" plus its number, so {1, 3} gives " ->RS232 ->3" with
    // rs232ForOne and " ->1 ->3" without; an empty list gives an empty string.
    QString text;
    for (int device : devices) {
        text += QStringLiteral(" ->");
        text += rs232ForOne && device == 1 ? QStringLiteral("RS232") : QString::number(device);
    }
    return text;
}

void PropertyList::showGroup(int group) {
    // The list is cleared first, so a failed query leaves it empty rather than showing the
    // previous node's rows.
    clear();
    catalogue::TreeQueries queries(dm_.operations().context);
    const auto devices = queries.BoundDevices(group, kGroupTag);
    // No value from the query means nothing is shown, while an empty device list still yields a
    // "Not defined" row.
    if (!devices)
        return;
    addRow(texts_.text(129, "Upload to device #: "),
           devices->empty() ? texts_.text(130, "Not defined") : deviceList(*devices, true), true);
}

void PropertyList::showPlu(qint64 number) {
    // An unknown PLU number leaves the list empty; a failed or empty device query only changes the
    // first row to "Not specified".
    clear();
    catalogue::TreeQueries queries(dm_.operations().context);
    const auto plu = queries.Plu(number);
    if (!plu)
        return;
    const auto devices = queries.BoundDevices(plu->group, kGroupTag);
    addRow(texts_.text(106, "Uploading into device: "),
           devices && !devices->empty() ? deviceList(*devices, false)
                                        : texts_.text(107, "Not specified"),
           true);

    QString type;
    switch (plu->goodsType) {
    case 0:
        type = texts_.text(117, "weight");
        break;
    case 1:
        type = texts_.text(118, "non-weight");
        break;
    case 2:
        type = texts_.text(119, "price-weight");
        break;
    case 3:
        type = texts_.text(120, "price-non-weight");
        break;
    default:
        // Any goodsType outside 0 to 3 gets its own text entry, whose default reads "weight".
        type = texts_.text(121, "weight");
        break;
    }
    QString priceBase;
    // A price base is worked out only for types 0 and 2; for the other types the Pricebase row is
    // still added, with an empty value.
    if (plu->goodsType == 0 || plu->goodsType == 2) {
        if (plu->priceBase == 1)
            priceBase = texts_.text(124, "100 grammes");
        else if (plu->priceBase == 0)
            priceBase = texts_.text(123, "kilogramme");
        else
            priceBase = texts_.text(125, "kilogramme");
    }
    // Ten values for the captions 1 to 10; the unit price always has two decimals, so 12.5 shows
    // as "12.50".
    const QStringList values{QString::number(plu->number),
                             type,
                             QString::number(plu->unitPrice, 'f', 2),
                             priceBase,
                             plu->ean,
                             QString::number(plu->sellDate),
                             QString::number(plu->sellTime),
                             QString::number(plu->usedDate),
                             QString::number(plu->packedDate),
                             plu->tareText};
    for (int i = 0; i < values.size(); ++i)
        addRow(captions_[i + 1], values[i], true);

    const catalogue::Settings& settings = dm_.settings();
    using catalogue::FieldFlag;
    // Special messages: the PLU's own lines or those of its message record.
    std::optional<std::array<QString, 8>> messages;
    const bool messagesInPlu = settings.fieldFlag(FieldFlag::MessagesInPlu);
    const bool messagesByRef = settings.fieldFlag(FieldFlag::SpecMessByRef);
    bool showMessages = true;
    // Exactly one of the two flags must be set: both or neither leaves out the messages section,
    // with no "No messages" row either.
    if (messagesInPlu && !messagesByRef)
        messages = plu->messageLines;
    else if (messagesByRef && !messagesInPlu)
        messages = queries.MessageLines(plu->messageNumber);
    else
        showMessages = false;
    if (showMessages) {
        // A failed message query and an empty first line both give "No messages"; otherwise the
        // lines are listed up to, not including, the first empty one.
        if (!messages || (*messages)[0].isEmpty()) {
            addRow(texts_.text(111, "No messages"), QString(), false);
        } else {
            addRow(texts_.text(110, "Spec. messages: "), QString(), false);
            for (const QString& line : *messages) {
                if (line.isEmpty())
                    break;
                addRow(line, QString(), false);
            }
        }
    }

    std::optional<std::array<QString, 15>> ingredients;
    const bool ingredientsInPlu = settings.fieldFlag(FieldFlag::IngredientsInPlu);
    const bool ingredientsByRef = settings.fieldFlag(FieldFlag::IngredientsByRef);
    bool showIngredients = true;
    // The same rule as for messages: exactly one of the two flags chooses the PLU's own lines or
    // the referenced ingredient record.
    if (ingredientsInPlu && !ingredientsByRef)
        ingredients = plu->ingredientLines;
    else if (ingredientsByRef && !ingredientsInPlu)
        ingredients = queries.IngredientLines(plu->ingredientNumber);
    else
        showIngredients = false;
    if (showIngredients) {
        if (!ingredients || (*ingredients)[0].isEmpty()) {
            addRow(texts_.text(114, "No ingredients"), QString(), false);
        } else {
            addRow(texts_.text(113, "PLU ingredients"), QString(), false);
            int last = 14;
            while (last > 0 && (*ingredients)[std::size_t(last)].isEmpty())
                --last;
            for (int i = 0; i <= last; ++i) {
                const QString& line = (*ingredients)[std::size_t(i)];
                addRow(line.isEmpty() ? QStringLiteral(" ") : line, QString(), false);
            }
        }
    }
}

// Only top-level items are read, which covers every row since addRow adds each one at the top
// level.
QList<QPair<QString, QString>> PropertyList::rows() const {
    QList<QPair<QString, QString>> result;
    for (int i = 0; i < topLevelItemCount(); ++i)
        result.append({topLevelItem(i)->text(0), topLevelItem(i)->text(1)});
    return result;
}

} // namespace zendra::ui
