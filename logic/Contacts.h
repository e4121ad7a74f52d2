#pragma once
// KX.Contacts: finding contacts by a typed text, their links (phone, mail, web, map) and vCard, how
// they are used by entries, and deleting one without losing what the entries said about it.

#include "core/ContactRows.h"
#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Repo.h"

#include <QHash>
#include <QString>
#include <span>
#include <vector>

namespace kx {

// ---- search and matching -----------------------------------------------------------------------
// Plain functions without state; main thread (they read only their arguments, FindContactByName
// also the repository).

// The search form of a text: every code point folded (umlauts and ß written out, the common accented
// Latin letters without accent, ASCII letters lower-cased, every other letter or decimal digit
// lower-cased by the Unicode rules, everything else a separator), runs of separators as one blank,
// no blank at either end. "Müller-Lüdenscheidt GmbH" gives "mueller luedenscheidt gmbh".
QString NormalizeSearch(QStringView text);

// How well a contact matches a typed query: 0 does not match, higher is better. Each word of the
// query must match a word start of the contact's name, town or postcode (3), occur anywhere in them
// (2), or, for words of 4 or more characters, lie within one typing error (two from 8 characters on)
// of a word start (1); the scores add up, and a name that starts with the whole query gets 5 more.
// An empty query (also one of separators only) scores 1 for every contact.
int ContactSearchScore(const TKXContact& contact, QStringView query);

// The contacts that match the query and, when kindId is not empty, have exactly that kind; best
// score first, equal scores in the order of the list. With an empty query the list's order stays.
// The result points into contacts, which must outlive it.
std::vector<const TKXContact*> FilterContacts(std::span<const TKXContact> contacts, QStringView query,
                                              const QString& kindId);

// The first contact of the list that is not deleted, is not exceptId (ignored when empty), has a
// name of the same search form as name and the same postcode ignoring blanks and letter case; null
// when none or when name has an empty search form. Points into contacts.
const TKXContact* FindDuplicateContact(std::span<const TKXContact> contacts, const QString& name,
                                       const QString& zip, const QString& exceptId);

// The id of the first live contact (in the repository's name order) whose name has the search form
// of name, of kind kindId when there is one, else of any kind; empty when none or when name has an
// empty search form. Repository errors propagate.
QString FindContactByName(TKXRepo& repo, const QString& name, const QString& kindId);

// ---- links and vCard ---------------------------------------------------------------------------
// Plain functions of their arguments; any thread. None raises: unusable input gives the empty text.

// The kind of map a route link opens.
enum TKXRouteTarget { rtOsm, rtGeo, rtAppleMaps };

// The number in international form: "+" and digits, or the national digits of a short number
// (112). A trunk zero becomes the calling code of country ("AT" 43, "CH" 41, else 49); a written
// "(0)" is dropped, a leading "00" becomes "+". Empty when the text holds no digit.
QString NormalizePhone(const QString& phone, const QString& country);
// "tel:" and NormalizePhone; empty when that is.
QString TelLink(const QString& phone, const QString& country);
// "mailto:" and the trimmed address; empty without an at sign inside it or with a blank in it.
// "?", "#", "%" and control characters of the address are percent-encoded, so a stored address
// cannot add recipients, a subject or a body to the mail.
QString MailLink(const QString& email);
// The trimmed address, with "https://" in front unless it starts with "http://" or "https://"
// (any letter case); empty stays empty.
QString WebLink(const QString& web);
// "Street, Zip City, Country": the parts present, the country named (in English when english) only
// when it differs from homeCountry.
QString AddressLine(const TKXContact& contact, const QString& homeCountry, bool english);
// A map link to the contact's address (with its name when there is no street); empty without street,
// postcode and town. The place is percent-encoded as UTF-8 (RFC 3986).
QString RouteLink(const TKXContact& contact, TKXRouteTarget target, bool english);
// The contact as a vCard 3.0 text with CR LF line ends, lines folded at 75 bytes of UTF-8.
// kindName is the display name of the contact's kind (CATEGORIES), empty for none; english chooses
// the country names and the note's label. Control characters of the web address and the id are
// dropped: both may come from another device and must not add lines to the card.
QString ContactVCard(const TKXContact& contact, const QString& kindName, bool english);
// The file name of the contact's vCard: the name in the file-name form nfText ("Kontakt" when that
// leaves nothing) and ".vcf", cut as UserFileName cuts (core/FileNames.h).
QString VCardFileName(const TKXContact& contact);

// ---- usage, lookups and deletion -----------------------------------------------------------------
// Read the database through the repository's store; main thread. Store and database errors
// (EKXStore, EKXDatabase) propagate; the store lock is given back in every case.

// The usage of every contact named by a live entry of a live vehicle, of one vehicle (empty: all) and
// from..to inclusive (KNoDate: open), by contact id.
QHash<QString, TKXContactUsage> ContactUsage(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to);
// The usage of one contact over the whole period; count 0, total 0 and no date when it has none.
TKXContactUsage ContactUsageOf(TKXRepo& repo, const QString& contactId, const QString& vehicleId);
// At most limit contacts with a positive total: highest total first, then more entries, then by id.
std::vector<TKXContactUsage> TopContactsByCost(TKXRepo& repo, const QString& vehicleId, int limit, TDate from,
                                               TDate to);
// The ids of live contacts (of kind kindId, when not empty) named by live entries (of one vehicle,
// when not empty), the latest entry date first, then the latest created entry; at most limit of them
// (at least one). Entries of deleted vehicles count here.
std::vector<QString> RecentContactIds(TKXRepo& repo, const QString& kindId, int limit,
                                      const QString& vehicleId);
// The live entries of live vehicles (or of the one vehicle when vehicleId is not empty) that name
// the contact, newest first, without their fuel and trip parts.
std::vector<TKXEntry> ContactEntries(TKXRepo& repo, const QString& contactId, const QString& vehicleId);
// Names of the live contacts by id.
QHash<QString, QString> ContactNameMap(TKXRepo& repo);
// The name of a live contact; empty for an empty, unknown or deleted id.
QString ContactName(TKXRepo& repo, const QString& id);

// title with the contact's name after " · ", unless the title already holds the name (compared by
// search form); the name alone for an empty title; the title for an empty name.
QString TitleWithContactName(const QString& title, const QString& name);

// Deletes the contact and every link to it, all or nothing: each entry that names it loses the link
// (a live one keeps the name in its title, see TitleWithContactName), series and vehicles lose it as
// contact and insurer, and the contact is marked deleted; every row written gets one time stamp.
// Returns the number of live entries that named it, or -1 (nothing written) for an unknown id.
// Runs in the caller's transaction when this thread has one open, else in its own.
int DeleteContactUnlinked(TKXRepo& repo, const QString& contactId);

} // namespace kx
