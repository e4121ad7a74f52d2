// Karvex: until the main window exists, the program opens its database, migrates it and reports.
#include "core/Store.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    kx::TKXStore& store = kx::SharedStore();
    if (!store.Open()) {
        std::fprintf(stderr, "Datenbank konnte nicht geöffnet werden: %s\n", qPrintable(store.LastError()));
        return 1;
    }
    std::printf("Datenbank: %s\n", qPrintable(store.FileName()));
    return 0;
}
