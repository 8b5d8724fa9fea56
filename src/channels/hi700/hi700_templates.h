// Where the HI-700 templates live and the set this program ships: the directory
// hi700 under the work directory (the application's data directory by default),
// the check that all ten files are there, and the shipped set written into a
// work directory that has no hi700 directory yet. Files on disk are the
// installation's own and are never overwritten.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace zendra::channels::hi700 {

inline constexpr std::array<const char*, 10> kTemplateFiles{
    "PLU0.xml",    "PLU1.xml",  "PLU2.xml",        "Totals.xml",      "Ean13.xml",
    "Code128.xml", "AiXml.xml", "AiXmlFields.xml", "Ingredients.xml", "Text.xml"};

// "hi700/PLU0.xml": how a template is named in messages.
QString templateName(const QString& file);
QString templateDir(const QString& workDir);

// The templates missing from `workDir`, as named in messages, in the fixed order.
QStringList missingTemplates(const QString& workDir);

// Writes the shipped set when `workDir` has no hi700 directory; a directory that
// exists is left as it is, so a file the installation removed is reported, not
// silently replaced. False (and *error) when the set could not be written.
bool installShippedTemplates(const QString& workDir, QString* error = nullptr);

// The bytes of one shipped template ("PLU0.xml"); empty for an unknown name.
QByteArray shippedTemplate(const QString& file);

// Reads a template file whole; false when it cannot be read.
bool readTemplate(const QString& workDir, const QString& file, QByteArray* bytes);

} // namespace zendra::channels::hi700
