// Fonts for the tests of how the grids fit their rows.
#pragma once

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include <optional>

// A font whose text height is exactly textHeight pixels: of the default
// family if it has one, else of any installed family.
inline std::optional<QFont> fontWithTextHeight(int textHeight)
{
    QFont font = QApplication::font();
    for (const QString &family : QStringList{font.family()} + QFontDatabase::families()) {
        font.setFamily(family);
        for (int pixelSize = 6; pixelSize < 60; ++pixelSize) {
            font.setPixelSize(pixelSize);
            if (QFontMetrics(font).height() == textHeight)
                return font;
        }
    }
    return std::nullopt;
}
