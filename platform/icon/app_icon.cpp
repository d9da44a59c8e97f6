/*
 * Builds the application icon from the embedded SVG resource.
 */
#include "platform/icon/app_icon.h"

namespace lodestack::icon {

QIcon applicationIcon() {
    return QIcon(QString::fromLatin1(kIconResource));
}

}  // namespace lodestack::icon
