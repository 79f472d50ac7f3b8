#include "base/resourceimage.h"

#include <QImage>
#include <QResource>

#include <cmath>

QPixmap resourceRgba(const QString &path)
{
    const QResource resource(path);
    const int side = static_cast<int>(std::lround(std::sqrt(double(resource.size()) / 4)));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        qint64(side) * side * 4 != resource.size())
        return {};
    // The image only borrows the resource's bytes; the pixmap takes a copy.
    const QImage image(resource.data(), side, side, side * 4, QImage::Format_RGBA8888);
    return QPixmap::fromImage(image);
}
