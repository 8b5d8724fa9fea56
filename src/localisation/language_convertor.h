// The language of every visible text: one TLanguageConvertor for the whole run,
// created before the first window and passed by reference to whoever shows texts.
//
// A text has an English default and an address (section name, number). The
// language file holds the Russian and Georgian translations; one language is
// loaded at start, and every lookup falls back to the caller's default when the
// file has no (or an empty) entry. All texts are held as Unicode.
//
// Threads: LoadLanguageFile runs once, before any other thread reads. After that
// the data never changes, so GetText/GetWideText/mode() may be called from any
// thread at the same time without a lock.
#pragma once

#include "localisation/language_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace zendra::localisation {

// Name of the language file, the same for the GUI and zendra-cli.
inline constexpr const char* kLanguageFileName = "zendra.lng";
// Qt resource that carries the shipped language file.
inline constexpr const char* kLanguageResource = ":/localisation/zendra.lng";

// Where the language file lives: beside the executable when a file of that name
// exists there, else $XDG_CONFIG_HOME/Kalvex/zendra.lng. In the latter case a
// missing file is written from the built-in resource; a failure to write is
// ignored (every text then shows its default). A file that exists is never
// overwritten, so local edits survive. Returns the path to load.
QString provideLanguageFile();
// The same with the executable's directory given (tests).
QString provideLanguageFile(const QString& executableDir);
// The shipped language file as carried in the executable (empty if missing).
QByteArray builtInLanguageFile();

class TLanguageConvertor {
public:
    // Empty: every lookup gives its default, mode Russian.
    TLanguageConvertor() = default;
    // Loads the given file at once (see LoadLanguageFile).
    explicit TLanguageConvertor(const QString& fileName);

    // Reads the language file, replacing whatever was loaded. Never fails: a
    // missing or unreadable file leaves the entries read so far (none when it
    // cannot be opened). Not safe while other threads read.
    void LoadLanguageFile(const QString& fileName);
    // The same from bytes already in memory (tests, the built-in resource).
    void LoadLanguageData(QByteArrayView content);

    // The entry's text, or defaultText when the section or key is missing or the
    // text is empty. Section names and keys compare without regard to case.
    QString GetText(const QString& section, const QString& key, const QString& defaultText) const;
    QString GetText(const QString& section, int number, const QString& defaultText) const;
    // The same lookup for texts that are shown through Unicode controls; kept as
    // its own name because callers distinguish the two. Texts are Unicode here.
    QString GetWideText(const QString& section, const QString& key,
                        const QString& wideDefault) const;
    QString GetWideText(const QString& section, int number, const QString& wideDefault) const;

    // Georgian-PS bytes to Unicode, one UTF-16 unit per byte.
    static QString ToUnicodeGeorgian(QByteArrayView text);

    LanguageMode mode() const { return table_.mode; }
    bool isGeorgian() const { return table_.mode == LanguageMode::Georgian; }
    QString fileName() const { return fileName_; }
    // Section names as written in the file, in order of first appearance.
    QStringList sectionNames() const { return table_.sectionOrder; }

private:
    QString fileName_;
    LanguageTable table_;
};

} // namespace zendra::localisation
