/*
 * Decodes a PNG into a pixmap in one pass.
 */
#include "resourceimage.h"

#include <QImageReader>

QPixmap ResourcePng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    // A failed read yields a null pixmap, without an exception.
    return QPixmap::fromImage(reader.read());
}
