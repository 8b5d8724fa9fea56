// Parser of the language file: line classification, entry splitting and the
// choice between UTF-8 and the 8-bit code pages of older files.
#include "localisation/language_table.h"

#include "platform/codepages.h"

#include <QList>
#include <QStringDecoder>

#include <optional>

namespace zendra::localisation {
namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

QByteArrayView trimmed(QByteArrayView line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlankOrControl(line[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}

// Lines split at CR, LF and NUL (the built-in copy of the file ends with a NUL).
QList<QByteArrayView> splitLines(QByteArrayView content) {
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= content.size(); ++i) {
        if (i == content.size() || content[i] == '\r' || content[i] == '\n' || content[i] == '\0') {
            if (i > start)
                lines.append(content.sliced(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

bool hasNonAscii(QByteArrayView bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

std::optional<QString> decodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A file without the byte-order mark is taken as UTF-8 when most of its
// non-ASCII lines are valid UTF-8. Windows-1251 and Georgian-PS text almost
// never is (a letter byte >= 0xC0 is followed by another letter, not by a
// continuation byte), so older files stay 8-bit, while a UTF-8 file that lost
// its mark in an editor, or has one broken line, stays UTF-8.
bool looksLikeUtf8(const QList<QByteArrayView>& lines) {
    int valid = 0;
    int invalid = 0;
    for (QByteArrayView line : lines) {
        if (!hasNonAscii(line))
            continue;
        if (decodeUtf8(line))
            ++valid;
        else
            ++invalid;
    }
    return valid > invalid;
}

class Parser {
public:
    Parser(LanguageTable& table, bool utf8, std::optional<LanguageMode> only)
        : table_(table), utf8_(utf8), only_(only) {
        if (only_)
            mode_ = *only_;
    }

    void parseLine(QByteArrayView rawLine) {
        const QByteArrayView line = trimmed(rawLine);
        if (line.isEmpty())
            return;
        const char kind = line[0];
        // Entries of the other language, or before any section, are never used:
        // left before any decoding (about half the lines of a two-language file).
        if ((kind == 'R' || kind == 'G') && (languageOf(kind) != mode_ || current_ == nullptr))
            return;
        // A UTF-8 line is decoded once, checked and split as text: the blank that
        // ends a key is ASCII and never part of a longer sequence.
        std::optional<QString> text;
        if (utf8_) {
            text = decodeUtf8(line);
            if (!text)
                return; // a broken line must not show garbage: its texts keep their defaults
        }
        const QByteArrayView rest = line.sliced(1);
        switch (kind) {
        case '!':
            if (only_)
                break;
            if (rest.startsWith('G'))
                mode_ = LanguageMode::Georgian;
            else if (rest.startsWith('R'))
                mode_ = LanguageMode::Russian;
            break;
        case '@':
            selectSection(text ? text->sliced(1) : decode(rest, LanguageMode::Russian));
            break;
        case 'R':
        case 'G':
            if (text)
                addEntry(QStringView(*text).sliced(1));
            else
                addEntry(rest, languageOf(kind));
            break;
        default:
            break;
        }
    }

    LanguageMode mode() const { return mode_; }

private:
    QString decode(QByteArrayView bytes, LanguageMode language) const {
        return language == LanguageMode::Georgian ? platform::fromGeorgianPs(bytes)
                                                  : platform::fromWindows1251(bytes);
    }

    void selectSection(const QString& name) {
        const QString folded = name.toLower();
        if (!table_.sections.contains(folded)) {
            table_.sections.insert(folded, {});
            table_.sectionOrder.append(name);
        }
        current_ = &table_.sections[folded];
    }

    static LanguageMode languageOf(char kind) {
        return kind == 'G' ? LanguageMode::Georgian : LanguageMode::Russian;
    }

    // An entry of an 8-bit file, decoded by its language's code page.
    void addEntry(QByteArrayView rest, LanguageMode language) {
        const qsizetype blank = rest.indexOf(' ');
        if (blank <= 0)
            return; // no text, or no key
        // The split is on bytes: the blank is ASCII in every encoding read here.
        const QString key = decode(rest.first(blank), language).toLower();
        current_->insert(key, decode(rest.sliced(blank + 1), language));
    }

    // An entry of a UTF-8 file, already decoded.
    void addEntry(QStringView rest) {
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        if (blank <= 0)
            return; // no text, or no key
        current_->insert(rest.first(blank).toString().toLower(), rest.sliced(blank + 1).toString());
    }

    LanguageTable& table_;
    const bool utf8_;
    const std::optional<LanguageMode> only_;
    LanguageMode mode_ = LanguageMode::Russian;
    QHash<QString, QString>* current_ = nullptr;
};

} // namespace

namespace {

LanguageTable parse(QByteArrayView content, std::optional<LanguageMode> only) {
    LanguageTable table;
    bool utf8 = false;
    if (content.startsWith(kUtf8Bom)) {
        content = content.sliced(kUtf8Bom.size());
        utf8 = true;
    }
    const QList<QByteArrayView> lines = splitLines(content);
    if (!utf8)
        utf8 = looksLikeUtf8(lines);
    Parser parser(table, utf8, only);
    for (QByteArrayView line : lines)
        parser.parseLine(line);
    table.mode = parser.mode();
    return table;
}

} // namespace

LanguageTable parseLanguageFile(QByteArrayView content) {
    return parse(content, std::nullopt);
}

LanguageTable parseLanguageFile(QByteArrayView content, LanguageMode only) {
    return parse(content, only);
}

} // namespace zendra::localisation
