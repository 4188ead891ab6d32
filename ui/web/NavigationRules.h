#pragma once

#include <QUrl>

namespace qm::web
{

/// Schemes a page host may load at all: web pages, the client's local pages
/// ("file:"), "about:blank", and what a page makes of its own ("data:",
/// "blob:", scripts). Anything else would go to the web engine's handling
/// of unknown schemes, which hands them to the desktop.
bool IsLoadableScheme(const QUrl& url);

/// A "file:" address may be shown only inside the client's html folder (the
/// local pages) and its library folder (the games' descriptions and
/// pictures), with symbolic links resolved: a page, a redirect or a frame
/// never shows any other file of the machine. Other schemes pass.
bool IsShowableFile(const QUrl& url);

/// Same scheme, host (ignoring case) and port (the scheme's default when
/// none is written): a redirect between two such addresses stays on its
/// site. Two "file:" addresses count as one site.
bool SameSite(const QUrl& a, const QUrl& b);

} // namespace qm::web
