// Screenshots of the windows for checking by eye: the window is rendered into
// a PNG in the build directory, and the test makes sure it drew something.
#pragma once
#include <QApplication>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>

namespace zendra::test {

inline void saveScreenshot(QWidget& window, const char* fileName) {
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    const QString path = QStringLiteral(ZENDRA_BINARY_DIR "/") + QString::fromLatin1(fileName);
    ASSERT_TRUE(image.save(path)) << fileName;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 8) << fileName << ": the window drew its controls and texts";
}

} // namespace zendra::test
