// Settings files with values in the settings library's streamed binary forms:
// recognised however they are spelt, never confused with texts the store wrote,
// and refused by the store without being decoded.
#include "platform/settings_store.h"
#include "platform/settings_value_forms.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace zendra::platform {
namespace {

// Whether the settings library itself reads some value of the file as something
// other than a text: what the recognition must never miss.
bool libraryDecodesAValue(const QString& path, const QByteArray& content) {
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(content);
    }
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        const QVariantList items =
            value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
        for (const QVariant& item : items) {
            if (item.typeId() != QMetaType::QString && item.typeId() != QMetaType::QStringList &&
                item.typeId() != QMetaType::QByteArray)
                return true;
        }
    }
    return false;
}

TEST(SettingsValueForms, RecognisedInEverySpelling) {
    test::TestEnvironment environment;
    const struct {
        const char* name;
        QByteArray file;
        bool streamed;
    } cases[] = {
        {"plain", "[A]\nx=@Variant(\\0\\0\\0\\x7f)\n", true},
        {"date-time", "[A]\nx=@DateTime(\\0\\0\\0\\x10)\n", true},
        {"blanks before", "[A]\nx =  \t@Variant(1)\n", true},
        {"quoted", "[A]\nx=\"@Variant(1)\"\n", true},
        {"after empty quotes", "[A]\nx=\"\"  @Variant(1)\n", true},
        {"after a comment with a quote", "[A]\n;\"\nx=@Variant(1)\n", true},
        {"list item", "[A]\nx=a, @Variant(1)\n", true},
        {"hex escaped at", "[A]\nx=\\x40Variant(1)\n", true},
        {"wrapping hex escape", "[A]\nx=\\x10040Variant(1)\n", true},
        {"octal escaped at", "[A]\nx=\\100Variant(1)\n", true},
        {"escaped letters", "[A]\nx=@\\x56\\x61riant(1)\n", true},
        {"quotes inside", "[A]\nx=@Var\"\"iant(1)\n", true},
        {"dropped escape", "[A]\nx=\\q@Var\\qiant(1)\n", true},
        {"continued line", "[A]\nx=@Var\\\r\niant(1)\n", true},
        // What the store writes for texts that begin with "@".
        {"doubled at", "[A]\nx=@@Variant(0)\n", false},
        {"tripled at", "[A]\nx=@@@DateTime(0)\n", false},
        {"quoted blank before", "[A]\nx=\" @Variant(1)\"\n", false},
        {"quoted list", "[A]\nx=\"a, @Variant(1)\"\n", false},
        {"in a comment", "[A]\nx=a ;@Variant(1)\n", false},
        {"text forms", "[A]\nx=@ByteArray(abc)\ny=@String(s)\nz=mail@host\n", false},
        {"written date", "[A]\nx=2026-12-13T03:00:00.000\n", false},
        {"empty", "", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(holdsStreamedValues(c.file), c.streamed) << c.name;
        // A fresh file each time: the library keeps files it has read.
        const QString path = environment.root() + QStringLiteral("/case%1.conf").arg(++index);
        EXPECT_EQ(libraryDecodesAValue(path, c.file), c.streamed) << c.name;
    }
}

TEST(SettingsValueForms, StoreRefusesTheFileWithoutDecodingIt) {
    // Values whose streams ask for gigabytes (a time zone name, a block of bytes),
    // the second in a file whose first section has a format error.
    const QByteArray files[] = {
        "[Communication]\nUploadInterval=5\n[General]\n"
        "Started=@DateTime(\\0\\0\\0\\x9\x90\x90\x90\x90\\1\\0\\0\\0)\n",
        "[Communication\nUploadInterval=5\n[General]\n"
        "Started=@DateTime(\\0\\0\\0\\X1\x85\x30\\0\\0b0\\0)\n",
    };
    for (const QByteArray& file : files) {
        test::TestEnvironment environment;
        SettingsStore store;
        // The store has read a sound file before: what it found there must not
        // carry over to the new contents.
        ASSERT_TRUE(store.writeInteger(QStringLiteral("Communication"),
                                       QStringLiteral("UploadInterval"), 7));
        ASSERT_EQ(
            store.readInteger(QStringLiteral("Communication"), QStringLiteral("UploadInterval"))
                .value,
            7);
        {
            QFile out(store.filePath());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(file);
        }
        EXPECT_FALSE(store.isUsable());
        ASSERT_EQ(store.problems().size(), 1);
        EXPECT_TRUE(store.problems().first().contains(QStringLiteral("not a valid settings file")));
        EXPECT_EQ(
            store.readInteger(QStringLiteral("Communication"), QStringLiteral("UploadInterval"))
                .status,
            ReadStatus::Missing);
        EXPECT_TRUE(store.valueNames(QStringLiteral("General")).isEmpty());
        // Never rewritten, so nothing of it is lost.
        EXPECT_FALSE(store.writeInteger(QStringLiteral("Communication"), QStringLiteral("X"), 1));
        EXPECT_FALSE(store.deleteKey(QStringLiteral("General")));
        QFile in(store.filePath());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), file);
    }
}

TEST(SettingsValueForms, TextsThatLookLikeStreamedFormsRoundTrip) {
    test::TestEnvironment environment;
    SettingsStore store;
    for (const QString& value : {QStringLiteral("@Variant(0)"), QStringLiteral("@DateTime(1)"),
                                 QStringLiteral("a, @Variant(1)"), QStringLiteral(" @Variant(1)"),
                                 QStringLiteral("a=@DateTime(1) "), QStringLiteral("@@x")}) {
        ASSERT_TRUE(store.writeString(QStringLiteral("Packer"), QStringLiteral("UserName"), value));
        EXPECT_EQ(store.readString(QStringLiteral("Packer"), QStringLiteral("UserName")).value,
                  value);
        EXPECT_TRUE(store.isUsable()) << value.toStdString();
    }
}

} // namespace
} // namespace zendra::platform
