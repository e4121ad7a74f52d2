/*
 * Proves a database file by putting a row through a full write, close, reopen and read cycle, and
 * collects the outcome as report lines. RunSelfTest owns the store and the report and lends both
 * to TSelfTestRun, whose steps build on each other and must keep their order. A step that cannot
 * go on raises, which ends the run and becomes one failed line. The two checks return false
 * instead, so the run still reaches the removal of its row. The platform functions supply the
 * first report line.
 */
#include "core/SelfTest.h"

#include "core/Errors.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Money.h"
#include "core/Store.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSysInfo>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace kx {

namespace {

const QString KOk = QStringLiteral("OK  ");
const QString KFailed = QStringLiteral("FEHLER  ");
// 12,345.6789 in raw ten-thousandths, and a name that needs more than one byte per character.
constexpr int64_t KTestPriceRaw = 123456789;
const QString KTestName = QStringLiteral("Selbsttest \u00DC\u20AC\u00DF");

// The class name of an exception without its namespace ("EKXStore"), as the report shows it.
QString ClassNameOf(const std::exception& e) {
    // __cxa_demangle returns a buffer from malloc, so the pointer frees it with std::free, not
    // delete. A nonzero status leaves the raw type name in use. For example "kx::EKXStore" loses
    // its four leading characters, while "std::bad_alloc" stays whole.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : typeid(e).name());
    return name.startsWith(QLatin1String("kx::")) ? name.mid(4) : name;
}

// The steps between opening and removing the test row; every failure raises.
class TSelfTestRun {
public:
    TSelfTestRun(TKXStore& store, QStringList& lines) : FStore(store), FLines(lines) {}

    // The store is closed before the file is checked, and the values are then read through a new
    // opening rather than the one that wrote them. Both results are kept until the end so that a
    // failed check does not skip the removal of the row.
    bool Run() {
        OpenFirst();
        MigrateAndCount();
        WriteTestVehicle();
        FStore.Close();
        const bool encrypted = CheckEncrypted();
        Reopen();
        const bool matches = ReadBack();
        RemoveTestVehicle();
        return encrypted && matches;
    }

private:
    // The heading first, then the store's own reason (a wrong key, a damaged file, the engine's text).
    void OpenFirst() {
        // Open reports failure through its return value. Raising here stops the later steps, which
        // all need an open store.
        if (!FStore.Open())
            throw EKXStore(QStringLiteral("Datenbank konnte nicht geöffnet werden: %1"),
                           {Tr(FStore.LastError())});
        FLines << KOk + Tr("Datenbank geöffnet");
    }

    void MigrateAndCount() {
        MigrateSchema(FStore);
        const int64_t tables = FStore.ScalarInt(
            QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), {}, 0);
        FLines << KOk + Tr("Schema-Version") + QLatin1Char(' ') + QString::number(SchemaVersion(FStore)) +
                      QStringLiteral(", ") + Tr("Tabellen") + QLatin1Char(' ') + QString::number(tables);
    }

    void WriteTestVehicle() {
        const QString now = NowUtcIso();
        // The amount is written as a Currency built from the raw number, and ReadBack compares the
        // stored integer with that same number, so no rounding can hide a difference.
        FStore.Exec(
            QStringLiteral("INSERT INTO vehicle (id, vehicle_type_id, name, purchase_price, created_at, "
                           "updated_at) VALUES (:p0, :p1, :p2, :p3, :p4, :p5)"),
            {FId, QStringLiteral("selftest"), KTestName, Currency::FromRaw(KTestPriceRaw), now, now});
        FLines << KOk + Tr("Testfahrzeug geschrieben");
    }

    bool CheckEncrypted() {
        if (IsPlainDatabaseFile(FStore.FileName())) {
            FLines << KFailed + Tr("Datei ist NICHT verschlüsselt");
            return false;
        }
        FLines << KOk + Tr("Datei ist verschlüsselt");
        return true;
    }

    void Reopen() {
        FStore.EnsureOpen();
        FLines << KOk + Tr("Erneut geöffnet");
    }

    bool ReadBack() {
        // The fallback of -1 differs from the expected amount, so a missing row counts as a
        // mismatch.
        const int64_t price =
            FStore.ScalarInt(QStringLiteral("SELECT purchase_price FROM vehicle WHERE id = :p0"), {FId}, -1);
        const bool matches = price == KTestPriceRaw &&
                             FStore.ScalarStr(QStringLiteral("SELECT name FROM vehicle WHERE id = :p0"),
                                              {FId}, QString()) == KTestName;
        if (matches)
            FLines << KOk + Tr("Testfahrzeug gelesen") + QStringLiteral(", ") + Tr("Betrag stimmt");
        else
            FLines << KFailed + Tr("Betrag weicht ab");
        return matches;
    }

    void RemoveTestVehicle() {
        // Deletes the row outright rather than marking it deleted, so the table keeps nothing of
        // the test.
        FStore.Exec(QStringLiteral("DELETE FROM vehicle WHERE id = :p0"), {FId});
        FLines << KOk + Tr("Testdaten entfernt");
    }

    TKXStore& FStore;
    QStringList& FLines;
    // A new id for each run, so reading and deleting touch this run's row alone, even in a file
    // that holds other vehicles.
    const QString FId = NewId();
};

} // namespace

bool RunSelfTest(const QString& fileName, QStringList* lines) {
    QStringList report;
    QElapsedTimer stopwatch;
    stopwatch.start();
    report << Tr("Plattform") + QStringLiteral(": ") + PlatformDescription();
    report << Tr("Datenbank") + QStringLiteral(": ") + fileName;
    bool passed = false;
    {
        // The block ends the store's life before the stopwatch is read, so the reported duration
        // includes its teardown.
        TKXStore store(fileName);
        try {
            // The run appends straight to the report, so lines of finished steps survive an
            // exception, and passed then keeps its false.
            passed = TSelfTestRun(store, report).Run();
        } catch (const EKXError& e) {
            // EKXError is itself a std::exception, so its handler must come first or its user
            // message would be lost to the general one.
            report << KFailed + ClassNameOf(e) + QStringLiteral(": ") + e.UserMessage();
        } catch (const std::exception& e) {
            report << KFailed + ClassNameOf(e) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        } catch (...) {
            report << KFailed + Tr("Fehler");
        }
    }
    report << QStringLiteral("%1: %2 ms").arg(Tr("Dauer")).arg(stopwatch.elapsed());
    report << (passed ? Tr("Selbsttest bestanden") : Tr("Selbsttest fehlgeschlagen"));
    // Appends to what the caller's list already holds.
    if (lines)
        *lines << report;
    return passed;
}

QString PlatformText(const QString& kernelVersion, const QString& architecture) {
    // Anchored at the start, so a suffix such as "-generic" is ignored. Absent groups convert to
    // 0: "6.8.12-generic" gives 6.8.12, "6" gives 6.0, and a text that starts with no digit gives
    // 0.0.
    static const QRegularExpression KVersion(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = KVersion.match(kernelVersion);
    const int major = m.captured(1).toInt();
    const int minor = m.captured(2).toInt();
    const int patch = m.captured(3).toInt();
    QString version = QStringLiteral("%1.%2").arg(major).arg(minor);
    if (patch > 0)
        version += QLatin1Char('.') + QString::number(patch);
    return PlatformName() + QLatin1Char(' ') + version + QStringLiteral(" \u00B7 ") + architecture;
}

QString PlatformName() {
    return QStringLiteral("Linux"); // the only platform this program is built for
}

QString PlatformDescription() {
    return PlatformText(QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
}

} // namespace kx
