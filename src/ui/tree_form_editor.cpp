// The main window's commands that open the reference editor's table pages
// (editor menu and the tree's reference popup), the editor's settings mode
// and the scale operator list. See tree_form.h.
#include "ui/tree_form.h"

#include "catalogue/tdm1.h"
#include "ui/editor/scale_operators_form.h"
#include "ui/options_form.h"

#include <QAction>

namespace zendra::ui {

void TTreeForm::connectEditorPages() {
    // Each command's object name maps to the options page it opens. The "reg…" commands of the
    // tree's popup open the same pages as their editor-menu counterparts, so two commands can lead
    // to one page.
    const std::pair<const char*, OptionsPage> commands[] = {
        {"specialMessages", OptionsPage::SpecMessages},
        {"ingredients", OptionsPage::Ingredients},
        {"shopProperties", OptionsPage::Shop},
        {"scrollMessages", OptionsPage::ScrollMessages},
        {"logotypes", OptionsPage::Logotype},
        {"labelFormats", OptionsPage::LabelFormats},
        {"pictures", OptionsPage::Pictures},
        {"branches", OptionsPage::Branches},
        {"regSpecialMessages", OptionsPage::SpecMessages},
        {"regIngredients", OptionsPage::Ingredients},
        {"regShop", OptionsPage::Shop},
        {"regScroll", OptionsPage::ScrollMessages},
        {"regLogotypes", OptionsPage::Logotype},
    };
    for (const auto& [name, page] : commands) {
        QAction* command = action(QString::fromLatin1(name));
        command->setEnabled(true);
        // The page is copied through an init-capture because a structured binding cannot be
        // captured directly before C++20.
        connect(command, &QAction::triggered, this, [this, page = page] {
            // The editor is a stack object destroyed when exec returns, so every trigger opens a
            // fresh modal window on that page.
            TFOptions editor(dm_, page, 0, this);
            editor.exec();
        });
    }
    QAction* settings = action(QStringLiteral("scalesSettings"));
    settings->setEnabled(true);
    connect(settings, &QAction::triggered, this, [this] {
        // Passing CommonScaleSettings selects a different TFOptions constructor, one that takes no
        // page and no number.
        TFOptions editor(dm_, CommonScaleSettings{}, this);
        editor.exec();
    });
    QAction* operators = action(QStringLiteral("scaleOperators"));
    operators->setEnabled(true);
    connect(operators, &QAction::triggered, this, [this] {
        // This is modal like the editor pages, and a new window is built on each trigger.
        TfrmScaleOpers window(dm_, this);
        window.exec();
    });
}

} // namespace zendra::ui
