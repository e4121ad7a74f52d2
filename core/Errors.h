#pragma once
// Base of the program's exception families: every failure carries a (German) user message.

#include <QString>
#include <exception>
#include <string>

namespace kx {

// Root of all of the program's own exceptions. The message is the text shown to the user
// (German, translated with Tr at the point where it is shown). Value type; any thread.
class EKXError : public std::exception {
public:
    explicit EKXError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

// Failures of the database store and the schema migration.
class EKXStore : public EKXError {
public:
    using EKXError::EKXError;
};

// An error reported by the database engine itself (syntax, constraint, busy, damaged file).
class EKXDatabase : public EKXStore {
public:
    EKXDatabase(QString message, int code) : EKXStore(std::move(message)), FCode(code) {}
    int Code() const noexcept { return FCode; } // SQLite extended result code
private:
    int FCode;
};

} // namespace kx
