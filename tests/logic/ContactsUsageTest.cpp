// Contact usage, lookups, the deletion that unlinks a contact and the editor's writes, on a migrated
// database.
#include "logic/Contacts.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "logic/ContactSave.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/UseCaseProbe.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kx;
using namespace kx::test;
using namespace Qt::StringLiterals;

namespace {

// Runs the contact functions against a real store: each test adds vehicles, contacts and entries
// through the repository, calls one function and compares the result or the stored columns.
// Reading covers usage sums, rankings, recent contacts and lookups by name, with deleted entries,
// vehicles and contacts mixed in to show what counts. Deletion must unlink entries, series and
// vehicles together with the contact or change nothing, which is checked by comparing text
// snapshots of the tables before and after. The last test goes through the app, where a successful
// write is also announced.
QDateTime Utc(int y, int m, int d, int h = 12, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

// The helpers return the new id, which is read after saving because it is not set before. Tests
// compare against these ids, so names and titles are free to repeat.
class Contacts : public TFiguresTest {
protected:
    QString AddContact(const QString& name, const QString& kind = u"ck.workshop"_s) {
        TKXContact contact;
        contact.Name = name;
        contact.KindId = kind;
        Repo().Save(contact);
        return contact.Id;
    }

    // A live cost entry naming the contact; createdAt orders entries of one day.
    QString AddVisit(const QString& vehicleId, const QString& contactId, TDate date, double amount,
                     const QString& title = {}, const QString& createdAt = {}, const QString& time = {}) {
        // The fixture builds the entry from date and amount; the fields set afterwards are those
        // that tie it to a contact or decide its place in a sorted list.
        TKXEntry entry = MakeEntry(vehicleId, {.Date = date, .Amount = amount});
        entry.ContactId = contactId;
        entry.Title = title;
        entry.CreatedAt = createdAt;
        entry.TimeText = time;
        Repo().SaveEntry(entry);
        return entry.Id;
    }

    // Reads a stored column directly, past the repository, so that rows marked deleted can be
    // inspected too. NULL comes back as "<null>", which tells a cleared link from an empty text.
    // Table and column names cannot be bound as SQL parameters and are inserted into the text, so
    // pass only literals; the id is bound.
    QString Column(const char* table, const char* column, const QString& id) {
        return Store().ScalarStr(
            QStringLiteral("SELECT COALESCE(%1, '<null>') FROM %2 WHERE id = :p0").arg(column, table), {id},
            {});
    }

    // Every row of the tables the deletion writes, as text, to tell whether anything changed.
    QStringList Snapshot() {
        // Rows marked deleted are included, and sorting by id keeps two snapshots comparable.
        // Since updated_at is part of each row, a write that changes nothing but the stamp is
        // noticed as well. A table that the deletion learns to write has to be added here, or its
        // changes go unseen.
        QStringList rows;
        for (const char* sql : {"SELECT id, contact_id, title, updated_at, deleted FROM entry ORDER BY id",
                                "SELECT id, contact_id, updated_at FROM cost_series ORDER BY id",
                                "SELECT id, insurer_id, updated_at FROM vehicle ORDER BY id",
                                "SELECT id, name, deleted, updated_at FROM contact ORDER BY id"}) {
            auto query = Store().NewQuery(QString::fromUtf8(sql));
            for (query->Open(); !query->Eof(); query->Next()) {
                QStringList fields;
                // NULL gets its own text, because an unlinked row and a row with an empty id must
                // not look the same.
                for (int i = 0; i < query->FieldCount(); ++i)
                    fields << (query->IsNull(i) ? u"<null>"_s : query->Str(i));
                rows << fields.join(u'|');
            }
        }
        return rows;
    }

    QString AddSeries(const QString& vehicleId, const QString& contactId) {
        TKXCostSeries series;
        series.VehicleId = vehicleId;
        series.Title = u"Versicherung"_s;
        series.StartDate = Day(2024, 1, 1);
        series.ContactId = contactId;
        Repo().Save(series);
        return series.Id;
    }

    void SetInsurer(const QString& vehicleId, const QString& contactId) {
        // Loads the whole vehicle and saves it back, so that only the insurer changes. The result
        // is dereferenced without a check, so the vehicle must exist.
        TKXVehicle vehicle = *Repo().LoadVehicle(vehicleId);
        vehicle.InsurerId = contactId;
        Repo().Save(vehicle);
    }
};

} // namespace

// ---- usage ---------------------------------------------------------------------------------------

TEST_F(Contacts, UsageCountsLiveEntriesOfLiveVehiclesWithExactSums) {
    const QString car = AddVehicle(u"Golf"_s);
    const QString van = AddVehicle(u"Transit"_s);
    const QString gone = AddVehicle(u"Verkauft"_s);
    const QString nord = AddContact(u"Autohaus Nord"_s);
    const QString sued = AddContact(u"Werkstatt Süd"_s);
    // This contact will have one entry, and that one deleted, so it must be missing from the
    // result altogether instead of showing a count of zero.
    const QString onlyDeleted = AddContact(u"Nur Gelöschtes"_s);

    AddVisit(car, nord, Day(2024, 3, 1), 0.1);
    AddVisit(car, nord, Day(2024, 5, 1), 0.2);
    AddVisit(van, nord, Day(2024, 4, 1), 19.99);
    // Dated after the live visits and far more expensive, so counting it by mistake would spoil
    // count, total and last visit at once. The entry of the deleted vehicle below does the same
    // job.
    Repo().DeleteEntry(AddVisit(car, nord, Day(2024, 9, 1), 1000));
    AddVisit(gone, nord, Day(2024, 10, 1), 500);
    Repo().DeleteVehicle(gone);
    AddVisit(car, sued, Day(2023, 12, 31), 7);
    Repo().DeleteEntry(AddVisit(car, onlyDeleted, Day(2024, 1, 1), 9));
    AddEntry(car, {.Date = Day(2024, 1, 2), .Amount = 5}); // names no contact

    // A sum beyond the 53 bits of a double stays exact.
    const QString big = AddContact(u"Groß"_s);
    // Both entries are created with 0 and get their amounts by SQL, because the helper takes a
    // double, which could not carry the values exactly.
    const QString bigA = AddVisit(car, big, Day(2024, 1, 1), 0);
    const QString bigB = AddVisit(car, big, Day(2024, 1, 2), 0);
    // 9007199254740992 is 2 to the power of 53. Adding 1 gives a number that a double cannot hold,
    // so a sum that passes through one would lose the last unit.
    Store().Exec(u"UPDATE entry SET amount = :p0 WHERE id = :p1"_s, {int64_t{9007199254740992}, bigA});
    Store().Exec(u"UPDATE entry SET amount = 1 WHERE id = :p0"_s, {bigB});

    const auto all = ContactUsage(Repo(), {}, KNoDate, KNoDate);
    // The three are the contacts with live entries on live vehicles: nord, sued and big.
    EXPECT_EQ(all.size(), 3);
    EXPECT_FALSE(all.contains(onlyDeleted));
    const TKXContactUsage n = all.value(nord);
    EXPECT_EQ(n.ContactId, nord);
    EXPECT_EQ(n.Count, 3);
    // 0.10 + 0.20 + 19.99; the deleted 1000 and the 500 of the deleted vehicle are not in it.
    EXPECT_EQ(n.Total, Money(20.29));
    EXPECT_EQ(n.LastVisit, Day(2024, 5, 1));
    EXPECT_EQ(all.value(big).Total.Raw(), int64_t{9007199254740993});

    const auto carOnly = ContactUsage(Repo(), car, KNoDate, KNoDate);
    EXPECT_EQ(carOnly.value(nord).Count, 2);
    // As doubles, 0.1 + 0.2 is not equal to 0.3; the stored amounts add up exactly.
    EXPECT_EQ(carOnly.value(nord).Total, Money(0.3));

    // Both bounds inclusive.
    const auto spring = ContactUsage(Repo(), {}, Day(2024, 3, 1), Day(2024, 4, 1));
    EXPECT_EQ(spring.size(), 1);
    EXPECT_EQ(spring.value(nord).Count, 2);
    EXPECT_EQ(spring.value(nord).LastVisit, Day(2024, 4, 1));
    // KNoDate leaves its side of the period open. The visit to sued was on 31 December 2023, one
    // day before this start and exactly on the end used in the next line.
    EXPECT_EQ(ContactUsage(Repo(), {}, Day(2024, 1, 1), KNoDate).contains(sued), false);
    EXPECT_EQ(ContactUsage(Repo(), {}, KNoDate, Day(2023, 12, 31)).keys(), QList<QString>{sued});

    const TKXContactUsage one = ContactUsageOf(Repo(), nord, {});
    EXPECT_EQ(one.Count, 3);
    EXPECT_EQ(one.Total, Money(20.29));
    EXPECT_EQ(ContactUsageOf(Repo(), nord, van).Count, 1);
    // No live entry, an unknown id and an empty id are all answered alike: the id that was asked
    // for, with zero values and no date, so a caller needs no special case.
    for (const QString& id : {onlyDeleted, u"unbekannt"_s, QString()}) {
        SCOPED_TRACE(id.toStdString());
        const TKXContactUsage none = ContactUsageOf(Repo(), id, {});
        EXPECT_EQ(none.ContactId, id);
        EXPECT_EQ(none.Count, 0);
        EXPECT_EQ(none.Total, Currency());
        EXPECT_EQ(none.LastVisit, KNoDate);
    }
}

TEST_F(Contacts, TopContactsByCost) {
    const QString car = AddVehicle(u"Golf"_s);
    // The amounts make a and b equal at 300, one with a single entry and one with 100 + 200, so
    // that the number of entries has to decide.
    const QString a = AddContact(u"A"_s), b = AddContact(u"B"_s), c = AddContact(u"C"_s);
    const QString zero = AddContact(u"Null"_s), refund = AddContact(u"Gutschrift"_s);
    AddVisit(car, a, Day(2024, 1, 1), 300);
    AddVisit(car, b, Day(2024, 1, 1), 100);
    AddVisit(car, b, Day(2024, 1, 2), 200);
    AddVisit(car, c, Day(2024, 1, 1), 150);
    AddVisit(car, zero, Day(2024, 1, 1), 0);
    AddVisit(car, zero, Day(2024, 1, 2), 0);
    AddVisit(car, refund, Day(2024, 1, 1), -50);

    const auto ids = [](const std::vector<TKXContactUsage>& top) {
        QStringList list;
        for (const auto& one : top)
            list << one.ContactId;
        return list;
    };
    // 300.00 twice: two entries before one; then 150.00. Zero and negative totals are left out.
    EXPECT_EQ(ids(TopContactsByCost(Repo(), {}, 5, KNoDate, KNoDate)), (QStringList{b, a, c}));
    // The limit is applied after sorting, so it is b that remains, not the contact found first.
    EXPECT_EQ(ids(TopContactsByCost(Repo(), {}, 1, KNoDate, KNoDate)), QStringList{b});
    // A limit of 0 gives nothing here, unlike in RecentContactIds, which still returns one id.
    EXPECT_TRUE(TopContactsByCost(Repo(), {}, 0, KNoDate, KNoDate).empty());
    // On the first day alone b has only 100, so the order turns to 300, 150 and 100. The ranking
    // must use the sums of the period, not overall ones.
    EXPECT_EQ(ids(TopContactsByCost(Repo(), {}, 5, Day(2024, 1, 1), Day(2024, 1, 1))),
              (QStringList{a, c, b}));

    // Equal totals and counts: by id.
    const QString d = AddContact(u"D"_s);
    // d now equals c in both total and count. The test does not choose the ids, so the expected
    // order is worked out from them below.
    AddVisit(car, d, Day(2024, 1, 1), 150);
    const auto top = TopContactsByCost(Repo(), {}, 5, KNoDate, KNoDate);
    // An assertion, since the next line reads the elements 2 and 3.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(QStringList({top[2].ContactId, top[3].ContactId}),
              (c < d ? QStringList{c, d} : QStringList{d, c}));
}

TEST_F(Contacts, RecentContactIds) {
    const QString car = AddVehicle(u"Golf"_s);
    const QString van = AddVehicle(u"Transit"_s);
    const QString early = AddContact(u"Früh"_s);
    const QString late = AddContact(u"Spät"_s, u"ck.dealer"_s);
    const QString tie = AddContact(u"Gleichstand"_s, u"ck.dealer"_s);
    const QString removed = AddContact(u"Entfernt"_s);
    const QString sold = AddContact(u"Verkauft"_s);
    // The creation times are set explicitly because late and tie share a visit date; without them
    // their order would depend on when the rows were written.
    AddVisit(car, early, Day(2024, 1, 1), 1, {}, u"2024-01-01T08:00:00Z"_s);
    AddVisit(car, late, Day(2024, 6, 1), 1, {}, u"2024-06-01T08:00:00Z"_s);
    AddVisit(van, tie, Day(2024, 6, 1), 1, {}, u"2024-06-01T09:00:00Z"_s);
    // The newest visit of a live entry in 2024, so this contact would come first if its deletion
    // were ignored.
    AddVisit(car, removed, Day(2024, 12, 1), 1);
    Repo().DeleteContact(removed);
    // A deleted entry of 2025 must not lift early to the top; it keeps its place by the visit of
    // January 2024.
    Repo().DeleteEntry(AddVisit(car, early, Day(2025, 1, 1), 1));
    const QString gone = AddVehicle(u"Weg"_s);
    AddVisit(gone, sold, Day(2024, 3, 1), 1, {}, u"2024-03-01T08:00:00Z"_s);
    Repo().DeleteVehicle(gone); // its entries still count here

    // The visit dates order the ids: tie and late on 1 June, sold on 1 March, early on 1 January.
    // On 1 June the entry created at 09:00 comes before the one created at 08:00. An empty kind or
    // vehicle sets no restriction.
    struct Row {
        const char* name;
        QString kind;
        int limit;
        QString vehicle;
        QStringList ids;
    } rows[] = {
        {"all, ties by the later created entry", {}, 10, {}, {tie, late, sold, early}},
        {"limit", {}, 2, {}, {tie, late}},
        {"limit 0 gives one", {}, 0, {}, {tie}},
        {"kind", u"ck.dealer"_s, 10, {}, {tie, late}},
        {"vehicle", {}, 10, car, {late, early}},
        {"kind and vehicle", u"ck.dealer"_s, 10, van, {tie}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<QString> ids = RecentContactIds(Repo(), row.kind, row.limit, row.vehicle);
        EXPECT_EQ(QStringList(ids.begin(), ids.end()), row.ids);
    }
}

TEST_F(Contacts, EntriesOfAContactNewestFirst) {
    const QString car = AddVehicle(u"Golf"_s);
    const QString van = AddVehicle(u"Transit"_s);
    const QString gone = AddVehicle(u"Weg"_s);
    const QString nord = AddContact(u"Nord"_s);
    const QString noTime = AddVisit(car, nord, Day(2024, 5, 1), 1, u"ohne Zeit"_s, u"2024-05-01T20:00:00Z"_s);
    // The creation times run against the times of day: the morning visit was created at 21:00 and
    // the evening visit at 07:00. Sorting by creation alone would therefore put them the wrong way
    // round.
    const QString morning =
        AddVisit(car, nord, Day(2024, 5, 1), 1, u"früh"_s, u"2024-05-01T21:00:00Z"_s, u"08:00"_s);
    const QString evening =
        AddVisit(car, nord, Day(2024, 5, 1), 1, u"spät"_s, u"2024-05-01T07:00:00Z"_s, u"18:00"_s);
    const QString older = AddVisit(van, nord, Day(2024, 4, 1), 1);
    // Has no time, like noTime, so the later creation decides between the two; both come after the
    // visits that have a time.
    const QString sameDayLater = AddVisit(car, nord, Day(2024, 5, 1), 1, {}, u"2024-05-01T22:00:00Z"_s);
    Repo().DeleteEntry(AddVisit(car, nord, Day(2024, 6, 1), 1));
    // Entries of a deleted vehicle are left out of this list, although RecentContactIds still
    // counts them.
    AddVisit(gone, nord, Day(2024, 7, 1), 1);
    Repo().DeleteVehicle(gone);
    AddVisit(car, AddContact(u"Andere"_s), Day(2024, 5, 2), 1);

    const auto ids = [](const std::vector<TKXEntry>& entries) {
        QStringList list;
        for (const TKXEntry& e : entries)
            list << e.Id;
        return list;
    };
    // The order is by date, then by time with the later first, then by creation for entries
    // without a time: 18:00, 08:00, created 22:00, created 20:00, and the visit of April last.
    EXPECT_EQ(ids(ContactEntries(Repo(), nord, {})),
              (QStringList{evening, morning, sameDayLater, noTime, older}));
    EXPECT_EQ(ids(ContactEntries(Repo(), nord, van)), QStringList{older});
    EXPECT_TRUE(ContactEntries(Repo(), u"unbekannt"_s, {}).empty());
}

TEST_F(Contacts, NamesById) {
    const QString nord = AddContact(u"Autohaus Nord"_s);
    const QString old = AddContact(u"Alt"_s);
    Repo().DeleteContact(old);
    const QHash<QString, QString> names = ContactNameMap(Repo());
    // The deleted contact is missing from the map, and the lookups below give an empty name for
    // it, just as for an unknown or empty id. Callers cannot tell these cases apart by the name.
    EXPECT_EQ(names.size(), 1);
    EXPECT_EQ(names.value(nord), u"Autohaus Nord"_s);
    EXPECT_EQ(ContactName(Repo(), nord), u"Autohaus Nord"_s);
    EXPECT_EQ(ContactName(Repo(), old), QString());
    EXPECT_EQ(ContactName(Repo(), u"unbekannt"_s), QString());
    EXPECT_EQ(ContactName(Repo(), QString()), QString());
}

TEST_F(Contacts, FindByNamePrefersTheKind) {
    // The repository lists by name: the inspection station comes first (a blank sorts before "-").
    AddContact(u"Aaa"_s, u"ck.dealer"_s);
    const QString dealer = AddContact(u"Autohaus-Nord"_s, u"ck.dealer"_s);
    const QString station = AddContact(u"Autohaus Nord"_s, u"ck.inspection"_s);
    // The dealer comes later in the list and is spelled with a hyphen. The names are equal in
    // their search form, so the kind decides.
    EXPECT_EQ(FindContactByName(Repo(), u"Autohaus Nord"_s, u"ck.dealer"_s), dealer);
    EXPECT_EQ(FindContactByName(Repo(), u"AUTOHAUS  NORD"_s, u"ck.dealer"_s), dealer);
    // Without a kind the first match in list order wins.
    EXPECT_EQ(FindContactByName(Repo(), u"Autohaus Nord"_s, {}), station);
    // A kind that no matching contact has does not make the search fail; it falls back to the
    // first match by name.
    EXPECT_EQ(FindContactByName(Repo(), u"Autohaus Nord"_s, u"ck.insurer"_s), station);
    EXPECT_EQ(FindContactByName(Repo(), u"Autohaus Süd"_s, u"ck.dealer"_s), QString());
    // The name folds to nothing and must not match at all.
    EXPECT_EQ(FindContactByName(Repo(), u" - "_s, {}), QString());
    // With the preferred dealer deleted, the same question now has to find the station.
    Repo().DeleteContact(dealer);
    EXPECT_EQ(FindContactByName(Repo(), u"Autohaus Nord"_s, u"ck.dealer"_s), station);
}

TEST_F(Contacts, OneContactIsFoundThroughTheContactIndex) {
    // Asks SQLite how it would run a statement and joins the text of the steps. The statement is
    // planned but not carried out, so empty tables and a made-up id are enough.
    const auto plan = [this](const QString& sql) {
        QString steps;
        auto query = Store().NewQuery("EXPLAIN QUERY PLAN " + sql);
        query->SetParams({u"c"_s});
        for (query->Open(); !query->Eof(); query->Next())
            steps += query->Str(u"detail"_s) + u'\n';
        return steps;
    };
    // The usage of one contact reads the index alone; the deletion finds the entry rows through it.
    EXPECT_TRUE(
        plan(u"SELECT e.contact_id, COUNT(*), CAST(COALESCE(SUM(e.amount), 0) AS TEXT), MAX(e.date) "
             "FROM entry e JOIN vehicle v ON v.id = e.vehicle_id AND v.deleted = 0 WHERE e.deleted = 0 "
             "AND e.contact_id IS NOT NULL AND e.contact_id <> '' AND e.contact_id = :p0 "
             "GROUP BY e.contact_id"_s)
            .contains(u"USING COVERING INDEX ix_entry_contact"_s));
    // A covering index answers a query without reading the table. This statement wants all
    // columns, so here the index can only find the rows. The plans belong to the SQL spelled out
    // in this test; a changed statement has to be changed here as well for the check to keep its
    // meaning.
    EXPECT_TRUE(
        plan(u"SELECT * FROM entry WHERE contact_id = :p0"_s).contains(u"USING INDEX ix_entry_contact"_s));
}

// ---- deletion ------------------------------------------------------------------------------------

TEST(ContactTitle, TitleWithContactName) {
    // The name is looked for in the search form, so "AUTOHAUS-NORD" inside a title already counts
    // as "Autohaus Nord". A title that contains the name, or an empty name, returns the title
    // untouched, outer blanks included. Otherwise both are trimmed and joined, and a blank title
    // becomes the name alone.
    struct Row {
        QString title, name, result;
    } rows[] = {
        {u"Ölwechsel"_s, u"Autohaus Nord"_s, u"Ölwechsel · Autohaus Nord"_s},
        {u" Ölwechsel "_s, u" Autohaus Nord "_s, u"Ölwechsel · Autohaus Nord"_s},
        {u"Inspektion bei Autohaus Nord"_s, u"Autohaus Nord"_s, u"Inspektion bei Autohaus Nord"_s},
        {u"autohaus nörd "_s, u"Autohaus Nörd"_s, u"autohaus nörd "_s},
        {u"Service AUTOHAUS-NORD GmbH"_s, u"Autohaus Nord"_s, u"Service AUTOHAUS-NORD GmbH"_s},
        {u"  "_s, u"Autohaus Nord"_s, u"Autohaus Nord"_s},
        {u" Ölwechsel"_s, u"  "_s, u" Ölwechsel"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(TitleWithContactName(row.title, row.name), row.result);
    }
}

TEST_F(Contacts, DeleteUnlinksEverywhereWithOneStamp) {
    const QString car = AddVehicle(u"Golf"_s);
    const QString nord = AddContact(u"Autohaus Nord"_s);
    const QString other = AddContact(u"Andere"_s);
    // The three live entries cover the ways a title can change: the name is appended, is already
    // there, or becomes the title. The deleted entry carries a title to show that it does not get
    // the name.
    const QString oil = AddVisit(car, nord, Day(2024, 1, 1), 1, u"Ölwechsel"_s);
    const QString named = AddVisit(car, nord, Day(2024, 2, 1), 1, u"Inspektion bei Autohaus Nord"_s);
    const QString untitled = AddVisit(car, nord, Day(2024, 3, 1), 1);
    const QString deleted = AddVisit(car, nord, Day(2024, 4, 1), 1, u"Reifen"_s);
    Repo().DeleteEntry(deleted);
    const QString untouched = AddVisit(car, other, Day(2024, 5, 1), 1, u"Wäsche"_s);
    const QString series = AddSeries(car, nord);
    SetInsurer(car, nord);
    // Read before the deletion, so that it can be shown further down that the other contact's
    // entry was not written.
    const QString untouchedStamp = Column("entry", "updated_at", untouched);

    // Fixed only after the data is in place, so the stamp expected below marks the rows that the
    // deletion wrote.
    const TFixedClock clock(Utc(2026, 12, 14, 10, 0, 0));
    // Four entries are unlinked but only the three live ones are counted.
    EXPECT_EQ(DeleteContactUnlinked(Repo(), nord), 3);

    const QString stamp = u"2026-12-14T10:00:00Z"_s;
    struct Row {
        QString entry, title;
    } rows[] = {
        {oil, u"Ölwechsel · Autohaus Nord"_s},
        {named, u"Inspektion bei Autohaus Nord"_s},
        {untitled, u"Autohaus Nord"_s},
        {deleted, u"Reifen"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(Column("entry", "contact_id", row.entry), u"<null>"_s);
        EXPECT_EQ(Column("entry", "title", row.entry), row.title);
        // The deleted entry gets the stamp as well, because its link was cleared even though its
        // title stayed.
        EXPECT_EQ(Column("entry", "updated_at", row.entry), stamp);
    }
    // Unlinking must not bring a deleted entry back.
    EXPECT_EQ(Column("entry", "deleted", deleted), u"1"_s);
    EXPECT_EQ(Column("cost_series", "contact_id", series), u"<null>"_s);
    EXPECT_EQ(Column("cost_series", "updated_at", series), stamp);
    EXPECT_EQ(Column("vehicle", "insurer_id", car), u"<null>"_s);
    EXPECT_EQ(Column("vehicle", "updated_at", car), stamp);
    EXPECT_EQ(Column("contact", "deleted", nord), u"1"_s);
    EXPECT_EQ(Column("contact", "updated_at", nord), stamp);

    EXPECT_EQ(Column("entry", "contact_id", untouched), other);
    EXPECT_EQ(Column("entry", "updated_at", untouched), untouchedStamp);
    EXPECT_EQ(Column("contact", "deleted", other), u"0"_s);
}

TEST_F(Contacts, DeleteWithoutEntriesAndOfUnknownIds) {
    const QString car = AddVehicle(u"Golf"_s);
    const QString insurer = AddContact(u"Versicherung"_s, u"ck.insurer"_s);
    const QString series = AddSeries(car, insurer);
    SetInsurer(car, insurer);
    // 0 means the contact was found but had no live entries; -1 below means there is no such
    // contact. The series and the insurer link must be cleared even when the count is 0.
    EXPECT_EQ(DeleteContactUnlinked(Repo(), insurer), 0);
    EXPECT_EQ(Column("cost_series", "contact_id", series), u"<null>"_s);
    EXPECT_EQ(Column("vehicle", "insurer_id", car), u"<null>"_s);
    EXPECT_EQ(Column("contact", "deleted", insurer), u"1"_s);
    // A contact already marked deleted is found and unlinked again.
    EXPECT_EQ(DeleteContactUnlinked(Repo(), insurer), 0);

    const QStringList before = Snapshot();
    // The stamp and the rows are both compared: the stamp for the store as a whole, the snapshot
    // for the tables that the deletion writes.
    const TKXStoreStamp stamp = Store().Stamp();
    EXPECT_EQ(DeleteContactUnlinked(Repo(), u"unbekannt"_s), -1);
    EXPECT_EQ(DeleteContactUnlinked(Repo(), QString()), -1);
    EXPECT_EQ(Store().Stamp(), stamp) << "nothing written";
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Contacts, DeleteIsAllOrNothing) {
    const QString car = AddVehicle(u"Golf"_s);
    const QString nord = AddContact(u"Autohaus Nord"_s);
    AddVisit(car, nord, Day(2024, 1, 1), 1, u"Ölwechsel"_s);
    AddVisit(car, nord, Day(2024, 2, 1), 1, u"Inspektion"_s);
    // A deleted entry takes part too, so that a rollback has to restore its link as well.
    Repo().DeleteEntry(AddVisit(car, nord, Day(2024, 3, 1), 1));
    AddSeries(car, nord);
    SetInsurer(car, nord);
    const QStringList before = Snapshot();
    const TFixedClock clock(Utc(2026, 12, 14, 10, 0, 0));

    // A failure in each step in turn: the second entry, the series, the vehicle, the contact.
    struct Row {
        const char* table;
        const char* when;
    } rows[] = {
        {"entry", "OLD.title = 'Inspektion'"},
        {"cost_series", "1"},
        {"vehicle", "1"},
        {"contact", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.table);
        // ABORT undoes the failing statement but leaves the transaction open and the earlier
        // statements in it. The unchanged snapshot below therefore depends on the deletion rolling
        // back.
        Store().Exec(QStringLiteral("CREATE TRIGGER fail_here BEFORE UPDATE ON %1 WHEN %2 "
                                    "BEGIN SELECT RAISE(ABORT, 'Testfehler'); END")
                         .arg(QLatin1String(row.table), QLatin1String(row.when)));
        EXPECT_THROW(DeleteContactUnlinked(Repo(), nord), EKXDatabase);
        // A transaction left open would swallow later writes and spoil the next round.
        EXPECT_FALSE(Store().InTransaction());
        // Removed in each round because the next one creates a trigger of the same name, and
        // because the final deletion has to succeed.
        Store().Exec(u"DROP TRIGGER fail_here"_s);
        EXPECT_EQ(Snapshot(), before);
    }
    // The same call now works and counts both live entries, which shows that the failed attempts
    // left nothing behind.
    EXPECT_EQ(DeleteContactUnlinked(Repo(), nord), 2);
}

TEST_F(Contacts, DeleteJoinsTheCallersTransaction) {
    const QString car = AddVehicle(u"Golf"_s);
    const QString nord = AddContact(u"Autohaus Nord"_s);
    AddVisit(car, nord, Day(2024, 1, 1), 1, u"Ölwechsel"_s);
    const QStringList before = Snapshot();
    // Neither a count nor the -1 for an unknown contact, so a value of 1 afterwards proves that
    // the call returned inside the transaction.
    int count = -2;
    EXPECT_THROW(RunInTransaction(Store(),
                                  [&] {
                                      count = DeleteContactUnlinked(Repo(), nord);
                                      // Thrown after the deletion has finished. Had the deletion
                                      // committed on its own, the rollback could no longer undo it
                                      // and the snapshot would differ.
                                      throw std::runtime_error("abgebrochen");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Snapshot(), before) << "the caller's rollback takes the deletion back";
    // Without an exception the caller's transaction is committed, and the contact is gone for
    // lookups.
    RunInTransaction(Store(), [&] { DeleteContactUnlinked(Repo(), nord); });
    EXPECT_EQ(ContactName(Repo(), nord), QString());
}

// The editor's writes fail in their last write, the contact row's: nothing stays and nothing is
// announced; without the failure each announces once. An unknown contact is neither written nor
// announced.
TEST_F(Contacts, EditorWritesAreAllOrNothingAndAnnouncedOnce) {
    // Works on the same store as the fixture, so Snapshot sees what the app writes.
    TKXApp app(Store());
    const QString car = AddVehicle(u"Golf"_s);
    const QString nord = AddContact(u"Autohaus Nord"_s);
    AddVisit(car, nord, Day(2024, 1, 1), 1, u"Ölwechsel"_s);
    const TFixedClock clock(Utc(2026, 12, 14, 10, 0, 0));
    // Each case names the table and the kind of write that is made to fail, the change expected on
    // success, and the action. Saving a new contact inserts its row, while deleting one updates
    // the row to mark it, hence the different kinds.
    const TUseCaseRow cases[] = {
        {"save", "contact", TFailingWrite::fwInsert, chContacts,
         [&] {
             TKXContact contact;
             contact.Name = u"Reifen Süd"_s;
             SaveContact(app, contact);
         }},
        {"delete with its links", "contact", TFailingWrite::fwUpdate, chContacts,
         [&] { EXPECT_EQ(DeleteContact(app, nord), 1); }},
    };
    ExpectAllOrNothing(
        app, [this] { return Snapshot().join(u'\n'); }, cases);

    // Set up after the cases above, so that their announcements are not among the changes checked
    // here.
    const TChangeProbe probe(app);
    EXPECT_EQ(DeleteContact(app, u"unbekannt"_s), -1);
    EXPECT_TRUE(probe.Changes().empty());
}
