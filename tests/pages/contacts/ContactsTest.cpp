// The contacts list, the picker and its hand-over, the contact field, the call button and the cost card.
#include "pages/contacts/Contacts.h"

#include "core/Lang.h"
#include "pages/contacts/ContactField.h"
#include "pages/contacts/ContactWidgets.h"
#include "pages/statistics/Stats.h"
#include "tests/pages/contacts/ContactsFixture.h"
#include "ui/Opener.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/ScrollBox.h"
#include "ui/kit/Theme.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace kx::test {

// Needs no fixture, since these functions work on their arguments alone.
TEST(ContactsRules, KindLookPlaceVisitsAndFilling) {
    struct Row {
        const char* Kind;
        const char* Icon;
        QRgb Back;
        QRgb Fore;
    };
    // The last two rows have no look of their own: an empty kind and one the user made up get the
    // same as "ck.other".
    const Row rows[] = {
        {"ck.workshop", "wrench", 0xFFE8EEF8, 0xFF1D4489},
        {"ck.dealer", "car", 0xFFFFF2DF, 0xFFA85400},
        {"ck.inspection", "check", 0xFFE3F3EB, 0xFF1E8A5A},
        {"ck.insurer", "file", 0xFFE8EEF8, 0xFF1D4489},
        {"ck.station", "fuel", 0xFFFFF2DF, 0xFFA85400},
        {"ck.manufacturer", "settings", 0xFFE8EEF8, 0xFF1D4489},
        {"ck.other", "user", 0xFFE8EEF8, 0xFF1D4489},
        {"", "user", 0xFFE8EEF8, 0xFF1D4489},
        {"own-guid", "user", 0xFFE8EEF8, 0xFF1D4489},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Kind);
        // Zero is in none of the rows, so a colour that is not filled in would fail the
        // comparison.
        QRgb back = 0, fore = 0;
        ContactKindColors(row.Kind, back, fore);
        EXPECT_EQ(ContactKindIcon(row.Kind), row.Icon);
        EXPECT_EQ(back, row.Back);
        EXPECT_EQ(fore, row.Fore);
    }
    TKXContact c;
    // Both parts are trimmed, and the blank between them appears only when both are there.
    c.Zip = " 80331 ";
    EXPECT_EQ(ContactPlace(c), "80331");
    c.City = " München";
    EXPECT_EQ(ContactPlace(c), "80331 München");
    c.Zip.clear();
    EXPECT_EQ(ContactPlace(c), "München");
    EXPECT_EQ(VisitsText(1), "1 Besuch");
    // Zero takes the plural; only 1 has the singular.
    EXPECT_EQ(VisitsText(0), "0 Besuche");
    EXPECT_EQ(VisitsText(12), "12 Besuche");
    // Each mark takes the next value once; a value holding a mark stays as it is.
    EXPECT_EQ(FillIn("„%s“ mit PLZ %s (%d)", {"a%s", "1", "2"}), "„a%s“ mit PLZ 1 (2)");
    // With too few values the remaining marks stay in the text as they are.
    EXPECT_EQ(FillIn("%s und %s", {"x"}), "x und %s");
}

// Without contacts there is nothing to filter or search, so chips and search field are absent and
// one action remains.
TEST_F(ContactsTest, EmptyListShowsOnlyTheInvitation) {
    Show<TKXContactsPage>(ffDesktop, 1000);
    EXPECT_TRUE(VisibleTexts().contains("Noch keine Werkstätten & Kontakte"));
    EXPECT_TRUE(Visible<TKXSegmented>().empty());
    EXPECT_EQ(FPage->SearchEdit(), nullptr);
    ASSERT_EQ(FPage->Actions().size(), 1u);
    FPage->Actions()[0]->Click();
    // With no chip to take a kind from, the parameter is plain "new".
    EXPECT_EQ(FShell.Calls, QStringList({"push contact_edit new"}));
}

// The chips come from the kinds in the data, so the chosen one can disappear while the page is
// open.
TEST_F(ContactsTest, ChipsOnlyForUsedKindsAndAVanishedChipFallsBackToAll) {
    const QString dealer = AddContact("Autohaus Berger", "ck.dealer", "80331", "München");
    AddContact("Werkstatt Huber", "ck.workshop", "86150", "Augsburg");
    auto& page = Show<TKXContactsPage>(ffDesktop, 1000);
    TKXSegmented* chips = Visible<TKXSegmented>().at(0);
    // The order is not that of adding, as the dealer was stored first. "*" stands for all kinds
    // and leads.
    EXPECT_EQ(chips->Keys(), std::vector<QString>({"*", "ck.workshop", "ck.dealer"}));

    chips->Chip("ck.dealer")->Click();
    // Runs what the click has queued before the page is asked for its kind.
    ProcessQueued();
    EXPECT_EQ(page.Kind(), "ck.dealer");
    EXPECT_EQ(RowTitles(page.List()), QStringList({"Autohaus Berger"}));
    FPage->Actions()[0]->Click();
    // The chosen chip becomes the kind of the new contact.
    EXPECT_EQ(FShell.Calls.last(), "push contact_edit new:ck.dealer");

    // The only dealer becomes a workshop: the chip is gone and all kinds show.
    TKXContact moved = *Repo().LoadContact(dealer);
    moved.KindId = "ck.workshop";
    Repo().Save(moved);
    // Rebuild reads the contacts again and replaces the controls, so the chips have to be looked
    // up anew on the next line.
    page.Rebuild();
    chips = Visible<TKXSegmented>().at(0);
    EXPECT_EQ(chips->Keys(), std::vector<QString>({"*", "ck.workshop"}));
    EXPECT_EQ(chips->Selected(), "*");
    EXPECT_EQ(RowTitles(page.List()).size(), 2);
}

TEST_F(ContactsTest, SearchRefreshesTheListOnEveryKeystrokeWithoutARebuild) {
    AddContact("Autohaus Müller", "ck.dealer", "80331", "München");
    AddContact("Werkstatt Huber", "ck.workshop", "86150", "Augsburg");
    AddContact("Reifen Schmid", "ck.workshop", "86152", "Augsburg");
    auto& page = Show<TKXContactsPage>(ffDesktop, 1000);
    // setText emits textChanged just as typing does, so each call below stands for an edit by the
    // user.
    auto* search = qobject_cast<QLineEdit*>(page.SearchEdit());
    ASSERT_NE(search, nullptr);

    // The text is found in the city only, which shows that the search looks beyond the name. The
    // hits are sorted by name, not by the order of adding.
    search->setText("augsb");
    EXPECT_EQ(RowTitles(page.List()), QStringList({"Reifen Schmid", "Werkstatt Huber"}));
    search->setText("muell"); // the folded umlaut matches
    EXPECT_EQ(RowTitles(page.List()), QStringList({"Autohaus Müller"}));
    search->setText("xyz");
    EXPECT_TRUE(RowTitles(page.List()).isEmpty());
    EXPECT_TRUE(VisibleTexts(page.List())
                    .contains("Keine Treffer. Prüfe die Schreibweise oder lege den Kontakt neu an."));
    EXPECT_EQ(page.SearchEdit(), search);          // the same edit: the page was not rebuilt
    EXPECT_FALSE(Visible<TKXSegmented>().empty()); // the chips stay

    page.Rebuild(); // a data change keeps the search text
    // The new search field must be filled with the old text, otherwise the list would be filtered
    // by something that is no longer shown.
    EXPECT_EQ(qobject_cast<QLineEdit*>(page.SearchEdit())->text(), "xyz");
}

// A long list makes the rows near the view and keeps the height of all of them: scrolling to its end
// makes the last rows where they belong, and the list is as high as before. A contact without place,
// phone or kind has the lower row of a row without subtitle.
TEST_F(ContactsTest, ALongListMakesItsRowsAsTheyComeIntoView) {
    // All 301 contacts are saved in one transaction.
    RunInTransaction(Repo().Store(), [&] {
        // Sorts before "Kontakt", so the one low row is the first of the list.
        AddContact("Aaa ohne alles", {});
        // Numbers are padded to three digits, 000 to 299, so that sorting by text is sorting by
        // number and "Kontakt 299" is last.
        for (int i = 0; i < 300; ++i)
            AddContact(QString("Kontakt %1").arg(i, 3, 10, QChar('0')), "ck.workshop", "80331", "München");
    });
    auto& page = Show<TKXContactsPage>(ffDesktop, 900);
    // Taken before scrolling, while most rows do not exist yet, to compare with the height once
    // they do.
    const double height = page.List()->Height();
    std::vector<TKXListRow*> rows = Visible<TKXListRow>(page.List());
    ASSERT_FALSE(rows.empty());
    // Far fewer than the 301 contacts: rows outside the view are not made yet.
    EXPECT_LT(rows.size(), 60u);
    EXPECT_EQ(rows.front()->Height(), TKXTheme::ListRowHeightSingle);
    EXPECT_EQ(rows.back()->Height(), TKXTheme::ListRowHeight);

    TKXScrollBox* box = page.Scroll();
    // Content height less view height is the lowest position, where the last row touches the
    // bottom of the view.
    box->SetViewportPosition(QPointF(0, box->ContentBounds().height() - box->Height()));
    EXPECT_EQ(page.List()->Height(), height);
    rows = Visible<TKXListRow>(page.List());
    // The jump to the end leaves no gap: the rows passed over are made as well, 300 plus the one
    // without place.
    EXPECT_EQ(RowTitles(page.List()).size(), 301);
    EXPECT_EQ(rows.back()->TitleLabel()->Text(), "Kontakt 299");
    // The last row and the padding below it must end exactly at the height worked out in advance,
    // so the scroll bar does not jump.
    const double bottom = rows.back()->Y() + rows.back()->Height() + page.List()->Padding().Bottom;
    EXPECT_EQ(bottom, height);
    // Each row starts where the one before ends, so there is neither overlap nor gap.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->Y(), rows[i - 1]->Y() + rows[i - 1]->Height()) << i;
}

// Shows the same contacts in both layouts; the narrow one leaves out the postcode, the kind and
// the chevron.
TEST_F(ContactsTest, RowsShowUsageAndPlaceByLayout) {
    AddVehicle("vt.car", ckKm, {});
    // The three contacts differ in their use: two paid visits, one free visit and none. Sorted by
    // name, they become rows 2, 0 and 1.
    const QString paid = AddContact("Werkstatt Huber", "ck.workshop", "86150", "Augsburg", "0821 123");
    const QString free = AddContact("Prüfstelle Nord", "ck.inspection", "", "Augsburg");
    AddContact("Versicherung Süd", "ck.insurer");
    AddCostEntry(paid, 2026, 3, 120.5);
    AddCostEntry(paid, 2026, 5, 79.5);
    AddCostEntry(free, 2026, 6, 0);
    auto& desktop = Show<TKXContactsPage>(ffDesktop, 1000);
    const std::vector<TKXListRow*> rows = Visible<TKXListRow>(desktop.List());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->TitleLabel()->Text(), "Prüfstelle Nord");
    EXPECT_EQ(rows[0]->ValueLabel()->Text(), ""); // zero total: no amount
    EXPECT_EQ(rows[0]->ValueSubLabel()->Text(), "1 Besuch");
    EXPECT_EQ(rows[2]->SubLabel()->Text(), "86150 Augsburg · 0821 123 · Werkstatt");
    // 120.50 and 79.50 from the two entries.
    EXPECT_EQ(rows[2]->ValueLabel()->Text(), "200,00 €");
    EXPECT_EQ(rows[2]->ValueSubLabel()->Text(), "2 Besuche");
    EXPECT_FALSE(rows[1]->ValueColumn()->isVisibleTo(rows[1])); // no entries: neither
    EXPECT_TRUE(rows[2]->Chevron()->isVisibleTo(rows[2]));
    rows[2]->Click();
    EXPECT_EQ(FShell.Calls.last(), "push contact_edit " + paid);

    // Showing the phone page replaces the desktop page, so its rows are collected anew.
    auto& phone = Show<TKXContactsPage>(ffMobile, 400);
    const std::vector<TKXListRow*> phoneRows = Visible<TKXListRow>(phone.List());
    EXPECT_EQ(phoneRows[2]->SubLabel()->Text(), "Augsburg · 0821 123");
    EXPECT_FALSE(phoneRows[2]->Chevron()->isVisibleTo(phoneRows[2]));
}

// A contact that fits several sections appears only in the first of them, so no row is offered
// twice.
TEST_F(ContactsTest, PickerListsEachContactOnceInItsFirstSection) {
    AddVehicle("vt.car", ckKm, {});
    const QString recentDealer = AddContact("Autohaus Berger", "ck.dealer");
    const QString otherDealer = AddContact("Autohaus Zenker", "ck.dealer");
    const QString workshop = AddContact("Werkstatt Huber", "ck.workshop");
    QStringList recentIds;
    // Names count from 0. Tankstelle 3 gets no entry below, so it is never a recent one.
    for (int i = 0; i < 4; ++i)
        recentIds << AddContact(QStringLiteral("Tankstelle %1").arg(i), "ck.station");
    // The months set the order of use: September, August, July, then June.
    AddCostEntry(recentDealer, 2026, 9, 10);
    AddCostEntry(recentIds[0], 2026, 8, 10);
    AddCostEntry(recentIds[1], 2026, 7, 10);
    AddCostEntry(recentIds[2], 2026, 6, 10); // the fourth most recent: not in "Zuletzt verwendet"

    // The second value is the contact chosen so far; its row carries the badge.
    PendingPick() = {[](const QString&) {}, otherDealer};
    auto& picker = Show<TKXContactPickPage>(ffDesktop, 900, "ck.dealer");
    EXPECT_EQ(picker.Title(), "Händler wählen");
    // Recent ones of the asked kind, then the rest of the kind, then all others.
    EXPECT_EQ(
        Sections(picker.List()),
        QStringList({"Zuletzt verwendet", "Autohaus Berger", "Händler", "Autohaus Zenker", "Weitere Kontakte",
                     "Tankstelle 0", "Tankstelle 1", "Tankstelle 2", "Tankstelle 3", "Werkstatt Huber"}));
    EXPECT_FALSE(PendingPick().OnPicked); // taken on the first build
    EXPECT_TRUE(picker.HasCallback());
    EXPECT_EQ(BadgedRows(picker.List()), QStringList({"Autohaus Zenker"}));
    // The slot is already empty at this point, so the page must have kept the callback and the
    // marked id itself.
    picker.Rebuild(); // a data change keeps callback and mark
    EXPECT_TRUE(picker.HasCallback());
    EXPECT_EQ(BadgedRows(picker.List()), QStringList({"Autohaus Zenker"}));

    auto* search = qobject_cast<QLineEdit*>(picker.SearchEdit());
    // A search text replaces the sections with one list of hits, in which recent and other dealers
    // stand together.
    search->setText("autohaus");
    EXPECT_EQ(Sections(picker.List()), QStringList({"Treffer", "Autohaus Berger", "Autohaus Zenker"}));
    search->setText("qqq");
    EXPECT_TRUE(VisibleTexts(picker.List())
                    .contains("Keine Treffer. Prüfe die Schreibweise oder lege den Kontakt neu an."));

    // Without a kind: the three most recent of any kind, then all the others.
    auto& any = Show<TKXContactPickPage>(ffDesktop, 900, {});
    // With no kind asked for, two filling stations join the dealer among the recent ones. The one
    // used in June is the fourth and falls into the list of all others.
    EXPECT_EQ(Sections(any.List()), QStringList({"Zuletzt verwendet", "Autohaus Berger", "Tankstelle 0",
                                                 "Tankstelle 1", "Alle Kontakte", "Autohaus Zenker",
                                                 "Tankstelle 2", "Tankstelle 3", "Werkstatt Huber"}));
    EXPECT_TRUE(BadgedRows(any.List()).isEmpty()); // the slot was emptied by the first picker
    (void)workshop;
}

// Goes through two different kinds of empty: no contact at all, and contacts but none of the kind
// asked for.
TEST_F(ContactsTest, PickerWithoutContactsOfTheKindSaysSoAndWithoutAnyShowsTheInvitation) {
    auto& empty = Show<TKXContactPickPage>(ffMobile, 400, "ck.insurer");
    EXPECT_EQ(empty.Title(), "Versicherer wählen");
    EXPECT_TRUE(VisibleTexts().contains("Noch keine Kontakte"));
    QStringList icons;
    for (TKXIcon* icon : Visible<TKXIcon>())
        icons << icon->Icon();
    EXPECT_TRUE(icons.contains("file")); // the insurer's icon in the empty state

    AddContact("Werkstatt Huber", "ck.workshop");
    auto& picker = Show<TKXContactPickPage>(ffDesktop, 900, "ck.insurer");
    // The heading of the asked kind stays although it has no rows. The sentence below it is not
    // part of what Sections returns, so it is read through VisibleTexts.
    EXPECT_EQ(Sections(picker.List()), QStringList({"Versicherer", "Weitere Kontakte", "Werkstatt Huber"}));
    EXPECT_TRUE(VisibleTexts(picker.List())
                    .contains("Noch kein Kontakt der Art „Versicherer“ – lege ihn über „Neuer Kontakt“ an."));
    // Without a kind the title names no kind either.
    EXPECT_EQ(Show<TKXContactPickPage>(ffDesktop, 900, {}).Title(), "Werkstatt / Anbieter wählen");
}

// The field opens the picker, the picker pops and then calls the field's page once.
TEST_F(ContactsTest, ChosenRowTravelsFromThePickerToTheFieldOnce) {
    const QString dealer = AddContact("Autohaus Berger", "ck.dealer");
    ShowBarePage();
    QStringList picked;
    // Starts without a contact, so the field shows the placeholder text and hides its clear
    // button.
    TKXContactField* field = CreateContactField(FPage->Body(), "Verkäufer", "ck.dealer", {},
                                                [&](const QString& id) { picked << id; });
    EXPECT_EQ(field->ShownText(), "Keine Auswahl");
    EXPECT_FALSE(field->ClearButton()->isVisibleTo(field));
    // Besides pushing the picker, the click leaves the field's callback in the slot, where the
    // picker below finds it.
    field->Button()->Click();
    EXPECT_EQ(FShell.Calls, QStringList({"push contact_pick ck.dealer"}));

    // Show puts the picker into FPage. The page with the field has to be held elsewhere meanwhile,
    // because the field must still be alive when the choice comes back.
    std::unique_ptr<TKXPage> keep = std::move(FPage); // the editor stays below the picker
    auto& picker = Show<TKXContactPickPage>(ffDesktop, 900, "ck.dealer");
    TKXListRow* row = Visible<TKXListRow>(picker.List()).at(0);
    row->Click();
    row->Click();                  // a second click before the queued step finds no callback
    EXPECT_TRUE(picked.isEmpty()); // only after the click's event
    ProcessQueued();
    EXPECT_EQ(picked, QStringList({dealer}));
    // Each click pops, but only the first still had a callback to hand on.
    EXPECT_EQ(FShell.Calls.count("pop"), 2);
    // Assigning to FPage destroys the picker, so "picker" and "row" may not be used after this.
    FPage = std::move(keep);
}

TEST_F(ContactsTest, ClearingTheFieldMarksThePageAndCallsBackEmptyAfterTheClick) {
    const QString insurer = AddContact("Versicherung Süd", "ck.insurer");
    const QString gone = AddContact("Alte Versicherung", "ck.insurer", {}, {}, {}, true);
    // Without tracking, the page would not become dirty when the field is cleared.
    ShowBarePage(/*track=*/true);
    QStringList picked;
    TKXContactField* field = CreateContactField(FPage->Body(), "Versicherer", "ck.insurer", insurer,
                                                [&](const QString& id) { picked << id; });
    EXPECT_EQ(field->ShownText(), "Versicherung Süd");
    ASSERT_TRUE(field->ClearButton()->isVisibleTo(field));
    // The text and the dirty mark change at once, while the callback waits in the queue. It may
    // rebuild the page, which must not happen within the click of a button on it.
    field->ClearButton()->Click();
    EXPECT_TRUE(FPage->Dirty());
    EXPECT_EQ(field->ShownText(), "Keine Auswahl");
    EXPECT_TRUE(picked.isEmpty());
    ProcessQueued();
    // Clearing is reported like a choice, once and with an empty id.
    EXPECT_EQ(picked, QStringList({QString()}));

    field->SetContactId(gone); // a deleted contact shows as none, without the clear button
    EXPECT_EQ(field->ShownText(), "Keine Auswahl");
    EXPECT_FALSE(field->ClearButton()->isVisibleTo(field));
    SetLanguage("en");
    // Built after the language change, so it takes the English text. A field may be created
    // without a callback.
    EXPECT_EQ(CreateContactField(FPage->Body(), "Insurer", "ck.insurer", {}, nullptr)->ShownText(), "None");
}

// First the call with its number and its error, then the rule for links that stands before the
// launcher.
TEST_F(ContactsTest, CallsGoThroughTheOpenerAndAFailureIsShown) {
    std::vector<QStringList> launched;
    bool accept = true;
    // "accept" is captured by reference, so changing it later changes what the launcher answers.
    TKXLauncherOverride fake([&](const QString&, const QStringList& args) {
        launched.push_back(args);
        return accept;
    });
    EXPECT_TRUE(CallContactNumber(&FShell, "0821 / 123-45", "DE"));
    ASSERT_EQ(launched.size(), 1u);
    // Blank, slash and hyphen go, which leaves 082112345; the leading 0 is then replaced by +49
    // for "DE".
    EXPECT_EQ(launched[0], QStringList({"tel:+4982112345"}));
    EXPECT_FALSE(CallContactNumber(&FShell, "ruf an", "DE")); // no digits: nothing runs, no toast
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_TRUE(FShell.Toasts.isEmpty());

    accept = false;
    EXPECT_FALSE(CallContactNumber(&FShell, "0821 123", "DE"));
    // The toast shows the number as it was entered, so it can still be dialled by hand.
    EXPECT_EQ(FShell.Toasts, QStringList({"error: Kein Programm für Anrufe gefunden – Nummer: 0821 123"}));

    // What a synced contact can hold never reaches a shell; only vetted links start the opener.
    struct Row {
        const char* Target;
        bool Opened;
    };
    const Row rows[] = {
        {"https://werkstatt-huber.de", true},
        {"mailto:info@huber.de", true},
        {"tel:+4982112345", true},
        {"https://x.de$(touch /tmp/owned)", false},
        {"https://x.de\" ; rm -rf ~ ; \"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    // The launcher accepts again, so a false result below can only mean that the link was refused
    // before it.
    accept = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Target);
        // Emptied for each row, so the count is 1 or 0 for that target alone.
        launched.clear();
        EXPECT_EQ(OpenExternal(row.Target), row.Opened);
        EXPECT_EQ(launched.size(), row.Opened ? 1u : 0u);
    }
}

// The return value tells whether a button was added. The refusals come first, then the one case
// that works.
TEST_F(ContactsTest, CallButtonOnlyForALiveContactWithANumber) {
    const QString withPhone = AddContact("Werkstatt Huber", "ck.workshop", {}, {}, "0821 123");
    // A phone text without digits counts as no number.
    const QString letters = AddContact("Werkstatt Ohne", "ck.workshop", {}, {}, " abc ");
    const QString deleted = AddContact("Werkstatt Weg", "ck.workshop", {}, {}, "0821 9", true);
    ShowBarePage();
    // Gives a row that already holds a label, which the call button needs as its neighbour; a bare
    // row is refused below.
    auto makeRow = [&] {
        TKXControl* row = TKXKit::Row(FPage->Body(), 44);
        new TKXLabel(row);
        return row;
    };
    EXPECT_FALSE(AttachContactCall(makeRow(), letters));
    EXPECT_FALSE(AttachContactCall(makeRow(), deleted));
    EXPECT_FALSE(AttachContactCall(makeRow(), "unknown"));
    EXPECT_FALSE(AttachContactCall(makeRow(), {}));
    EXPECT_FALSE(AttachContactCall(TKXKit::Row(FPage->Body(), 44), withPhone)); // no child control
    TKXControl* row = makeRow();
    ASSERT_TRUE(AttachContactCall(row, withPhone));
    // The row held no pressable control before, so the one found is the call button.
    const std::vector<TKXPressable*> buttons = Visible<TKXPressable>(row);
    ASSERT_EQ(buttons.size(), 1u);

    std::vector<QStringList> launched;
    TKXLauncherOverride fake([&](const QString&, const QStringList& args) {
        launched.push_back(args);
        // Reports a failed start, so that the click also gives the error toast.
        return false;
    });
    buttons[0]->Click();
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_EQ(FShell.Toasts, QStringList({"error: Kein Programm für Anrufe gefunden – Nummer: 0821 123"}));
}

// The card ranks contacts by their total in the given period and leaves out those without cost.
TEST_F(ContactsTest, CostCardListsTheFiveLargestPositiveTotals) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    QStringList ids;
    // Totals run from 100 for Werkstatt 0 to 600 for Werkstatt 5, and Werkstatt 6 has a visit but
    // no cost. The five largest are therefore 5, 4, 3, 2 and 1.
    for (int i = 0; i < 7; ++i) {
        ids << AddContact(QStringLiteral("Werkstatt %1").arg(i), "ck.workshop");
        AddCostEntry(ids.back(), 2026, 2, i == 6 ? 0 : 100.0 * (i + 1));
    }
    // Lies outside the period asked for. If it counted, Werkstatt 0 would lead with 5100.
    AddCostEntry(ids[0], 2025, 2, 5000); // another year
    ShowBarePage();
    TKXCard* card = CreateContactCostCard(FPage->Body(), &FShell, car, "EUR", EncodeDate(2026, 1, 1),
                                          EncodeDate(2026, 12, 31));
    ASSERT_NE(card, nullptr);
    const QStringList texts = VisibleTexts(card);
    EXPECT_TRUE(texts.contains("Kosten je Werkstatt"));
    EXPECT_TRUE(texts.contains("Alle Kontakte"));
    // The first two texts belong to the head of the card; the next two are the first row, with the
    // amount before the name.
    EXPECT_EQ(texts.mid(2, 2), QStringList({"600,00 €  ·  1 Besuch", "Werkstatt 5"}));
    EXPECT_FALSE(texts.contains("Werkstatt 0"));
    EXPECT_FALSE(texts.contains("Werkstatt 6"));
    const std::vector<TKXShareBar*> bars = Visible<TKXShareBar>(card);
    ASSERT_EQ(bars.size(), 5u);
    // The bars are measured against the largest total, not the sum: 600 fills its bar, and 200
    // fills a third.
    EXPECT_DOUBLE_EQ(bars[0]->Percent(), 100);
    EXPECT_DOUBLE_EQ(bars[4]->Percent(), 200.0 / 600 * 100);
    // Half a percent of 300 would be 1.5; the width is raised to the minimum of 6.
    EXPECT_DOUBLE_EQ(ShareFillWidth(0.5, 300), 6); // a tiny share stays visible
    // More than 100 percent is cut to the full width.
    EXPECT_DOUBLE_EQ(ShareFillWidth(140, 300), 300);
    // The last pressable control is the fifth row, Werkstatt 1, so the click must open ids[1].
    Visible<TKXPressable>(card).back()->Click();
    EXPECT_EQ(FShell.Calls.last(), "push contact_edit " + ids[1]);

    // No cost in the period means no card at all, so callers have to expect a null pointer.
    EXPECT_EQ(CreateContactCostCard(FPage->Body(), &FShell, car, "EUR", EncodeDate(2024, 1, 1),
                                    EncodeDate(2024, 12, 31)),
              nullptr);
}

} // namespace kx::test
