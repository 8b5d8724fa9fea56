// The Georgian font of the windows: in Georgian mode a window's texts, which
// are Unicode after loading, must be drawn with a font that has Mkhedruli
// letters at their Unicode positions, and Latin or Cyrillic parts of the same
// text must still get real glyphs (no empty boxes).
#include "localisation/language_convertor.h"
#include "ui/widgets/ui_texts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QTextLayout>
#include <QVBoxLayout>

namespace zendra::test {
namespace {

using ui::convertForm;
using ui::georgianFontFamily;

localisation::TLanguageConvertor languageOf(const char* file) {
    localisation::TLanguageConvertor language;
    language.LoadLanguageData(QByteArrayView(file));
    return language;
}

// Every glyph the text is shaped into, with the font that draws it.
std::vector<std::pair<QRawFont, quint32>> shapedGlyphs(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<std::pair<QRawFont, quint32>> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 index : run.glyphIndexes())
            glyphs.emplace_back(run.rawFont(), index);
    return glyphs;
}

class GeorgianFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        family_ = georgianFontFamily();
        if (family_.isEmpty())
            GTEST_SKIP() << "no font with Georgian letters is installed";
    }
    QString family_;
};

TEST_F(GeorgianFontTest, ChosenFamilyDeclaresGeorgianAndHasEveryMkhedruliLetter) {
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Georgian).contains(family_))
        << family_.toStdString();
    const QFontMetrics metrics{QFont(family_)};
    for (char16_t letter = 0x10D0; letter <= 0x10F0; ++letter)
        EXPECT_TRUE(metrics.inFont(QChar(letter))) << std::hex << int(letter);
}

TEST_F(GeorgianFontTest, GeorgianWindowDrawsEveryTextWithRealGlyphs) {
    const auto language = languageOf("!G\r\n@options\r\nG1 \xC0\r\n");
    ASSERT_TRUE(language.isGeorgian());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    convertForm(&window, language);

    ASSERT_FALSE(edit->font().families().isEmpty());
    EXPECT_EQ(edit->font().families().first(), family_) << "children inherit the window's font";

    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"Georgian", QString::fromUtf16(u"\u10EE\u10D0\u10ED\u10D0\u10DE\u10E3\u10E0\u10D8")},
        {"Latin catalogue name with Georgian",
         QString::fromUtf16(u"Khachapuri 500g \u10EE\u10D0\u10ED\u10D0\u10DE\u10E3\u10E0\u10D8")},
        {"Cyrillic with Georgian",
         QString::fromUtf16(u"\u0425\u043B\u0435\u0431 \u10DE\u10E3\u10E0\u10D8")},
    };
    for (const auto& c : cases) {
        const auto glyphs = shapedGlyphs(edit->font(), c.text);
        ASSERT_FALSE(glyphs.empty()) << c.name;
        for (const auto& [raw, index] : glyphs)
            EXPECT_NE(index, 0u) << c.name << ": an empty box drawn with "
                                 << raw.familyName().toStdString();
    }

    // The Georgian letters come from a font that has them at their Unicode
    // positions, not from a Latin font's glyphs.
    const QString word = QString::fromUtf16(u"\u10D0\u10D1\u10D2");
    for (const auto& [raw, index] : shapedGlyphs(edit->font(), word)) {
        EXPECT_TRUE(raw.supportsCharacter(QChar(0x10D0))) << raw.familyName().toStdString();
        EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Georgian).contains(raw.familyName()))
            << raw.familyName().toStdString();
    }
}

TEST_F(GeorgianFontTest, RussianWindowKeepsItsFont) {
    const auto language = languageOf("!R\r\n@options\r\nR1 x\r\n");
    ASSERT_FALSE(language.isGeorgian());
    QLabel window;
    const QFont before = window.font();
    convertForm(&window, language);
    EXPECT_EQ(window.font(), before);
}

} // namespace
} // namespace zendra::test
