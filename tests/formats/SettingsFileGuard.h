#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#if !defined(_WIN32)
#include <unistd.h>
#endif

// Needs QUORVEL_COMPANY_NAME and QUORVEL_PRODUCT_NAME from the identity.
namespace format_tests
{
// The plug-in's settings file, free for a test to write, and everything as
// it was again when the guard goes, whatever the test's assertions did. On
// Linux the plug-in looks under $HOME, so the guard lends it a home of its
// own. On Windows it asks the system for the application-data folder, so the
// guard keeps the user's file and writes it back byte for byte, and removes
// the folder only if it made it and it is empty again.
class SettingsFileGuard
{
public:
    SettingsFileGuard()
    {
#if defined(_WIN32)
        const char* appData = std::getenv("APPDATA");
        folder = std::filesystem::path(appData != nullptr ? appData : ".") / QUORVEL_COMPANY_NAME;
        madeFolder = !std::filesystem::exists(folder);
        if (std::ifstream kept(file(), std::ios::binary); kept)
            previous = std::string(std::istreambuf_iterator<char>(kept), {});
#else
        if (const char* home = std::getenv("HOME"))
            previousHome = home;
        char home[] = "/tmp/quorvel-vst3-home-XXXXXX";
        if (mkdtemp(home) != nullptr)
        {
            ownHome = home;
            setenv("HOME", home, 1);
        }
        folder = ownHome / ".config" / QUORVEL_COMPANY_NAME;
#endif
        std::filesystem::create_directories(folder);
    }

    ~SettingsFileGuard()
    {
        std::error_code ignored;
#if defined(_WIN32)
        if (previous.has_value())
            std::ofstream(file(), std::ios::binary | std::ios::trunc) << *previous;
        else
            std::filesystem::remove(file(), ignored);
        if (madeFolder)
            std::filesystem::remove(folder, ignored); // only while empty
#else
        if (previousHome.has_value())
            setenv("HOME", previousHome->c_str(), 1);
        else
            unsetenv("HOME");
        if (!ownHome.empty())
            std::filesystem::remove_all(ownHome, ignored);
#endif
    }

    std::filesystem::path file() const
    {
        return folder / (QUORVEL_PRODUCT_NAME ".settings");
    }

private:
    std::filesystem::path folder;
#if defined(_WIN32)
    bool madeFolder = false;
    std::optional<std::string> previous;
#else
    std::filesystem::path ownHome;
    std::optional<std::string> previousHome;
#endif
};
} // namespace format_tests
