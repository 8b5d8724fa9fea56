// Theme icons with bundled fall-backs; see themed_icons.h.
#include "ui/widgets/themed_icons.h"

#include <QFile>

static void registerBundledIcons() {
    // The drawings live in a static library: their registration must be
    // referenced or the linker drops it (outside any namespace).
    static const bool registered = [] {
        Q_INIT_RESOURCE(themed_icons);
        return true;
    }();
    (void)registered;
}

namespace zendra::ui {

namespace {

QString bundledPath(const QString& name) {
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

} // namespace

bool hasBundledIcon(const QString& name) {
    registerBundledIcons();
    return QFile::exists(bundledPath(name));
}

QIcon themedIcon(const QString& name) {
    registerBundledIcons();
    return QIcon::fromTheme(name, QIcon(bundledPath(name)));
}

} // namespace zendra::ui
