#pragma once
// The program's exception families and the one way to turn any exception into the user's message.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <span>
#include <string>

namespace kx {

// Root of all of the program's own exceptions. It carries a German text with placeholders %1..%n,
// registered with its English pair through RegisterErrorTexts, and the values of the placeholders
// (a file name, the database engine's own message ...). The text is translated where the error is
// shown, so the user reads it in the UI language; the values, and with them any lower library's
// English text, are only filled in. Value type; any thread.
class EKXError : public std::exception {
public:
    explicit EKXError(QString text, QStringList args = {});
    EKXError(QString text, std::initializer_list<QString> args)
        : EKXError(std::move(text), QStringList(args)) {}

    const QString& Text() const noexcept { return FText; } // German, with its placeholders
    const QStringList& Args() const noexcept { return FArgs; }
    // The value of the last placeholder: by convention the lower layer's own message; empty without one.
    QString Detail() const { return FArgs.isEmpty() ? QString() : FArgs.back(); }
    // The German message with the values filled in (logs, reports, tests).
    QString Message() const { return FillPlaceholders(FText, FArgs); }
    // The message in the active language.
    QString UserMessage() const;
    const char* what() const noexcept override { return FUtf8.c_str(); } // Message as UTF-8

    // Replaces %1..%99 by the values in one pass, so a value that itself holds "%2" stays as it is.
    // A placeholder without a value stays in the text.
    static QString FillPlaceholders(const QString& text, const QStringList& args);

private:
    QString FText;
    QStringList FArgs;
    std::string FUtf8;
};

// Failures of the database store and the schema migration.
class EKXStore : public EKXError {
public:
    using EKXError::EKXError;
};

// An error reported by the database engine itself (syntax, constraint, busy, damaged file): the text
// "Datenbankfehler: %1" with the engine's message as its detail.
class EKXDatabase : public EKXStore {
public:
    EKXDatabase(QString engineMessage, int code);
    int Code() const noexcept { return FCode; } // SQLite extended result code
private:
    int FCode;
};

// The message of any exception for the user, in the active language: the family's translated text
// with its values; the text of a foreign exception only as the detail of "Unerwarteter Fehler: %1".
// The one call of every edge that shows an error (handlers, timers, start-up).
QString UserMessageOf(const std::exception& error);
// The same for an exception in flight, also one of no known type ("Unbekannter Fehler"); empty for null.
QString UserMessageOf(const std::exception_ptr& error);

// Records German error texts with their English pairs (German first, as RegisterTranslations): the
// pairs become translations and the German texts the registered error texts. Aborts the program with
// a message when the list has an odd count; a literal list with an odd count does not compile.
// Main thread, at start.
void RegisterErrorTexts(std::span<const char* const> pairs);
template <size_t N>
requires(N % 2 == 0) void RegisterErrorTexts(const char* const (&pairs)[N]) {
    RegisterErrorTexts(std::span<const char* const>(pairs, N));
}
// Every German error text registered so far, in the order of registration.
QStringList RegisteredErrorTexts();

// Registers the error texts of core. Called by RegisterCoreTexts.
void RegisterCoreErrorTexts();

} // namespace kx
