// Line lists of the scale records (product names, ingredient, message and shop
// texts): per line a font code (U8), the text length n (U8) and n + 1 text bytes,
// the last being 0x0D when another line of the list follows and 0x0C on the last.
// An empty first line always goes as one blank; the rules differ in what they do
// with later empty lines. Pure functions; any thread.
#pragma once

#include "scalelink/record_text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

namespace zendra::scalelink {

enum class EmptyLineRule {
    UpToFirstEmpty, // the list ends before the first empty line (product names)
    GapFilling,     // inner empty lines become one blank, trailing ones are dropped
    Skipping,       // empty lines are left out; a line before a gap ends with 0x0C
    Compacting,     // filled lines move up over empty ones, then as UpToFirstEmpty
};

using TextEncoding = std::function<QByteArray(QStringView)>;

// Appends the list and returns the bytes it took (sum of n + 3 per line), or
// nullopt when a converted line is longer than 255 bytes. `fonts` holds one code
// per text position.
std::optional<int> appendLineList(RecordText& out, std::span<const QString> texts,
                                  std::span<const int> fonts, EmptyLineRule rule,
                                  const TextEncoding& encode);

} // namespace zendra::scalelink
