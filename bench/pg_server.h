#pragma once

// The PostgreSQL server of a benchmark: the one KIV_TEST_PG names, or a throw-away one started by
// scripts/pg-test-server.sh (as make test does) and stopped at the end. A guard process stops the
// throw-away server also when the benchmark dies on the way (an exception, Ctrl-C, a crash): it
// waits for the end of a pipe that only this process holds open.

#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kivbench {

class PgBenchServer
{
  public:
    // Takes KIV_TEST_PG when set; otherwise starts a server with script (pg-test-server.sh).
    // Throws std::runtime_error when the server does not start.
    explicit PgBenchServer(std::string script) : m_script(std::move(script))
    {
        if (const char* uri = std::getenv("KIV_TEST_PG"); uri && *uri) {
            m_uri = uri;
            return;
        }
        char tmpl[] = "/tmp/kiv-bench-pg-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            throw std::runtime_error("cannot make a temporary directory for the server's address");
        }
        m_dir = tmpl;
        startGuard();
        try {
            if (run({m_script, "start", uriFile()}) != 0) {
                throw std::runtime_error("scripts/pg-test-server.sh could not start a PostgreSQL server");
            }
            std::ifstream(uriFile()) >> m_uri;
            if (m_uri.empty()) {
                throw std::runtime_error("the PostgreSQL server's address file is empty");
            }
        } catch (...) {
            shutDown();
            throw;
        }
    }

    ~PgBenchServer() { shutDown(); }

    PgBenchServer(const PgBenchServer&) = delete;
    PgBenchServer& operator=(const PgBenchServer&) = delete;

    // The server's address (postgresql://user@host:port/database).
    const std::string& uri() const { return m_uri; }
    // True when this object started the server (and stops it).
    bool started() const { return m_guard > 0; }

  private:
    std::string uriFile() const { return m_dir + "/pg.uri"; }

    // Stops a server this object started, then lets the guard go.
    void shutDown()
    {
        if (m_guard <= 0) {
            return;
        }
        stopServer();
        ::close(m_guardPipe); // the guard finds the server gone and ends
        int status = 0;
        ::waitpid(m_guard, &status, 0);
        m_guard = -1;
    }

    void stopServer() const
    {
        run({m_script, "stop", uriFile()});
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Forks the guard before the server starts, while this process has no other threads.
    void startGuard()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make the server guard's pipe");
        }
        m_guard = ::fork();
        if (m_guard < 0) {
            throw std::runtime_error("cannot start the server guard");
        }
        if (m_guard == 0) {
            // Ctrl-C reaches the whole process group: the guard outlives the benchmark to clean up.
            ::signal(SIGINT, SIG_IGN);
            ::signal(SIGTERM, SIG_IGN);
            ::signal(SIGHUP, SIG_IGN);
            ::close(fds[1]);
            char c;
            ssize_t n;
            while ((n = ::read(fds[0], &c, 1)) > 0 || (n < 0 && errno == EINTR)) {
            }
            stopServer();
            ::_exit(0);
        }
        ::close(fds[0]);
        m_guardPipe = fds[1];
    }

    std::string m_script;
    std::string m_dir;
    std::string m_uri;
    pid_t m_guard = -1;
    int m_guardPipe = -1;
};

} // namespace kivbench
