#include "platform/CommandRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QByteArrayList>
#include <QProcess>
#include <QStringDecoder>
#include <cerrno>

extern char** environ;

namespace zv::platform {

namespace {

constexpr std::size_t kReadSize = 256;

// The two ends of a pipe, closed when they go out of scope.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

// Starts the child with the pipe's write end as its standard output and
// standard error, no standard input and no controlling terminal. Returns the
// child's process id, or -1 with errno set.
pid_t spawn(const QStringList& arguments, const Pipe& pipe) {
    QByteArrayList encoded;
    for (const QString& argument : arguments)
        encoded << argument.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe.write, STDERR_FILENO);
    // Both ends are close-on-exec: the child keeps only its copies 1 and 2.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    pid_t child = -1;
    const int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return child;
}

// A pipe end that landed on 0, 1 or 2 (a program started without them) would
// be closed or shadowed in the child; it is moved above them.
int aboveStandardStreams(int fd) {
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

void reap(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

QString CommandRunner::execute(const QString& commandLine) {
    started_ = false;
    if (!commandLine.isEmpty())
        commandLine_ = commandLine;
    if (commandLine_.isEmpty()) {
        fail(QStringLiteral("Command Line empty"));
        return {};
    }
    const QStringList arguments = QProcess::splitCommand(commandLine_);
    Pipe pipe;
    int ends[2];
    if (arguments.isEmpty()) {
        fail(QStringLiteral("File or command not found"));
        return {};
    }
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        fail(QStringLiteral("CreatePipe failed. Error: ") + QString::number(errno));
        return {};
    }
    errno = 0;
    pipe.read = aboveStandardStreams(ends[0]);
    pipe.write = aboveStandardStreams(ends[1]);
    if (pipe.read < 0 || pipe.write < 0) {
        fail(QStringLiteral("CreatePipe failed. Error: ") + QString::number(errno));
        return {};
    }
    const pid_t child = spawn(arguments, pipe);
    if (child < 0) {
        fail(QStringLiteral("File or command not found"));
        return {};
    }
    started_ = true;
    // Only the child holds the write end now, so the pipe ends with it.
    pipe.closeWrite();
    outputs_.clear();

    // One decoder for the whole run: a character split between two reads
    // comes out whole with the second.
    QStringDecoder decoder(QStringDecoder::Utf8);
    char buffer[kReadSize];
    for (;;) {
        ssize_t n = ::read(pipe.read, buffer, kReadSize);
        if (n < 0 && errno == EINTR)
            continue;
        const QString chunk = n > 0 ? decoder(QByteArrayView(buffer, n)) : QString();
        outputs_ += chunk;
        if (onOutput)
            onOutput(chunk);
        if (n <= 0)
            break;
    }
    pipe.closeRead();
    reap(child);
    return outputs_;
}

void CommandRunner::fail(const QString& message) {
    messages_.inform(kErrorTitle, message, MessageIcon::Critical);
}

QString quotedArgument(const QString& argument) {
    // The quoting QProcess::splitCommand reads: double quotes around the
    // argument, and a literal double quote written three times.
    QString inner = argument;
    inner.replace(u'"', QStringLiteral("\"\"\""));
    return u'"' + inner + u'"';
}

}  // namespace zv::platform
