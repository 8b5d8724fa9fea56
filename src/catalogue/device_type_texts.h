// The names of the device type codes (SETUP.Type) as the device list and the
// fleet page show them: the position in the table is the type code, the
// number the text's place in section setup of the language file.
#pragma once

namespace zendra::catalogue {

struct DeviceTypeText {
    int number;
    const char* text;
};

// text-table kDeviceTypeTexts: setup
inline constexpr DeviceTypeText kDeviceTypeTexts[] = {
    {21, "Pole"},      {22, "Bench"},       {23, "Self-service"},
    {24, "Packer]"},   {25, "Markirator"},  {26, "DI/DP/DPS-90"},
    {27, "SM-700"},    {28, "Packer 4600"}, {29, "Self - Service SM500"},
    {30, "SM-500/96"}, {31, "SM-100"},      {32, "SM-100/Kb"},
    {52, "HI700"},     {53, "SM5100BS72"},  {54, "SM500(1793)"},
};
inline constexpr int kHighestDeviceType = 14;

} // namespace zendra::catalogue
