// Every setting that changes what an import reads or stores, copied from the
// settings when an import starts so a run sees one consistent set.
#pragma once

#include "catalogue/import/parse_options.h"

#include <QChar>
#include <QLocale>
#include <QString>

namespace zendra::catalogue {
class Settings;
}

namespace zendra::catalogue::import {

struct ImportSettings {
    int formatNumber = 2; // ImportFormat as stored; values outside 0..5 read nothing
    ParseOptions parse;
    QString exchangeDirectory; // INOUTDIR
    QString fileMask = QStringLiteral("*.txt");
    bool enableBackup = false;
    bool articleNumbers = false; // ArticulField 1: the article field holds ARTNR
    bool groupToDvc = false;
    bool autoCreateGroup = false;
    bool autoCommodity = true;
    bool autoSplit = false;
    int splitSymbol = 3;
    bool importSellTime = false;
    bool importBarcodeFormat = false;
    bool importLabelFormat = false;
    bool dateAsUseTill = false; // ImpDateAsUseTill
    bool dontImportSellDay = false;
    bool rewriteName = false;
    bool writeEmptyIngredients = false;
    bool markImport = false;
    bool confirmNewPlu = false;
    bool autoProp = false;
    bool filiaxServer = false;
    int barFormat = 5;
    QString defEan128c;
    QString defItogEan128c;

    bool validFormat() const { return formatNumber >= 0 && formatNumber <= 5; }
    ImportFormat format() const { return parse.format; }
    bool dosEncoding() const { return parse.encoding == SymbolCode::Dos; }
};

// The list separator of a locale: ";" where the decimal separator is a comma,
// else ",".
QChar listSeparatorOf(const QLocale& locale);

ImportSettings importSettingsFrom(const Settings& settings,
                                  QChar separator = listSeparatorOf(QLocale::system()));

} // namespace zendra::catalogue::import
