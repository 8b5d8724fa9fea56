// The settings that decide how an exchange file's bytes become records. A plain
// value taken from the settings when an import starts, so parsers stay pure.
#pragma once

#include <QChar>

namespace zendra::catalogue::import {

enum class ImportFormat {
    Simple = 0,
    Csv = 1,
    Folmart = 2,
    Atica = 3,
    AticaNew = 4,
    VelmarCsv = 5
};

enum class SymbolCode { Dos = 0, Windows = 1, Utf8 = 2 };

struct ParseOptions {
    ImportFormat format = ImportFormat::Folmart;
    SymbolCode encoding = SymbolCode::Dos;
    QChar separator = QLatin1Char(','); // the list separator of CSV-like lines
    bool ingredientsInPlu = true;       // cbIngInPlu
    bool sellTimeField = false;         // ImportSellTime
    bool barcodeFormatField = false;    // ImportBarcodeFormat
    bool labelFormatField = false;      // ImportLabelFormat
    bool groupPrefix = false;           // GroupToDVC
};

} // namespace zendra::catalogue::import
