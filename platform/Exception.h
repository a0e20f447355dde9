#pragma once

#include <QString>
#include <exception>
#include <string>

// The program's exception base: every error the program raises carries a message text.
class Exception : public std::exception {
public:
    explicit Exception(QString message = {});
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

// A value could not be converted (bad number text, incompatible assignment).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A virtual operation that a derived class had to supply was called on the base.
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception(QStringLiteral("Abstract Error")) {}
};

// Reading or writing a stream or file failed.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
