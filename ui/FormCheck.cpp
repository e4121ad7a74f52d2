/*
 * Finds form fields with unusable input, and reports and scrolls to the fields showing an error
 * when a save is refused. MarkBadNumbers puts its errors on the fields themselves, and RefuseSave
 * later collects whatever errors are showing, from there or elsewhere, so marking has to come
 * first. Field positions are taken in the coordinates of the page body, which makes them
 * independent of the current scroll position.
 */
#include "ui/FormCheck.h"

#include "core/Lang.h"
#include "ui/Page.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Routines.h"

#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

namespace kx {

namespace {

// Validity is tested before the sign, so unreadable input is reported as such. Fields that are
// neither number nor money fields answer an empty text, which means no objection.
QString BadNumberText(const TKXField& field) {
    if (const auto* number = qobject_cast<const TKXNumberField*>(&field)) {
        if (!number->IsValid())
            return Tr("Keine gültige Zahl");
        if (number->IsNegative())
            return Tr("Bitte keinen negativen Wert eingeben");
    } else if (const auto* money = qobject_cast<const TKXMoneyField*>(&field)) {
        if (!money->IsValid())
            return Tr("Kein gültiger Betrag");
        if (money->IsNegative())
            return Tr("Bitte keinen negativen Wert eingeben");
    }
    return {};
}

} // namespace

bool MarkBadNumbers(QWidget* root) {
    if (!root)
        return false;
    bool found = false;
    for (TKXField* field : root->findChildren<TKXField*>()) {
        // Judged relative to root: a field inside a hidden section is skipped, while a root that
        // is itself not on screen does not exclude its fields.
        if (!field->isVisibleTo(root))
            continue;
        const QString text = BadNumberText(*field);
        if (text.isEmpty())
            continue;
        found = true;
        // An error already showing is kept, as it may be more specific, but the field still counts
        // as found and the result is true.
        if (!field->ErrorShown())
            field->SetError(text);
    }
    return found;
}

namespace {

std::vector<TKXField*> MarkedFields(QWidget* body) {
    std::vector<TKXField*> marked;
    for (TKXField* field : body->findChildren<TKXField*>())
        if (field->ErrorShown() && field->isVisibleTo(body))
            marked.push_back(field);
    return marked;
}

// The toast names a problem no field shows (text), else the one marked field's own problem, so that it
// never says something other than the field; several marked fields are named together.
QString RefusalText(const QString& text, const std::vector<TKXField*>& marked) {
    if (!text.isEmpty())
        return text;
    if (marked.size() != 1)
        return Tr("Bitte die markierten Felder prüfen.");
    const TKXField& field = *marked.front();
    const QString name = StandaloneFieldName(field.Name());
    if (name.isEmpty())
        return field.Error();
    // A marked "Uhrzeit (optional)" with the error "Keine gültige Zahl" gives "Uhrzeit: Keine
    // gültige Zahl". The two-argument form of arg fills both places in one pass, so a "%2" within
    // the name is not replaced.
    return QStringLiteral("%1: %2").arg(name, field.Error());
}

} // namespace

QString StandaloneFieldName(const QString& name) {
    // Optional captions end in the same mark in both languages ("Uhrzeit (optional)", "Time (optional)").
    const QString mark = QLatin1Char(' ') + Tr("(optional)");
    return name.endsWith(mark) ? name.chopped(mark.size()) : name;
}

void RefuseSave(TKXPage& page, const QString& text) {
    QWidget* body = page.Body();
    const std::vector<TKXField*> marked = MarkedFields(body);
    if (page.Shell())
        page.Shell()->Toast(RefusalText(text, marked), true);
    // Looks for the smallest y, because findChildren follows the object tree and not the order on
    // screen. Marked fields at 300 and 120 scroll to 120 less the gap, and never above 0; with
    // none marked the page stays where it is.
    std::optional<double> top;
    for (const TKXField* field : marked) {
        const double y = field->mapTo(body, QPoint(0, 0)).y();
        top = top ? std::min(*top, y) : y;
    }
    if (top)
        page.Scroll()->SetViewportPosition(QPointF(0, std::max(0.0, *top - KMarkedFieldGap)));
}

void ShowField(TKXPage& page, QWidget* field) {
    // mapTo requires the target to be an ancestor of the widget, so a field from another page has
    // to be turned away here.
    if (!field || !page.Body()->isAncestorOf(field))
        return;
    const double top = field->mapTo(page.Body(), QPoint(0, 0)).y();
    page.Scroll()->SetViewportPosition(QPointF(0, std::max(0.0, top - KMarkedFieldGap)));
}

void ShowAndMarkField(TKXPage& page, QWidget* field) {
    if (!field || !page.Body()->isAncestorOf(field))
        return;
    ShowField(page, field);
    auto* mark = new TKXRectangle(field);
    mark->setObjectName(QString::fromLatin1(KFieldMarkName));
    mark->SetHitTest(false);
    mark->SetFill(TKXTheme::SelectedFill);
    mark->SetStroke(TKXTheme::Action);
    mark->SetStrokeThickness(TKXTheme::FieldFocusBorder);
    mark->SetRadius(TKXTheme::FieldMarkRadius);
    mark->SetAlign(alContents);
    mark->lower(); // under the field's own caption and input
    // With mark as the context, the callback is dropped when the field goes first and takes the
    // rectangle it owns along.
    QTimer::singleShot(KFieldMarkMs, mark, [mark] { FreeControlLater(mark); });
}

void RegisterFormCheckTexts() {
    RegisterTranslations({
        "Keine gültige Zahl",
        "Not a valid number",
        "Kein gültiger Betrag",
        "Not a valid amount",
        "Bitte keinen negativen Wert eingeben",
        "Please enter a value of 0 or more",
        "Bitte die markierten Felder prüfen.",
        "Please check the highlighted fields.",
        "(optional)",
        "(optional)",
    });
}

} // namespace kx
