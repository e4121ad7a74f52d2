/*
 * Turns exceptions into text for the user. An error keeps its German template and its values
 * apart; the template is translated on request and filled afterwards, so the values are never
 * translated. Foreign exceptions go through a general template instead. Registration passes the
 * German and English pairs to the translations and keeps the German texts, without duplicates, in
 * one process-wide list.
 */
#include "core/Errors.h"

#include "core/Lang.h"

#include <QSet>

namespace kx {

namespace {

const char* const KEngineText = "Datenbankfehler: %1";
const char* const KForeignText = "Unerwarteter Fehler: %1";
const char* const KUnknownText = "Unbekannter Fehler";

// Ordered keeps the order of registration for callers; Known holds the same texts for the
// duplicate check.
struct TErrorTexts {
    QStringList Ordered;
    QSet<QString> Known;
};

TErrorTexts& ErrorTexts() {
    static TErrorTexts texts;
    return texts;
}

// The placeholder number at text[at] ('%' followed by 1..99), 0 when none starts there.
int PlaceholderAt(const QString& text, qsizetype at, qsizetype& length) {
    if (text[at] != u'%' || at + 1 >= text.size() || !text[at + 1].isDigit() || text[at + 1] == u'0')
        return 0;
    int number = text[at + 1].digitValue();
    length = 2;
    // A second digit always belongs to the number: "%12" is placeholder 12 with length 3, not
    // placeholder 1 followed by "2".
    if (at + 2 < text.size() && text[at + 2].isDigit()) {
        number = number * 10 + text[at + 2].digitValue();
        length = 3;
    }
    return number;
}

} // namespace

// FUtf8 is built from Message(), which reads FText and FArgs, so both must stay declared before
// it.
EKXError::EKXError(QString text, QStringList args)
    : FText(std::move(text)), FArgs(std::move(args)), FUtf8(Message().toStdString()) {}

QString EKXError::UserMessage() const {
    return FillPlaceholders(Tr(FText), FArgs);
}

QString EKXError::FillPlaceholders(const QString& text, const QStringList& args) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        const int number = PlaceholderAt(text, i, length);
        // With two values, "%3" fails this test; its "%" is copied as plain text and the scan goes
        // on at "3".
        if (number > 0 && number <= args.size()) {
            out += args[number - 1];
            i += length;
        } else {
            out += text[i++];
        }
    }
    return out;
}

EKXDatabase::EKXDatabase(QString engineMessage, int code)
    : EKXStore(QString::fromUtf8(KEngineText), {std::move(engineMessage)}), FCode(code) {}

QString UserMessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const EKXError*>(&error))
        return own->UserMessage();
    return EKXError::FillPlaceholders(Tr(KForeignText), {QString::fromUtf8(error.what())});
}

QString UserMessageOf(const std::exception_ptr& error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return UserMessageOf(e);
    } catch (...) {
        return Tr(KUnknownText);
    }
}

void RegisterErrorTexts(std::span<const char* const> pairs) {
    RegisterTranslations(pairs);
    TErrorTexts& texts = ErrorTexts();
    for (size_t i = 0; i < pairs.size(); i += 2) {
        const QString german = QString::fromUtf8(pairs[i]);
        if (!texts.Known.contains(german)) {
            texts.Known.insert(german);
            texts.Ordered << german;
        }
    }
}

QStringList RegisteredErrorTexts() {
    return ErrorTexts().Ordered;
}

void RegisterCoreErrorTexts() {
    // clang-format off
    RegisterErrorTexts({
        KEngineText, "Database error: %1",
        KForeignText, "Unexpected error: %1",
        KUnknownText, "Unknown error",
    });
    // clang-format on
}

} // namespace kx
