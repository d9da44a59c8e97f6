#pragma once
// Opens a link or a local page in the desktop's program for it. Behind an
// interface so that a link that cannot be opened can be shown in tests.

#include <QUrl>

namespace lodestack::corvath {

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // False when no program could open the link.
    virtual bool open(const QUrl& link) = 0;
};

class DesktopLinkOpener final : public LinkOpener {
public:
    bool open(const QUrl& link) override;
};

}  // namespace lodestack::corvath
