#pragma once
// The e-mail that announces the end of an archive job, with the job's report
// attached, sent when [System] FinishEMailNotify is on.

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "platform/mail/mail.h"

namespace lodestack::corvath {

class Language;
class MailRunner;
class SettingsModel;

struct JobEndNotice {
    std::string jobName;
    std::string jobTimeStamp;  // "%4d%02d%02d%02d%02d%02d", the job's start
    std::tm endTime{};         // local time
    bool abortRequested = false;
    std::string report;  // the report's bytes, as the saved report file holds them
};

// Subject "SendMail.Subject" with the job name and the result word; body line 1
// "SendMail.BodyItem1" with job name and end time and the result word, line 2
// "SendMail.BodyItem2"; the report attached as "<time stamp>-<job name>.txt".
mail::Message notificationMessage(const Language& language, const std::string& recipient,
                                  const JobEndNotice& notice);

class JobNotifier {
public:
    JobNotifier(const SettingsModel& settings, const Language& language, MailRunner& runner,
                std::function<bool()> online);

    // Sends in the background when notification is on; false when nothing was
    // started (off, or offline: that is logged).
    bool notifyJobEnd(const JobEndNotice& notice);

private:
    const SettingsModel& m_settings;
    const Language& m_language;
    MailRunner& m_runner;
    std::function<bool()> m_online;
};

}  // namespace lodestack::corvath
