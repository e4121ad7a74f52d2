#pragma once
// The online manual on the product's web site, opened in the system browser.

#include <QString>

namespace kx {

class IKXShell;

// The product's web site (scheme and host, no path).
QString ProductSite();
// The host name of the product's web site, as the pages name it.
QString ProductSiteHost();
// The manual's address: the site with "/manual" while English is active, else "/handbuch".
QString ManualUrl();
// Hands the manual's address to the opener. When that fails and a shell is given, an error toast
// names the address ("Handbuch konnte nicht geöffnet werden: …"); without a shell nothing is shown.
// Main thread only.
void OpenManual(IKXShell* shell);

} // namespace kx
