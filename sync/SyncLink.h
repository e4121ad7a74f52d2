#pragma once
// The sync link: a sync code and the storage kind of its space in one text, shown as a QR code and
// opened through the program's address scheme, so another device can join without typing.
//   com.velteric.karvex://sync?c=KXS<20 code characters><2 check characters>&p=<kind>

#include <QString>

namespace kx {

// "velteric", "gdrive", "dropbox" or "onedrive" (exact); the folder kind is never part of a link.
bool IsLinkKind(const QString& kind);

// The link of a code (any form ParseSyncCode reads) and a kind (blanks around it and capitals allowed;
// empty is "velteric"). Raises EKXSync "Ungültiger Sync-Code" or "Unbekannter Speicherort: %1" (the kind).
QString BuildSyncLink(const QString& code, const QString& kind);

// Reads a link of the program's scheme (kind empty → "velteric"), or a bare code, alone or inside a
// sentence (kind empty). Addresses of other schemes, other targets and unknown kinds fail. code is the
// display form; on failure both are empty. Never raises.
bool ParseSyncLink(const QString& text, QString& code, QString& kind);

// Percent and "+" decoding of a query part; a "%" without two hex digits stays.
QString UrlDecode(const QString& text);
// The value of the first part of query (split at "&" and ";") whose decoded name equals name in any
// ASCII case; empty when there is none.
QString QueryValue(const QString& query, const QString& name);
// A valid code inside text (the whole text, or the display or compact form starting at any "KXS"), in
// display form; empty when there is none.
QString FindCodeInText(const QString& text);

} // namespace kx
