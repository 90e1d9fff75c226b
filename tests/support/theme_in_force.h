#pragma once

// The application's theme, style sheet and all, in force for one test; the next test starts
// without it. Sizes that the theme's padding and borders change are checked under it.

#include <QApplication>

#include "ui/theme.h"

namespace zv::test {

struct ThemeInForce {
    ThemeInForce() { applyTheme(buildTheme(appPalettes()[0])); }
    ~ThemeInForce() { qApp->setStyleSheet(QString()); }
    ThemeInForce(const ThemeInForce&) = delete;
    ThemeInForce& operator=(const ThemeInForce&) = delete;
};

}  // namespace zv::test
