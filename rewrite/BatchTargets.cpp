/*
 * Refuses a batch whose output would be one of its inputs or the library database, comparing files
 * by identity rather than by path. Input identities fill a map ordered by IdentityLess; each
 * output that exists is checked against the database and then looked up there, and the first match
 * is returned as the message.
 */
#include "rewrite/BatchTargets.h"

#include "util/Files.h"

#include <map>

namespace zv::rewrite {

namespace {

// Device first, then inode, so two identities are equivalent only when both match.
struct IdentityLess {
    bool operator()(const FileIdentity& a, const FileIdentity& b) const {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    }
};

}  // namespace

std::optional<QString> overwriteConflict(const std::vector<BatchTarget>& targets,
                                         const QString& databasePath) {
    std::map<FileIdentity, QString, IdentityLess> inputs;
    for (const BatchTarget& target : targets)
        if (const auto id = fileIdentity(target.input))
            inputs.emplace(*id, target.input);
    const auto database = fileIdentity(databasePath);
    for (const BatchTarget& target : targets) {
        const auto id = fileIdentity(target.output);
        if (!id)
            continue;  // nothing there yet
        if (database && *id == *database)
            return QStringLiteral("%1：这是词库数据库本身，不会覆盖它。没有写入任何文件。")
                .arg(target.output);
        if (const auto input = inputs.find(*id); input != inputs.end())
            return QStringLiteral(
                       "输出文件 %1 就是输入文件 %2：改写结果会覆盖原文。没有写入任何文件。"
                       "请选择另一个输出文件夹。")
                .arg(target.output, input->second);
    }
    return std::nullopt;
}

}  // namespace zv::rewrite
