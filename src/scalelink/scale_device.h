// One device as the scale link serves it: a row of the device list (SETUP).
#pragma once

#include <QString>

namespace zendra::scalelink {

struct ScaleDevice {
    int number = 0;    // SETUP.NUM; the TCP port is 2000 + number
    QString ip;        // dotted IPv4 text
    int type = 0;      // SETUP.Type (device type code)
    QString name;      // SETUP.Name
    int headWidth = 0; // SETUP.HDWidth, print-head width in mm
};

} // namespace zendra::scalelink
