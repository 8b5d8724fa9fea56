// Object kinds that can be bound to a device (WAAGLOAD.ObjTAG) and the binding
// rule of each. Pure values, any thread.
#pragma once

#include <optional>

namespace zendra::catalogue {

enum class BindingKind : int {
    Plu = 0,
    LabelFormat = 1,
    ScrollMessage = 2,
    Logotype = 4,
    Group = 10,
    Picture = 20,
    PictureScroll = 21,
};

// The kinds the binding operations accept (single PLUs are never bound by them).
inline std::optional<BindingKind> bindableKind(int code) {
    switch (code) {
    case 1:
    case 2:
    case 4:
    case 10:
    case 20:
    case 21:
        return static_cast<BindingKind>(code);
    default:
        return std::nullopt;
    }
}

// At most one object of the kind per device.
inline bool isOnePerDevice(BindingKind kind) {
    return kind == BindingKind::LabelFormat || kind == BindingKind::ScrollMessage ||
           kind == BindingKind::Logotype || kind == BindingKind::PictureScroll;
}

} // namespace zendra::catalogue
