// Images embedded in the program's resources.
#pragma once

#include <QPixmap>

// A square image stored in the resources as raw RGBA bytes, 8 bits per
// channel, uncompressed: Qt takes the pixels as they stand, with no decoder
// and no image format plugin. A null pixmap when there is none.
QPixmap resourceRgba(const QString &path);
