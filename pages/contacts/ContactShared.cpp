/*
 * Gives contact kinds their icon, colours and name, forms short texts, builds the search box and
 * opens the contact picker. Icon and colours come from one table through KindLook, whereas names
 * come from the catalog. A picker's callback cannot travel in the text parameter of Push, so it
 * waits in a single shared slot that has to be filled before the page is pushed.
 */
#include "pages/contacts/ContactShared.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "pages/contacts/ContactsLook.h"
#include "ui/Page.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>

namespace kx {

using L = TKXContactsLook;

namespace {

struct TKindLook {
    const char* Key;
    const char* Icon;
    QRgb Back;
    QRgb Fore;
};

constexpr TKindLook KKinds[] = {
    {"ck.workshop", "wrench", TKXTheme::NoneBack, TKXTheme::Accent},
    {"ck.dealer", "car", TKXTheme::SoonBack, TKXTheme::SoonStrong},
    {"ck.inspection", "check", TKXTheme::GoodBack, TKXTheme::GoodStrong},
    {"ck.insurer", "file", TKXTheme::NoneBack, TKXTheme::Accent},
    {"ck.station", "fuel", TKXTheme::SoonBack, TKXTheme::SoonStrong},
    {"ck.manufacturer", "settings", TKXTheme::NoneBack, TKXTheme::Accent},
};
// Kept outside the table because it is the answer when no key matches; its own key is never
// compared.
constexpr TKindLook KOtherKind{"", "user", TKXTheme::NoneBack, TKXTheme::Accent};

// The key must match exactly, including case. The returned reference points to a constant that
// lives as long as the program, so callers may hold on to it.
const TKindLook& KindLook(const QString& kindId) {
    for (const TKindLook& look : KKinds)
        if (kindId == QLatin1String(look.Key))
            return look;
    return KOtherKind;
}

} // namespace

QString ContactKindIcon(const QString& kindId) {
    return QLatin1String(KindLook(kindId).Icon);
}

void ContactKindColors(const QString& kindId, QRgb& back, QRgb& fore) {
    const TKindLook& look = KindLook(kindId);
    back = look.Back;
    fore = look.Fore;
}

QString ContactKindName(const QString& kindId) {
    if (kindId.isEmpty())
        return {};
    return TKXApp::Current().Catalog().ItemName(kindId, IsEnglish());
}

QString ContactPlace(const TKXContact& contact) {
    // The outer trim removes the joining blank when one side is missing: "12345" with no town
    // first gives "12345 " and then "12345", and two empty parts give an empty text.
    return (contact.Zip.trimmed() + QLatin1Char(' ') + contact.City.trimmed()).trimmed();
}

QString VisitsText(int count) {
    return count == 1 ? Tr("1 Besuch") : FillIn(Tr("%d Besuche"), {QString::number(count)});
}

// Both marks are treated alike, as the values are already text. "%s: %d" with "a%s" and "3" gives
// "a%s: 3", because inserted text is not scanned again. Marks without a value left stay as they
// are, and surplus values are ignored.
QString FillIn(const QString& text, const QStringList& values) {
    QString out;
    out.reserve(text.size());
    int next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool mark = text[i] == QLatin1Char('%') && i + 1 < text.size() &&
                          (text[i + 1] == QLatin1Char('s') || text[i + 1] == QLatin1Char('d'));
        if (mark && next < values.size()) {
            out += values[next++];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QLineEdit* CreateSearchBox(QWidget* parent, const QString& placeholder, const QString& text, QObject* context,
                           std::function<void(const QString& text)> onChange) {
    TKXControl* row = TKXKit::Row(parent, L::SearchRow);
    auto* box = new TKXRectangle(row);
    box->SetAlign(alClient);
    box->SetFill(TKXTheme::Surface);
    box->SetStroke(TKXTheme::InputBorder);
    box->SetRadius(L::SearchRadius);
    box->SetPadding(TKXMargins(L::SearchPadX, 0, L::SearchPadX, 0));
    CreateIcon(box, QStringLiteral("search"), TKXTheme::TextMuted, L::SearchGlyph)->SetAlign(alLeft);
    auto* edit = new QLineEdit(box);
    edit->setFrame(false);
    StyleInput(edit, L::SearchInput);
    // Set before the listener is attached, because setText also emits textChanged and would report
    // the initial text as a change.
    edit->setText(text);
    edit->setPlaceholderText(placeholder);
    SetDock(edit, alClient, TKXMargins(L::SearchGap, 0, 0, 0));
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    edit->show();
    if (onChange)
        Listen(edit, &QLineEdit::textChanged, context,
               [edit, onChange = std::move(onChange)](QObject*) { onChange(edit->text()); });
    box->Realign();
    return edit;
}

TKXPendingPick& PendingPick() {
    static TKXPendingPick slot;
    return slot;
}

void OpenContactPicker(IKXShell* shell, const QString& kindId, const QString& selectedId,
                       TKXContactPicked onPicked) {
    if (!shell)
        return;
    // Replaces the whole slot, so a callback nobody has taken is dropped. It happens before the
    // push so that the new page finds it while loading.
    PendingPick() = {std::move(onPicked), selectedId};
    shell->Push(QStringLiteral("contact_pick"), kindId);
}

} // namespace kx
