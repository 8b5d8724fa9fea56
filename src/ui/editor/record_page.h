// The frame of the reference editor's table pages: the page's rows in key
// order, the current row, Prev./Next, and the common rules of Add (check,
// next key, insert, show it), Save (check, "No records to edit", rewrite) and
// Delete (confirm, delete, show the first row). A page supplies its fields,
// its checks, its numbering and its message numbers.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/tree/reference_rows.h"
#include "ui/editor/reference_editor.h"

#include <optional>
#include <vector>

class QComboBox;

namespace zendra::ui {

struct RecordPageMessages {
    int addError = 0;
    const char* addErrorText = "";
    int saveError = 0;
    const char* saveErrorText = "";
    int noRecords = 0; // 0: Save has no such check of its own
    int deleteQuestion = 0;
    int deleteError = 0;
    const char* deleteErrorText = "";
};

class RecordPage : public OptionsPageWidget {
    Q_OBJECT
public:
    void showObject(qint64 object) override;
    void previous() override { move(-1); }
    void next() override { move(+1); }
    void add() override;
    bool save() override;
    void remove() override;

    // The current row's key, invalid without one.
    QVariant currentKey() const;
    int rowCount() const { return int(rows_.size()); }

protected:
    RecordPage(catalogue::TDM1& dm, catalogue::ReferenceTable table, RecordPageMessages messages,
               QWidget* parent);

    // Fills the fields from the row, clears them for none.
    virtual void showRow(const catalogue::ReferenceRow* row) = 0;
    // The checked fields' values in the table's column order, nullopt after
    // the page's message was shown. `adding` tells Add from Save.
    virtual std::optional<QVariantList> checkedValues(bool adding) = 0;
    // The key of a new row; invalid after an error (reported).
    virtual QVariant nextKey() = 0;
    // Runs after a row was stored (e.g. the font sizes kept with the rows).
    virtual void stored(bool /*adding*/) {}
    // Deletes the row; the default deletes only the row itself.
    virtual bool deleteRow(const QVariant& key);

    const catalogue::ReferenceRow* currentRow() const;
    void error(int number, const char* text);
    catalogue::ReferenceRows rowsAccess() const;
    // Only this row is shown and edited; Add and Delete do nothing (the row
    // belongs to another page, such as a PLU's own text lines).
    void keepOnly(qint64 key) { only_ = key; }

    catalogue::TDM1& dm_;
    UiTexts texts_;
    catalogue::ReferenceTable table_;

private:
    void move(int step);
    void showCurrent();

    RecordPageMessages messages_;
    std::vector<catalogue::ReferenceRow> rows_;
    int current_ = -1;
    std::optional<qint64> only_;
};

// A font size box of the ten device fonts; no selection for a code out of range.
QComboBox* fontSizeBox(QWidget* parent, int code);
// The chosen code, -1 with none.
int fontSizeCode(const QComboBox* box);

} // namespace zendra::ui
