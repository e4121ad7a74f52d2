#include "core/Lang.h"

#include <QHash>
#include <atomic>

namespace kx {

namespace {
QHash<QString, QString>& Table() {
    static QHash<QString, QString> table;
    return table;
}
std::atomic<bool> GEnglish{false};
} // namespace

QString Tr(const QString& german) {
    if (!GEnglish.load())
        return german;
    const auto it = Table().constFind(german);
    return it == Table().constEnd() ? german : *it;
}

QString Tr(const char* german) {
    return Tr(QString::fromUtf8(german));
}

void RegisterTranslations(std::initializer_list<const char*> pairs) {
    const auto* it = pairs.begin();
    for (; it + 1 < pairs.end(); it += 2)
        Table().insert(QString::fromUtf8(it[0]), QString::fromUtf8(it[1]));
}

bool IsEnglish() {
    return GEnglish.load();
}

void SetLanguage(const QString& code) {
    GEnglish.store(code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0);
}

} // namespace kx
