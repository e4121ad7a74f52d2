// Karvex: until the main window exists, the program opens its database, migrates it and reports.
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Paths.h"
#include "core/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

namespace {

const bool KRegistered = [] {
    kx::RegisterTranslations({
        "Datenbank: %1",
        "Database: %1",
        "Schema-Version: %1",
        "Schema version: %1",
        "Datenbank konnte nicht geöffnet werden: %1",
        "The database could not be opened: %1",
    });
    return true;
}();

// "data=<folder>" moves every file of this run into that folder.
void ApplyDataArgument(const QStringList& arguments) {
    const QString prefix = QStringLiteral("data=");
    for (const QString& argument : arguments) {
        if (!argument.startsWith(prefix) || argument.size() == prefix.size())
            continue;
        const QString folder = QDir(argument.mid(prefix.size())).absolutePath();
        QDir().mkpath(folder);
        kx::TKXPaths::SetRootForTests(folder);
    }
}

void PrintLine(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    kx::SetLanguage(kx::NormalizeLanguage(QString()));
    ApplyDataArgument(QCoreApplication::arguments().mid(1));

    kx::TKXStore& store = kx::SharedStore();
    if (!store.Open()) {
        PrintLine(stderr, kx::Tr("Datenbank konnte nicht geöffnet werden: %1").arg(store.LastError()));
        return 1;
    }
    try {
        kx::MigrateSchema(store);
        PrintLine(stdout, kx::Tr("Datenbank: %1").arg(QDir::toNativeSeparators(store.FileName())));
        PrintLine(stdout, kx::Tr("Schema-Version: %1").arg(kx::SchemaVersion(store)));
    } catch (const kx::EKXError& e) {
        // The migration's messages have no English pairs and are shown as written.
        PrintLine(stderr, e.Message());
        return 1;
    } catch (const std::exception& e) {
        PrintLine(stderr, QString::fromUtf8(e.what()));
        return 1;
    }
    store.Close();
    return 0;
}
