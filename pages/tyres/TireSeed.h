#pragma once
// Sample tyre sets from the command line: "tireseed=<anything>" adds sample tyre sets once the program
// has started, and "tiretest=<mode>" then opens one of the tyre pages. Without a "tireseed" value
// nothing happens at all. Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;

namespace kx {

class IKXShell;
class TKXRepo;

// The value of the first argument "<name>=<value>" (leading "-" and "/" dropped, ASCII case of the
// name ignored); empty when no argument matches.
QString ReadCommandLineValue(const QStringList& arguments, const QString& name);

// The first live vehicle of the type (by sort number, then creation time, archived ones included);
// empty when there is none.
QString FirstVehicleOfType(TKXRepo& repo, const QString& vehicleTypeKey);

// Adds the sample tyre sets (announcing chTires when it added any) and opens the page the mode names
// through shell: "tires", "stored", "event", "change", "vehicle", "entry", "new", "agri", "moto",
// "trailer" (ASCII case ignored); any other mode or no shell opens nothing.
void RunTireSeed(IKXShell* shell, const QString& mode);

// Polls every 900 ms until the program has a main window and a started context, then runs the seed
// with the "tiretest" mode; gives up after 61 ticks. A child of the application object.
class TKXTireSeeder : public QObject {
    Q_OBJECT
public:
    static constexpr int KIntervalMs = 900;
    static constexpr int KMaxTries = 60;

    // ready answers the main window once it exists and the context has started, else nullptr.
    TKXTireSeeder(QObject* parent, QString mode, std::function<IKXShell*()> ready);

    void Tick();
    bool Running() const;

private:
    QTimer* FTimer;
    int FTries = 0;
    QString FMode;
    std::function<IKXShell*()> FReady;
};

// Arms the seeder when arguments (the command line without the program name) hold a "tireseed" value;
// answers it (owned by the application object), or nullptr.
TKXTireSeeder* StartTireSeeder(const QStringList& arguments);

} // namespace kx
