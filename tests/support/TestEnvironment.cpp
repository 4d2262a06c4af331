/*
 * Gives the process a private home: the first useFreshHome call creates the folder and redirects
 * the environment, later calls only return the stored path, and removeFreshHome gets its target
 * through that same call.
 */
#include "TestEnvironment.h"

#include <filesystem>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace brakmora::test
{

const std::string& useFreshHome()
{
    static const std::string home = []
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/brakmora-test-home-XXXXXX";

        // mkdtemp writes the real name over the six X's, so pattern must be a writable buffer and
        // holds the final path from here on.
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary HOME");

        const auto sub = [&] (const char* name)
        {
            const auto path = pattern + "/" + name;
            mkdir (path.c_str(), 0700);
            return path;
        };

        setenv ("HOME", pattern.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", sub (".config").c_str(), 1);
        setenv ("XDG_DATA_HOME", sub (".local").c_str(), 1);
        setenv ("XDG_CACHE_HOME", sub (".cache").c_str(), 1);
        setenv ("XDG_RUNTIME_DIR", sub (".run").c_str(), 1);
        return pattern;
    }();

    return home;
}

void removeFreshHome()
{
    std::error_code ignored;
    std::filesystem::remove_all (useFreshHome(), ignored);
}

} // namespace brakmora::test
