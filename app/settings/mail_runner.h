#pragma once
// Mail attempts off the user-interface thread, so a hung server never freezes a
// window: the job notification (60 s at most, its failure written to the log)
// and the settings screen's log-in test (17 s at most). Results come back on the
// thread that owns the runner.

#include <QObject>
#include <chrono>
#include <functional>
#include <stop_token>

#include "app/core/settings/settings.h"
#include "platform/mail/mail.h"
#include "platform/posix/thread_set.h"

namespace lodestack::corvath {

inline constexpr std::chrono::seconds kNotificationLimit{60};
inline constexpr std::chrono::seconds kLoginTestLimit{17};

// The server of the mail settings, with the TLS mode its port asks for.
mail::ServerSettings mailServerOf(const SystemSettings& system);

class MailRunner : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const Result<void>&)>;
    // The attempt itself; tests put a fake in its place.
    using Attempt = std::function<Result<void>(const mail::Limits&)>;

    explicit MailRunner(QObject* parent = nullptr);
    // Abandons running attempts and waits for their threads.
    ~MailRunner() override;

    void sendNotification(mail::ServerSettings server, mail::Message message, Done done = {});
    void testLogin(mail::ServerSettings server, Done done);

    // Runs any attempt with the given limit; `done` is called on this object's thread.
    void run(Attempt attempt, std::chrono::milliseconds limit, Done done);

private:
    std::stop_source m_stop;
    posix::JoiningThreadSet m_threads;
};

}  // namespace lodestack::corvath
