#include "ui/FormCheck.h"

#include "core/Lang.h"
#include "ui/Page.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Routines.h"

#include <QTimer>

#include <algorithm>
#include <optional>

namespace kx {

namespace {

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
        if (!field->isVisibleTo(root))
            continue;
        const QString text = BadNumberText(*field);
        if (text.isEmpty())
            continue;
        found = true;
        if (!field->ErrorShown())
            field->SetError(text);
    }
    return found;
}

void RefuseSave(TKXPage& page, const QString& text) {
    if (page.Shell())
        page.Shell()->Toast(text.isEmpty() ? Tr("Bitte die markierten Felder prüfen.") : text, true);
    QWidget* body = page.Body();
    std::optional<double> top;
    for (TKXField* field : body->findChildren<TKXField*>())
        if (field->ErrorShown() && field->isVisibleTo(body)) {
            const double y = field->mapTo(body, QPoint(0, 0)).y();
            top = top ? std::min(*top, y) : y;
        }
    if (top)
        page.Scroll()->SetViewportPosition(QPointF(0, std::max(0.0, *top - KMarkedFieldGap)));
}

void ShowField(TKXPage& page, QWidget* field) {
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
    QTimer::singleShot(KFieldMarkMs, mark, [mark] { FreeControlLater(mark); });
}

void RegisterFormCheckTexts() {
    RegisterTranslations({
        "Keine gültige Zahl",
        "Not a valid number",
        "Kein gültiger Betrag",
        "Not a valid amount",
        "Bitte keinen negativen Wert eingeben",
        "Please enter no negative value",
        "Bitte die markierten Felder prüfen.",
        "Please check the highlighted fields.",
    });
}

} // namespace kx
