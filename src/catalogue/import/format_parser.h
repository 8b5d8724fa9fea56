// The six exchange-file formats, one small parser class each behind one
// interface. A parser is a pure function from a file's bytes to its records:
// it never touches the database or the file system, so it can be fuzzed alone.
//
// Formats 0, 1 and 5 share the line-kind dispatch of KindLineParser (the first
// character of a line says what it holds); FOLMART and the two ATICA formats
// carry product lines only.
#pragma once

#include "catalogue/import/import_records.h"
#include "catalogue/import/parse_options.h"

#include <QByteArray>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace zendra::catalogue::import {

struct DecodedLine;

class FormatParser {
public:
    virtual ~FormatParser() = default;
    virtual FileParse parse(const QByteArray& bytes) const = 0;
};

// The parser of options.format; null for a format number that does not exist.
std::unique_ptr<FormatParser> makeFormatParser(const ParseOptions& options);

// The text fields of a product line before they are read as numbers: views into
// the line.
struct ProductFieldTexts {
    QStringView barcode, article, department, group, goodsType, priceBase, price, date, tare;
    QStringView sellTime, barcodeFormat, labelFormat;
};

// A record parser's verdict: parsed (or deliberately ignored), or the reason why
// the line carries no usable record.
using RecordResult = std::optional<QString>;
inline const RecordResult kParsed = std::nullopt;

// Formats whose lines start with a kind: "A"/"22" product, "B"/"11" group,
// "T" department, "R" tare, "D" deletion, "S" block, "M" message, "33" and "1x"
// ignored, Ctrl-Z end of data; anything else fails the read.
class KindLineParser : public FormatParser {
public:
    explicit KindLineParser(ParseOptions options) : options_(options) {}
    FileParse parse(const QByteArray& bytes) const override;

protected:
    // A file of at least twice as many lines is read by two threads.
    static constexpr std::size_t kLinesPerThread = 5000;

    FileParse parseLines(const DecodedLine* begin, const DecodedLine* end) const;
    // Kinds a format has no parser for are ignored (the default).
    virtual RecordResult parseProduct(QStringView record, int line, ImportLines& out) const = 0;
    virtual RecordResult parseGroup(QStringView, int, ImportLines&) const { return kParsed; }
    virtual RecordResult parseDepartment(QStringView, int, ImportLines&) const { return kParsed; }
    virtual RecordResult parseTare(QStringView, int, ImportLines&) const { return kParsed; }
    virtual RecordResult parseMessage(QStringView, int, ImportLines&) const { return kParsed; }
    // Deletion and block lines are separated fields in every format.
    RecordResult parseDeletion(QStringView record, int line, ImportLines& out) const;
    RecordResult parseBlock(QStringView record, int line, ImportLines& out) const;

    // Shared tail of a product record: article cut to 15 characters with the
    // group prefix applied.
    QString articleOf(QStringView field, int group) const;
    QString rest(const QStringList& fields, qsizetype from) const;
    // Reads the fields shared by the simple and CSV layouts into the record.
    RecordResult readProductFields(const ProductFieldTexts& texts, ProductRecord& record) const;

    const ParseOptions options_;
};

// Format 0: fixed-width records.
class SimpleFormatParser : public KindLineParser {
public:
    using KindLineParser::KindLineParser;

protected:
    RecordResult parseProduct(QStringView record, int line, ImportLines& out) const override;
    RecordResult parseGroup(QStringView record, int line, ImportLines& out) const override;
    RecordResult parseDepartment(QStringView record, int line, ImportLines& out) const override;
    RecordResult parseTare(QStringView record, int line, ImportLines& out) const override;
};

// Format 1: separated fields.
class CsvFormatParser : public KindLineParser {
public:
    using KindLineParser::KindLineParser;

protected:
    RecordResult parseProduct(QStringView record, int line, ImportLines& out) const override;
    RecordResult parseGroup(QStringView record, int line, ImportLines& out) const override;
    RecordResult parseDepartment(QStringView record, int line, ImportLines& out) const override;
    RecordResult parseTare(QStringView record, int line, ImportLines& out) const override;
    RecordResult parseMessage(QStringView record, int line, ImportLines& out) const override;
};

// Format 5: the Velmar CSV layout.
class VelmarFormatParser : public KindLineParser {
public:
    using KindLineParser::KindLineParser;

protected:
    RecordResult parseProduct(QStringView record, int line, ImportLines& out) const override;
    RecordResult parseGroup(QStringView record, int line, ImportLines& out) const override;
};

// Format 2: lines "0" + a fixed-width product record.
class FolmartFormatParser : public FormatParser {
public:
    explicit FolmartFormatParser(ParseOptions options) : options_(options) {}
    FileParse parse(const QByteArray& bytes) const override;

private:
    const ParseOptions options_;
};

// Formats 3 and 4: only lines of exactly 120 characters carry products; the
// groups and departments they name are collected.
class AticaLineParser : public FormatParser {
public:
    explicit AticaLineParser(ParseOptions options) : options_(options) {}
    FileParse parse(const QByteArray& bytes) const override;

protected:
    // Adds the record of one 120-character line, or says why it has none.
    virtual RecordResult parseRecord(QStringView line, int number, ImportLines& out) const = 0;

    const ParseOptions options_;
};

// Format 3: ATICA.
class AticaFormatParser : public AticaLineParser {
public:
    using AticaLineParser::AticaLineParser;

protected:
    RecordResult parseRecord(QStringView line, int number, ImportLines& out) const override;
};

// Format 4: ATICA new, with "M" (add or change) and "D" (deleted) records.
class AticaNewFormatParser : public AticaLineParser {
public:
    using AticaLineParser::AticaLineParser;

protected:
    RecordResult parseRecord(QStringView line, int number, ImportLines& out) const override;
};

} // namespace zendra::catalogue::import
