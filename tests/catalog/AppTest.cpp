/*
 * Checks how the application context starts, caches settings and the current vehicle, and
 * announces changes to its listeners. The fixture begins with a closed store, so most tests call
 * Start() before they read or save anything. To tell a cached answer from a fresh one, tests write
 * to the database behind the context's back and then use Start() or Changed() to drop what it
 * remembers. Record() fills FSeen only from the moment it is called, which keeps earlier
 * announcements out of the comparison. The singleton test works without the fixture and clears the
 * shared context itself.
 */
#include "catalog/App.h"

#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kx {
namespace {

// A context on a closed store in its own folder; German and no recorded system language around each test.
class AppTest : public ::testing::Test {
protected:
    // Both languages outlive the fixture, so a test that left English behind would change the
    // texts the next one compares.
    AppTest() {
        kx::SetLanguage(QStringLiteral("de"));
        SetSystemLanguage(QStringLiteral("de"));
    }
    ~AppTest() override {
        kx::SetLanguage(QStringLiteral("de"));
        SetSystemLanguage(QString());
    }

    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
    // context that has not started.
    void Start() {
        QString error;
        ASSERT_TRUE(FApp.Start(error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }

    // Writes a setting behind the context's back, as other code with its own SQL does.
    void WriteSettingDirectly(const QString& key, const QString& value) {
        FStore.Exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (:k, :v)"),
                    {key, value});
    }

    // Saving through Repo() does not refresh the cached current vehicle; a test announces
    // chVehicles when it wants the new row considered.
    QString AddVehicle(const QString& name, int sort, bool archived = false) {
        TKXVehicle vehicle;
        vehicle.VehicleTypeId = QStringLiteral("vt.car");
        vehicle.Name = name;
        vehicle.Sort = sort;
        vehicle.Archived = archived;
        FApp.Repo().Save(vehicle);
        return vehicle.Id;
    }

    // Collects every change the context announces into FSeen.
    void Record() {
        FApp.AddListener([this](TKXChange change) { FSeen.push_back(change); });
    }

    // The order of these members matters: the store needs the folder and the context needs the
    // store. Destruction runs the other way, so the context goes first and the folder last.
    test::TTempDir FDir;
    TKXStore FStore{FDir.File(QStringLiteral("karvex.db"))};
    TKXApp FApp{FStore};
    std::vector<TKXChange> FSeen;
};

TEST_F(AppTest, StartOpensMigratesSyncsTheCatalogAndAppliesTheLanguage) {
    ASSERT_FALSE(FStore.IsOpen());
    EXPECT_FALSE(FApp.Started());
    Start();
    EXPECT_TRUE(FApp.Started());
    EXPECT_TRUE(FStore.IsOpen());
    EXPECT_EQ(SchemaVersion(FStore), KSchemaVersion);
    EXPECT_FALSE(FStore.GetMeta(QStringLiteral("catalog_version"), QString()).isEmpty());
    EXPECT_GT(
        FStore.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM catalog_item WHERE is_system = 1"), {}, 0), 0);
    EXPECT_FALSE(IsEnglish()) << "an empty setting follows the system (German here)";

    // The stored language wins over the system's, whatever its case: "DE" on an English system
    // stays German. An empty setting follows the system, so "en_US" gives English.
    const struct {
        const char* stored;
        const char* system;
        bool english;
    } rows[] = {{"en", "de", true}, {"DE", "en", false}, {"", "en_US", true}, {"fr", "de_AT", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.stored) + " / " + row.system);
        WriteSettingDirectly(QStringLiteral("language"), QString::fromLatin1(row.stored));
        SetSystemLanguage(QString::fromLatin1(row.system));
        Start(); // a repeated start empties the cache, so it sees the value written behind its back
        EXPECT_EQ(IsEnglish(), row.english);
    }
}

TEST_F(AppTest, StartRefusesANewerDatabaseAndAnUnopenableFile) {
    ASSERT_TRUE(FStore.Open());
    MigrateSchema(FStore);
    // Schema 10 is one above the 9 this program knows. The old text in error shows that a refused
    // start replaces what the caller passed in.
    FStore.SetMeta(QStringLiteral("schema"), QStringLiteral("10"));
    QString error = QStringLiteral("old text");
    EXPECT_FALSE(FApp.Start(error));
    EXPECT_EQ(error, QStringLiteral("Datenbank ist neuer (Schema 10) als das Programm (Schema 9). "
                                    "Bitte die App aktualisieren."));
    EXPECT_FALSE(FApp.Started());

    // karvex.db is a regular file by now, so a path below it cannot be opened.
    TKXStore blocked(FDir.File(QStringLiteral("karvex.db/inside")));
    TKXApp other(blocked);
    EXPECT_FALSE(other.Start(error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(error, blocked.LastError()) << "the store's own reason; the shell puts its heading before it";
    EXPECT_FALSE(other.Started());
}

TEST_F(AppTest, SettingsAreReadOnceAndCachedUntilTheNextStart) {
    Start();
    EXPECT_EQ(FApp.Setting(QStringLiteral("fuel_radius"), QStringLiteral("5")), QStringLiteral("5"));
    WriteSettingDirectly(QStringLiteral("fuel_radius"), QStringLiteral("10"));
    EXPECT_EQ(FApp.Setting(QStringLiteral("fuel_radius"), QStringLiteral("5")), QStringLiteral("5"))
        << "the missing value was cached";

    // SetSetting updates the table and the cache together: both hold 15, and the 20 written
    // directly afterwards stays unseen until Start() runs again.
    FApp.SetSetting(QStringLiteral("fuel_radius"), QStringLiteral("15"));
    EXPECT_EQ(
        FStore.ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = 'fuel_radius'"), {}, {}),
        QStringLiteral("15"));
    EXPECT_FALSE(
        FStore.ScalarStr(QStringLiteral("SELECT updated_at FROM settings WHERE key = 'fuel_radius'"), {}, {})
            .isEmpty());
    WriteSettingDirectly(QStringLiteral("fuel_radius"), QStringLiteral("20"));
    EXPECT_EQ(FApp.Setting(QStringLiteral("fuel_radius")), QStringLiteral("15"));
    Start();
    EXPECT_EQ(FApp.Setting(QStringLiteral("fuel_radius")), QStringLiteral("20"));
}

TEST_F(AppTest, SettingBoolAcceptsOnlyOneAsTrue) {
    Start();
    // The default counts only for a missing or empty value. A stored "true" is neither, and as it
    // is not "1" it gives false even with the default true.
    const struct {
        const char* stored; // nullptr: no row
        bool def;
        bool expected;
    } rows[] = {{"1", false, true}, {"0", true, false},    {"true", true, false},
                {"", true, true},   {nullptr, true, true}, {nullptr, false, false}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "<missing>");
        // A key of its own for each row keeps a value cached for an earlier row from answering.
        const QString key = QStringLiteral("flag_%1").arg(n++);
        if (row.stored)
            WriteSettingDirectly(key, QString::fromLatin1(row.stored));
        EXPECT_EQ(FApp.SettingBool(key, row.def), row.expected);
    }
}

TEST_F(AppTest, CountryFallsBackToGermanyAndAnnouncesItsChange) {
    Start();
    EXPECT_EQ(FApp.Country(), cDE);
    // Codes match in either case, so "at" gives cAT; the unknown "FR" and the empty value both
    // fall back to cDE.
    const struct {
        const char* stored;
        TKXCountry expected;
    } rows[] = {{"at", cAT}, {"CH", cCH}, {"FR", cDE}, {"", cDE}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        WriteSettingDirectly(QStringLiteral("country"), QString::fromLatin1(row.stored));
        // Without this restart the cached country of the previous row would be returned.
        Start();
        EXPECT_EQ(FApp.Country(), row.expected);
    }
    Record();
    FApp.SetCountry(cCH);
    EXPECT_EQ(FApp.Setting(QStringLiteral("country")), QStringLiteral("CH"));
    EXPECT_EQ(FSeen, std::vector<TKXChange>{chSettings});
}

TEST_F(AppTest, CurrentVehicleFollowsItsFallbacks) {
    Start();
    EXPECT_TRUE(FApp.CurrentVehicleId().isEmpty());
    EXPECT_TRUE(FApp.CurrentVehicleType().isEmpty());

    const QString zeta = AddVehicle(QStringLiteral("Zeta"), 1);
    EXPECT_EQ(FApp.CurrentVehicleId(), zeta) << "an empty answer is not remembered";

    // With sort 0 this vehicle would come first if archived ones counted. The others share sort 1,
    // so the name decides and Alpha wins.
    AddVehicle(QStringLiteral("Archiv"), 0, /*archived*/ true);
    const QString beta = AddVehicle(QStringLiteral("beta"), 1);
    const QString alpha = AddVehicle(QStringLiteral("Alpha"), 1);
    EXPECT_EQ(FApp.CurrentVehicleId(), zeta) << "cached until vehicles change";
    FApp.Changed(chVehicles);
    EXPECT_EQ(FApp.CurrentVehicleId(), alpha) << "by sort, then name ignoring case; archived ones skipped";

    Record();
    FApp.SetCurrentVehicleId(beta);
    FApp.SetCurrentVehicleId(beta);
    EXPECT_EQ(FSeen, std::vector<TKXChange>{chCurrentVehicle}) << "the same id again sends nothing";
    EXPECT_EQ(FApp.Setting(QStringLiteral("current_vehicle")), beta);
    EXPECT_EQ(FApp.CurrentVehicleType(), QStringLiteral("vt.car"));

    // Archiving matters only for the automatic pick: a vehicle chosen explicitly is kept as long
    // as it exists.
    TKXVehicle archived = *FApp.Repo().LoadVehicle(beta);
    archived.Archived = true;
    FApp.Repo().Save(archived);
    FApp.Changed(chVehicles);
    EXPECT_EQ(FApp.CurrentVehicleId(), beta) << "an archived vehicle stays current";

    FApp.Repo().DeleteVehicle(beta);
    EXPECT_EQ(FApp.CurrentVehicleId(), beta) << "still cached";
    // chAll drops the cached id just as chVehicles does. The stored id then leads to no vehicle,
    // so the pick by sort and name takes over, while the setting still holds beta.
    FApp.Changed(chAll);
    EXPECT_EQ(FApp.CurrentVehicleId(), alpha) << "a deleted choice falls back";
    EXPECT_EQ(FApp.Setting(QStringLiteral("current_vehicle")), beta) << "the fallback does not rewrite it";
}

TEST_F(AppTest, SetLanguageStoresAppliesAndAnnounces) {
    Start();
    Record();
    FApp.SetLanguage(QStringLiteral("en"));
    EXPECT_TRUE(IsEnglish());
    FApp.SetLanguage(QString());
    EXPECT_FALSE(IsEnglish()) << "empty follows the system (German here)";
    EXPECT_EQ(FSeen, (std::vector<TKXChange>{chLanguage, chLanguage}));
    // quote() gives '' for an empty text and NULL for a null value, which a plain read could not
    // tell apart. The null QString passed above must arrive as empty text.
    EXPECT_EQ(
        FStore.ScalarStr(QStringLiteral("SELECT quote(value) FROM settings WHERE key = 'language'"), {}, {}),
        QStringLiteral("''"));
}

TEST_F(AppTest, ListenersGetEveryChangeKindEvenWhenOneFails) {
    const TKXChange kinds[] = {chVehicles, chCurrentVehicle, chEntries, chReminders, chCatalog, chSettings,
                               chLanguage, chFarmTank,       chAll,     chTires,     chContacts};
    // One listener throws before the recording one and another after it, with different exception
    // types. A complete FSeen shows that a failure neither stops the later listeners nor leaves
    // Changed().
    const int failing = FApp.AddListener([](TKXChange) { throw std::runtime_error("listener broke"); });
    Record();
    const int failingStore = FApp.AddListener([](TKXChange) { throw EKXStore(QStringLiteral("kaputt")); });
    EXPECT_EQ(failing, 1);
    // Record() took handle 2 in between.
    EXPECT_EQ(failingStore, 3);
    for (TKXChange kind : kinds)
        EXPECT_NO_THROW(FApp.Changed(kind));
    EXPECT_EQ(FSeen, std::vector<TKXChange>(std::begin(kinds), std::end(kinds)));
}

TEST_F(AppTest, ListenersChangedDuringACallCountFromTheNextChange) {
    int removedCalls = 0, addedCalls = 0;
    int removable = 0;
    bool addedOne = false;
    // Changed() calls a copy of the list, so removing or adding a listener inside a call takes
    // effect with the next change. The handle is captured by reference because it is assigned only
    // after this listener is registered.
    FApp.AddListener([&](TKXChange) {
        FApp.RemoveListener(removable);
        // exchange returns the old flag, so only the first change adds a listener; later ones
        // would otherwise add another each time.
        if (!std::exchange(addedOne, true))
            FApp.AddListener([&](TKXChange) { ++addedCalls; });
    });
    removable = FApp.AddListener([&](TKXChange) { ++removedCalls; });
    FApp.Changed(chEntries);
    EXPECT_EQ(removedCalls, 1) << "it was in the copy";
    EXPECT_EQ(addedCalls, 0) << "it was not";
    FApp.Changed(chEntries);
    EXPECT_EQ(removedCalls, 1);
    EXPECT_EQ(addedCalls, 1);
    FApp.RemoveListener(999); // unknown: ignored
    // Handles 1 to 3 have been given out and 2 is free again, yet the next one is 4, so an old
    // handle cannot remove a newer listener.
    EXPECT_EQ(FApp.AddListener([](TKXChange) {}), 4) << "handles are never reused";
}

TEST(AppSingleton, CurrentIsCreatedOnceAndCanBeReplaced) {
    test::TTempDir dir;
    // The root is redirected before Current() is first asked for here, since that call creates a
    // context on the shared store.
    TKXPaths::SetRootForTests(dir.Path());
    TKXApp& first = TKXApp::Current();
    EXPECT_EQ(&TKXApp::Current(), &first);
    EXPECT_EQ(&first.Store(), &SharedStore());
    EXPECT_FALSE(first.Started());

    // Declared before the replacement and still alive when FreeCurrent() drops it, so the context
    // does not outlive its store.
    test::TTempStore own;
    auto replacement = std::make_unique<TKXApp>(own.Store());
    TKXApp* raw = replacement.get();
    TKXApp::SetCurrent(std::move(replacement));
    EXPECT_EQ(&TKXApp::Current(), raw);
    TKXApp::FreeCurrent();
    EXPECT_EQ(&TKXApp::Current().Store(), &SharedStore());
    // The check above created another context on the shared store; it is freed before the root is
    // reset, so none is left for later tests.
    TKXApp::FreeCurrent();
    TKXPaths::SetRootForTests(QString());
}

} // namespace
} // namespace kx
