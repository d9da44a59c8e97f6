#pragma once
// Why an e-mail test failed, in the operator's language, with the technical detail
// below it; and where the SMTP password is kept, for the password field's tooltip.

#include <QString>

#include "platform/result.h"

namespace lodestack::secrets {
class SecretStore;
}

namespace lodestack::corvath {

class Language;

// Error::code of a test that was not tried because the machine is offline.
inline constexpr int kNoNetworkFailure = 100;

QString testFailureText(const Language& language, const Error& error);

QString passwordStoreHint(const Language& language, const secrets::SecretStore& store);

}  // namespace lodestack::corvath
