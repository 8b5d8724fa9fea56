// The main window's commands that open the reference editor's table pages
// (editor menu and the tree's reference popup), the editor's settings mode
// and the scale operator list. See tree_form.h.
#include "ui/main/tree_form.h"

#include "catalogue/tdm1.h"
#include "ui/editor/reference_editor.h"
#include "ui/editor/scale_operators_form.h"

#include <QAction>

namespace zendra::ui {

void TTreeForm::connectEditorPages() {
    // Ingredients and special messages follow the selected PLU.
    const std::pair<const char*, OptionsPage> pluTextCommands[] = {
        {"nutrifacts", OptionsPage::Ingredients},
        {"ingredients", OptionsPage::Ingredients},
        {"regIngredients", OptionsPage::Ingredients},
        {"messages", OptionsPage::SpecMessages},
        {"specialMessages", OptionsPage::SpecMessages},
        {"regSpecialMessages", OptionsPage::SpecMessages},
    };
    for (const auto& [name, page] : pluTextCommands) {
        QAction* command = action(QString::fromLatin1(name));
        command->setEnabled(true);
        // A lambda cannot capture a structured binding before C++20, so page is copied into an
        // init-capture.
        connect(command, &QAction::triggered, this, [this, page = page] { OpenPluTexts(page); });
    }
    const std::pair<const char*, OptionsPage> commands[] = {
        {"shopProperties", OptionsPage::Shop},    {"scrollMessages", OptionsPage::ScrollMessages},
        {"logotypes", OptionsPage::Logotype},     {"labelFormats", OptionsPage::LabelFormats},
        {"pictures", OptionsPage::Pictures},      {"branches", OptionsPage::Branches},
        {"regShop", OptionsPage::Shop},           {"regScroll", OptionsPage::ScrollMessages},
        {"regLogotypes", OptionsPage::Logotype},  {"tare", OptionsPage::Tare},
        {"regTare", OptionsPage::Tare},           {"sequences", OptionsPage::Sequences},
        {"regSequences", OptionsPage::Sequences},
    };
    for (const auto& [name, page] : commands) {
        QAction* command = action(QString::fromLatin1(name));
        command->setEnabled(true);
        // These table pages are opened with 0, with no record preselected.
        connect(command, &QAction::triggered, this, [this, page = page] {
            TFOptions editor(dm_, page, 0, this);
            editor.exec();
        });
    }
    // The HI-700 fields belong to a PLU: the selected one, else the first.
    for (const char* name : {"hi700Fields", "regHi700Fields"}) {
        QAction* command = action(QString::fromLatin1(name));
        command->setEnabled(true);
        connect(command, &QAction::triggered, this, [this] {
            // At any level but PLU, 0 is passed.
            const qint64 plu = selection_.level == TreeLevel::Plu ? selection_.plu : 0;
            TFOptions editor(dm_, OptionsPage::Hi700, plu, this);
            editor.exec();
        });
    }
    QAction* settings = action(QStringLiteral("scalesSettings"));
    settings->setEnabled(true);
    connect(settings, &QAction::triggered, this, [this] {
        // The CommonScaleSettings overload opens the editor in its settings mode rather than on a
        // table page.
        TFOptions editor(dm_, CommonScaleSettings{}, this);
        editor.exec();
    });
    QAction* operators = action(QStringLiteral("scaleOperators"));
    operators->setEnabled(true);
    connect(operators, &QAction::triggered, this, [this] {
        TfrmScaleOpers window(dm_, this);
        window.exec();
    });
}

void TTreeForm::OpenPluTexts(OptionsPage page) {
    using catalogue::FieldFlag;
    const bool pluSelected = selection_.level == TreeLevel::Plu;
    const qint64 plu = pluSelected ? selection_.plu : 0;
    const FieldFlag inPlu =
        page == OptionsPage::Ingredients ? FieldFlag::IngredientsInPlu : FieldFlag::MessagesInPlu;
    // The page would edit the texts of no PLU at all.
    if (dm_.settings().fieldFlag(inPlu) && !pluSelected)
        return;
    // The group node is taken before the editor runs, while the current node is still the PLU.
    QTreeWidgetItem* group = pluSelected ? tree_->currentItem()->parent() : nullptr;
    {
        TFOptions editor(dm_, page, ForPlu{plu}, this);
        editor.exec();
    }
    // After editing a PLU's texts, its group's nodes are built again and the PLU is reselected;
    // otherwise only the property list is refreshed.
    if (group)
        renewPluNode(group, plu, plu);
    else
        RefreshProperties();
}

} // namespace zendra::ui
