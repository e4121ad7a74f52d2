#pragma once
// The import wizard (route "import"): refuels and costs of another logbook app's CSV export into one
// vehicle, in five steps: choose a file, vehicle and source, map columns, preview and result, with the
// last import's undo. Reading a file, the preview's evaluation, the run and the undo work off the main
// thread with a progress card (pages/PageWork.h). The texts that need no widget are free functions,
// tested alone.

#include "core/Types.h"
#include "reports/Import.h"
#include "ui/Page.h"
#include "ui/kit/LazyRows.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kx {

class TKXPageWork;

// ---- texts ----------------------------------------------------------------------------------------

// The steps: 0 choose file, 1 vehicle and source, 2 map columns, 3 preview, 4 result.
enum TKXImportStep { isChooseFile, isVehicle, isMapping, isPreview, isResult };
inline constexpr int KImportSteps = 4; // the steps the stepper counts (the result is not one)
// Rows of the preview that get a list row; the counts cover every row.
inline constexpr int KPreviewRows = 50;
// Messages of a result listed one per line; a last line says how many more there are.
inline constexpr int KResultMessages = 200;

// "Datei wählen", "Fahrzeug & Quelle", "Spalten zuordnen", "Vorschau", else "Ergebnis".
QString ImportStepTitle(int step);
// Tab "Tabulator", "," "Komma", ";" "Semikolon", any other character itself.
QString DelimiterName(QChar delimiter);
// Below 1,048,576 bytes whole kilobytes, at least 1 ("1 KB"); else megabytes with one decimal
// ("1,0 MB"), in the active number format.
QString FileSizeText(qint64 bytes);
// Line breaks as spaces; a text longer than 22 characters cut to its first 21 and "…".
QString ShortSample(const QString& text);
// Fills "%d" and "%s" in order, and "%0:s", "%1:d" … by the index of the value.
QString FillFormat(const QString& text, const QStringList& values);
// The messages of a result, one per line (line breaks in a message as spaces): the first
// KResultMessages, then "… und %d weitere" for the rest of total (at least the messages given).
QString ResultMessagesText(const QStringList& messages, int total = 0);

// How many rows of the preview have their operating hours or counter reading go into the note: "Bei 1
// Zeile kommen …", "Bei %d Zeilen kommen …" (CountText).
QString ImportToNoteText(int rows);

// What the preview says under its rows about the rows that are not imported.
enum TKXPreviewNote {
    pnNone,         // some row is imported
    pnAllThere,     // every row is already there
    pnNothingNew,   // the rows read are already there, the others are skipped or faulty
    pnCheckMapping, // no row could be read as an entry to compare: the mapping or the format is at fault
};
// The note of a preview's counts (Total, Valid, Duplicates, Errors). A row that is already there was
// read whole, so the mapping is only blamed when no row is a duplicate.
TKXPreviewNote PreviewNoteOf(const TKXImportPreview& preview);
// The note's text for the preview: "Alle %d Zeilen sind schon vorhanden …" and its kin by the number of
// duplicates, the mapping hint for pnCheckMapping; empty for pnNone.
QString PreviewNoteText(const TKXImportPreview& preview);
// The toast of a run that took no row: the preview's note when its rows are already there, so the
// user is not sent to the mapping; else "Keine Zeile kann übernommen werden."
QString NoRowTakenText(const std::optional<TKXImportPreview>& preview);

// ---- the page -------------------------------------------------------------------------------------

// The wizard. Parameter: empty or "welcome" (the current vehicle is the target), "file:" and a path
// (the same, and the file is loaded after the first build, once), else the id of the target vehicle.
// Keeps the parsed file and the wizard state while it lives. Main thread; its long work runs on one
// worker at a time, meanwhile its content takes no input and it does not rebuild.
class TKXImportPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXImportPage(QWidget* parent);
    ~TKXImportPage() override;

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;
    QString Subtitle() const override;
    // A change while work runs waits for its end; on the preview step the preview is evaluated again.
    void DataChanged() override;

    // ---- the wizard's operations (what its buttons and fields do) ----
    void GoStep(int step);
    void Back();
    // Validates the step; goes on, or shows the message as an error toast.
    void Next();
    // Reads the file off the main thread; a file with rows opens the vehicle step.
    void LoadFile(const QString& path);
    // The message of what the current step lacks; empty when it is complete.
    QString ValidateStep() const;
    void ChooseFileClick();
    // Queues the run of the import (validation, the new vehicle, the run off the main thread).
    void ImportClick();
    // Asks, then undoes the import off the main thread.
    void ConfirmUndo(const QString& importId, int count, bool fromResultStep);
    void LogbookClick();
    // Forgets the file and the result and opens the first step.
    void StartOver();
    // The target vehicle of the vehicle step: an existing vehicle's id, or kNewVehicleKey.
    void ChooseVehicle(const QString& key);
    void SetNewName(const QString& name) { FNewName = name.trimmed(); }
    void SetNewType(const QString& type) { FNewType = type; }

    // ---- state ----
    int Step() const { return FStep; }
    const TKXImportDoc* Doc() const { return FDoc.get(); }
    TKXImportDoc* Doc() { return FDoc.get(); }
    const QString& VehicleId() const { return FVehicleId; }
    bool NewVehicle() const { return FNewVehicle; }
    const QString& NewName() const { return FNewName; }
    const QString& Error() const { return FError; }
    const TKXImportResult& Result() const { return FResult; }
    bool Undone() const { return FUndone; }
    bool VehicleRemoved() const { return FVehicleRemoved; }
    // The rows of the preview step's list, made as they come near the view; none without that list.
    TKXLazyRows* PreviewRows() const { return FPreviewRows; }
    // The preview of the preview step; none while it is evaluated or on other steps.
    const std::optional<TKXImportPreview>& Preview() const { return FPreview; }
    // Long work of the page runs.
    bool Busy() const;

    // The choice field's key of a new vehicle.
    static const QString KNewVehicleKey;

private:
    void QueueRebuild();
    QString TargetVehicleId() const;
    void Start(const QString& param);
    void StartWork(const QString& caption, std::function<void(const std::function<void(double)>&)> work,
                   std::function<void(std::exception_ptr)> done, bool stopWithPage);
    void StartPreview();
    void BeginPreviewWork();
    void RunImportNow();
    void Undo(const QString& importId, bool fromResultStep);

    void BuildHeaderActions();
    void BuildStepper();
    void BuildErrorCard();
    void BuildFileStep();
    void BuildLastImportCard();
    void BuildBottomNav(QWidget* parent);
    void InfoRow(QWidget* parent, const QString& label, const QString& value, bool separator);
    // ImportSteps.cpp
    void BuildVehicleStep();
    void BuildMappingStep();
    void BuildPreviewStep();
    void BuildResultStep();
    void BuildPreviewRow(QWidget* card, const TKXImportRow& row, TKXCounterKind counterKind);
    TKXCounterKind PreviewCounterKind();

    bool FStarted = false;
    bool FScrollTop = false;
    bool FRebuildQueued = false;
    int FStep = isChooseFile;
    std::shared_ptr<TKXImportDoc> FDoc; // shared with the work that reads it
    QString FVehicleId;
    bool FNewVehicle = false;
    QString FNewName;
    QString FNewType = QStringLiteral("vt.car");
    QString FError;
    TKXImportResult FResult;
    bool FUndone = false;
    bool FVehicleRemoved = false;
    std::optional<TKXImportPreview> FPreview;
    QPointer<TKXPageWork> FWork;
    QPointer<TKXLazyRows> FPreviewRows;
};

// The page that receives a picked file (the last one that asked); null when it is gone.
TKXImportPage* CurrentImportPage();

// Registers the route "import"; the unit's texts. Main thread, at start.
void RegisterImportPage();
void RegisterImportPageTexts();

} // namespace kx
