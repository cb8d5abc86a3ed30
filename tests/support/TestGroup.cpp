#include "TestGroup.h"

#include "Crypto.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {
std::map<std::string, TestGroup::Runner>& testGroupRunners()
{
    static std::map<std::string, TestGroup::Runner> runners;
    return runners;
}

std::string& picked()
{
    static std::string name;
    return name;
}
} // namespace

bool TestGroup::add(const char* className, Runner runner)
{
    return testGroupRunners().emplace(className, runner).second;
}

int TestGroup::run(int argc, char* argv[])
{
    // As the terminal's main does: a test's broker connect may outlive it.
    Crypto::keepStateUntilExit();
    const auto& runners = testGroupRunners();
    const auto found = argc > 1 ? runners.find(argv[1]) : runners.end();
    if (found == runners.end()) {
        std::fprintf(stderr, "usage: %s <test class> [Qt Test options]\ntest classes:\n", argv[0]);
        for (const auto& [name, runner] : runners)
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    picked() = found->first;
    // The class name is ours, not Qt Test's: drop it from the arguments.
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    argv[argc - 1] = nullptr;
    return found->second(argc - 1, argv);
}

const char* TestGroup::pickedClass()
{
    return picked().c_str();
}
