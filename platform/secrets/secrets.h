#pragma once
// Secrets (the SMTP password) never go into a settings file in clear: they are kept
// by the desktop's Secret Service when one is reachable, otherwise in a file only
// the user can read.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace lodestack::secrets {

// Where a store keeps its secrets, for telling the operator.
struct StoreDescription {
    enum class Kind { SecretService, File };
    Kind kind = Kind::SecretService;
    std::filesystem::path file;  // the file store's file; empty for the Secret Service
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual StoreDescription describe() const = 0;
    // nullopt when no secret of that name is stored.
    virtual Result<std::optional<std::string>> read(std::string_view name) = 0;
    virtual Result<void> write(std::string_view name, std::string_view value) = 0;
    virtual Result<void> remove(std::string_view name) = 0;
};

// An INI file created with mode 0600; an existing file is narrowed to 0600 before
// it is written.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path file);
    StoreDescription describe() const override;
    Result<std::optional<std::string>> read(std::string_view name) override;
    Result<void> write(std::string_view name, std::string_view value) override;
    Result<void> remove(std::string_view name) override;

private:
    Result<void> ensurePrivateFile() const;
    std::filesystem::path m_file;
};

// The Secret Service when it answers, else <data folder>/secrets.ini.
std::unique_ptr<SecretStore> openDefaultSecretStore();

}  // namespace lodestack::secrets
