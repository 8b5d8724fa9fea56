// Reads a label format from a directory that holds the two label format files
// "F34.dat" and "F38.dat". File access only, no database; any thread.
#pragma once

#include <QString>
#include <optional>

namespace zendra::catalogue {

struct LabelFormatTexts {
    QString format34; // content of F34.dat, each line ended by CR LF
    QString format38; // content of F38.dat, likewise
};

// Both texts, or nullopt when either file is missing or unreadable.
std::optional<LabelFormatTexts> readLabelFormatDirectory(const QString& directory);

// True when the directory holds both files.
bool isLabelFormatDirectory(const QString& directory);

} // namespace zendra::catalogue
