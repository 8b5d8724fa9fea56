// The report windows' device list; see device_list_box.h.
#include "ui/reports/device_list_box.h"

#include <QListWidget>

namespace zendra::ui {

QListWidget* deviceListBox(const catalogue::Connection& connection, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("devices"));
    for (const catalogue::reports::NamedNumber& device :
         catalogue::reports::deviceList(connection)) {
        // Each item keeps the device number under Qt::UserRole, and chosenDevice reads it back
        // from there.
        auto* item = new QListWidgetItem(device.name, list);
        item->setData(Qt::UserRole, device.number);
    }
    // With no devices the list has no current row, so chosenDevice returns nullopt.
    if (list->count() > 0)
        list->setCurrentRow(0);
    return list;
}

std::optional<catalogue::reports::NamedNumber> chosenDevice(const QListWidget& list) {
    const QListWidgetItem* item = list.currentItem();
    if (!item)
        return std::nullopt;
    // The device is rebuilt from the item: the number from Qt::UserRole and the name from the
    // item's text.
    return catalogue::reports::NamedNumber{item->data(Qt::UserRole).toLongLong(), item->text()};
}

} // namespace zendra::ui
