/*
 * Turns a failed e-mail test's Error into text in the operator's language, and describes where the
 * SMTP password is kept. testFailureText puts a translated reason line above the error's own
 * message. The reason key comes first from the offline code, then from the mail failure kind, and
 * falls back to a general key. passwordStoreHint puts the file path into its text only for a file
 * store.
 */
#include "app/settings/test_result_texts.h"

#include <array>
#include <utility>

#include "app/core/language/language.h"
#include "app/core/language/placeholders.h"
#include "platform/mail/mail.h"
#include "platform/secrets/secrets.h"

namespace lodestack::corvath {

namespace {

// The table is searched in order and the first matching kind wins. Any failure kind not listed
// gets "Setting.stTEFOther".
constexpr std::array<std::pair<mail::Failure, std::string_view>, 6> kReasonKeys{{
    {mail::Failure::CertificateNotTrusted, "Setting.stTEFCertificate"},
    {mail::Failure::AuthenticationRefused, "Setting.stTEFLogin"},
    {mail::Failure::HostNotFound, "Setting.stTEFHost"},
    {mail::Failure::TimedOut, "Setting.stTEFTimeOut"},
    {mail::Failure::ConnectionRefused, "Setting.stTEFConnect"},
    {mail::Failure::TlsFailed, "Setting.stTEFTls"},
}};

std::string_view reasonKey(const Error& error) {
    // The offline code is checked before failureOf is asked, because an offline test never reached
    // the mail code.
    if (error.code == kNoNetworkFailure) {
        return "Setting.stTEFOffline";
    }
    const mail::Failure failure = mail::failureOf(error);
    for (const auto& [kind, key] : kReasonKeys) {
        if (kind == failure) {
            return key;
        }
    }
    return "Setting.stTEFOther";
}

}  // namespace

QString testFailureText(const Language& language, const Error& error) {
    // The result is two lines: the translated reason on the first line and the error's message on
    // the second.
    return QString::fromStdString(language.text(reasonKey(error)) + "\n" + error.message);
}

QString passwordStoreHint(const Language& language, const secrets::SecretStore& store) {
    const auto where = store.describe();
    if (where.kind == secrets::StoreDescription::Kind::File) {
        return QString::fromStdString(
            fillPlaceholders(language.text("Setting.stPasswordStoreFile"), {where.file.string()}));
    }
    return QString::fromStdString(language.text("Setting.stPasswordStoreService"));
}

}  // namespace lodestack::corvath
