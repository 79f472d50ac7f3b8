// Errors that the controls and the toolkit raise. Each carries the
// user-visible message as UTF-8, so that the application's error dialog can
// show it unchanged.
#pragma once

#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message);
    QString Message() const;
};

// A stored window description could not be found.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
};

// A stored window description could not be read or bound to its window class.
class EReadError : public Exception
{
public:
    using Exception::Exception;
};

// A grid was addressed outside its columns and rows.
class EGridException : public Exception
{
public:
    using Exception::Exception;
};
