// Texts of the browser page; see web_texts.h.
#include "http/web_texts.h"

#include "catalogue/device_type_texts.h"
#include "printing/upload_log_texts.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace zendra::http {
namespace {

// key becomes the JSON name the page uses, number is the entry under section webpage, and english
// is the default returned when the language file has no text for it.
struct PageText {
    const char* key;
    int number;
    const char* english;
};

// text-table kPageTexts: webpage
constexpr PageText kPageTexts[] = {
    {"title", 1, "Zendra devices"},
    {"login_title", 2, "Log in"},
    {"user", 3, "User"},
    {"password", 4, "Password"},
    {"login", 5, "Log in"},
    {"logout", 6, "Log out"},
    {"wrong_password", 7, "Wrong user name or password"},
    {"too_many", 8, "Too many failed log-ins. Try again in %1 s."},
    {"session_ended", 9, "Your session has ended. Please log in again."},
    {"reconnecting", 10, "The server cannot be reached; reconnecting..."},
    {"reconnected", 11, "Connected again"},
    {"search", 12, "Search by name or address"},
    {"type", 13, "Type"},
    {"state", 14, "State"},
    {"failed_only", 15, "Failed only"},
    {"all", 16, "All"},
    {"number", 17, "Number"},
    {"name", 18, "Name"},
    {"address", 19, "Address"},
    {"last_job", 20, "Last job"},
    {"result", 21, "Result"},
    {"time", 22, "Time"},
    {"sent", 23, "Sent"},
    {"skipped", 24, "Skipped"},
    {"progress", 25, "Progress"},
    {"answering", 26, "Answering"},
    {"not_answering", 27, "Not answering"},
    {"busy", 28, "Busy"},
    {"unknown", 29, "Unknown"},
    {"upload_changed", 30, "Upload changes"},
    {"upload_full", 31, "Upload everything"},
    {"retry_failed", 32, "Retry failed"},
    {"stop_job", 33, "Stop the job"},
    {"confirm_upload", 34, "Upload changes to %1 devices?"},
    {"confirm_full", 35, "Upload everything to %1 devices?"},
    {"confirm_retry", 36, "Retry the %1 failed devices?"},
    {"confirm_stop", 37, "Stop the running job?"},
    {"started", 38, "Job %1 started"},
    {"engine_busy", 39, "The engine is busy with another job"},
    {"stopping", 40, "The job is being stopped"},
    {"job_done", 41, "Job finished: %1 succeeded, %2 failed"},
    {"no_right", 42, "You may look, but not start jobs"},
    {"this_engine", 43, "Served by this engine"},
    {"other_engines", 44, "Other engines"},
    {"page_of", 45, "Page %1 of %2"},
    {"previous", 46, "Previous"},
    {"next", 47, "Next"},
    {"select_all", 48, "Select all shown"},
    {"select_device", 49, "Select device %1"},
    {"device", 50, "Device %1"},
    {"upload_log", 51, "Upload log"},
    {"sales_totals", 52, "Last sales totals"},
    {"sales_chart", 53, "Sales of the last 30 days"},
    {"plu", 54, "PLU"},
    {"quantity", 55, "Quantity"},
    {"weight", 56, "Weight"},
    {"amount", 57, "Amount"},
    {"back", 58, "Back to all devices"},
    {"no_sales", 59, "No sales in the last 30 days"},
    {"language", 60, "Language"},
    {"cancel", 61, "Cancel"},
    {"ok", 62, "OK"},
    {"devices_count", 63, "%1 devices"},
    {"object", 64, "Object"},
    {"never", 65, "never"},
    {"error", 66, "Error: %1"},
    {"selected", 67, "%1 selected"},
    {"filters", 68, "Filters"},
    {"open_device", 69, "Open device %1"},
    {"no_devices", 70, "No devices match"},
    {"day", 71, "Day"},
};

// Status codes of the upload log the page may meet.
constexpr int kHighestStatus = 40;

// The file is taken by value, so the caller's bytes stay unchanged. Only a "!R" starting in the
// first 8 bytes is altered. With "!R" at index 3, byte 4 becomes the mode. Without one, the data
// is returned as is.
QByteArray withMode(QByteArray file, char mode) {
    const qsizetype marker = file.indexOf("!R");
    if (marker >= 0 && marker < 8)
        file[marker + 1] = mode;
    return file;
}

} // namespace

// The same shipped bytes are loaded twice, differing only in the mode character. english_ is never
// loaded, so its lookups always return the defaults.
WebTexts::WebTexts() {
    const QByteArray shipped = localisation::builtInLanguageFile();
    russian_.LoadLanguageData(withMode(shipped, 'R'));
    georgian_.LoadLanguageData(withMode(shipped, 'G'));
}

// The comparison is case-sensitive: "RU" or "ru-RU" falls through to English.
const localisation::TLanguageConvertor& WebTexts::convertor(const QString& language) const {
    if (language == QLatin1String("ru"))
        return russian_;
    if (language == QLatin1String("ka"))
        return georgian_;
    return english_;
}

QJsonObject WebTexts::texts(const QString& language) const {
    const localisation::TLanguageConvertor& texts = convertor(language);
    QJsonObject page;
    for (const PageText& entry : kPageTexts)
        // text-ids: kPageTexts
        page.insert(QLatin1String(entry.key), texts.GetText(QStringLiteral("webpage"), entry.number,
                                                            QString::fromUtf8(entry.english)));
    // Status texts are given for every code from 0 to kHighestStatus inclusive, 41 entries,
    // whether or not the log defines a text for each.
    const catalogue::reports::UploadLogTexts log = printing::uploadLogTexts(texts);
    QJsonObject statuses;
    for (int status = 0; status <= kHighestStatus; ++status)
        statuses.insert(QString::number(status), log.resultText(status));
    QJsonObject types;
    // Device types are keyed by their position in kDeviceTypeTexts, counted from 0, not by the
    // entry's number, and read from section setup.
    int code = 0;
    for (const catalogue::DeviceTypeText& entry : catalogue::kDeviceTypeTexts)
        // text-ids: kDeviceTypeTexts
        types.insert(QString::number(code++), texts.GetText(QStringLiteral("setup"), entry.number,
                                                            QString::fromUtf8(entry.text)));
    // The choice is told apart by object address. Any language that fell back to English is
    // reported as "en", so "fr" or "" comes back as "en".
    const QString chosen = &texts == &english_ ? QStringLiteral("en") : language;
    return QJsonObject{{QStringLiteral("lang"), chosen},
                       {QStringLiteral("texts"), page},
                       {QStringLiteral("status"), statuses},
                       {QStringLiteral("types"), types}};
}

// "fr-CH, ru;q=0.8, en-US;q=0.9" keeps ru (0.8) and en (0.9), drops fr, and returns "en". Tags are
// lowercased first, so "RU" is accepted; "*" never matches.
QString WebTexts::chooseLanguage(const QByteArray& acceptLanguage) {
    struct Choice {
        QString language;
        double weight;
        int order;
    };
    std::vector<Choice> choices;
    int order = 0;
    for (const QByteArray& part : acceptLanguage.split(',')) {
        const QList<QByteArray> pieces = part.trimmed().split(';');
        const QString tag = QString::fromLatin1(pieces.value(0).trimmed()).toLower();
        double weight = 1.0;
        // When a part has several q= parameters, the last one wins. A value that does not parse
        // gives 0, which drops the part.
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            const QByteArray parameter = pieces[i].trimmed();
            if (parameter.startsWith("q="))
                weight = parameter.mid(2).toDouble();
        }
        const QString primary = tag.section(QLatin1Char('-'), 0, 0);
        // q=0 means the header refuses that language, so it is never chosen. Duplicates are kept
        // and are harmless.
        if (weight > 0 && (primary == QLatin1String("ru") || primary == QLatin1String("ka") ||
                           primary == QLatin1String("en")))
            choices.push_back({primary, weight, order++});
    }
    // The sort is stable, so among equal weights the order in the header decides: "ka, ru" gives
    // "ka".
    std::stable_sort(choices.begin(), choices.end(),
                     [](const Choice& a, const Choice& b) { return a.weight > b.weight; });
    return choices.empty() ? QStringLiteral("en") : choices.front().language;
}

} // namespace zendra::http
