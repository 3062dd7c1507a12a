// A test run as the ordinary user from a process of root gets what the tests
// need of root's environment and none of the session of the user who started
// the run: root's bus, display and X authority stay with root, whose process
// (the control) keeps them.
#include "tests/support/OrdinaryUser.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets an environment variable for the scope, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) before_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (before_)
            qputenv(name_, *before_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> before_;
};

struct Variable {
    const char* name;
    const char* value;
    bool reachesTheUser;
};

constexpr Variable kRootsEnvironment[] = {
    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus", false},
    {"DISPLAY", ":7", false},
    {"WAYLAND_DISPLAY", "wayland-0", false},
    {"XAUTHORITY", "/root/.Xauthority", false},
    {"SSH_AUTH_SOCK", "/tmp/ssh-root/agent.1", false},
    // Controls: what the tests need reaches the user's process.
    {"TAVEX_PROBE", "1", true},
    {"QT_QPA_PLATFORM", "offscreen", true},
    {"LC_ALL", "C.UTF-8", true},
};

TEST(OrdinaryUser, TheUsersProcessGetsNoneOfRootsSession) {
    std::vector<std::unique_ptr<ScopedVariable>> set;
    if (::geteuid() == 0)
        for (const Variable& v : kRootsEnvironment)
            set.push_back(std::make_unique<ScopedVariable>(v.name, v.value));
    TAVEX_RUN_AS_ORDINARY_USER();
    const bool asUserForRoot = ::geteuid() != 0 && qEnvironmentVariableIsSet("TAVEX_TEST_RUN_FOR_ROOT");
    if (::geteuid() != 0 && !asUserForRoot) return; // no process of root set them
    for (const Variable& v : kRootsEnvironment) {
        SCOPED_TRACE(v.name);
        // As root (the control) all are there; as the user only what it needs.
        const bool expected = ::geteuid() == 0 || v.reachesTheUser;
        EXPECT_EQ(qEnvironmentVariableIsSet(v.name), expected);
        if (expected) EXPECT_EQ(qgetenv(v.name), QByteArray(v.value));
    }
    if (asUserForRoot) {
        EXPECT_EQ(qgetenv("USER"), qgetenv("TAVEX_TEST_USER").isEmpty() ? QByteArray("tavex-tests")
                                                                        : qgetenv("TAVEX_TEST_USER"));
        EXPECT_FALSE(qgetenv("PATH").isEmpty());
    }
}

} // namespace
