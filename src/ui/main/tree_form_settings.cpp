// The main window's commands that open the settings windows. See tree_form.h.
#include "catalogue/tdm1.h"
#include "ui/main/tree_form.h"
#include "ui/settings/app_settings_form.h"
#include "ui/settings/hi700_settings_form.h"
#include "ui/settings/keyboard_layout_form.h"
#include "ui/settings/labeller_settings_form.h"
#include "ui/settings/packer_settings_form.h"
#include "ui/settings/scale_passwords_form.h"

namespace zendra::ui {

// Unlike the other commands, no window is built here: TFKeyType::open gets the data module and
// this form as parent.
void TTreeForm::OpenKeyboardLayouts() {
    TFKeyType::open(dm_, this);
}

void TTreeForm::OpenScalePasswords() {
    // The callback handed to the passwords window asks the running engine to upload passwords;
    // without an engine it does nothing.
    TFParols window(
        dm_,
        [this] {
            if (engine_)
                engine_->engine().RequestPasswordUpload();
        },
        this);
    window.exec();
}

void TTreeForm::OpenPackerSettings() {
    TFPackOpt window(dm_, this);
    window.exec();
}

void TTreeForm::OpenLabellerSettings() {
    TFMarkOpt window(dm_, this);
    window.exec();
}

void TTreeForm::OpenHi700Settings() {
    TFHiSetup window(dm_, this);
    window.exec();
}

void TTreeForm::OpenApplicationSettings() {
    TFSetAlias window(dm_, this);
    window.exec();
    // This runs after the modal window closes, so the filter bar is applied again with any
    // settings the window changed.
    applyFilterBar();
}

} // namespace zendra::ui
