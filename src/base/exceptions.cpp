/*
 * Stores messages as UTF-8 and decodes them again on request.
 */
#include "base/exceptions.h"

Exception::Exception(const QString &message) : std::runtime_error(message.toStdString()) {}

QString Exception::Message() const
{
    return QString::fromUtf8(what());
}
