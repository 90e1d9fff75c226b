#include <QLabel>
#include <QWidget>

// The entry point the runner calls once the window exists: it builds the application
// inside the given host widget and returns 0, or another value when it cannot start.
extern "C" __attribute__((visibility("default"))) int zarvela_main(QWidget* host) {
    if (!host) return 1;
    auto* label = new QLabel(QStringLiteral("زرفيلا"), host);
    label->setAlignment(Qt::AlignCenter);
    return 0;
}
