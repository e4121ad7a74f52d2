/*
 * Fills the data set from a folder named on the command line and then opens one page. A queued
 * call creates one seeder, whose timer polls until the main window and the application context
 * exist, then runs the import a single time. The import first records what is lacking, then judges
 * each file by its name against that record, and last opens the target page, so that the page can
 * show what was just imported.
 */
#include "ui/PhotosSeed.h"

#include "catalog/App.h"
#include "core/Text.h"
#include "logic/Attachments.h"
#include "ui/Main.h"
#include "ui/Photos.h"
#include "ui/PhotosAdd.h"
#include "ui/kit/Routines.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace kx {

namespace {

constexpr int KTickMs = 600;
// 60 ticks of 600 ms make 36 seconds, after which the seeder gives up without importing.
constexpr int KMaxTicks = 60;

// What the data set lacks, taken once before the first import so that the run's own imports do not
// change the answers.
struct TSeedPlan {
    QString Vehicle;
    QString Entry;
    bool Receipts = false;
    bool Documents = false;
    std::vector<TKXVehicle> WithoutPhotos;
};

// Reads everything before any file is stored. Asked again for each file, the answer would turn to
// "has one" after the first receipt, and a second "beleg_" file would be refused.
TSeedPlan MakePlan() {
    TKXApp& app = TKXApp::Current();
    TKXAttachments& attachments = SharedAttachments();
    TSeedPlan plan;
    plan.Vehicle = app.CurrentVehicleId();
    plan.Entry = app.Repo().NewestEntryId(plan.Vehicle, ekFuel);
    plan.Receipts = !plan.Entry.isEmpty() && attachments.CountOf(otEntry, plan.Entry) == 0;
    plan.Documents = !plan.Vehicle.isEmpty() && attachments.Documents(otVehicle, plan.Vehicle).empty();
    for (const TKXVehicle& vehicle : app.Repo().Vehicles(true))
        if (attachments.PhotoCount(vehicle.Id) == 0)
            plan.WithoutPhotos.push_back(vehicle);
    return plan;
}

// Imports one file as its name says; answers how many records it was stored for.
int ImportByName(const QString& path, const QStringList& parts, const TSeedPlan& plan) {
    const QString& kind = parts[0];
    if (kind == QStringLiteral("beleg")) {
        if (!plan.Receipts)
            return 0;
        ImportPickedFile(path, otEntry, plan.Entry, QStringLiteral("doc.receipt"), true);
        return 1;
    }
    // The type is the second name part, so "dok_tax_scan.pdf" is stored as "doc.tax". Three parts
    // are needed because in "dok_tax.pdf" the second part would still carry the extension.
    if (kind == QStringLiteral("dok")) {
        if (!plan.Documents || parts.size() < 3)
            return 0;
        ImportPickedFile(path, otVehicle, plan.Vehicle, QStringLiteral("doc.") + parts[1], true);
        return 1;
    }
    int imported = 0;
    // One file may serve several vehicles: "golf_front.jpg" goes to each listed vehicle with
    // "golf" in its name and counts once for each. Both sides are in ASCII lower case here, kind
    // having been lowered by the caller.
    for (const TKXVehicle& vehicle : plan.WithoutPhotos) {
        if (!AsciiLower(vehicle.Name).contains(kind))
            continue;
        ImportPickedFile(path, otVehicle, vehicle.Id, QStringLiteral("doc.photo"), true);
        ++imported;
    }
    return imported;
}

// Runs after the import, so the receipt looked up here may be one just stored. An unknown word
// opens nothing, and neither do "entry" without a refuel or "view" without a receipt.
void OpenTarget(IKXShell* shell, const QString& target, const TSeedPlan& plan) {
    const QString firstReceipt = TKXApp::Current().Repo().FirstAttachmentId(otEntry, plan.Entry);
    if (target == QStringLiteral("list"))
        shell->Navigate(QStringLiteral("vehicles"), QString());
    else if (target == QStringLiteral("vehicle"))
        shell->Navigate(QStringLiteral("vehicle"), QString());
    else if (target == QStringLiteral("gallery"))
        shell->Push(QStringLiteral("photo_gallery"), plan.Vehicle + QStringLiteral(":1"));
    else if (target == QStringLiteral("edit"))
        shell->Push(QStringLiteral("vehicle_edit"), plan.Vehicle);
    else if (target == QStringLiteral("newvehicle"))
        shell->Push(QStringLiteral("vehicle_edit"), QStringLiteral("new"));
    else if (target == QStringLiteral("entry") && !plan.Entry.isEmpty())
        shell->Push(QStringLiteral("entry_edit"), plan.Entry);
    else if (target == QStringLiteral("newentry"))
        shell->Push(QStringLiteral("entry_edit"), QStringLiteral("new:fuel"));
    else if (target == QStringLiteral("view") && !firstReceipt.isEmpty())
        shell->Push(QStringLiteral("attachment_view"), firstReceipt);
    else if (target == QStringLiteral("logbook"))
        shell->Navigate(QStringLiteral("logbook"), QString());
    else if (target == QStringLiteral("overview"))
        shell->Navigate(QStringLiteral("overview"), QString());
}

TfrmMain* FindMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TfrmMain*>(widget))
            return window;
    return nullptr;
}

} // namespace

// For the name "photoseed" the argument "--photoseed=pics" loses its two dashes, matches the
// prefix "photoseed=" and gives "pics". The first match ends the search, even if its value is
// empty.
QString StartParamValue(const QStringList& arguments, const QString& name) {
    const QString prefix = name + QLatin1Char('=');
    for (const QString& argument : arguments) {
        qsizetype start = 0;
        while (start < argument.size() &&
               (argument[start] == QLatin1Char('-') || argument[start] == QLatin1Char('/')))
            ++start;
        const QStringView rest = QStringView(argument).mid(start);
        if (StartsWithAscii(rest, prefix))
            return rest.mid(prefix.size()).toString();
    }
    return QString();
}

QString StartParamValue(const QString& name) {
    // The first argument is the program's own path and is left out.
    return StartParamValue(QCoreApplication::arguments().mid(1), name);
}

int SeedPhotosFromFolder(const QString& folder, IKXShell* shell, const QString& target) {
    const QDir dir(folder);
    // The empty name needs its own test, since QDir takes an empty path as the current directory,
    // which exists.
    if (folder.isEmpty() || !dir.exists() || !TKXApp::Current().Started())
        return 0;
    const TSeedPlan plan = MakePlan();
    int imported = 0;
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        const QStringList parts = AsciiLower(file).split(QLatin1Char('_'));
        if (parts.size() < 2)
            continue;
        try {
            // The parts are lower case, but the path is built from the name as listed, because
            // file systems may tell upper and lower case apart.
            imported += ImportByName(dir.filePath(file), parts, plan);
        } catch (const std::exception& error) {
            // One unreadable file must not keep the rest of the folder out.
            qCWarning(lcKxUi) << "photo seeding skipped" << file << UserMessageOf(error);
        }
    }
    const QString word = AsciiLower(target);
    if (!word.isEmpty() && shell)
        OpenTarget(shell, word, plan);
    return imported;
}

TKXPhotoSeeder::TKXPhotoSeeder(QObject* parent, const QString& folder, const QString& target)
    : QObject(parent), FFolder(folder), FTarget(target), FTimer(new QTimer(this)) {
    FTimer->setInterval(KTickMs);
    Listen(FTimer, &QTimer::timeout, this, [this](QObject*) { TimerTick(); });
    FTimer->start();
}

void TKXPhotoSeeder::TimerTick() {
    ++FTicks;
    TfrmMain* window = FindMainWindow();
    if (window && TKXApp::Current().Started()) {
        // Stopped before the import, so that no later tick can start a second run, even if the
        // import runs an event loop or throws.
        FTimer->stop();
        SeedPhotosFromFolder(FFolder, window, FTarget);
        return;
    }
    if (FTicks >= KMaxTicks)
        FTimer->stop();
}

void StartSeederIfRequested() {
    const QString folder = StartParamValue(QStringLiteral("photoseed"));
    if (folder.isEmpty())
        return;
    const QString target = StartParamValue(QStringLiteral("phototest"));
    QueueToMain(nullptr, [folder, target] {
        // The seeder stays a child of the application object after its timer has stopped, so a
        // second request still finds it and creates nothing.
        if (!QCoreApplication::instance()->findChild<TKXPhotoSeeder*>())
            new TKXPhotoSeeder(QCoreApplication::instance(), folder, target);
    });
}

} // namespace kx
