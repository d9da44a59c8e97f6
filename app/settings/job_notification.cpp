/*
 * Builds the end-of-job e-mail and starts its sending in the background. notificationMessage turns
 * a JobEndNotice into a message from language texts with placeholders filled, then appends a
 * result word picked by the abort flag. JobNotifier::notifyJobEnd reads the current system
 * settings, checks the notify flag and then the online callback, and only then hands the server
 * settings and message to MailRunner::sendNotification.
 */
#include "app/settings/job_notification.h"

#include <cstdio>

#include "app/core/language/language.h"
#include "app/core/language/placeholders.h"
#include "app/core/log/log_writer.h"
#include "app/settings/mail_runner.h"
#include "app/settings/settings_model.h"

namespace lodestack::corvath {

namespace {

// The year is stored counting from 1900 and the month from 0, so both are shifted: a tm_mon of 0
// prints as "01".
std::string endTimeText(const std::tm& local) {
    char text[80];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

mail::Message notificationMessage(const Language& language, const std::string& recipient,
                                  const JobEndNotice& notice) {
    const std::string result = language.text(
        notice.abortRequested ? "Archive.lvBWRReportResultFailed" : "Archive.lvBWRReportResultOK");
    mail::Message message;
    // The configured address is both sender and recipient, so the notice goes to the mailbox that
    // asked for it.
    message.from = recipient;
    message.to = recipient;
    message.subject =
        fillPlaceholders(language.text("SendMail.Subject"), {notice.jobName}) + result;
    message.body = fillPlaceholders(language.text("SendMail.BodyItem1"),
                                    {notice.jobName, endTimeText(notice.endTime)}) +
                   result + "\n" + language.text("SendMail.BodyItem2");
    // The report bytes are attached unchanged under a name built from the start time stamp and the
    // job name.
    message.attachment =
        mail::Attachment{notice.jobTimeStamp + "-" + notice.jobName + ".txt", notice.report};
    return message;
}

JobNotifier::JobNotifier(const SettingsModel& settings, const Language& language,
                         MailRunner& runner, std::function<bool()> online)
    : m_settings(settings), m_language(language), m_runner(runner), m_online(std::move(online)) {}

bool JobNotifier::notifyJobEnd(const JobEndNotice& notice) {
    const SystemSettings& system = m_settings.current().system;
    // With notification off nothing is logged; the online check, and its log line, happen only
    // when notification is on.
    if (!system.finishEMailNotify) {
        return false;
    }
    if (!m_online()) {
        WriteLog("E-mail notification is not sent: no network connection.");
        return false;
    }
    // True means only that sending started; whether it arrived is written to the log later by the
    // runner and never reaches this caller.
    m_runner.sendNotification(mailServerOf(system),
                              notificationMessage(m_language, system.email, notice));
    return true;
}

}  // namespace lodestack::corvath
