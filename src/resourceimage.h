// Images embedded in the program's resources.
#pragma once

#include <QPixmap>

// Reads a PNG image from the resources. The format is named and not
// detected, which spares Qt loading every image format plugin to probe it.
QPixmap ResourcePng(const QString &path);
