// The main window's property list: the binding line of a group, or the shown
// properties of a PLU (devices, number, type, price, price base, barcode,
// periods, tare, special messages and ingredients as the field flags say).
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QTreeWidget>

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class PropertyList : public QTreeWidget {
    Q_OBJECT
public:
    PropertyList(catalogue::TDM1& dm, QWidget* parent = nullptr);

    void showGroup(int group);
    void showPlu(qint64 number);
    // (parameter, value) of every row, for tests and the clipboard.
    QList<QPair<QString, QString>> rows() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addRow(const QString& parameter, const QString& value, bool withIcon);
    QString deviceList(const std::vector<int>& devices, bool rs232ForOne) const;

    catalogue::TDM1& dm_;
    UiTexts texts_;
    QStringList captions_; // the eleven captions of the property list
};

} // namespace zendra::ui
