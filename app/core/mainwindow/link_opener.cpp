/*
 * Opens a valid, non-empty link through QDesktopServices and reports whether that succeeded.
 */
#include "app/core/mainwindow/link_opener.h"

#include <QDesktopServices>

namespace lodestack::corvath {

bool DesktopLinkOpener::open(const QUrl& link) {
    return link.isValid() && !link.isEmpty() && QDesktopServices::openUrl(link);
}

}  // namespace lodestack::corvath
