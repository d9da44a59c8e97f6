/*
 * Runs mail attempts on worker threads and brings each result back to the runner's own thread.
 * sendNotification and testLogin each wrap one mail call, with the server and message moved into
 * it, as an Attempt; run() starts that on the thread set with a time limit and the shared stop
 * token. When an attempt returns, its result is queued to this object and handed to the done
 * callback there. Destruction requests stop for all attempts and then joins their threads.
 */
#include "app/settings/mail_runner.h"

#include <QMetaObject>

#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

mail::ServerSettings mailServerOf(const SystemSettings& system) {
    return mail::ServerSettings::forPort(system.smtpHost, system.port, system.username,
                                         system.password, system.smtpCaFile);
}

MailRunner::MailRunner(QObject* parent) : QObject(parent) {}

MailRunner::~MailRunner() {
    // Stop is requested before close, so attempts that watch the token can end before close waits
    // on their threads.
    m_stop.request_stop();
    m_threads.close();
}

void MailRunner::sendNotification(mail::ServerSettings server, mail::Message message, Done done) {
    // The lambda owns its server and message, so the worker thread does not depend on the caller's
    // copies staying alive.
    auto attempt = [server = std::move(server), message = std::move(message)](
                       const mail::Limits& limits) { return mail::send(server, message, limits); };
    // The notification outcome is always logged here; the caller's done, which may be empty, is
    // called only afterwards.
    run(std::move(attempt), kNotificationLimit, [done = std::move(done)](const Result<void>& sent) {
        if (!sent) {
            WriteLog("E-mail notification failed: %s", sent.error().message.c_str());
        } else {
            WriteLog("E-mail notification is sent.");
        }
        if (done) {
            done(sent);
        }
    });
}

void MailRunner::testLogin(mail::ServerSettings server, Done done) {
    auto attempt = [server = std::move(server)](const mail::Limits& limits) {
        return mail::testLogin(server, limits);
    };
    run(std::move(attempt), kLoginTestLimit, std::move(done));
}

void MailRunner::run(Attempt attempt, std::chrono::milliseconds limit, Done done) {
    // Every attempt shares the one stop source, so the destructor cancels all of them at once,
    // while the limit is set per attempt.
    const mail::Limits limits{limit, m_stop.get_token()};
    // The destructor joins every thread before the QObject goes, and a result posted
    // meanwhile is dropped with the object's pending events.
    m_threads.start([this, attempt = std::move(attempt), limits, done = std::move(done)] {
        Result<void> outcome = attempt(limits);
        // A queued call to this object runs the callback on the thread that owns the runner, never
        // on the worker thread.
        QMetaObject::invokeMethod(
            this,
            [outcome = std::move(outcome), done] {
                if (done) {
                    done(outcome);
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace lodestack::corvath
