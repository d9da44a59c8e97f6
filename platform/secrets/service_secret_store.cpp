// The desktop's Secret Service through libsecret. Items carry the data folder as an
// attribute, so instances with their own data folder (tests, parallel users of one
// account) never see each other's secrets.
#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>

#include "platform/fs/folders.h"
#include "platform/secrets/secrets.h"

namespace lodestack::secrets {

namespace {

// Items are matched on name and folder. SECRET_SCHEMA_NONE also stores the schema name and
// requires it on lookup, and the null entry ends the attribute list. The schema is built once, on
// the first call.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {"org.lodestack.Secret",
                                         SECRET_SCHEMA_NONE,
                                         {
                                             {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         },
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}

// Takes ownership of the GError and frees it; the Error carries only the message, with code 0.
Error takeError(GError* error, std::string_view what) {
    std::string message = std::string(what) + ": " + (error ? error->message : "unknown error");
    if (error) {
        g_error_free(error);
    }
    return makeError(std::move(message));
}

class ServiceSecretStore : public SecretStore {
public:
    explicit ServiceSecretStore(std::string folder) : m_folder(std::move(folder)) {}

    // A default description: Kind::SecretService with an empty file.
    StoreDescription describe() const override { return {}; }

    Result<std::optional<std::string>> read(std::string_view name) override {
        const std::string key(name);
        GError* error = nullptr;
        // The attributes follow as name/value pairs, ended by nullptr.
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "name", key.c_str(),
                                                   "folder", m_folder.c_str(), nullptr);
        if (error) {
            return takeError(error, "Secret Service lookup failed");
        }
        // No error and no result means nothing matched, so the secret is absent rather than
        // failed.
        if (!found) {
            return std::optional<std::string>{};
        }
        std::string value(found);
        // The password buffer belongs to libsecret, which wipes and frees it here.
        secret_password_free(found);
        return std::optional<std::string>{std::move(value)};
    }

    Result<void> write(std::string_view name, std::string_view value) override {
        const std::string key(name);
        const std::string secret(value);
        // The label, for example "Lodestack SMTPPassword", is what keyring tools show; matching
        // uses only the attributes.
        const std::string label = "Lodestack " + key;
        GError* error = nullptr;
        // Goes into the default collection; an item with the same attributes is updated rather
        // than added again.
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   secret.c_str(), nullptr, &error, "name", key.c_str(), "folder",
                                   m_folder.c_str(), nullptr);
        if (error) {
            return takeError(error, "Secret Service store failed");
        }
        return {};
    }

    Result<void> remove(std::string_view name) override {
        const std::string key(name);
        GError* error = nullptr;
        // Deletes every matching item; finding none is not an error.
        secret_password_clear_sync(schema(), nullptr, &error, "name", key.c_str(), "folder",
                                   m_folder.c_str(), nullptr);
        if (error) {
            return takeError(error, "Secret Service clear failed");
        }
        return {};
    }

private:
    std::string m_folder;
};

// Without a session bus libsecret would try to start one; there is no service to
// reach then, so the file store is used at once.
bool serviceReachable() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        return false;
    }
    GError* error = nullptr;
    // Only whether the connection succeeds matters here; the reference is released at once.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    g_object_unref(service);
    return true;
}

}  // namespace

std::unique_ptr<SecretStore> openDefaultSecretStore() {
    // The data folder's path becomes the folder attribute, or the parent of secrets.ini when no
    // service answers.
    const auto folder = fs::dataFolder();
    if (serviceReachable()) {
        return std::make_unique<ServiceSecretStore>(folder.string());
    }
    return std::make_unique<FileSecretStore>(folder / "secrets.ini");
}

}  // namespace lodestack::secrets
