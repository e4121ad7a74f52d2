/*
 * Pins down how versions of a receipt are ordered and which step a device takes for its file. The
 * first two tests cover the version text and the order that the two decision tables lean on. Each
 * table case starts from Settled, a state in which a live receipt needs nothing, and changes a few
 * facts before the decision is compared. The decision works from facts alone: when bytes are
 * lacking it answers ReadLocal or Fetch, and the same situation with those facts filled in gives
 * the step that acts.
 */
#include "sync/SyncReceiptStep.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// One repeated character makes a hash of the 64 places the version text calls for, and equal
// characters mean equal bytes throughout the tables.
QString HashOf(char c) {
    return QString(64, QLatin1Char(c));
}

// A version made by device on top of base, changed at ms.
TKXReceiptVersion Made(const char* device, int64_t ms, char hash, char token,
                       const TKXReceiptVersion* base = nullptr) {
    // The token has 16 places and ends up in the object name, so versions with different tokens
    // are stored under different names.
    return TKXReceiptVersion::Next(base, ms, HashOf(hash), QString(16, QLatin1Char(token)), device);
}

} // namespace

TEST(ReceiptVersion, TextReadsBackAndOrdersVersions) {
    // A version made by nobody is the first one: its text is empty and each made version is later
    // than it.
    const TKXReceiptVersion first;
    const TKXReceiptVersion onA = Made("deva", 5000, 'a', '1', &first);
    const TKXReceiptVersion onB = Made("devb", 3000, 'b', '2', &first);
    const TKXReceiptVersion afterA = Made("devc", 4000, 'c', '3', &onA);

    EXPECT_EQ(first.Text(), "");
    EXPECT_EQ(onA.Text(), "5000-" + HashOf('a') + "-1111111111111111-deva deva:5000");
    // Made on top of a later change, a version is later still, whatever its file's time says.
    EXPECT_EQ(afterA.Key, 5001);
    // The new version takes over the list of its base and adds its own entry. Its key is the
    // base's plus one, 5001, because its own time of 4000 is not above 5000.
    EXPECT_EQ(afterA.Text(), "5001-" + HashOf('c') + "-3333333333333333-devc deva:5000 devc:5001");
    for (const TKXReceiptVersion& version : {first, onA, afterA}) {
        TKXReceiptVersion read;
        ASSERT_TRUE(TKXReceiptVersion::Parse(version.Text(), read));
        EXPECT_EQ(read.Text(), version.Text());
        EXPECT_TRUE(read.SameAs(version));
    }
    TKXReceiptVersion unknown;
    ASSERT_TRUE(TKXReceiptVersion::Parse("?", unknown));
    // Two versions of which nothing is known cannot be taken for the same, so even comparing one
    // with itself says no.
    EXPECT_FALSE(unknown.SameAs(unknown));

    // Knowing comes from the list, not from the order: afterA lists deva:5000 and so covers onA,
    // but it has no entry for devb, although onB has the lower key 3000.
    EXPECT_TRUE(afterA.Knows(onA));
    EXPECT_TRUE(afterA.Knows(first));
    EXPECT_FALSE(afterA.Knows(onB));
    EXPECT_FALSE(onB.Knows(onA));
    EXPECT_TRUE(onA.LaterThan(onB));
    EXPECT_TRUE(onB.LaterThan(first));
    // Changed in the same millisecond: the device id decides, alike on every device.
    const TKXReceiptVersion sameOnA = Made("deva", 3000, 'a', '4', &first);
    EXPECT_TRUE(onB.LaterThan(sameOnA));
    EXPECT_FALSE(sameOnA.LaterThan(onB));

    // The highest key a text can hold reads, and a version made on top of it keeps it.
    TKXReceiptVersion highest;
    ASSERT_TRUE(
        TKXReceiptVersion::Parse("9223372036854775807-" + HashOf('a') + "-1111111111111111-d", highest));
    // One more than the highest key would overflow, so the key stays where it is.
    EXPECT_EQ(Made("deve", 1, 'e', '7', &highest).Key, highest.Key);

    // The receipt id is put in lower case. The first version has the plain name, and a made one
    // carries its token, so a change does not overwrite the object of the first.
    EXPECT_EQ(ReceiptObjectName("Att-1", first), "att/att-1.kxb");
    EXPECT_EQ(ReceiptObjectName("Att-1", onA), "att/att-1.1111111111111111.kxb");

    // Holds a good version before each failing parse, to show that a refused text leaves the
    // output as it was.
    TKXReceiptVersion untouched = onA;
    // Among the refused texts are an upper-case hash, an empty device, a second space between the
    // parts, and a key one above the 64-bit maximum. A number that does not fit must fail, not
    // wrap round or be cut.
    for (const QString& bad :
         {QString("5000-" + HashOf('a') + "-1111111111111111-"),
          QString("x-" + HashOf('a') + "-1111111111111111-d"),
          QString("5000-" + HashOf('A') + "-1111111111111111-d"), QString("5000-abc-1111111111111111-d"),
          QString("5000-" + HashOf('a') + "-111-d"), QString("5000-" + HashOf('a') + "-1111111111111111-d x"),
          QString("5000-" + HashOf('a') + "-1111111111111111-d d:"),
          QString("5000-" + HashOf('a') + "-1111111111111111-d  d:1"),
          QString("9223372036854775808-" + HashOf('a') + "-1111111111111111-d"),
          QString("5000-" + HashOf('a') + "-1111111111111111-d e:99999999999999999999")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(TKXReceiptVersion::Parse(bad, untouched));
        EXPECT_EQ(untouched.Text(), onA.Text());
    }
}

// A received row's version merges into the row here by the version order, whatever row time carried it.
TEST(ReceiptVersion, RowsMergeToTheLaterVersion) {
    const TKXReceiptVersion first;
    const TKXReceiptVersion onA = Made("deva", 5000, 'a', '1', &first);
    const TKXReceiptVersion onB = Made("devb", 3000, 'b', '2', &first);
    // Its time of 1000 is the lowest here, but it is made on onA with key 5000, so its key becomes
    // 5001 and it wins.
    const TKXReceiptVersion onTopOfA = Made("devb", 1000, 'c', '3', &onA);
    const TKXReceiptVersion sameMsOnA = Made("deva", 3000, 'd', '4', &first);
    const struct {
        const char* Name;
        QString Text;
        QString Than;
        bool Later;
    } cases[] = {
        {"any made version over the first", onB.Text(), "", true},
        {"the first under any made version", "", onB.Text(), false},
        {"made without knowing the other: the later change", onA.Text(), onB.Text(), true},
        {"made without knowing the other: the earlier change", onB.Text(), onA.Text(), false},
        {"made on top of the other, with an older file time", onTopOfA.Text(), onA.Text(), true},
        {"the one the other was made on", onA.Text(), onTopOfA.Text(), false},
        {"same millisecond: the greater device id", onB.Text(), sameMsOnA.Text(), true},
        {"same millisecond: the smaller device id", sameMsOnA.Text(), onB.Text(), false},
        {"the same version", onA.Text(), onA.Text(), false},
        {"the first against itself", "", "", false},
        {"one known only by its bytes", "?", "", false},
        {"against one known only by its bytes", onA.Text(), "?", false},
        {"a text this program does not read", "5000-x", "", false},
        {"against a text this program does not read", onA.Text(), "5000-x", false},
    };
    // A text that cannot be read, or that stands for unknown bytes, gives false on either side, so
    // it neither replaces a version nor is replaced by this comparison.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReceiptVersionLater(row.Text, row.Than), row.Later);
    }
}

namespace {

using TStep = TKXReceiptStep;

// The versions of one receipt on device "deva": the first, this device's change and another device's
// made on the first without knowing it (earlier, later, in the same millisecond), one made on top of
// this device's, and one this device made before it lost its marks.
const TKXReceiptVersion KFirst;
// Objects of one source file are initialised from top to bottom, so a base has to stand above the
// versions made on it.
const TKXReceiptVersion KOwn = Made("deva", 2000, 'a', '1', &KFirst);
const TKXReceiptVersion KEarlier = Made("devb", 1000, 'b', '2', &KFirst);
const TKXReceiptVersion KLater = Made("devb", 3000, 'c', '3', &KFirst);
const TKXReceiptVersion KSameMs = Made("devb", 2000, 'd', '4', &KFirst);
// Lists deva:2000 from its base and thereby knows KOwn. KLater has the higher key but lacks that
// entry, and this difference decides whether the own file is replaced outright or kept as a copy.
const TKXReceiptVersion KOnOwn = Made("devb", 2500, 'e', '5', &KOwn);
const TKXReceiptVersion KOtherOwn = Made("deva", 500, 'f', '6', &KFirst);
// A third device's version, made on the first without knowing the others, and another device's version
// that holds the bytes of this device's own.
const TKXReceiptVersion KThird = Made("devc", 2500, 'g', '7', &KFirst);
// Same hash as KOwn but another token: the bytes agree while the version and its object name
// differ.
const TKXReceiptVersion KOwnBytes = Made("devb", 3000, 'a', '8', &KFirst);

// A regular file here that is the version the mark names, which the row names too and the store holds.
TKXReceiptFacts Settled(const TKXReceiptVersion& version = KOwn) {
    TKXReceiptFacts f;
    f.Device = "deva";
    f.File = TKXReceiptFile::Regular;
    f.StampAsMarked = true;
    f.LocalChangedMs = 2000;
    f.HasMark = true;
    f.MarkVersion = version;
    // The first version names no hash of its own, so the mark has to remember one; '0' stands for
    // its bytes in the tables.
    f.MarkHash = version.IsMade() ? version.Hash : HashOf('0');
    f.MarkObjectListed = true;
    f.RowKnown = true;
    f.RowVersion = version;
    f.RowSize = 1000;
    f.RowObjectListed = true;
    return f;
}

// The file here read: its bytes are those of hash, changed at ms.
void ReadHere(TKXReceiptFacts& f, char hash, int64_t ms = 2000) {
    // The stamp no longer vouches for the file, so the case must be decided by the hash. The size
    // stays equal to the row's 1000, so size alone cannot reveal a change.
    f.StampAsMarked = false;
    f.Read = TKXReceiptRead::Read;
    f.LocalHash = HashOf(hash);
    f.LocalSize = 1000;
    f.LocalChangedMs = ms;
}

// The row names version, whose object was fetched holding the bytes of hash (its own by default).
void RowNames(TKXReceiptFacts& f, const TKXReceiptVersion& version, char hash = 0) {
    f.RowVersion = version;
    f.Fetch = TKXReceiptFetch::Fetched;
    // Passing no hash means the object holds what its version names. For the first version, which
    // names none, the cases pass the hash themselves.
    f.StoredHash = hash ? HashOf(hash) : version.Hash;
    f.StoredSize = 1000;
}

struct TCase {
    const char* Name;
    std::function<TKXReceiptFacts()> Facts;
    TStep Step;
    bool KeepStoredCopy = false;
    // When this is null the base is not compared.
    const TKXReceiptVersion* Base = nullptr; // SendNew: the version the new one is made on
};

} // namespace

TEST(ReceiptStep, DecidesEveryCase) {
    const TCase cases[] = {
        // ---- the file here as this device left it
        {"unchanged, the row unchanged", [] { return Settled(); }, TStep::Settled},
        {"touched but the same bytes",
         [] {
             // The stamp differs but hash 'a' is the marked one, so it is enough to remember the
             // new stamp.
             auto f = Settled();
             ReadHere(f, 'a');
             return f;
         },
         TStep::Remember},
        {"stamp differs: read first",
         [] {
             auto f = Settled();
             f.StampAsMarked = false;
             return f;
         },
         TStep::ReadLocal},
        {"a new receipt's first version goes up once its row is known",
         [] {
             // Without a mark and without an object in the store, the bytes go up under the first
             // version's name.
             auto f = Settled(KFirst);
             f.HasMark = false;
             f.RowObjectListed = false;
             f.Read = TKXReceiptRead::Read;
             f.LocalHash = HashOf('0');
             f.LocalSize = 1000;
             return f;
         },
         TStep::Upload},
        {"a new receipt whose row was never sent waits",
         [] {
             // The same situation except that the row is not known yet, which holds the upload
             // back.
             auto f = Settled(KFirst);
             f.HasMark = false;
             f.RowObjectListed = false;
             f.RowKnown = false;
             ReadHere(f, '0');
             return f;
         },
         TStep::Settled},
        {"the own version's object gone from the store goes up again",
         [] {
             // The bytes read are still those of the marked version, so the missing object can be
             // restored under its old name.
             auto f = Settled();
             f.RowObjectListed = false;
             ReadHere(f, 'a');
             return f;
         },
         TStep::Upload},
        {"a first version whose put was cut off goes up again with the same bytes",
         [] {
             auto f = Settled(KFirst);
             f.RowObjectListed = false;
             ReadHere(f, '0');
             return f;
         },
         TStep::Upload},
        {"an object whose put may land late is never written with other bytes",
         [] {
             // The first version has one fixed object name, and a delayed put of the '0' bytes may
             // still arrive there. The '9' bytes therefore become a new version with a name of its
             // own.
             auto f = Settled(KFirst);
             f.RowObjectListed = false;
             f.MarkObjectListed = false;
             ReadHere(f, '9');
             return f;
         },
         TStep::SendNew, false, &KFirst},

        {"a save between the look and the read goes out as a change, not under the first's name",
         [] {
             // The stamp still matches here, yet the hash read afterwards differs from the mark.
             // The bytes outrank the stamp, or changed content would go up as the first version.
             auto f = Settled(KFirst);
             f.RowObjectListed = false;
             f.Read = TKXReceiptRead::Read;
             f.LocalHash = HashOf('9');
             return f;
         },
         TStep::SendNew, false, &KFirst},
        {"a save between the look and the read beside an own version whose object is gone",
         [] {
             auto f = Settled();
             f.RowObjectListed = false;
             f.Read = TKXReceiptRead::Read;
             f.LocalHash = HashOf('9');
             return f;
         },
         TStep::SendNew, false, &KOwn},
        {"grown above the upload limit between the look and the read",
         [] {
             // An upload was due because the object is gone, but the file no longer fits, so it is
             // skipped.
             auto f = Settled();
             f.RowObjectListed = false;
             f.Read = TKXReceiptRead::TooLarge;
             return f;
         },
         TStep::SkipTooLarge},

        // ---- changed here only
        {"changed here, same size and old modification time: its bytes tell",
         [] {
             // A modification time of 1 lies far before the mark's 2000. As mark and row name the
             // same version, the differing hash alone makes it a change, and a version made on
             // KOwn gets key 2001.
             auto f = Settled();
             ReadHere(f, '9', 1);
             return f;
         },
         TStep::SendNew, false, &KOwn},
        {"changed back to the row's version",
         [] {
             auto f = Settled(KFirst);
             ReadHere(f, '0');
             return f;
         },
         TStep::Remember},
        {"changed here above the upload limit",
         [] {
             auto f = Settled();
             f.StampAsMarked = false;
             f.Read = TKXReceiptRead::TooLarge;
             return f;
         },
         TStep::SkipTooLarge},
        {"changed here and unreadable",
         [] {
             auto f = Settled();
             f.StampAsMarked = false;
             f.Read = TKXReceiptRead::Unreadable;
             return f;
         },
         TStep::SkipUnreadable},

        // ---- changed elsewhere only
        {"the row names a version made on this one's",
         [] {
             // The row's version was made with KOwn in its list, so no edit is lost and no copy is
             // needed.
             auto f = Settled();
             RowNames(f, KOnOwn);
             return f;
         },
         TStep::Place},
        {"the row moved: fetch it first",
         [] {
             // Same as the case before but without the fetched bytes, which must be there and
             // checked before the file is replaced.
             auto f = Settled();
             f.RowVersion = KOnOwn;
             return f;
         },
         TStep::Fetch},
        {"the row's version not in the store yet: it waits for it",
         [] {
             // An object that is not listed cannot be fetched; the file here stays until it
             // arrives.
             auto f = Settled();
             f.RowVersion = KOnOwn;
             f.RowObjectListed = false;
             return f;
         },
         TStep::SkipWaiting},
        {"another device's version placed here, then a later one",
         [] {
             // The replaced version was made by devb, so this device has no edit of its own to
             // keep.
             auto f = Settled(KEarlier);
             RowNames(f, KLater);
             return f;
         },
         TStep::Place},

        // ---- both went out without seeing each other (a push that failed after the object, runs at
        // the same time, a late upload)
        {"own version earlier than the row's: kept as a copy here",
         [] {
             // Key 3000 beats 2000, but KLater was made without knowing KOwn. The own edit would
             // be lost on placing, so it is kept as a copy.
             auto f = Settled();
             RowNames(f, KLater);
             return f;
         },
         TStep::KeepOwnAndPlace},
        {"own version later than the row's: the row names it again",
         [] {
             // Key 2000 beats 1000 and the own object is in the store, so it is enough to name it
             // in the row again; no bytes are needed.
             auto f = Settled();
             f.RowVersion = KEarlier;
             return f;
         },
         TStep::Reassert},
        {"same millisecond, the other device's id is greater",
         [] {
             // Both keys are 2000, and "devb" is greater than "deva", so the other device's
             // version wins.
             auto f = Settled();
             RowNames(f, KSameMs);
             return f;
         },
         TStep::KeepOwnAndPlace},
        {"own version later, its object gone: read to put it again",
         [] {
             // KOwn wins again, but naming it while its object is missing would leave other
             // devices waiting. The bytes here are needed to put it back first.
             auto f = Settled();
             f.RowVersion = KEarlier;
             f.MarkObjectListed = false;
             return f;
         },
         TStep::ReadLocal},

        {"another device's version placed here, later than the row's: the row names it again",
         [] {
             // 3000 beats 2500. The winner need not be this device's own version: whoever has it
             // placed can name it again.
             auto f = Settled(KLater);
             f.RowVersion = KThird;
             return f;
         },
         TStep::Reassert},
        {"another device's later version placed here, its object gone: read to put it again",
         [] {
             auto f = Settled(KLater);
             f.RowVersion = KThird;
             f.MarkObjectListed = false;
             return f;
         },
         TStep::ReadLocal},
        {"another device's version placed here, earlier than the row's: placed, its maker keeps it",
         [] {
             // The marked version loses with 2500 against 3000 and came from devc, so it is
             // replaced without a copy here.
             auto f = Settled(KThird);
             RowNames(f, KLater);
             return f;
         },
         TStep::Place},
        {"the row's version by its bytes here, its object gone: read first",
         [] {
             // Row and mark share hash 'a' but not the version, and the row's object is missing.
             // The file may be able to supply it, which needs a read to confirm.
             auto f = Settled();
             f.RowVersion = KOwnBytes;
             f.RowObjectListed = false;
             return f;
         },
         TStep::ReadLocal},
        {"the row's version by its bytes here, its object gone: put again",
         [] {
             // The hash just read equals the one the row's version names, so the file can fill
             // that version's object.
             auto f = Settled();
             ReadHere(f, 'a');
             f.RowVersion = KOwnBytes;
             f.RowObjectListed = false;
             return f;
         },
         TStep::Upload},

        // ---- changed here while the row moved
        {"changed here later than the row's version",
         [] {
             // 4000 beats 3000, so the edit goes out without fetching KLater. Its base is KFirst,
             // the version that was edited, because naming KLater would claim that this edit had
             // taken it into account.
             auto f = Settled(KFirst);
             ReadHere(f, '9', 4000);
             f.RowVersion = KLater;
             return f;
         },
         TStep::SendNew, false, &KFirst},
        {"changed here earlier than the row's version",
         [] {
             // 1500 loses against 3000: the row's version takes the name and the edit is kept as a
             // copy.
             auto f = Settled(KFirst);
             ReadHere(f, '9', 1500);
             RowNames(f, KLater);
             return f;
         },
         TStep::KeepOwnAndPlace},
        {"changed here earlier than the row's version, which is not in the store yet",
         [] {
             // The edit loses here too, but it must not be moved away before its replacement can
             // be fetched.
             auto f = Settled(KFirst);
             ReadHere(f, '9', 1500);
             f.RowVersion = KLater;
             f.RowObjectListed = false;
             return f;
         },
         TStep::SkipWaiting},
        {"changed here to the row's bytes",
         [] {
             // Both sides arrived at hash 'c', so there is no conflict and nothing to transfer,
             // though the mark still names KFirst.
             auto f = Settled(KFirst);
             ReadHere(f, 'c');
             f.RowVersion = KLater;
             return f;
         },
         TStep::Remember},
        {"changed here to the row's bytes, its object gone: put again",
         [] {
             auto f = Settled(KFirst);
             ReadHere(f, 'c');
             f.RowVersion = KLater;
             f.RowObjectListed = false;
             return f;
         },
         TStep::Upload},
        {"changed here later than a version this device made before: that one is kept here",
         [] {
             // The edit wins with 4000 against 500. The losing version was made by this device
             // itself, so no other maker can be relied on to keep it, and the stored bytes are
             // kept as a copy here.
             auto f = Settled(KFirst);
             ReadHere(f, '9', 4000);
             RowNames(f, KOtherOwn);
             return f;
         },
         TStep::SendNew, true, &KFirst},
        {"changed here above the limit, later than the row's: the row's kept beside",
         [] {
             // The edit is later, 9000 against 3000, but too large to send. The file stays in
             // place and the row's version is stored next to it, so both survive.
             auto f = Settled(KFirst);
             f.StampAsMarked = false;
             f.Read = TKXReceiptRead::TooLarge;
             f.LocalChangedMs = 9000;
             RowNames(f, KLater);
             return f;
         },
         TStep::KeepStoredBeside},
        {"changed here above the limit, earlier than the row's",
         [] {
             // With 100 against 3000 the edit loses, and keeping it as a copy needs no upload, so
             // the limit does not matter.
             auto f = Settled(KFirst);
             f.StampAsMarked = false;
             f.Read = TKXReceiptRead::TooLarge;
             f.LocalChangedMs = 100;
             RowNames(f, KLater);
             return f;
         },
         TStep::KeepOwnAndPlace},
        {"changed here while the row's version is damaged: the change still goes out",
         [] {
             // The stored bytes are not needed for a winning edit, so their damage does not hold
             // it back.
             auto f = Settled(KFirst);
             ReadHere(f, '9', 4000);
             f.RowVersion = KLater;
             f.Fetch = TKXReceiptFetch::Damaged;
             return f;
         },
         TStep::SendNew, false, &KFirst},

        // ---- no marks (a database from before them)
        {"no mark, the row's version here",
         [] {
             // The hash equals the one the row names, which is proof enough to write the missing
             // mark.
             auto f = Settled(KLater);
             f.HasMark = false;
             ReadHere(f, 'c');
             return f;
         },
         TStep::Remember},
        {"no mark: read first",
         [] {
             // With neither mark nor hash there is nothing to compare, so the file has to be read
             // before anything else.
             auto f = Settled(KLater);
             f.HasMark = false;
             f.StampAsMarked = false;
             return f;
         },
         TStep::ReadLocal},
        {"no mark, the row's version here, its object gone: put again",
         [] {
             auto f = Settled(KLater);
             f.HasMark = false;
             ReadHere(f, 'c');
             f.RowObjectListed = false;
             return f;
         },
         TStep::Upload},
        {"no mark, another same-size file: a change that is later",
         [] {
             // 5000 beats 3000, so the file counts as a later edit. Without a mark it is unknown
             // what it was made on, and the case leaves the base open.
             auto f = Settled(KLater);
             f.HasMark = false;
             ReadHere(f, '9', 5000);
             return f;
         },
         TStep::SendNew},
        {"no mark, another same-size file: a change that is earlier",
         [] {
             // A time of 5 loses against 3000, yet the bytes differ from the row's, so they are
             // kept as a copy before the row's version is placed.
             auto f = Settled(KLater);
             f.HasMark = false;
             ReadHere(f, '9', 5);
             RowNames(f, KLater);
             return f;
         },
         TStep::KeepOwnAndPlace},
        {"no mark, the first version never went up, its size here: put",
         [] {
             // The first version names no hash and no object exists, so the size is all there is
             // to compare: 1000 here and 1000 in the row pass for the first version.
             auto f = Settled(KFirst);
             f.HasMark = false;
             ReadHere(f, '9');
             f.RowObjectListed = false;
             return f;
         },
         TStep::Upload},
        {"no mark, the first version never went up, another size here: the user's change",
         [] {
             // 1300 against the row's 1000 proves other content, so it must not go up as the first
             // version.
             auto f = Settled(KFirst);
             f.HasMark = false;
             ReadHere(f, '9');
             f.LocalSize = 1300;
             f.RowObjectListed = false;
             return f;
         },
         TStep::SendNew, false, &KFirst},
        {"no mark, the first version stored with other bytes",
         [] {
             // Here the stored object gives the hash that the row lacks. '9' is not '0', so the
             // file is a change made on the first version.
             auto f = Settled(KFirst);
             f.HasMark = false;
             ReadHere(f, '9');
             RowNames(f, KFirst, '0');
             return f;
         },
         TStep::SendNew, false, &KFirst},
        {"no mark, above the upload limit",
         [] {
             auto f = Settled(KFirst);
             f.HasMark = false;
             f.StampAsMarked = false;
             f.Read = TKXReceiptRead::TooLarge;
             return f;
         },
         TStep::SkipTooLarge},

        // ---- after a restore: the restored mark names the restored file's version, no stamp
        {"restored, another device's later change arrives",
         [] {
             // Hash '0' is the marked one, so the restored file holds no edit and may be replaced.
             auto f = Settled(KFirst);
             ReadHere(f, '0');
             RowNames(f, KLater);
             return f;
         },
         TStep::Place},
        {"restored own version, another device changed it on top",
         [] {
             auto f = Settled();
             ReadHere(f, 'a');
             RowNames(f, KOnOwn);
             return f;
         },
         TStep::Place},
        {"restored first version with unknown bytes: the stored first one tells",
         [] {
             // The mark cannot tell whether the file was edited, so the fetched object has to: it
             // holds the same '0' bytes.
             auto f = Settled(KFirst);
             f.MarkHash.clear();
             ReadHere(f, '0');
             RowNames(f, KFirst, '0');
             return f;
         },
         TStep::Remember},
        {"a mark of the earlier form, the stored first version changed",
         [] {
             // An unknown version equals no other, so the hashes decide. The file is as marked
             // with '0' and the store holds '7', so the change came from elsewhere.
             auto f = Settled(KFirst);
             f.MarkVersion.Kind = TKXReceiptVersion::TKind::Unknown;
             RowNames(f, KFirst, '7');
             return f;
         },
         TStep::Place},

        // ---- the file here is missing
        {"missing here, stored",
         [] {
             // A missing file is not taken for a deletion: the row still names the version, so it
             // is placed again, even though the mark says it was here.
             auto f = Settled();
             f.File = TKXReceiptFile::Missing;
             RowNames(f, KOwn);
             return f;
         },
         TStep::Place},
        {"missing here and in the store: it waits for the device that has it",
         [] {
             auto f = Settled();
             f.File = TKXReceiptFile::Missing;
             f.RowObjectListed = false;
             return f;
         },
         TStep::SkipWaiting},
        {"missing here, gone from the store meanwhile",
         [] {
             // The object was listed but had vanished by the time of the fetch, which counts like
             // an object not yet there.
             auto f = Settled();
             f.File = TKXReceiptFile::Missing;
             f.Fetch = TKXReceiptFetch::Gone;
             return f;
         },
         TStep::SkipWaiting},
        {"missing here and in the store, above the upload limit: only its device holds it",
         [] {
             // An object above the limit is not expected to arrive, so the receipt is settled and
             // does not wait.
             auto f = Settled(KFirst);
             f.HasMark = false;
             f.File = TKXReceiptFile::Missing;
             f.RowObjectListed = false;
             f.RowAboveLimit = true;
             return f;
         },
         TStep::Settled},
        {"missing here and in the store, its row never sent",
         [] {
             auto f = Settled(KFirst);
             f.HasMark = false;
             f.File = TKXReceiptFile::Missing;
             f.RowObjectListed = false;
             f.RowKnown = false;
             return f;
         },
         TStep::Settled},

        // ---- what is skipped
        {"a FIFO, folder or socket at the name",
         [] {
             // Mark, stamp and row all agree here, and still the kind of file comes first: what is
             // no regular file is left alone.
             auto f = Settled();
             f.File = TKXReceiptFile::NotRegular;
             return f;
         },
         TStep::SkipNotFile},
        {"a stored version that does not decode",
         [] {
             auto f = Settled();
             f.File = TKXReceiptFile::Missing;
             f.Fetch = TKXReceiptFetch::Damaged;
             return f;
         },
         TStep::SkipDamaged},
        {"a stored version with other bytes than it names",
         [] {
             // The object decodes, but its hash '9' is not the 'a' that the version names, so it
             // is not placed.
             auto f = Settled();
             f.File = TKXReceiptFile::Missing;
             RowNames(f, KOwn, '9');
             return f;
         },
         TStep::SkipDamaged},
        {"a stored first version of another size than its row",
         [] {
             // The first version has no hash to check against, so its size must do: 999 instead of
             // the row's 1000 is refused.
             auto f = Settled(KFirst);
             f.File = TKXReceiptFile::Missing;
             RowNames(f, KFirst, '0');
             f.StoredSize = 999;
             return f;
         },
         TStep::SkipUnfit},
        {"a row version this program cannot read",
         [] {
             // Nothing can be ordered against an unreadable version, so the receipt is skipped
             // although the file matches its mark.
             auto f = Settled();
             f.RowVersionValid = false;
             return f;
         },
         TStep::SkipBadVersion},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const TKXReceiptDecision decision = DecideReceiptStep(row.Facts());
        EXPECT_EQ(decision.Step, row.Step);
        // Compared in each row, so a stored copy kept without need fails as well.
        EXPECT_EQ(decision.KeepStoredCopy, row.KeepStoredCopy);
        if (row.Base) {
            EXPECT_TRUE(decision.BaseKnown);
            EXPECT_TRUE(decision.Base.SameAs(*row.Base));
        }
    }
}

// A receipt another device deleted: the file here stays, as a conflict copy, only when it holds an
// edit the deleting device did not know; a version that device knew goes into the trash.
TEST(ReceiptStep, DecidesTheFileOfADeletedReceipt) {
    // Uses the same case type, but the loop below compares the step alone. The row's version now
    // tells what the deleting device knew.
    const TCase cases[] = {
        {"as this device placed it, the deleted row's version", [] { return Settled(KLater); }, TStep::Trash},
        {"stamp differs: read first",
         [] {
             auto f = Settled(KLater);
             f.StampAsMarked = false;
             return f;
         },
         TStep::ReadLocal},
        {"touched but the same bytes",
         [] {
             // The stamp changed but hash 'c' is still KLater's, so there is no edit to save.
             auto f = Settled(KLater);
             ReadHere(f, 'c');
             return f;
         },
         TStep::Trash},
        {"changed here",
         [] {
             auto f = Settled(KLater);
             ReadHere(f, '9', 9000);
             return f;
         },
         TStep::KeepOwn},
        {"changed here above the upload limit",
         [] {
             // No hash is available, so the differing stamp has to count as an edit; keeping the
             // file needs no upload.
             auto f = Settled(KLater);
             f.StampAsMarked = false;
             f.Read = TKXReceiptRead::TooLarge;
             return f;
         },
         TStep::KeepOwn},
        {"changed here and unreadable",
         [] {
             // Whether the file holds an edit cannot be found out, so it stays where it is.
             auto f = Settled(KLater);
             f.StampAsMarked = false;
             f.Read = TKXReceiptRead::Unreadable;
             return f;
         },
         TStep::Settled},
        {"this device's own version, which the deleting device did not know",
         [] {
             // The file is exactly as marked, but the deleted row names the first version, which
             // has no entry for deva:2000. The own edit was unknown there and is kept.
             auto f = Settled();
             f.RowVersion = KFirst;
             return f;
         },
         TStep::KeepOwn},
        {"this device's own version, deleted by a device that had it", [] { return Settled(); },
         TStep::Trash},
        {"this device's own version, deleted on top of a version made on it",
         [] {
             // KOnOwn lists deva:2000, so the deletion was made knowing this edit.
             auto f = Settled();
             f.RowVersion = KOnOwn;
             return f;
         },
         TStep::Trash},
        {"another device's version the deleting device did not know: its maker keeps it, this copy goes",
         [] {
             // Also unknown to the deleting device, but made by devb, so the copy here need not be
             // saved.
             auto f = Settled(KLater);
             f.RowVersion = KFirst;
             return f;
         },
         TStep::Trash},
        {"missing here",
         [] {
             auto f = Settled();
             f.File = TKXReceiptFile::Missing;
             return f;
         },
         TStep::Settled},
        {"no regular file here",
         [] {
             // As with a live receipt, what is no regular file is not touched, but here it is not
             // reported as skipped.
             auto f = Settled();
             f.File = TKXReceiptFile::NotRegular;
             return f;
         },
         TStep::Settled},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(DecideDeletedReceiptStep(row.Facts()).Step, row.Step);
    }
}
