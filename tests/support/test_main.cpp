// Every test process gets its own data and runtime folders, so tests never touch
// the user's data and may run in parallel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef LODESTACK_QT_TEST_MAIN
#include <QApplication>
#endif

namespace {

std::filesystem::path makeTempFolder(const char* pattern) {
    std::string templ = (std::filesystem::temp_directory_path() / pattern).string();
    char* made = mkdtemp(templ.data());
    if (made == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    const auto home = makeTempFolder("lodestack-home-XXXXXX");
    const auto runtime = makeTempFolder("lodestack-run-XXXXXX");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("LODESTACK_HOME", home.c_str(), 1);
    setenv("LODESTACK_RUNTIME_DIR", runtime.c_str(), 1);
    // Also for the Qt programs a test starts: no display exists on build machines.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#ifdef LODESTACK_QT_TEST_MAIN
    QApplication app(argc, argv);
#endif
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::filesystem::remove_all(runtime, ignored);
    return status;
}
