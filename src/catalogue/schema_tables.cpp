// Field and index definitions of the 30 catalogue tables.
#include "catalogue/schema.h"

namespace zendra::catalogue {
namespace {

using T = FieldType;

// f() leaves both flags false, required() sets the first and upgraded() the second. Names are read
// as Latin-1. A size of 0 is the default for types that take no width.
FieldDef f(const char* name, FieldType type, int size = 0) {
    return FieldDef{QString::fromLatin1(name), type, size, false, false};
}
FieldDef required(const char* name, FieldType type, int size = 0) {
    return FieldDef{QString::fromLatin1(name), type, size, true, false};
}
FieldDef upgraded(const char* name, FieldType type, int size = 0) {
    return FieldDef{QString::fromLatin1(name), type, size, false, true};
}
// name1 ... nameN of one type.
void numbered(std::vector<FieldDef>& fields, const char* prefix, int first, int last,
              FieldType type, int size = 0) {
    // The range is inclusive: ("COMMODITY", 2, 4) appends COMMODITY2, COMMODITY3 and COMMODITY4 in
    // that order. first > last appends nothing. Both flags stay false, as with f().
    for (int i = first; i <= last; ++i)
        fields.push_back(
            FieldDef{QString::fromLatin1(prefix) + QString::number(i), type, size, false, false});
}

// A key has no name of its own and is always unique. "a;b" gives two columns, so a compound key
// keeps its written column order.
IndexDef primary(const QString& columns) {
    IndexDef index;
    index.primary = true;
    index.unique = true;
    index.columns = columns.split(QLatin1Char(';'));
    return index;
}
// unique and caseInsensitive default to false. Names repeat across tables (Index2 appears in
// several), and the quick look compares physicalIndexName(table, index), which is given the table
// as well.
IndexDef secondary(const char* name, const QString& columns, bool descending,
                   bool caseInsensitive = false, bool unique = false) {
    IndexDef index;
    index.name = QString::fromLatin1(name);
    index.columns = columns.split(QLatin1Char(';'));
    index.descending = descending;
    index.caseInsensitive = caseInsensitive;
    index.unique = unique;
    return index;
}

// Field order is the order of this vector: the twenty listed first, then the numbered runs, then
// the single fields pushed after them.
TableDef tplu() {
    TableDef t{QStringLiteral("TPLU"), {}, {}};
    t.fields = {
        f("PLUNUMBER", T::Integer),  f("ARTNR", T::Text, 15),      f("UNITPRICE", T::Float),
        f("EANDATA", T::Text, 13),   f("MAINGRCODE", T::Integer),  f("WGRP", T::Integer),
        f("GOODSTYPE", T::Integer),  f("PriceBase", T::Integer),   f("L1Format", T::Integer),
        f("SELLDATE", T::Integer),   f("SELLTIME", T::Integer),    f("USEDDATE", T::Integer),
        f("PACKEDDATE", T::Integer), f("PACKEDTIME", T::Integer),  f("PLUTARE", T::Integer),
        f("QUANTITY", T::Integer),   f("QUANTSYM", T::Text, 1),    f("nSPECMESS", T::Integer),
        f("nINGRED", T::Integer),    f("COMMODITY1", T::Text, 250)};
    // COMMODITY1 is 250 wide and COMMODITY2..4 are 100 each, so pluName can reach 250 + 3 × 100 =
    // 550 characters.
    numbered(t.fields, "COMMODITY", 2, 4, T::Text, 100);
    numbered(t.fields, "INGRNAME", 1, 15, T::Text, 100);
    numbered(t.fields, "MESSNAME", 1, 8, T::Text, 100);
    t.fields.push_back(f("DEP", T::Integer));
    t.fields.push_back(f("MRKR_STATUS", T::Boolean));
    // BAR_TYPE is the only required field of TPLU.
    t.fields.push_back(required("BAR_TYPE", T::Integer));
    t.fields.push_back(f("UPLDMKR", T::Boolean));
    t.fields.push_back(f("MRKR_BAR_TYPE", T::Integer));
    t.fields.push_back(f("GLAZE", T::Integer));
    // When the PLU was last written (UTC): back offices ask what changed since.
    t.fields.push_back(f("CHANGED", T::DateTime));
    // Indx2 and Indx3 are descending; Indx4 on CHANGED is ascending.
    t.indexes = {primary(QStringLiteral("PLUNUMBER")),
                 secondary("Indx2", QStringLiteral("ARTNR"), true),
                 secondary("Indx3", QStringLiteral("WGRP"), true),
                 secondary("Indx4", QStringLiteral("CHANGED"), false)};
    return t;
}

// The six HI700 fields are the only upgraded fields of TPLU2, and they come last.
TableDef tplu2() {
    TableDef t{QStringLiteral("TPLU2"), {}, {}};
    t.fields = {f("PLUNUMBER", T::Integer),
                f("EANDATA2", T::Text, 100),
                f("MULTI1TYPE", T::Integer),
                f("MULTI1DATA", T::Text, 50),
                f("MULTI2TYPE", T::Integer),
                f("MULTI2DATA", T::Text, 50),
                f("MINWEIGHT", T::Float),
                f("MAXWEIGHT", T::Float),
                f("BLOCKLOAD", T::Boolean),
                f("ITOGMULTI1TYPE", T::Integer),
                f("ITOGMULTI1DATA", T::Text, 50),
                f("ITOGMULTI2TYPE", T::Integer),
                f("ITOGMULTI2DATA", T::Text, 50),
                f("PERCENTTARE", T::Float),
                f("PACKLABELFORMAT", T::Integer),
                f("APPROVED", T::Boolean),
                f("PLUPICTS", T::Text, 20),
                f("FILIAXDELETED", T::Boolean),
                upgraded("HI700ResetOnCount", T::Boolean),
                upgraded("HI700ResetValue", T::Float),
                upgraded("HI700RestartTime", T::Integer),
                upgraded("HI700LabelCopies", T::Integer),
                upgraded("HI700BarcodeFormat", T::Integer),
                upgraded("HI700ResetValue2", T::Integer)};
    t.indexes = {primary(QStringLiteral("PLUNUMBER"))};
    return t;
}

// A null key gives a table with no primary index at all; PLUTotal, tmpPLUTotal, ClerkLog and
// tmpClerkLog are built that way. hasBackup keeps the value TableDef gives it unless the caller
// changes it.
TableDef simple(const char* name, std::vector<FieldDef> fields, const char* key) {
    TableDef t{QString::fromLatin1(name), std::move(fields), {}};
    if (key)
        t.indexes.push_back(primary(QString::fromLatin1(key)));
    return t;
}

// The key column comes first, then prefix1..prefixN. E.g. TMess has MESSAGENUM, then
// MESSNAME1..MESSNAME8, each 100 wide, and MESSAGENUM is its key.
TableDef textLines(const char* name, const char* key, const char* prefix, int lines, int size) {
    std::vector<FieldDef> fields{f(key, T::Integer)};
    numbered(fields, prefix, 1, lines, T::Text, size);
    return simple(name, std::move(fields), key);
}

// Columns are grouped per scroll: SCROLL1PICTNUM, SCROLL1TYPE, SCROLL1TIME, SCROLL1COLOR, then
// SCROLL2..., giving 1 + 24 × 4 = 97 columns.
TableDef pictscroll() {
    std::vector<FieldDef> fields{required("NUM", T::Integer)};
    for (int n = 1; n <= 24; ++n) {
        const QString p = QStringLiteral("SCROLL%1").arg(n);
        for (const char* suffix : {"PICTNUM", "TYPE", "TIME", "COLOR"})
            fields.push_back(FieldDef{p + QLatin1String(suffix), T::Integer, 0, false, false});
    }
    return simple("pictscroll", std::move(fields), "NUM");
}

// OPER_KEY sits between Key100 and Key101 in the field order, which is why the keys are added in
// two runs: 1 + 100 + 1 + 20 = 122 fields.
TableDef scaleKbrd() {
    std::vector<FieldDef> fields{f("Num", T::Integer)};
    numbered(fields, "Key", 1, 100, T::Integer);
    fields.push_back(f("OPER_KEY", T::Boolean));
    numbered(fields, "Key", 101, 120, T::Integer);
    return simple("ScaleKbrd", std::move(fields), "Num");
}

// The push order here is the order catalogueTables() returns, and both the start-up check and the
// quick look walk it. Backup and maintenance use their own lists below.
std::vector<TableDef> buildTables() {
    std::vector<TableDef> tables;
    tables.push_back(tplu());
    tables.push_back(
        simple("RecR", {f("TareTab", T::Text, 2), f("WghTare", T::Text, 6), f("Name", T::Text, 16)},
               "TareTab"));
    tables.push_back(tplu2());
    tables.push_back(simple("TShop",
                            {f("SHOPNUMBER", T::Integer), f("SHOPNAME1", T::Text, 150),
                             f("SHOPNAME2", T::Text, 150), f("SHOPNAME3", T::Text, 150)},
                            "SHOPNUMBER"));
    tables.push_back(textLines("TMess", "MESSAGENUM", "MESSNAME", 8, 100));
    tables.push_back(simple("TDEPART", {f("DEPARTCODE", T::Integer), f("DEPARTNAME", T::Text, 50)},
                            "DEPARTCODE"));
    tables.push_back(simple(
        "TMGROUP",
        {f("MGROUPCODE", T::Integer), f("LNKDEPCODE", T::Integer), f("MGROUPNAME", T::Text, 50)},
        "MGROUPCODE"));
    // TINGR's INGRNAME1..15 are 100 wide, the same as TPLU's INGRNAME columns.
    tables.push_back(textLines("TINGR", "INGRNUMBER", "INGRNAME", 15, 100));
    {
        // The key spans all three columns, so the same ObjNUM may repeat with other WAGNum or
        // ObjTAG values. Indx1 and Indx2 are ascending, case-insensitive and not unique.
        TableDef t = simple(
            "WAAGLOAD", {f("ObjNUM", T::Integer), f("WAGNum", T::Integer), f("ObjTAG", T::Integer)},
            "ObjNUM;WAGNum;ObjTAG");
        t.indexes.push_back(secondary("Indx1", QStringLiteral("ObjNUM;ObjTAG"), false, true));
        t.indexes.push_back(secondary("Indx2", QStringLiteral("ObjNUM"), false, true));
        tables.push_back(t);
    }
    tables.push_back(simple("SCROLLMESS",
                            {f("ID", T::Integer), f("SCROLLMESS1", T::Text, 254),
                             f("SCROLLMESS2", T::Text, 254), f("SCROLLMESS3", T::Text, 254)},
                            "ID"));
    tables.push_back(simple("Filiaxs",
                            {required("ID", T::Integer), f("NAME", T::Text, 128),
                             f("EXPORTDIR", T::Text, 256), required("ISENABLED", T::Boolean)},
                            "ID"));
    tables.push_back(scaleKbrd());
    tables.push_back(simple("LOGOTYPE", {f("ID", T::Integer), f("IMAGE", T::Graphic)}, "ID"));
    tables.push_back(simple("plu2mark",
                            {required("PLUNUMBER", T::Integer), required("SCALE", T::Integer)},
                            "PLUNUMBER;SCALE"));
    // This list is shared by value: tmpPLUTotal gets tmpid first, then these six fields, then
    // CreateDateTime, so a change here changes both tables.
    const std::vector<FieldDef> totalFields{
        f("ScaleID", T::SmallInt),  f("TRANS_PLU", T::Integer), f("TRANS_WT", T::Float),
        f("TRANS_QTY", T::Integer), f("TRANS_TP", T::Float),    f("LogDateTime", T::DateTime)};
    // With no primary index, identical total rows can be stored side by side.
    tables.push_back(simple("PLUTotal", totalFields, nullptr));
    {
        std::vector<FieldDef> fields{f("tmpid", T::Text, 64)};
        fields.insert(fields.end(), totalFields.begin(), totalFields.end());
        fields.push_back(f("CreateDateTime", T::DateTime));
        tables.push_back(simple("tmpPLUTotal", std::move(fields), nullptr));
        // Set through back() just after the push, so it must stay right after this table's push;
        // the same holds for tmpClerkLog, functions and DeviceRecordDigests.
        tables.back().hasBackup = false;
    }
    const std::vector<FieldDef> clerkFields{
        f("ScaleID", T::SmallInt), f("ClerkID", T::Integer), f("LogINDateTime", T::DateTime),
        f("LogOUTDateTime", T::DateTime), f("LastClerk", T::Boolean)};
    tables.push_back(simple("ClerkLog", clerkFields, nullptr));
    {
        std::vector<FieldDef> fields{f("tmpid", T::Text, 64)};
        fields.insert(fields.end(), clerkFields.begin(), clerkFields.end());
        fields.push_back(f("CreateDateTime", T::DateTime));
        tables.push_back(simple("tmpClerkLog", std::move(fields), nullptr));
        tables.back().hasBackup = false;
    }
    // Its fixed rows are listed in functionRows() below.
    tables.push_back(simple(
        "functions", {required("FUNCNUMBER", T::Integer), required("FUNCNAME", T::Text, 128)},
        "FUNCNUMBER"));
    tables.back().hasBackup = false;
    tables.push_back(simple("pictures",
                            {required("PICTNUMBER", T::Integer), required("PICTNAME", T::Text, 128),
                             required("PICTDATA", T::Graphic)},
                            "PICTNUMBER"));
    tables.push_back(pictscroll());
    tables.push_back(
        simple("SETUP",
               {f("NUM", T::SmallInt), f("IP", T::Text, 20), f("Type", T::Word),
                f("Name", T::Text, 255), f("HDWidth", T::SmallInt), f("Flag", T::Boolean),
                f("UPLDBusy", T::Boolean), f("UPLDActive", T::Boolean)},
               "NUM"));
    {
        // NAME is unique, ignoring case, through UNIQNAME; ApiTokens' Index2 is the only other
        // secondary index declared unique.
        TableDef t = simple("ScaleOpers",
                            {required("ID", T::Integer), required("NAME", T::Text, 16),
                             f("PASSWD", T::Text, 6), required("STARTPLU", T::Integer),
                             required("ENDPLU", T::Integer)},
                            "ID");
        t.indexes.push_back(secondary("UNIQNAME", QStringLiteral("NAME"), false, true, true));
        tables.push_back(t);
    }
    tables.push_back(simple("LFormat",
                            {f("ID", T::Integer), f("Name", T::Text, 255),
                             f("LFormat34Text", T::Memo), f("LFormat38Text", T::Memo)},
                            "ID"));
    {
        // ID is the only AutoInc field in these definitions. Index2 is descending over RDate, PLU,
        // Scale and AutoReport, in that order.
        TableDef t = simple("Report",
                            {f("ID", T::AutoInc), f("RDate", T::Date), f("Scale", T::Integer),
                             f("PLU", T::Integer), f("Quantity", T::Integer), f("Weight", T::Float),
                             f("Price", T::Float), f("AutoReport", T::Boolean)},
                            "ID");
        t.indexes.push_back(
            secondary("Index2", QStringLiteral("RDate;PLU;Scale;AutoReport"), true));
        tables.push_back(t);
    }
    {
        // The key covers date, time, scale and object together, so two rows that differ only in
        // HResult collide.
        TableDef t = simple("Log",
                            {f("UPLDDate", T::Date), f("UPLDTime", T::Time), f("Scale", T::Integer),
                             f("UPLDObject", T::Integer), f("HResult", T::Integer)},
                            "UPLDDate;UPLDTime;Scale;UPLDObject");
        t.indexes.push_back(secondary("Index2", QStringLiteral("UPLDDate"), true));
        tables.push_back(t);
    }
    {
        // Keyed on the USERID and ScaleNUM pair, so one user has at most one row per scale; both
        // secondary indexes are descending.
        TableDef t = simple(
            "USERCNF",
            {f("USERID", T::SmallInt), f("ScaleNUM", T::SmallInt), f("UPLDActive", T::Boolean)},
            "USERID;ScaleNUM");
        t.indexes.push_back(secondary("Index2", QStringLiteral("ScaleNUM"), true));
        t.indexes.push_back(secondary("Index3", QStringLiteral("UPLDActive"), true));
        tables.push_back(t);
    }
    {
        // UserPassword holds a salted hash (see users.h), hence wider than a password.
        TableDef t = simple("USERS",
                            {f("USERID", T::SmallInt), f("UserName", T::Text, 255),
                             f("UserLogin", T::Text, 50), f("UserPassword", T::Text, 255),
                             f("UserGrants", T::SmallInt)},
                            "USERID");
        t.indexes.push_back(secondary("Index2", QStringLiteral("UserLogin;UserPassword"), true));
        t.indexes.push_back(secondary("Index3", QStringLiteral("UserGrants"), true));
        tables.push_back(t);
    }
    // What each scale acknowledged of its PLU list (changed-only uploads). Device
    // state, not catalogue data: no backup copy, and losing it only means sending
    // everything once more. Acknowledged: when the scale took the record.
    tables.push_back(simple("DeviceRecordDigests",
                            {required("Device", T::SmallInt), required("PLUNUMBER", T::Integer),
                             f("IP", T::Text, 20), f("Type", T::Word),
                             required("Digest", T::Text, 64), f("Acknowledged", T::DateTime)},
                            "Device;PLUNUMBER"));
    tables.back().hasBackup = false;
    // Bearer tokens of the HTTP API: only the SHA-256 of each token is kept.
    // Access data, not catalogue data: no backup copy.
    {
        TableDef t = simple("ApiTokens",
                            {required("ID", T::Integer), required("TokenHash", T::Text, 64),
                             required("USERID", T::SmallInt), f("Label", T::Text, 100),
                             f("Created", T::DateTime), f("LastUsed", T::DateTime),
                             f("Revoked", T::Boolean), f("Expires", T::DateTime)},
                            "ID");
        // 64 characters is the length of a SHA-256 digest written in hex, and the unique index
        // makes a second row with the same hash fail.
        t.indexes.push_back(secondary("Index2", QStringLiteral("TokenHash"), false, false, true));
        t.hasBackup = false;
        tables.push_back(t);
    }
    return tables;
}

} // namespace

// Built once on first use under C++ static-local rules and then shared by reference for the life
// of the program.
const std::vector<TableDef>& catalogueTables() {
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

// The codes are not consecutive (6, 7, 8, 10, ...), so a row's place in the vector is not its
// FUNCNUMBER.
const std::vector<FunctionRow>& functionRows() {
    static const std::vector<FunctionRow> rows{
        {6, QStringLiteral("Дата упаковки +")},     {7, QStringLiteral("Дата упаковки -")},
        {8, QStringLiteral("Срок годности")},       {10, QStringLiteral("Кол-во штучного товара")},
        {11, QStringLiteral("Изменение цены")},     {16, QStringLiteral("Промежуточный итог")},
        {17, QStringLiteral("Окончательный итог")}, {18, QStringLiteral("Фасуемое количество")},
        {31, QStringLiteral("Ручной вес")},         {32, QStringLiteral("Код товара")},
        {75, QStringLiteral("Вызов оператора")},
    };
    return rows;
}

// Returns a new list on each call. It names 24 tables, none of them a table whose hasBackup is set
// false above, in an order of its own that differs from catalogueTables().
QStringList backupTableOrder() {
    return QStringList{
        QStringLiteral("RecR"),       QStringLiteral("TShop"),      QStringLiteral("TMess"),
        QStringLiteral("TDEPART"),    QStringLiteral("TMGROUP"),    QStringLiteral("TINGR"),
        QStringLiteral("Report"),     QStringLiteral("TPLU"),       QStringLiteral("TPLU2"),
        QStringLiteral("WAAGLOAD"),   QStringLiteral("SCROLLMESS"), QStringLiteral("ScaleKbrd"),
        QStringLiteral("LOGOTYPE"),   QStringLiteral("SETUP"),      QStringLiteral("LFormat"),
        QStringLiteral("Log"),        QStringLiteral("USERS"),      QStringLiteral("USERCNF"),
        QStringLiteral("ScaleOpers"), QStringLiteral("pictures"),   QStringLiteral("pictscroll"),
        QStringLiteral("PLUTotal"),   QStringLiteral("ClerkLog"),   QStringLiteral("Filiaxs")};
}

// 19 tables, again in an order of their own. The tables without backup are not in it, and neither
// are plu2mark, ScaleOpers, LFormat, Report, USERCNF or USERS.
QStringList maintenanceTableOrder() {
    return QStringList{
        QStringLiteral("RecR"),       QStringLiteral("TPLU"),       QStringLiteral("TPLU2"),
        QStringLiteral("TMGROUP"),    QStringLiteral("TDEPART"),    QStringLiteral("WAAGLOAD"),
        QStringLiteral("TINGR"),      QStringLiteral("TMess"),      QStringLiteral("TShop"),
        QStringLiteral("SETUP"),      QStringLiteral("SCROLLMESS"), QStringLiteral("LOGOTYPE"),
        QStringLiteral("ScaleKbrd"),  QStringLiteral("Log"),        QStringLiteral("pictures"),
        QStringLiteral("pictscroll"), QStringLiteral("PLUTotal"),   QStringLiteral("ClerkLog"),
        QStringLiteral("Filiaxs")};
}

} // namespace zendra::catalogue
