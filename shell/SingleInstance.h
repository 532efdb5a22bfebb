#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;

namespace zv::shell {

// One window per word library. The first start on a library holds a lock and
// listens on a local socket named after the library; a later start on the
// same library hands its file names to the first, which raises its window,
// and ends, so that two windows never write one library.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The first start's side: listening, or null when another start holds
    // the library (hand the files over with handOver). `runtimeFolder`
    // holds the lock and the socket.
    static std::unique_ptr<SingleInstance> claim(const QString& libraryPath,
                                                 const QString& runtimeFolder);
    // A later start's side: gives the file names (absolute) to the start that
    // holds the library. False when none answered in time.
    static bool handOver(const QString& libraryPath, const QString& runtimeFolder,
                         const QStringList& files);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR, or the temporary folder.
    static QString defaultRuntimeFolder();

signals:
    // A later start asked to be shown, with these files to open.
    void activated(const QStringList& files);

private:
    SingleInstance(std::unique_ptr<QLockFile> lock, std::unique_ptr<QLocalServer> server);
    void readRequest();

    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace zv::shell
