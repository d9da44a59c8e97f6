#pragma once
// The disc list window: one row per disc of the restore job, filled from the disc
// status records (number, title, status) the restore driver sends.

#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/bus/bus.h"

class QTreeWidget;

namespace lodestack::bus {
class QtEndpoint;
}

namespace lodestack::platterscan {

// The window title: the text of "Restore.frmDiscList" in the selected language.
std::string discListTitle(const std::filesystem::path& programFolder);

class DiscListForm : public QWidget {
    Q_OBJECT
public:
    explicit DiscListForm(const std::string& title, QWidget* parent = nullptr);
    ~DiscListForm() override;

    // Opens the endpoint under the window's title.
    Result<void> listen();
    // A disc status record updates its row; a close message closes the window.
    std::int64_t handleMessage(const bus::Message& message);

    QTreeWidget* list() const { return m_list; }

private:
    QTreeWidget* m_list;
    std::unique_ptr<bus::QtEndpoint> m_endpoint;
};

}  // namespace lodestack::platterscan
