#include "widgets/frame/SessionBusCheck.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace iniview;
using Result = SessionBusCheck::Result;

namespace {

// A bus of the test's own at `path`: it takes one connection and then, by `how`, says nothing,
// accepts the authentication and says nothing more, refuses it, or hangs up.
class FakeBus
{
public:
    enum class How { silent, authenticatesOnly, refuses, hangsUp };

    FakeBus(const std::string &path, How how)
    {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un name = {};
        name.sun_family = AF_UNIX;
        std::memcpy(name.sun_path, path.data(), path.size());
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr *>(&name), sizeof name), 0);
        EXPECT_EQ(listen(listener_, 4), 0);
        serving_ = std::thread([this, how] { serve(how); });
    }
    ~FakeBus()
    {
        shutdown(listener_, SHUT_RDWR);
        serving_.join();
        close(listener_);
        if (connection_ >= 0)
            close(connection_);
    }

private:
    void serve(How how)
    {
        connection_ = accept(listener_, nullptr, nullptr);
        if (connection_ < 0 || how == How::silent)
            return;
        if (how == How::hangsUp) {
            close(connection_);
            connection_ = -1;
            return;
        }
        std::string said;
        char piece[256];
        while (said.find("\r\n") == std::string::npos) {
            const ssize_t got = recv(connection_, piece, sizeof piece, 0);
            if (got <= 0)
                return;
            said.append(piece, std::size_t(got));
        }
        const char *answer = how == How::refuses ? "REJECTED EXTERNAL\r\n"
                                                 : "OK 0123456789abcdef0123456789abcdef\r\n";
        send(connection_, answer, std::strlen(answer), MSG_NOSIGNAL);
    }

    int listener_ = -1;
    int connection_ = -1;
    std::thread serving_;
};

TEST(SessionBusCheck, ABusThatTakesTheConnectionAndSaysNothingIsUnansweredInTime)
{
    QTemporaryDir folder;
    struct Case
    {
        const char *name;
        FakeBus::How how;
        Result result;
    };
    const Case cases[] = {
        { "says nothing", FakeBus::How::silent, Result::unanswered },
        { "accepts the authentication, then says nothing", FakeBus::How::authenticatesOnly,
            Result::unanswered },
        // The bus library gets these at once too.
        { "refuses the authentication", FakeBus::How::refuses, Result::answered },
        { "hangs up", FakeBus::How::hangsUp, Result::answered },
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.filePath(QString::number(++number)).toStdString();
        FakeBus bus(path, c.how);
        std::string what;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(
            SessionBusCheck::Ask("unix:path=" + path, start + std::chrono::milliseconds(300), what),
            c.result);
        if (c.result == Result::unanswered) {
            EXPECT_EQ(what, "the session bus at unix:path=" + path);
        }
    }
}

TEST(SessionBusCheck, WhatNoEntryCanAskIsLeftToTheBusLibrary)
{
    QTemporaryDir folder;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::string what;
    const std::string missing = folder.filePath("missing").toStdString();
    for (const std::string &address :
        { "unix:path=" + missing, std::string("tcp:host=localhost,port=1"),
            std::string("disabled:"), std::string("") }) {
        SCOPED_TRACE(address);
        EXPECT_EQ(SessionBusCheck::Ask(address, deadline, what), Result::unchecked);
    }
}

TEST(SessionBusCheck, ARealBusAnswers)
{
    QTemporaryDir folder;
    const QString socket = folder.filePath("bus");
    QProcess daemon;
    daemon.start("dbus-daemon",
        { "--session", "--nofork", "--nopidfile", "--print-address",
            "--address=unix:path=" + socket });
    if (!daemon.waitForStarted(5000))
        GTEST_SKIP() << "no dbus-daemon to run";
    ASSERT_TRUE(daemon.waitForReadyRead(5000)); // the address, once it listens
    // An entry that connects to nothing comes first: the next is tried, as the bus library
    // tries it.
    const std::string address = "unix:path=" + folder.filePath("none").toStdString()
        + ";unix:path=" + socket.toStdString();
    std::string what;
    EXPECT_EQ(SessionBusCheck::Ask(
                  address, std::chrono::steady_clock::now() + std::chrono::seconds(5), what),
        Result::answered);
    daemon.terminate();
    daemon.waitForFinished(5000);
}

} // namespace
