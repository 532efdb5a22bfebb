#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <span>

// What the command line says: messages on standard error, results on
// standard output, and the program's failures in the user's language.
namespace zv::cli {

// A failure whose message is ready for the user.
struct Failure {
    QString message;
};

// A failure's own text: the message of the program's own errors (database,
// file, text, old library), or what the library said.
QString messageOf(const std::exception& e);

// A file named on the command line, or standard input for "-": its bytes up
// to a limit, and its name in messages.
QByteArray readInput(const QString& path, qint64 maxBytes);
QString inputName(const QString& path);

void printError(const QString& message);
// A note beside the result, such as what an export left out; -q keeps
// notes and the progress line off standard error, never errors.
void printNote(const QString& message);
void setQuiet(bool quiet);
bool quiet();
// A line on standard output.
void printLine(const QString& text);
// Bytes on standard output; a failure to write them is a Failure.
void writeStandardOutput(const QByteArray& bytes);
// The pieces one after another, without joining them first.
void writeStandardOutput(std::span<const QByteArray> pieces);

// Runs a command and turns every failure into a message and exit status 1.
template <typename Command>
int reported(Command&& command) {
    try {
        return command();
    } catch (const Failure& f) {
        printError(f.message);
    } catch (const std::exception& e) {
        printError(messageOf(e));
    }
    return 1;
}

}  // namespace zv::cli
