#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMainWindow>
#include <QScreen>
#include <cstdio>

namespace {
using EntryPoint = int (*)(QWidget* host);
}

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // data/ lives next to the program, wherever it is started from.
    const QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    QLibrary lib(QDir(dataDir).filePath(QStringLiteral("app.so")));
    auto entry = reinterpret_cast<EntryPoint>(lib.resolve("zarvela_main"));
    if (!entry) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(lib.errorString()));
        return 1;
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zarvela"));
    auto* host = new QWidget(&window);
    window.setCentralWidget(host);
    if (entry(host) != 0) return 1;
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return qapp.exec();
}
