/*
 * Passes files and addresses to QDesktopServices and returns its answer.
 */
#include "platform/widgets/desktop_shell.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/qt_paths.h"

namespace quirelle {

bool DesktopShell::OpenFile(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(file)));
}

bool DesktopShell::OpenUrl(const std::string& url) {
    // StrictMode refuses malformed text that the default mode would try to repair.
    const QUrl address(FromUtf8(url), QUrl::StrictMode);
    if (!address.isValid())
        return false;
    return QDesktopServices::openUrl(address);
}

}  // namespace quirelle
