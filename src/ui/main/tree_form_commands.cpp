// The main window's commands: jobs, create, properties, delete, copy and paste
// of PLU properties, search, import, export and About. See tree_form.h.
#include "catalogue/import/importer.h"
#include "catalogue/tdm1.h"
#include "catalogue/tree/plu_export.h"
#include "catalogue/tree/reference_edits.h"
#include "catalogue/tree/tree_queries.h"
#include "ui/editor/group_and_section_pages.h"
#include "ui/editor/plu_page.h"
#include "ui/main/notification_panel.h"
#include "ui/main/property_list.h"
#include "ui/main/tree_form.h"
#include "ui/users/users_form.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>

namespace zendra::ui {

namespace {

// Holds the wait cursor for one scope and restores it on every way out, early returns included.
// Override cursors stack in Qt, so each set needs exactly one restore; copying is deleted so a
// copy can never restore twice.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

void TTreeForm::Upload() {
    // Only a request to the engine. A window built without an engine (createEngine false) ignores
    // the command.
    if (engine_)
        engine_->engine().RequestUpload();
}

void TTreeForm::UploadAll() {
    // The && order matters: acknowledgements are forgotten only when an engine exists to upload.
    // If forgetting fails, nothing is sent, so a changed-only upload never runs in place of the
    // full one.
    if (engine_ && dm_.operations().devices.ForgetAcknowledgedRecords())
        Upload();
}

void TTreeForm::GetReport() {
    panel_->beginUserJob();
    if (engine_)
        engine_->engine().RequestReport();
}

void TTreeForm::GetTransReport() {
    panel_->beginUserJob();
    if (engine_)
        engine_->engine().RequestTransReport();
}

void TTreeForm::AddCommand() {
    // The selection is first taken from the tree's current node, so the command acts on the node
    // the user sees. With no selection (None) a department is created; at PLU level a PLU is added
    // to that PLU's group.
    followCurrentNode();
    switch (selection_.level) {
    case TreeLevel::None:
    case TreeLevel::Department:
        CreateDepartment();
        break;
    case TreeLevel::Group:
        CreateGroup();
        break;
    case TreeLevel::Plu:
        CreateArticul();
        break;
    }
}

void TTreeForm::PropertiesCommand() {
    followCurrentNode();
    switch (selection_.level) {
    // None is handled as department level, so with nothing selected DepartmentProperty shows its
    // "Section not selected" message.
    case TreeLevel::None:
    case TreeLevel::Department:
        DepartmentProperty();
        break;
    case TreeLevel::Group:
        GroupProperty();
        break;
    case TreeLevel::Plu:
        ArticulProperty();
        break;
    }
}

void TTreeForm::DeleteCommand() {
    // On an empty tree nothing happens, not even a confirmation. Otherwise None falls to
    // DeleteDepartment, which asks first and then reports that no section is selected.
    if (tree_->topLevelItemCount() == 0)
        return;
    followCurrentNode();
    switch (selection_.level) {
    case TreeLevel::None:
    case TreeLevel::Department:
        DeleteDepartment();
        break;
    case TreeLevel::Group:
        DeleteGroup();
        break;
    case TreeLevel::Plu:
        DeleteArticul();
        break;
    }
}

void TTreeForm::CreateDepartment() {
    // Allowed only with no selection or at department level, because a department has no parent to
    // take from the selection.
    if (selection_.level == TreeLevel::Group || selection_.level == TreeLevel::Plu) {
        langMessageBox(this, texts_.text(158, "Section level not selected!"),
                       texts_.text(159, "warning"), QMessageBox::Information);
        return;
    }
    // NewDepartment returns 0 when nothing was created, and then the tree is left as it is.
    if (dm_.operations().records.NewDepartment() == 0)
        return;
    UpdateTree();
    clearSelection();
}

void TTreeForm::CreateGroup() {
    // The parent department is found by level. At department level it comes from the selection. At
    // group level it is looked up in the database. At PLU level the current node's parent is the
    // group node, whose key is looked up. E.g. PLU under group 7 of department 2: keyOf gives 7,
    // DepartmentOfGroup(7) gives 2. A failed lookup yields 0, shown as "not selected".
    int department = 0;
    if (selection_.level == TreeLevel::Department) {
        department = selection_.department;
    } else if (selection_.level == TreeLevel::Group) {
        department = dm_.operations().lookups.DepartmentOfGroup(selection_.group).value_or(0);
    } else if (selection_.level == TreeLevel::Plu) {
        QTreeWidgetItem* group = tree_->currentItem() ? tree_->currentItem()->parent() : nullptr;
        department = dm_.operations()
                         .lookups.DepartmentOfGroup(int(CatalogueTree::keyOf(group)))
                         .value_or(0);
    }
    if (department == 0) {
        langMessageBox(this, texts_.text(160, "Section not selected!"), texts_.text(161, "warning"),
                       QMessageBox::Information);
        return;
    }
    if (dm_.operations().records.NewGroup(department) == 0)
        return;
    UpdateTree();
    // The tree is rebuilt, so nodes are found again by number; the department holding the new
    // group becomes selected.
    selectItem(tree_->departmentItem(department));
}

void TTreeForm::CreateArticul() {
    // At PLU level the group is the PLU node's parent. At any level but Group or PLU the command
    // returns without a message. The department comes from the group node's parent key.
    QTreeWidgetItem* groupItem = tree_->currentItem();
    if (selection_.level == TreeLevel::Plu)
        groupItem = groupItem->parent();
    else if (selection_.level != TreeLevel::Group)
        return;
    const int group = int(CatalogueTree::keyOf(groupItem));
    const int department = int(CatalogueTree::keyOf(groupItem->parent()));
    const std::optional<qint64> number = dm_.operations().records.NewPLU(department, group);
    if (!number)
        return;
    // The group is selected first, so when the rebuild's search does not find the new number's
    // node, the group stays the selection. Otherwise the new PLU's node is selected and the tree
    // gets focus.
    selectItem(groupItem); // the group becomes the current selection
    tree_->rebuildGroup(groupItem, TreeSearch{number, {}, {}});
    if (QTreeWidgetItem* created = tree_->foundPlu()) {
        selectItem(created);
        tree_->setFocus();
    }
}

void TTreeForm::DepartmentProperty() {
    if (selection_.level != TreeLevel::Department) {
        langMessageBox(this, texts_.text(152, "Section not selected!"), texts_.text(153, "warning"),
                       QMessageBox::Information);
        return;
    }
    // opened is the department the editor starts on; last is the one its page shows when it
    // closes. E.g. opened 3, department 3 deleted in the editor, which ends on 5: node 3 is
    // missing, so node 5 is selected. If neither node exists, nothing is selected.
    const int opened = selection_.department;
    int last = opened;
    {
        TFOptions editor(dm_, OptionsPage::Sections, opened, this);
        editor.exec();
        // qobject_cast gives null when the editor's page is not a SectionsPage; last then stays
        // equal to opened.
        if (const auto* page = qobject_cast<const SectionsPage*>(editor.page()))
            last = page->currentCode();
    }
    // Departments may have been added, renamed or deleted in the editor.
    showEditorResult();
    QTreeWidgetItem* item = tree_->departmentItem(opened);
    if (!item)
        item = tree_->departmentItem(last);
    if (item)
        selectItem(item);
}

void TTreeForm::GroupProperty() {
    if (selection_.level != TreeLevel::Group) {
        langMessageBox(this, texts_.text(154, "Group not selected!"), texts_.text(155, "warning"),
                       QMessageBox::Information);
        return;
    }
    // Same scheme as DepartmentProperty, with group numbers: the opened group is reselected when
    // it still exists, else the group the editor ended on.
    const int opened = selection_.group;
    int last = opened;
    {
        TFOptions editor(dm_, OptionsPage::Groups, opened, this);
        editor.exec();
        if (const auto* page = qobject_cast<const GroupsPage*>(editor.page()))
            last = page->currentCode();
    }
    // Groups may have been added, moved to another department or deleted (with
    // their PLUs) in the editor.
    showEditorResult();
    QTreeWidgetItem* item = tree_->groupItem(opened);
    if (!item)
        item = tree_->groupItem(last);
    if (item)
        selectItem(item);
}

void TTreeForm::ArticulProperty() {
    if (selection_.level != TreeLevel::Plu) {
        langMessageBox(this, texts_.text(156, "PLU not selected!"), texts_.text(157, "warning"),
                       QMessageBox::Information);
        return;
    }
    // The group node is taken before the editor runs, while the current node is still the edited
    // PLU. An empty currentNumber leaves last at the opened number.
    QTreeWidgetItem* group = tree_->currentItem()->parent();
    const qint64 opened = selection_.plu;
    qint64 last = opened;
    {
        TFOptions editor(dm_, OptionsPage::Plu, opened, this);
        editor.exec();
        if (const auto* page = qobject_cast<const PluPage*>(editor.page()))
            last = page->currentNumber().value_or(opened);
    }
    renewPluNode(group, opened, last);
}

void TTreeForm::renewPluNode(QTreeWidgetItem* group, qint64 opened, qint64 last) {
    // The editor may have renumbered, added or deleted PLUs: a node left with an
    // old number would open or delete another PLU. The group's nodes are built
    // again (captions as in tree building); the PLU stays selected, or, when it
    // is gone, the one the editor ended on if it is in this group.
    tree_->rebuildGroup(group, TreeSearch{opened, {}, {}});
    QTreeWidgetItem* found = tree_->foundPlu();
    // E.g. opened 100, renumbered to 105 in the editor: the search for 100 finds no node, node 105
    // is taken; if neither exists, the group node is selected.
    if (!found)
        found = tree_->pluItem(last);
    selectItem(found ? found : group);
}

void TTreeForm::DeleteDepartment() {
    QTreeWidgetItem* item = tree_->currentItem();
    // Expanded child nodes are checked before asking, so a department visibly holding groups is
    // refused without a confirmation.
    if (selection_.level == TreeLevel::Department && item && item->childCount() > 0) {
        langMessageBox(this, texts_.text(142, "Delete groups of the section!"),
                       texts_.text(143, "Warning"), QMessageBox::Warning);
        return;
    }
    if (!confirm(this, texts_.text(144, "Delete section?"), texts_.text(145, "Confirmation")))
        return;
    // The level is checked only after the confirmation, so an empty selection still asks before it
    // shows the error.
    if (selection_.level != TreeLevel::Department) {
        langMessageBox(this, texts_.text(146, "Section level not selected!"),
                       texts_.text(147, "Error"), QMessageBox::Information);
        return;
    }
    // A department whose groups were never expanded has no child nodes yet.
    catalogue::TreeQueries queries(dm_.operations().context);
    const auto groups = queries.Groups(selection_.department);
    // An empty result means the query failed; the command then ends without a message of its own.
    if (!groups)
        return;
    if (!groups->empty()) {
        langMessageBox(this, texts_.text(142, "Delete groups of the section!"),
                       texts_.text(143, "Warning"), QMessageBox::Warning);
        return;
    }
    catalogue::ReferenceEdits edits(dm_.operations().context);
    if (!edits.DeleteDepartment(selection_.department))
        return;
    UpdateTree();
    clearSelection();
}

void TTreeForm::DeleteGroup() {
    if (!confirm(this, texts_.text(148, "Delete the group and all binded PLU's?"),
                 texts_.text(149, "Confirmation")))
        return;
    if (selection_.level != TreeLevel::Group)
        return;
    // The department key is read before UpdateTree destroys the nodes; after the rebuild that
    // department's node is selected.
    const int department =
        int(CatalogueTree::keyOf(tree_->currentItem() ? tree_->currentItem()->parent() : nullptr));
    if (!dm_.operations().deletion.DeleteGroup(selection_.group))
        return;
    UpdateTree();
    selectItem(tree_->departmentItem(department));
}

void TTreeForm::DeleteArticul() {
    if (!confirm(this, texts_.text(150, "Delete PLU?"), texts_.text(151, "Confirmation")))
        return;
    if (selection_.level != TreeLevel::Plu)
        return;
    if (!dm_.operations().deletion.DeletePlu(selection_.plu))
        return;
    QTreeWidgetItem* item = tree_->currentItem();
    QTreeWidgetItem* group = item->parent();
    // The remembered PLU is dropped so ReselectLastPlu never looks for a deleted number.
    lastSelectedPlu_.reset();
    {
        // Signals are blocked so deleting the current node does not run the selection handler on a
        // node being destroyed.
        const QSignalBlocker blocker(tree_);
        delete item; // the node goes without a rebuild
    }
    selectItem(group);
}

void TTreeForm::CopyPluProperties() {
    if (selection_.level != TreeLevel::Plu)
        return;
    // A failed copy also clears pasteAllowed_ and disables paste, so old copied properties are
    // never pasted.
    pasteAllowed_ = dm_.operations().pluProperties.CopyPluProperties(selection_.plu);
    action(QStringLiteral("pastePlu"))->setEnabled(pasteAllowed_);
}

void TTreeForm::PastePluProperties() {
    if (selection_.level != TreeLevel::Plu || !pasteAllowed_)
        return;
    // The property list is refreshed only when the paste succeeded.
    if (dm_.operations().pluProperties.PastePluProperties(selection_.plu))
        properties_->showPlu(selection_.plu);
}

void TTreeForm::Search() {
    const QString text = searchField_->text();
    if (text.isEmpty()) {
        langMessageBox(this, texts_.text(162, "Input data to search for!"),
                       texts_.text(163, "error"), QMessageBox::Warning);
        return;
    }
    TreeSearch search;
    // By name the text is used as given. By number it must convert wholly to a 64-bit integer,
    // else "Invalid PLU number" is shown. The number is remembered for ReselectLastPlu even before
    // it is known to exist.
    if (byName_->isChecked()) {
        search.name = text;
    } else {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (!ok) {
            langMessageBox(this, texts_.text(164, "Invalid PLU number"), texts_.text(165, "error"),
                           QMessageBox::Warning);
            return;
        }
        search.pluNumber = number;
        lastSelectedPlu_ = number;
    }
    catalogue::TreeQueries queries(dm_.operations().context);
    bool failed = false;
    // The group decides which branch the rebuild opens. A number search asks for that PLU's group;
    // a name search asks for the group of the first PLU with that name. failed separates a query
    // error from "not found" (no group).
    search.group = search.pluNumber ? queries.GroupOfPlu(*search.pluNumber, &failed)
                                    : queries.GroupOfFirstPluNamed(search.name, &failed);
    if (failed) {
        langMessageBox(this, texts_.text(168, "Error in the process of searching for PLU!"),
                       texts_.text(169, "error"), QMessageBox::Warning);
        return;
    }
    if (!search.group) {
        langMessageBox(this, texts_.text(166, "PLU not found"), texts_.text(167, "information"),
                       QMessageBox::Warning);
        return;
    }
    tree_->rebuild(search);
    if (QTreeWidgetItem* found = tree_->foundPlu()) {
        selectItem(found);
        tree_->setFocus();
    }
}

void TTreeForm::UpdateTree() {
    // Signals are blocked so clearing and rebuilding do not fire selection changes for nodes being
    // destroyed. The selection and property list are emptied because the nodes they refer to go
    // away.
    const QSignalBlocker blocker(tree_);
    selection_ = {};
    properties_->clear();
    tree_->rebuild();
}

void TTreeForm::showEditorResult() {
    // Renamed records only change captions, and the tree stays as the user left
    // it; other changes need a rebuild, which opens the same branches again.
    if (tree_->renameFromCatalogue())
        return;
    // The expanded branches are saved before the rebuild and reopened after it.
    const TreeShape shape = tree_->shape();
    UpdateTree();
    tree_->restoreShape(shape);
}

void TTreeForm::UpdateCurrentGoodsTree() {
    // Works on the group of the current node, or of the current PLU. It does nothing unless that
    // node is a group node. Properties are refreshed only at group level, then the group's PLU
    // nodes are built again.
    QTreeWidgetItem* group = tree_->currentItem();
    if (selection_.level == TreeLevel::Plu && group)
        group = group->parent();
    if (CatalogueTree::levelOf(group) != TreeLevel::Group)
        return;
    if (selection_.level == TreeLevel::Group)
        properties_->showGroup(selection_.group);
    tree_->rebuildGroup(group);
}

void TTreeForm::RefreshProperties() {
    // At department level or with no selection the property list is left unchanged.
    if (selection_.level == TreeLevel::Group)
        properties_->showGroup(selection_.group);
    else if (selection_.level == TreeLevel::Plu)
        properties_->showPlu(selection_.plu);
}

void TTreeForm::ReselectLastPlu() {
    if (selection_.level == TreeLevel::None)
        return;
    // A selection but no remembered PLU number gives a plain rebuild, which also empties the
    // selection.
    if (!lastSelectedPlu_) {
        UpdateTree();
        return;
    }
    const qint64 number = *lastSelectedPlu_;
    catalogue::TreeQueries queries(dm_.operations().context);
    bool failed = false;
    const std::optional<int> group = queries.GroupOfPlu(number, &failed);
    if (failed) {
        langMessageBox(this, texts_.text(170, "Error in the process of searching for PLU!"),
                       texts_.text(171, "error"), QMessageBox::Warning);
        return;
    }
    // A PLU that no longer exists gives no group; the tree is still rebuilt and no PLU node is
    // found.
    tree_->rebuild(TreeSearch{number, {}, group});
    // The selection is emptied after the rebuild, so when the PLU's node is not found nothing from
    // the old tree stays selected.
    selection_ = {};
    if (QTreeWidgetItem* found = tree_->foundPlu())
        selectItem(found);
}

void TTreeForm::ImportNow() {
    bool imported = false;
    {
        // The wait cursor lasts only for the import, so the later upload and rebuild run with the
        // normal cursor. The importer gets the data module's database backup as a callback.
        BusyCursor busy;
        catalogue::Importer importer(dm_.operations().context, *sink_,
                                     [this] { return dm_.BackupDatabase(); });
        imported = importer.Import();
    }
    // An upload follows only a successful import and only with the FiliaxServer setting on; the
    // tree is rebuilt in every case.
    if (imported && dm_.settings().Communication.FiliaxServer)
        Upload();
    UpdateTree();
}

void TTreeForm::ExportToFile(const QString& fileName) {
    QString error;
    BusyCursor busy;
    // The export writes decimals with the first character of the system locale's decimal point. On
    // failure the exporter's own error text is shown first, then the general export error.
    if (catalogue::ExportPluFile(dm_.operations().context, fileName,
                                 QLocale::system().decimalPoint().at(0), &error)) {
        langMessageBox(
            this, texts_.text(213, "Операция экспорта в файл %1 успешно завершена!").arg(fileName),
            texts_.text(214, "Экспорт"), QMessageBox::Information);
        return;
    }
    langMessageBox(this, error, texts_.text(215, "Ошибка экспорта"), QMessageBox::Critical);
    langMessageBox(this, texts_.text(216, "Во время операции экспорта возникла ошибка"),
                   texts_.text(215, "Ошибка экспорта"), QMessageBox::Critical);
}

void TTreeForm::About() {
    // Texts come from the "about" section, with the English wording as fallback; the version is
    // the build's ZENDRA_VERSION.
    const UiTexts about(dm_.texts(), QStringLiteral("about"));
    langMessageBox(this,
                   QStringLiteral("Zendra\n") + about.text(3, "DIGI scales") + QLatin1Char('\n') +
                       about.text(4, "uploading application") + QLatin1Char('\n') +
                       QStringLiteral(ZENDRA_VERSION),
                   texts_.text(51, "About..."), QMessageBox::Information);
}

void TTreeForm::OpenUsers() {
    TFUsers users(dm_, this);
    users.exec();
}

} // namespace zendra::ui
