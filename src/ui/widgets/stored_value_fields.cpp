// Fields that show stored values unchanged; see stored_value_fields.h.
#include "ui/widgets/stored_value_fields.h"

#include <algorithm>

namespace zendra::ui {

// With names {"a", "b"} and firstCode 1, the entries store 1 and 2.
void addCodes(QComboBox* box, const QStringList& names, int firstCode) {
    for (qsizetype i = 0; i < names.size(); ++i)
        box->addItem(names[i], firstCode + int(i));
}

// With a code of 42 that has no entry, an entry "42" carrying 42 is appended, so selectedCode
// returns 42 and saving keeps it; a later call with 42 finds that entry and adds nothing.
void selectCode(QComboBox* box, int code) {
    int index = box->findData(code);
    if (index < 0) {
        box->addItem(QString::number(code), code);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// An empty box, or data that does not convert to an int, gives 0.
int selectedCode(const QComboBox* box) {
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

// The length limit must be set before the text, because QLineEdit cuts text to maxLength. With a
// limit of 20 and a stored text of 25 characters, the limit becomes 25.
void showStoredText(QLineEdit* field, const QString& text, int typingLimit) {
    field->setMaxLength(std::max(typingLimit, int(text.size())));
    field->setText(text);
}

// The position in the list is the stored code when the names are added with addCodes and firstCode
// 0.
const QStringList& fontSizeNames() {
    static const QStringList names{QStringLiteral("S1, 5x7"),   QStringLiteral("S2, 6x10"),
                                   QStringLiteral("S3, 7x12"),  QStringLiteral("S4, 7x16"),
                                   QStringLiteral("S5, 9x22"),  QStringLiteral("M1, 10x14"),
                                   QStringLiteral("M2, 12x20"), QStringLiteral("M3, 14x24"),
                                   QStringLiteral("M4, 14x32"), QStringLiteral("M5, 18x44")};
    return names;
}

} // namespace zendra::ui
