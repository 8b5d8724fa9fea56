// Copy of the import settings; see import_settings.h.
#include "catalogue/import/import_settings.h"

#include "catalogue/settings.h"

namespace zendra::catalogue::import {

// The decimal point is compared as text, so any locale whose decimal separator is a comma gets ';'
// and every other locale gets ','.
QChar listSeparatorOf(const QLocale& locale) {
    return locale.decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
}

ImportSettings importSettingsFrom(const Settings& settings, QChar separator) {
    const CommunicationSettings& c = settings.Communication;
    const PLUSettings& p = settings.PLU;
    ImportSettings s;
    s.formatNumber = c.ImportFormat;
    // A stored format outside 0..5 (say 7) gives the parser enum value 0, while formatNumber keeps
    // 7, so validFormat() stays false and Import reads nothing.
    s.parse.format = static_cast<ImportFormat>(s.validFormat() ? c.ImportFormat : 0);
    // Code 0 picks DOS and 1 picks Windows; every other value, negatives included, reads as UTF-8.
    s.parse.encoding = c.SymbolCode == 0   ? SymbolCode::Dos
                       : c.SymbolCode == 1 ? SymbolCode::Windows
                                           : SymbolCode::Utf8;
    s.parse.separator = separator;
    s.parse.ingredientsInPlu = c.cbIngInPlu;
    s.parse.sellTimeField = c.ImportSellTime;
    s.parse.barcodeFormatField = c.ImportBarcodeFormat;
    s.parse.labelFormatField = c.ImportLabelFormat;
    // The same GroupToDVC flag feeds both the parser's group prefix and groupToDvc below.
    s.parse.groupPrefix = c.GroupToDVC;
    s.exchangeDirectory = c.INOUTDIR;
    s.fileMask = c.FileMask;
    s.enableBackup = c.EnableBackup;
    s.articleNumbers = c.ArticulField == 1;
    s.groupToDvc = c.GroupToDVC;
    s.autoCreateGroup = c.AutoCreateGroup;
    s.autoCommodity = p.AutoCommodity;
    s.autoSplit = p.AutoSplit;
    s.splitSymbol = p.SplitSymbol;
    s.importSellTime = c.ImportSellTime;
    s.importBarcodeFormat = c.ImportBarcodeFormat;
    s.importLabelFormat = c.ImportLabelFormat;
    s.dateAsUseTill = c.ImpDateAsUseTill;
    s.dontImportSellDay = c.DontImportSellDay;
    s.rewriteName = c.RewriteName;
    s.writeEmptyIngredients = c.WriteEmptyIngr;
    s.markImport = c.MarkImport;
    s.confirmNewPlu = c.ConfirmNewPlu;
    s.autoProp = c.AutoProp;
    s.filiaxServer = c.FiliaxServer;
    s.barFormat = p.BarFormat;
    // A non-empty EAN-128 default in the PLU settings wins; an empty one falls back to the
    // communication settings' value, and the same holds for the total code on the next line.
    s.defEan128c = p.DefEAN128C.isEmpty() ? c.DefEAN128C : p.DefEAN128C;
    s.defItogEan128c = p.DefItogEAN128C.isEmpty() ? c.DefItogEAN128C : p.DefItogEAN128C;
    return s;
}

} // namespace zendra::catalogue::import
