// Tables of notification texts with their language file addresses.
#include "core/status_texts.h"

#include "localisation/language_convertor.h"

#include <array>
#include <utility>

namespace zendra::core {
namespace {

// One object kind and the dm-section address of its name.
struct KindEntry {
    int kind;
    TextAddress name;
};

// text-table kKindNames: dm
constexpr std::array<KindEntry, 19> kKindNames{{
    {0, {252, "plu list"}},
    {1, {246, "label format"}},
    {2, {247, "scrollmessage"}},
    {3, {258, "scrollmessage"}},
    {4, {248, "logotype"}},
    {5, {249, "keyboard layout"}},
    {6, {257, "label format constants"}},
    {7, {250, "shop name"}},
    {8, {251, "weighted PLU report"}},
    {9, {256, "ingredients"}},
    {10, {253, "main group"}},
    {11, {255, "department"}},
    {12, {254, "spec. message"}},
    {13, {259, "purging PLU file"}},
    {14, {244, "uncompleted upload"}},
    {15, {245, "successful upload"}},
    {16, {260, "purgeing all files"}},
    {17, {261, "scale passwords"}},
    {18, {262, "operators"}},
}};

// One status code with its treeview text address and whether it is an error.
struct StatusEntry {
    std::uint16_t status;
    StatusLineText line;
};

// text-table kStatusLines: treeview
constexpr std::array<StatusEntry, 21> kStatusLines{{
    {0, {{83, " : datacom completed!"}, false}},
    {1, {{85, " : socket error!"}, true}},
    {2, {{86, " : connection error!"}, true}},
    {3, {{87, " : datacom error!"}, true}},
    {4, {{88, " : data read error!"}, true}},
    {5, {{89, " : protocol error!"}, true}},
    {7, {{90, " : internal eror!"}, true}},
    {9, {{91, " : no connection to device!"}, true}},
    {11, {{103, " : datacom sucessfully completed!"}, false}},
    {14, {{100, "Loading: !"}, false}},
    {15, {{92, " : error writing FTP file!"}, true}},
    {16, {{94, " : error opening FTP file!"}, true}},
    {18, {{95, " : error opening FTP session!"}, true}},
    {19, {{96, " : error closing FTP session!"}, true}},
    {20, {{97, " : error opening internet session!"}, true}},
    {21, {{98, " : error closing FTP file!"}, true}},
    {22, {{99, " : loading interrupted"}, true}},
    {23, {{84, " : no objects to load!"}, false}},
    {24, {{101, " : busy at the time of loading!"}, false}},
    {25, {{93, " : error reading FTP file!"}, true}},
    {26, {{102, " : process of uploading suspended for 30 sec!"}, true}},
}};

// text-table kLogTexts: dm
constexpr std::array<std::pair<std::uint16_t, TextAddress>, 19> kLogTexts{{
    {0, {265, "com succesfully completed"}},
    {1, {266, "socket error"}},
    {2, {267, "connection error"}},
    {3, {268, "data write error"}},
    {4, {269, "data read error"}},
    {5, {270, "protocol error"}},
    {7, {271, "internal error"}},
    {9, {272, "no connection to device"}},
    {15, {273, "error writing FTP file"}},
    {16, {275, "error opening FTP file"}},
    {18, {276, "error opening FTP session"}},
    {19, {277, "error closing FTP session"}},
    {20, {278, "error opening internet session"}},
    {21, {279, "error closing ftp file"}},
    {22, {280, "process interrupted"}},
    {23, {264, "no objects to load"}},
    {24, {281, "busy at the time of uploading"}},
    {25, {274, "error reading FTP file"}},
    {26, {0, ""}},
}};

// text-table kImportLines: treeview
constexpr std::array<std::pair<std::uint16_t, TextAddress>, 14> kImportLines{{
    {23, {65, "Error: creation of the main section"}},
    {24, {66, "Error: creaton of groups"}},
    {25, {67, "Error: input data format"}},
    {26, {68, "Error: writing plu into database"}},
    {27, {69, "Error: groups import"}},
    {28, {70, "Error: sections import"}},
    {29, {71, "Error: tare table import"}},
    {30, {76, "Import process in progress..."}},
    {31, {77, "Import successfully completed"}},
    {32, {73, "Error: import file"}},
    {33, {74, "Error: database backup creation"}},
    {34, {75, "Creating database backup..."}},
    {35, {72, "Error: processing loading interrupt file"}},
    {36, {208, "Error: specmessages import"}},
}};

} // namespace

// Linear search; the table covers kinds 0 to 18, so any other kind gives nullopt.
std::optional<TextAddress> objectKindName(int kind) {
    for (const KindEntry& entry : kKindNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return std::nullopt;
}

QString objectKindText(const localisation::TLanguageConvertor& language, int kind) {
    const std::optional<TextAddress> name = objectKindName(kind);
    // The single space keeps the line readable: a line prefix then ends in " :  ".
    if (!name)
        return QStringLiteral(" ");
    // text-ids: kKindNames
    return language.GetWideText(QLatin1String(kDmSection), name->number,
                                QString::fromUtf8(name->defaultText));
}

StatusLineText statusLineText(std::uint16_t status) {
    // Codes 6, 8, 10, 12, 13 and 17 are absent from kStatusLines and fall through to the default
    // below, as do all codes above 26.
    for (const StatusEntry& entry : kStatusLines) {
        if (entry.status == status)
            return entry.line;
    }
    // Unknown codes, and the free text of code 1001, count as errors.
    return {{0, ""}, status != 33 && status != 1002};
}

std::optional<TextAddress> statusLogText(std::uint16_t status) {
    // An entry with text number 0, as for code 26, counts as absent, so a suspended upload has no
    // log text.
    for (const auto& [code, text] : kLogTexts) {
        if (code == status && text.number != 0)
            return text;
    }
    return std::nullopt;
}

std::optional<TextAddress> importLineText(std::uint16_t code) {
    // Codes 30 and 31 are answered by handleImport before it looks here; 34 is looked up like the
    // error codes and gives "Creating database backup...".
    for (const auto& [importCode, text] : kImportLines) {
        if (importCode == code)
            return text;
    }
    return std::nullopt;
}

// Kinds 8, 13 and 16 of kKindNames, and 19, 22 and 23, which have no name there, get list lines in
// NotificationHandler but neither log rows nor mails.
bool isUnloggedKind(int kind) {
    return kind == 8 || kind == 13 || kind == 16 || kind == 19 || kind == 22 || kind == 23;
}

} // namespace zendra::core
