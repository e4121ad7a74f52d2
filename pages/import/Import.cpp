/*
 * Walks the user from a CSV file to stored entries in steps: choose a file, pick the target
 * vehicle, map the columns, check the preview, see the result. GoStep changes FStep, and
 * BuildContent draws the page for it from shared state such as FDoc, FPreview and FError. Reading,
 * evaluating, importing and undoing go through StartWork after a Busy test, so they don't overlap.
 * Their workers fill shared outcome objects, and the done callbacks update the page if it still
 * exists. A preview belongs to the document and target it was made from, so a step change drops
 * it.
 */
#include "pages/import/Import.h"

#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "catalog/VehicleRules.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/ImportSave.h"
#include "pages/PageWork.h"
#include "pages/import/ImportLook.h"
#include "ui/FilePick.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace kx {

using Look = TKXImportLook;

// Reserved choice key for a vehicle that doesn't exist yet. ChooseVehicle takes any other key as a
// vehicle id, so no real id may equal it.
const QString TKXImportPage::KNewVehicleKey = QStringLiteral("__new");

namespace {

const QString KImportSep = QStringLiteral(" · ");
const QString KFileParam = QStringLiteral("file:");

// The page that receives a picked file: set when a file is being chosen or a file parameter waits.
QPointer<TKXImportPage>& CurrentPage() {
    // The weak pointer turns null when the page is destroyed, so a file picked after that finds no
    // receiver. There is one slot for all import pages: the last to set it gets the file.
    static QPointer<TKXImportPage> page;
    return page;
}

// A run that found no row to take: the page says so as a toast and changes nothing.
struct TNoValidRow {};

// Looks the type up in the catalog and parses its defaults. An unknown id gets what
// ParseTypeDefaults makes of an empty text, so the caller needs no failure case.
TKXTypeDefaults TypeDefaultsOf(const QString& typeId) {
    for (const TKXCatalogItem& item :
         TKXApp::Current().Catalog().Items(QStringLiteral("vehicle_type"), {}, {}, true, IsEnglish()))
        if (item.Id == typeId)
            return ParseTypeDefaults(item.Defaults);
    return ParseTypeDefaults(QString());
}

// A share of a progress report: from..to of the whole.
TKXWorkProgress Part(const TKXWorkProgress& progress, double from, double to) {
    // The result holds a reference to progress and must not outlive it. With a range of 0.3 to 1,
    // a report of 0.5 becomes 0.3 + 0.7 * 0.5 = 0.65.
    return [&progress, from, to](double fraction) { progress(from + (to - from) * fraction); };
}

// The message of a failed file read: the engine's own unreadable-file message as it stands, any
// other failure inside "Die Datei kann nicht gelesen werden: %1".
QString ReadFailure(const std::exception_ptr& error) {
    // Rethrowing is how the type behind an exception_ptr is learned. An EKXImport with another
    // text, like any other exception, falls through to the last line and has its own message
    // filled into the frame.
    try {
        std::rethrow_exception(error);
    } catch (const EKXImport& e) {
        if (e.Text() == QString::fromUtf8(KReadFailed))
            return e.UserMessage();
    } catch (...) {
    }
    return EKXError(QString::fromUtf8(KReadFailed), {UserMessageOf(error)}).UserMessage();
}

} // namespace

// ---- texts ----

QString ImportStepTitle(int step) {
    switch (step) {
    case isChooseFile:
        return Tr("Datei wählen");
    case isVehicle:
        return Tr("Fahrzeug & Quelle");
    case isMapping:
        return Tr("Spalten zuordnen");
    case isPreview:
        return Tr("Vorschau");
    default:
        return Tr("Ergebnis");
    }
}

QString DelimiterName(QChar delimiter) {
    if (delimiter == u'\t')
        return Tr("Tabulator");
    if (delimiter == u',')
        return Tr("Komma");
    if (delimiter == u';')
        return Tr("Semikolon");
    return QString(delimiter);
}

// Switches from KB to MB at exactly 1048576 bytes. The floor of 1 keeps small files from showing
// as 0 KB: 200 bytes is about 0.2 and becomes 1, as does an empty file. 1572864 bytes give 1.5 MB.
QString FileSizeText(qint64 bytes) {
    constexpr qint64 KMega = 1048576;
    if (bytes < KMega)
        return FormatDecimal(0, std::max(1.0, double(bytes) / 1024)) + QStringLiteral(" KB");
    return FormatDecimal(1, double(bytes) / KMega) + QStringLiteral(" MB");
}

QString ShortSample(const QString& text) {
    QString sample = text;
    sample.replace(u'\r', u' ').replace(u'\n', u' ');
    // The ellipsis counts towards the limit: 23 characters become 21 plus the sign, so a sample is
    // at most 22 long. Line breaks were replaced one for one before, which leaves the length as it
    // was.
    return sample.size() > 22 ? sample.left(21) + QStringLiteral("…") : sample;
}

QString FillFormat(const QString& text, const QStringList& values) {
    // Matches %d and %s as well as forms with a position such as %1:s, whose number counts from 0.
    // A translation can use these to change the order of the values.
    static const QRegularExpression KSpec(QStringLiteral("%(?:(\\d+):)?([ds])"));
    QString out;
    qsizetype last = 0;
    int next = 0;
    for (auto it = KSpec.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        // A position doesn't move the running counter: in "%1:s %s" with the values A and B, the
        // first gives B and the second A. An index past the values leaves the placeholder in the
        // text.
        const int index = match.capturedLength(1) > 0 ? match.captured(1).toInt() : next++;
        // Inserted values are not searched again, so a %d inside a file or vehicle name stays as
        // it is.
        out += index < values.size() ? values[index] : match.captured();
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString ResultMessagesText(const QStringList& messages, int total) {
    QStringList lines;
    // The total may count more messages than the list holds, but not fewer after this line. With a
    // total of 30 and 8 messages, all of them shown, the last line reports 22 more.
    total = std::max(total, int(messages.size()));
    const int shown = std::min<int>(int(messages.size()), KResultMessages);
    for (int i = 0; i < shown; ++i)
        lines << QString(messages[i]).replace(u'\r', u' ').replace(u'\n', u' ');
    if (total > shown)
        lines << FillFormat(Tr("… und %d weitere"), {QString::number(total - shown)});
    return lines.join(u'\n');
}

TKXImportPage* CurrentImportPage() {
    return CurrentPage();
}

// ---- the page ----

TKXImportPage::TKXImportPage(QWidget* parent) : TKXPage(parent) {}

// A run that writes goes on without the page (its work belongs to the window); reading and the
// preview stop with it.
TKXImportPage::~TKXImportPage() = default;

bool TKXImportPage::Busy() const {
    return FWork && FWork->Running();
}

double TKXImportPage::ContentMaxWidth() const {
    return Look::MaxWidth;
}

QString TKXImportPage::Title() const {
    return Tr("Daten importieren");
}

QString TKXImportPage::Subtitle() const {
    return Tr("Datenübernahme");
}

void TKXImportPage::DataChanged() {
    // While work runs the page stays as it is: its outcome rebuilds it.
    if (Busy())
        return;
    // The preview was evaluated against the stored data that has just changed, so it is computed
    // anew and not only redrawn.
    if (FStep == isPreview && FDoc) {
        StartPreview();
        return;
    }
    QueueRebuild();
}

void TKXImportPage::QueueRebuild() {
    // Several requests before the queue runs end in one rebuild. The flag is cleared before
    // Rebuild, so a request made during the build is queued again and not lost.
    if (std::exchange(FRebuildQueued, true))
        return;
    QueueToMain(this, [this] {
        FRebuildQueued = false;
        Rebuild();
        // Scrolling comes after Rebuild, when the new content is in place. The flag is used up
        // here, so a later rebuild doesn't jump to the top by itself.
        if (std::exchange(FScrollTop, false))
            Scroll()->SetViewportPosition(QPointF(0, 0));
    });
}

QString TKXImportPage::TargetVehicleId() const {
    // FVehicleId can still hold the earlier choice while a new vehicle is selected, so an
    // evaluation has to ask here and not read the field.
    return FNewVehicle ? QString() : FVehicleId;
}

void TKXImportPage::Start(const QString& param) {
    FStarted = true;
    const bool file = param.startsWith(KFileParam);
    // An empty parameter, "welcome" and a file all mean the current vehicle; anything else is
    // taken as a vehicle id. With no current vehicle the page starts on a new one.
    const bool current = param.isEmpty() || param == QLatin1String("welcome") || file;
    FVehicleId = current ? TKXApp::Current().CurrentVehicleId() : param;
    FNewVehicle = FVehicleId.isEmpty();
    FNewType = QStringLiteral("vt.car");
    if (!file)
        return;
    CurrentPage() = this;
    const QString path = param.mid(KFileParam.size());
    // Start runs inside BuildContent, so the load is queued and doesn't start work in the middle
    // of a build.
    QueueToMain(this, [this, path] { LoadFile(path); });
}

void TKXImportPage::BuildContent() {
    if (!FStarted)
        Start(Param());
    // These steps need the document, so without one the page falls back to the file step. The
    // result step is exempt and can be shown with no document loaded.
    if (!FDoc && FStep >= isVehicle && FStep <= isPreview)
        FStep = isChooseFile;
    BuildHeaderActions();
    if (FStep <= isPreview)
        BuildStepper();
    if (!FError.isEmpty())
        BuildErrorCard();
    switch (FStep) {
    case isChooseFile:
        BuildFileStep();
        break;
    case isVehicle:
        BuildVehicleStep();
        break;
    case isMapping:
        BuildMappingStep();
        break;
    case isPreview:
        BuildPreviewStep();
        break;
    default:
        BuildResultStep();
        break;
    }
    // Runs last, since the buttons to disable exist only after the step was built.
    if (Busy())
        for (const QPointer<TKXButton>& action : Actions())
            if (action)
                action->setEnabled(false);
}

void TKXImportPage::BuildHeaderActions() {
    ClearHeaderActions();
    if (FStep >= isVehicle && FStep <= isPreview)
        AddHeaderAction(
            QStringLiteral("chevron_left"), Tr("Zurück"), [this](QObject*) { Back(); },
            TKXTheme::OutlineButton);
    // The file step offers this button only once a document is loaded, for instance after coming
    // back to it. The result step gets no header action here.
    if ((FStep == isChooseFile && FDoc) || FStep == isVehicle || FStep == isMapping)
        AddHeaderAction(
            QStringLiteral("chevron_right"), Tr("Weiter"), [this](QObject*) { Next(); },
            TKXTheme::PrimaryButton);
    if (FStep == isPreview)
        AddHeaderAction(
            QStringLiteral("upload"), Tr("Importieren"), [this](QObject*) { ImportClick(); },
            TKXTheme::PrimaryButton);
}

void TKXImportPage::BuildStepper() {
    TKXKit::Text(
        FBody,
        FillFormat(Tr("Schritt %d von %d"), {QString::number(FStep + 1), QString::number(KImportSteps)}) +
            KImportSep + ImportStepTitle(FStep),
        Look::Stepper);
    TKXGrid* bars = TKXKit::Grid(FBody, Look::StepBarMinWidth, TKXMaxColumns(KImportSteps), Look::StepBarGap);
    // Steps count from 0: at FStep 2 the text above says step 3, and bars 0 to 2 are filled.
    for (int i = 0; i < KImportSteps; ++i) {
        auto* bar = new TKXRectangle(bars);
        bar->SetHeight(Look::StepBarHeight);
        bar->SetRadius(Look::StepBarHeight / 2);
        bar->SetStroke(0);
        bar->SetFill(i <= FStep ? TKXTheme::Action : TKXTheme::Border);
        bar->SetHitTest(false);
    }
}

void TKXImportPage::BuildErrorCard() {
    TKXCard* card = TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap);
    card->SetFillColor(TKXTheme::DueBack);
    card->SetStrokeColor(TKXTheme::DueBack);
    TKXKit::Text(card, FError, Look::ErrorText);
}

void TKXImportPage::InfoRow(QWidget* parent, const QString& label, const QString& value, bool separator) {
    TKXControl* row = TKXKit::Row(parent, Look::InfoRowHeight);
    auto* caption = new TKXLabel(row);
    caption->SetText(label);
    caption->SetStyle(TKXTheme::Hint);
    // The label takes its text width plus 16, held between the two limits; the value gets the rest
    // of the row and wraps there.
    caption->SetWidth(
        std::min(Look::InfoLabelMax, std::max(Look::InfoLabelMin, TextWidth(label, TKXTheme::Hint) + 16)));
    caption->SetAlign(alLeft);
    auto* shown = new TKXLabel(row);
    shown->SetText(value);
    shown->SetStyle(TKXTheme::RowValue);
    shown->SetHAlign(taTrailing);
    shown->SetWordWrap(true);
    shown->SetAlign(alClient);
    if (separator) {
        auto* line = new TKXRectangle(row);
        line->SetFill(TKXTheme::DividerLine);
        line->SetStroke(0);
        line->SetHitTest(false);
        line->SetHeight(1);
        line->SetAlign(alBottom);
    }
}

void TKXImportPage::BuildBottomNav(QWidget* parent) {
    TKXControl* row = TKXKit::Row(parent, Look::ButtonRow);
    if (FStep > isChooseFile) {
        TKXKit::Button(
            row, Tr("Zurück"), TKXTheme::OutlineButton, [this](QObject*) { Back(); },
            QStringLiteral("chevron_left"))
            ->SetAlign(alLeft);
    }
    TKXButton* main = FStep == isPreview ? TKXKit::Button(
                                               row, Tr("Importieren"), TKXTheme::PrimaryButton,
                                               [this](QObject*) { ImportClick(); }, QStringLiteral("upload"))
                                         : TKXKit::Button(
                                               row, Tr("Weiter"), TKXTheme::PrimaryButton,
                                               [this](QObject*) { Next(); }, QStringLiteral("chevron_right"));
    if (IsMobile() && FStep > isChooseFile) {
        main->SetAlign(alClient);
        main->SetMargins(TKXMargins(Look::ButtonGap, 0, 0, 0));
    } else {
        main->SetAlign(alRight);
    }
}

// ---- navigation ----

void TKXImportPage::GoStep(int step) {
    // A step change drops the error and the preview, so one made for an earlier mapping or vehicle
    // isn't shown again.
    FStep = step;
    FError.clear();
    FScrollTop = true;
    FPreview.reset();
    if (FStep == isPreview && FDoc) {
        StartPreview();
        return;
    }
    QueueRebuild();
}

void TKXImportPage::Back() {
    if (FStep > isChooseFile)
        GoStep(FStep - 1);
}

void TKXImportPage::Next() {
    const QString message = ValidateStep();
    if (!message.isEmpty()) {
        FShell->Toast(message, true);
        return;
    }
    if (FStep <= isMapping)
        GoStep(FStep + 1);
}

QString TKXImportPage::ValidateStep() const {
    switch (FStep) {
    case isChooseFile:
        return FDoc ? QString() : Tr("Bitte zuerst eine Datei wählen.");
    case isVehicle:
        if (FNewVehicle) {
            if (FNewName.trimmed().isEmpty())
                return Tr("Bitte einen Namen für das neue Fahrzeug eingeben.");
            return FNewType.isEmpty() ? Tr("Bitte die Fahrzeugart wählen.") : QString();
        }
        return FVehicleId.isEmpty() ? Tr("Bitte ein Zielfahrzeug wählen.") : QString();
    case isMapping:
        if (!FDoc)
            return Tr("Bitte zuerst eine Datei wählen.");
        // One section with rows and a date column is enough; the others may stay without one. An
        // index below 0 means that no column is assigned.
        for (const TKXImportSection& section : FDoc->Sections())
            if (section.RowCount > 0 && section.ColumnOf(ifDate) >= 0)
                return QString();
        return Tr("Bitte eine Spalte dem Datum zuordnen.");
    default:
        return QString();
    }
}

void TKXImportPage::ChooseVehicle(const QString& key) {
    FNewVehicle = key == KNewVehicleKey;
    if (!FNewVehicle)
        FVehicleId = key;
    // A name already entered is kept; only an empty one is filled from the vehicle name in the
    // file.
    if (FNewVehicle && FNewName.isEmpty() && FDoc)
        FNewName = FDoc->VehicleName;
    QueueRebuild();
}

void TKXImportPage::StartOver() {
    FDoc.reset();
    FResult = TKXImportResult();
    FUndone = false;
    FVehicleRemoved = false;
    GoStep(isChooseFile);
}

void TKXImportPage::LogbookClick() {
    QueueToMain(this, [this] { FShell->Navigate(QStringLiteral("logbook"), QString()); });
}

// ---- long work ----

void TKXImportPage::StartWork(const QString& caption, std::function<void(const TKXWorkProgress&)> work,
                              std::function<void(std::exception_ptr)> done, bool stopWithPage) {
    // With stopWithPage false, done can run after the page is gone, which is why the callers
    // capture a QPointer for it and not this.
    FWork = TKXPageWork::Start(*this, caption, std::move(work), std::move(done),
                               stopWithPage ? wsWithPage : wsWithWindow);
}

void TKXImportPage::LoadFile(const QString& path) {
    if (Busy())
        return;
    FError.clear();
    // The worker fills the inner pointer and the done callback empties it. The shared_ptr around
    // it is needed because std::function takes only copyable callables, which a lambda holding a
    // unique_ptr is not.
    auto loaded = std::make_shared<std::unique_ptr<TKXImportDoc>>();
    const QPointer<TKXImportPage> page(this);
    StartWork(
        Tr("Datei wird gelesen …"),
        [path, loaded](const TKXWorkProgress& progress) { *loaded = LoadImportFile(path, progress); },
        [page, loaded](std::exception_ptr error) {
            if (!page)
                return;
            if (error) {
                page->FError = ReadFailure(error);
                page->QueueRebuild();
                return;
            }
            if ((*loaded)->RowCount() <= 0) {
                page->FError = Tr("Die Datei enthält keine Datenzeilen.");
                page->QueueRebuild();
                return;
            }
            // Loading replaces FDoc only here, after both checks, so a failed or empty file leaves
            // the earlier document and its mapping in place.
            page->FDoc = std::shared_ptr<TKXImportDoc>(std::move(*loaded));
            if (page->FNewVehicle && page->FNewName.isEmpty())
                page->FNewName = page->FDoc->VehicleName;
            page->GoStep(isVehicle);
        },
        true);
}

void TKXImportPage::ChooseFileClick() {
    CurrentPage() = this;
    // The callback captures nothing and asks for the receiver when the file arrives, so a pick
    // that comes after the page has closed does nothing.
    PickCsvFile({QStringLiteral("text/csv"), QStringLiteral("text/plain")}, [](const QString& path) {
        if (TKXImportPage* page = CurrentImportPage())
            page->LoadFile(path);
    });
}

void TKXImportPage::StartPreview() {
    FPreview.reset();
    // The step is built first (the stepper, the buttons), then the evaluation starts under its card.
    QueueToMain(this, [this] {
        // Time passes between queueing and this call, so the state is tested again: other work may
        // be running, the document may be gone or the user may have stepped back.
        if (Busy() || !FDoc || FStep != isPreview)
            return;
        Rebuild();
        if (std::exchange(FScrollTop, false))
            Scroll()->SetViewportPosition(QPointF(0, 0));
        BeginPreviewWork();
    });
}

void TKXImportPage::BeginPreviewWork() {
    // The worker gets its own copies and shared pointers and doesn't touch the page, which may be
    // destroyed meanwhile. Target and counter are read here because they depend on page fields.
    auto preview = std::make_shared<TKXImportPreview>();
    const std::shared_ptr<const TKXImportDoc> doc = FDoc;
    const QString target = TargetVehicleId();
    // Without a vehicle the rows are evaluated for the one the import will make, of the chosen type.
    const TKXCounterKind newVehicleCounter = FNewVehicle ? PreviewCounterKind() : ckKm;
    const QPointer<TKXImportPage> page(this);
    StartWork(
        Tr("Vorschau wird berechnet …"),
        [doc, target, preview, newVehicleCounter](const TKXWorkProgress& progress) {
            *preview = BuildImportPreview(TKXApp::Current().Repo(), *doc, target, KPreviewRows, progress,
                                          newVehicleCounter);
        },
        [page, preview](std::exception_ptr error) {
            if (!page)
                return;
            if (error)
                page->FError = UserMessageOf(error);
            else
                page->FPreview = std::move(*preview);
            page->QueueRebuild();
        },
        true);
}

void TKXImportPage::ImportClick() {
    // The click only queues the run. RunImportNow tests Busy itself, so a second click that comes
    // through finds the first import running and does nothing.
    QueueToMain(this, [this] { RunImportNow(); });
}

void TKXImportPage::RunImportNow() {
    if (Busy())
        return;
    const QString message = ValidateStep();
    if (!message.isEmpty()) {
        FShell->Toast(message, true);
        return;
    }
    // What the worker needs, read here: the settings cache and the catalog answer on the main thread.
    std::optional<TKXImportVehicleSpec> spec;
    if (FNewVehicle)
        spec = TKXImportVehicleSpec{FNewName.trimmed(), FNewType, TKXApp::Current().Country(),
                                    TypeDefaultsOf(FNewType)};
    const std::shared_ptr<const TKXImportDoc> doc = FDoc;
    // The preview's evaluation, which the run takes over when nothing changed since.
    const std::optional<TKXImportPreview> preview = FPreview;
    // Shared by the worker and the done callback. Created is set as soon as the vehicle exists, so
    // the callback knows of it even if the run throws after that.
    struct TOutcome {
        QString VehicleId;
        bool Created = false;
        TKXImportResult Result;
    };
    auto outcome = std::make_shared<TOutcome>();
    outcome->VehicleId = FVehicleId;
    const QPointer<TKXImportPage> page(this);
    StartWork(
        Tr("Import läuft …"),
        [doc, spec, outcome, preview](const TKXWorkProgress& progress) {
            TKXRepo& repo = TKXApp::Current().Repo();
            double runFrom = 0;
            const TKXImportVerdicts* verdicts = preview ? preview->Verdicts.get() : nullptr;
            // Declared outside the branch because verdicts may point into it until RunImport has
            // returned.
            TKXImportPreview evaluated;
            if (spec) {
                // One evaluation without a vehicle answers both questions before the vehicle is made: is
                // there a row to take, and which energy comes first. The preview's is that evaluation
                // while the document is as it was.
                if (!verdicts || !verdicts->VehicleId.isEmpty() || verdicts->DocKey != doc->EvaluationKey() ||
                    (verdicts->NewVehicleCounter == ckHours) != (spec->Defaults.Counter == ckHours)) {
                    // One preview row is enough, as nothing of it is shown. This pass takes the
                    // first 30 percent of the progress and the import the rest; without it runFrom
                    // stays 0 and the import has the whole range.
                    evaluated = BuildImportPreview(repo, *doc, QString(), 1, Part(progress, 0, 0.3),
                                                   spec->Defaults.Counter);
                    verdicts = evaluated.Verdicts.get();
                    runFrom = 0.3;
                }
                const TKXImportPreview& judged = evaluated.Verdicts ? evaluated : *preview;
                // Thrown before CreateImportVehicle, so a file without a usable row leaves no
                // empty vehicle behind.
                if (judged.Valid == 0)
                    throw TNoValidRow();
                outcome->VehicleId = CreateImportVehicle(repo, *spec, judged.FirstEnergyId);
                outcome->Created = true;
            }
            // Into an existing vehicle the run itself answers whether a row can be taken: without one it
            // writes nothing, not even the last-import record.
            outcome->Result = RunImport(repo, *doc, outcome->VehicleId, outcome->Created,
                                        Part(progress, runFrom, 1), verdicts);
            if (outcome->Result.Imported == 0)
                throw TNoValidRow();
        },
        [page, outcome](std::exception_ptr error) {
            TKXApp& app = TKXApp::Current();
            // Comes before the error handling, as the vehicle may have been made before the run
            // failed. The page switches to it, so another try imports into this vehicle and
            // doesn't make a second one.
            if (outcome->Created) {
                if (page) {
                    page->FVehicleId = outcome->VehicleId;
                    page->FNewVehicle = false;
                }
                AnnounceImportVehicle(app, outcome->VehicleId);
            }
            if (page)
                if (error) {
                    // TNoValidRow carries no text, so it is told apart by its type and becomes a
                    // toast. Any other exception goes to the error card, and the page is rebuilt
                    // to show it.
                    try {
                        std::rethrow_exception(error);
                    } catch (const TNoValidRow&) {
                        if (page)
                            page->FShell->Toast(NoRowTakenText(page->FPreview), true);
                    } catch (...) {
                        if (page) {
                            page->FError =
                                EKXError(QStringLiteral("Import fehlgeschlagen: %1"), {UserMessageOf(error)})
                                    .UserMessage();
                            page->Rebuild();
                        }
                    }
                    return;
                }
            if (page) {
                // The result is stored before the entries are announced, so a DataChanged set off
                // by the announcement finds the result step and starts no new preview.
                page->FResult = outcome->Result;
                page->FUndone = false;
                page->FVehicleRemoved = false;
                page->FStep = isResult;
                page->FScrollTop = true;
            }
            AnnounceImportedEntries(app, outcome->VehicleId);
            // Tested again because the announcement runs code outside this page, which could close
            // it.
            if (page) {
                page->QueueRebuild();
                page->FShell->Toast(
                    FillFormat(Tr("%d Einträge importiert"), {QString::number(outcome->Result.Imported)}),
                    false);
            }
        },
        false);
}

void TKXImportPage::ConfirmUndo(const QString& importId, int count, bool fromResultStep) {
    QString question = FillFormat(Tr("Import rückgängig machen? %d importierte Einträge werden gelöscht."),
                                  {QString::number(count)});
    TKXApp& app = TKXApp::Current();
    // Asked before the question is shown, so the user learns that a vehicle will go too. An empty
    // id means that only entries are removed; a vehicle missing or already deleted is not
    // mentioned.
    const QString vehicleId = ImportVehicleToRemove(app.Repo(), importId);
    if (!vehicleId.isEmpty()) {
        if (const auto vehicle = app.Repo().LoadVehicle(vehicleId); vehicle && !vehicle->Deleted)
            question +=
                u' ' + FillFormat(Tr("Das beim Import angelegte Fahrzeug „%s“ wird ebenfalls entfernt."),
                                  {vehicle->Name});
    }
    const QPointer<TKXImportPage> page(this);
    // The id is captured with the question, so the confirmed undo concerns the import whose count
    // was shown and not one made in between.
    FShell->Confirm(question, [page, importId, fromResultStep] {
        if (page)
            page->Undo(importId, fromResultStep);
    });
}

void TKXImportPage::Undo(const QString& importId, bool fromResultStep) {
    if (Busy())
        return;
    struct TOutcome {
        int Removed = 0;
        QString RemovedVehicle;
    };
    auto outcome = std::make_shared<TOutcome>();
    const QPointer<TKXImportPage> page(this);
    StartWork(
        Tr("Import wird rückgängig gemacht …"),
        [importId, outcome](const TKXWorkProgress&) {
            outcome->Removed = UndoLastImport(TKXApp::Current().Repo(), importId, outcome->RemovedVehicle);
        },
        [page, outcome, fromResultStep](std::exception_ptr error) {
            if (page)
                if (error)
                    std::rethrow_exception(error); // the guarded runner shows it
            TKXApp& app = TKXApp::Current();
            const QString removed = outcome->RemovedVehicle;
            // An undo started from the file step's card concerns no result on display, so the
            // flags stay untouched.
            if (page && fromResultStep) {
                page->FUndone = true;
                page->FVehicleRemoved = !removed.isEmpty();
            }
            if (removed.isEmpty()) {
                AnnounceImportUndone(app, removed);
                if (page) {
                    page->QueueRebuild();
                    page->FShell->Toast(
                        FillFormat(Tr("%d Einträge entfernt"), {QString::number(outcome->Removed)}), false);
                }
                return;
            }
            // The removed vehicle can't remain the target. The choice falls back to a new vehicle
            // before the announcement, so whatever reacts to it doesn't find the stale id in this
            // page.
            if (page && page->FVehicleId == removed) {
                page->FVehicleId.clear();
                page->FNewVehicle = true;
            }
            AnnounceImportUndone(app, removed);
            if (page) {
                page->QueueRebuild();
                page->FShell->Toast(FillFormat(Tr("%d Einträge und das angelegte Fahrzeug entfernt"),
                                               {QString::number(outcome->Removed)}),
                                    false);
            }
        },
        false);
}

// ---- step 0: choose a file ----

void TKXImportPage::BuildFileStep() {
    const bool mobile = IsMobile();
    TKXCard* card = TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap);
    TKXKit::Text(card, Tr("Daten aus einer anderen App übernehmen"), TKXTheme::CardTitle);
    TKXKit::Text(
        card,
        Tr("Übernimm Tankungen und Kosten aus Spritmonitor, Fuelio, Drivenote oder einer anderen App. "
           "Exportiere dort deine Daten als CSV-Datei – Karvex erkennt Trennzeichen, Datums- und "
           "Zahlenformat und schlägt die Spaltenzuordnung vor. Vor dem Import siehst du eine Vorschau; "
           "der letzte Import lässt sich rückgängig machen."),
        TKXTheme::Body);
    TKXControl* row = TKXKit::Row(card, Look::ButtonRow);
    TKXKit::Button(
        row, Tr("CSV-Datei wählen …"), TKXTheme::PrimaryButton, [this](QObject*) { ChooseFileClick(); },
        QStringLiteral("file"))
        ->SetAlign(mobile ? alClient : alLeft);
    TKXKit::Text(
        card,
        FillFormat(Tr("Oder lege Dateien in den Ordner %s – sie erscheinen dann unten."), {ImportDir(true)}),
        TKXTheme::Caption);

    // Rebuilding is the refresh: BuildFileStep lists the folder again each time it runs.
    const TKXNotifyEvent refresh = [this](QObject*) { QueueRebuild(); };
    TKXKit::Section(FBody, Tr("Dateien im Import-Ordner"), Tr("Aktualisieren"), refresh);
    const QStringList files = ListImportFiles();
    if (files.isEmpty()) {
        TKXKit::Empty(FBody, QStringLiteral("file"), Tr("Keine CSV-Dateien gefunden"),
                      Tr("Lege die exportierte Datei (.csv oder .txt) in den Import-Ordner und tippe auf "
                         "„Aktualisieren“."),
                      Tr("Aktualisieren"), refresh, QStringLiteral("refresh"));
    } else {
        TKXCard* list = TKXKit::ListCard(FBody);
        for (const QString& path : files) {
            const QFileInfo info(path);
            TKXKit::ListRow(
                list, QStringLiteral("file"), TKXTheme::NoneBack, TKXTheme::NoneFore, info.fileName(),
                FormatDateOrDash(FromQDate(info.lastModified().date())) + KImportSep +
                    FileSizeText(info.size()),
                QString(), QString(), [this, path](QObject*) { LoadFile(path); }, true);
        }
    }

    BuildLastImportCard();

    TKXKit::Section(FBody, Tr("Unterstützte Formate"), QString(), nullptr);
    TKXCard* formats = TKXKit::ListCard(FBody);
    TKXKit::ListRow(formats, QStringLiteral("fuel"), TKXTheme::SoonBack, TKXTheme::SoonStrong,
                    QStringLiteral("Spritmonitor"), Tr("Tankungen und Kosten (CSV-Export)"), {}, {}, nullptr,
                    false);
    TKXKit::ListRow(formats, QStringLiteral("database"), TKXTheme::NoneBack, TKXTheme::NoneFore,
                    QStringLiteral("Fuelio"), Tr("CSV-Sicherung mit Kosten und Kategorien"), {}, {}, nullptr,
                    false);
    TKXKit::ListRow(formats, QStringLiteral("list"), TKXTheme::NoneBack, TKXTheme::NoneFore,
                    QStringLiteral("Drivenote"), Tr("CSV-Export – Vorschau prüfen"), {}, {}, nullptr, false);
    TKXKit::ListRow(formats, QStringLiteral("sliders"), TKXTheme::NoneBack, TKXTheme::NoneFore,
                    Tr("Andere Apps und Tabellen"), Tr("CSV mit Datum und Betrag oder Menge"), {}, {},
                    nullptr, false);
}

void TKXImportPage::BuildLastImportCard() {
    TKXApp& app = TKXApp::Current();
    const TKXImportInfo info = LastImportInfo(app.Repo());
    if (info.ImportId.isEmpty() || info.Count <= 0)
        return;
    TKXKit::Section(FBody, Tr("Letzter Import"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(FBody, TKXTheme::CardPadding, 0);
    InfoRow(card, Tr("Datei"), info.FileName, true);
    // A vehicle deleted or missing since the import only loses its row; the rest of the card and
    // the undo button remain.
    if (const auto vehicle = app.Repo().LoadVehicle(info.VehicleId); vehicle && !vehicle->Deleted)
        InfoRow(card, Tr("Fahrzeug"),
                vehicle->Name + (info.NewVehicle ? KImportSep + Tr("beim Import angelegt") : QString()),
                true);
    // The first 10 characters are taken as the date part, as in YYYY-MM-DD; a shorter text is
    // shown as stored.
    const QString when = info.When.size() >= 10 ? FormatDateOrDash(IsoToDate(info.When.left(10))) : info.When;
    InfoRow(card, Tr("Datum"), when, true);
    InfoRow(card, Tr("Einträge"), FormatDecimal(0, info.Count), false);
    TKXKit::Spacer(card, Look::UndoGap);
    TKXControl* row = TKXKit::Row(card, Look::ButtonRow);
    TKXKit::Button(
        row, Tr("Import rückgängig machen"), TKXTheme::OutlineButton,
        [this](QObject*) {
            // Read anew on the click, so the question names the import that is last now and not
            // the one the card was built with.
            const TKXImportInfo again = LastImportInfo(TKXApp::Current().Repo());
            ConfirmUndo(again.ImportId, again.Count, false);
        },
        QStringLiteral("refresh"))
        ->SetAlign(IsMobile() ? alClient : alLeft);
}

// ---- registration ----

void RegisterImportPage() {
    RegisterPage(QStringLiteral("import"), [](QWidget* parent) { return new TKXImportPage(parent); });
}

} // namespace kx
