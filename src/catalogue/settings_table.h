// The table of every known settings value: key, name, type, whether the first
// start writes it, and how to reach its member. Internal to the settings code.
#pragma once

#include "catalogue/settings.h"

#include <QList>
#include <QVariant>

namespace zendra::catalogue::detail {

enum ValueFlag : unsigned {
    kAtStart = 1,         // written with its key's defaults at first start
    kKeepWhenMissing = 2, // a missing value leaves the member unchanged
};

struct ValueDef {
    SettingInfo info;
    unsigned flags;
    // Stored form of the member (QString, int, bool or QDateTime).
    QVariant (*get)(const Settings&);
    // Takes a stored form and sets the member.
    void (*set)(Settings&, const QVariant&);
};

// Keys in the order the first start writes them and dumps list them.
const QStringList& keyOrder();
const QList<ValueDef>& valueDefs();
QList<const ValueDef*> defsOfKey(const QString& key);
const ValueDef* findDef(const QString& key, const QString& name);

} // namespace zendra::catalogue::detail
