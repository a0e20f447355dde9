/*
 * Exception types of the model, all built on the platform Exception. EAbortByUser and EJobFinished
 * descend from EUserException, the family for ends of work the user caused or asked for.
 * ECollectonException also keeps a pointer to the list it concerns, and EJobAlreadyActive descends
 * from EThreadsRunning.
 */
#pragma once

#include "platform/Exception.h"

class TMyCollection;

// Errors the user caused or asked for; the checker treats them as normal ends of work.
class EUserException : public Exception {
public:
    using Exception::Exception;
};

class EAbortByUser : public EUserException {
public:
    // The abort carries an empty message.
    EAbortByUser() : EUserException(QString()) {}
};

class EJobFinished : public EUserException {
public:
    EJobFinished() : EUserException(QStringLiteral("Opration finished")) {}
};

class ECollectonException : public Exception {
public:
    ECollectonException(QString message, TMyCollection* collection)
        : Exception(std::move(message)), FCollection(collection) {}
    TMyCollection* Collection() const { return FCollection; }

private:
    TMyCollection* FCollection;
};

class EThreadsRunning : public Exception {
public:
    using Exception::Exception;
};

class EJobAlreadyActive : public EThreadsRunning {
public:
    EJobAlreadyActive() : EThreadsRunning(QStringLiteral("Job is already running")) {}
};
