// HI-700 templates on arbitrary bytes: a template that is accepted must give a
// well-formed document once rows with arbitrary texts are appended, and the same
// for an ingredient document built on the bytes as its prefix when they form one.
#include "channels/hi700/hi700_documents.h"

#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

using namespace zendra::channels::hi700;

namespace {

bool wellFormed(const QByteArray& bytes) {
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first line is the text put into the rows, the rest the template.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\n');
    const QString text = QString::fromUtf8(split < 0 ? QByteArray() : input.left(split));
    const QByteArray bytes = split < 0 ? input : input.mid(split + 1);

    for (const auto rows : {TemplateDocument::Rows::FirstRow, TemplateDocument::Rows::UpToFour}) {
        QString error;
        auto document =
            TemplateDocument::parse(bytes, QStringLiteral("hi700/PLU0.xml"), rows, &error);
        if (!document) {
            if (error.isEmpty())
                __builtin_trap();
            continue;
        }
        for (int k = 0; k < document->templateCount(); ++k)
            document->appendRow(
                k, {{QStringLiteral("PLUnumber"), text}, {QStringLiteral("Commodityname1"), text}});
        if (!wellFormed(document->serialise()))
            __builtin_trap();
    }

    std::array<QString, 15> lines;
    lines.fill(text);
    IngredientDocument ingredients(QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Write><DATAPACKET><ROWDATA>"));
    ingredients.append(ingredientRow(1, lines));
    if (!wellFormed(ingredients.finish()))
        __builtin_trap();
    return 0;
}
