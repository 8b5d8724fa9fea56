// The Sequences page: a picture scroll of 24 steps, each a picture (chosen by
// name), a scroll type, a speed and a colour from the data module's lists.
// "Bind to scales" opens the binding dialog for the sequence. Only scales with
// a 64 x 264 display show sequences, which the page says.
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/record_page.h"

#include <array>

class QComboBox;
class QLineEdit;

namespace zendra::ui {

class SequencesPage : public RecordPage {
    Q_OBJECT
public:
    static constexpr int kSteps = 24;

    SequencesPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    // Re-reads the pictures to choose from, then shows the record.
    void showObject(qint64 object) override;
    void bindToScales();

    // Boxes of step 1..24.
    QComboBox* pictureBox(int step) const { return steps_.at(std::size_t(step - 1)).picture; }
    QComboBox* typeBox(int step) const { return steps_.at(std::size_t(step - 1)).type; }
    QComboBox* speedBox(int step) const { return steps_.at(std::size_t(step - 1)).speed; }
    QComboBox* colorBox(int step) const { return steps_.at(std::size_t(step - 1)).color; }

protected:
    void showRow(const catalogue::ReferenceRow* row) override;
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;
    bool deleteRow(const QVariant& key) override;

private:
    struct Step {
        QComboBox* picture = nullptr;
        QComboBox* type = nullptr;
        QComboBox* speed = nullptr;
        QComboBox* color = nullptr;
    };
    void loadPictures();

    QLineEdit* number_ = nullptr;
    std::array<Step, kSteps> steps_{};
};

} // namespace zendra::ui
