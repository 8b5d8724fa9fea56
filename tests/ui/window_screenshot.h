// Screenshots of windows for checking by eye: the window is drawn offscreen into
// a PNG in the build directory; the test checks that it drew something.
#pragma once

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>

namespace zendra::test {

inline void saveScreenshot(QWidget& window, const char* fileName) {
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    const QString path = QStringLiteral(ZENDRA_BINARY_DIR "/") + QString::fromLatin1(fileName);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 8) << fileName << ": the window drew its controls and texts";
}

} // namespace zendra::test
