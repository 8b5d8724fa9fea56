// zendra: the desktop application.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zendra"));
    QApplication::setApplicationVersion(QStringLiteral(ZENDRA_VERSION));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zendra"));
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}
