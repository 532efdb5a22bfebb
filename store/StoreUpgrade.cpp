// The schema's upgrades, and what version 2 added: protected words and the
// program's own preferences.
#include "store/Sql.h"
#include "store/Store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace zv::store {

using namespace sql;

// Once the cache reaches kSchemaVersion it is never read again. A version 1 file is read on each
// call until upgrade() sets the cache to 2.
int Store::knownVersion() const {
    if (knownVersion_ < kSchemaVersion)
        knownVersion_ = schemaVersion();
    return knownVersion_;
}

void Store::upgrade() {
    if (knownVersion() >= kSchemaVersion)
        return;
    guarded(path_, [&] {
        const auto transaction = beginWrite();
        // Read inside the transaction: another program may have upgraded it.
        if (db_->execAndGet("PRAGMA user_version").getInt() >= kSchemaVersion)
            return;
        upgradeSchema(*db_);
        transaction->commit();
        knownVersion_ = kSchemaVersion;
        ++ownChanges_;
    });
}

QStringList Store::protectedWords() const {
    QStringList words;
    // A file below version 2 has no protected_words table, so it gets an empty list without a
    // query.
    if (knownVersion() < 2)
        return words;
    guarded(path_, [&] {
        SQLite::Statement query(*db_, "SELECT word FROM protected_words ORDER BY id");
        while (query.executeStep())
            words << QString::fromUtf8(query.getColumn(0).getText());
    });
    return words;
}

int Store::addProtectedWords(const QStringList& words) {
    upgrade();
    return guarded(path_, [&] {
        const auto transaction = beginWrite();
        // exec() returns 1 for an inserted row and 0 for one the OR IGNORE clause dropped, so
        // added counts only the rows really added.
        SQLite::Statement insert(*db_, "INSERT OR IGNORE INTO protected_words (word) VALUES (?)");
        int added = 0;
        for (const QString& word : words) {
            if (word.isEmpty())
                continue;
            insert.bind(1, utf8(word));
            added += insert.exec();
            insert.reset();
        }
        transaction->commit();
        ++ownChanges_;
        return added;
    });
}

int Store::removeProtectedWords(const QStringList& words) {
    // Removing is not a reason to upgrade: a file below version 2 holds no protected words, so
    // this returns 0 and leaves the file untouched.
    if (knownVersion() < 2)
        return 0;
    return guarded(path_, [&] {
        const auto transaction = beginWrite();
        SQLite::Statement remove(*db_, "DELETE FROM protected_words WHERE word = ?");
        int removed = 0;
        for (const QString& word : words) {
            remove.bind(1, utf8(word));
            removed += remove.exec();
            remove.reset();
        }
        transaction->commit();
        ++ownChanges_;
        return removed;
    });
}

std::optional<QString> Store::preference(const QString& name) const {
    if (knownVersion() < 2)
        return std::nullopt;
    return guarded(path_, [&]() -> std::optional<QString> {
        SQLite::Statement query(*db_, "SELECT value FROM preferences WHERE name = ?");
        query.bind(1, utf8(name));
        // No row means the choice was never stored, which is the same answer a file not yet
        // upgraded gives.
        if (!query.executeStep())
            return std::nullopt;
        return QString::fromUtf8(query.getColumn(0).getText());
    });
}

void Store::setPreference(const QString& name, const QString& value) {
    upgrade();
    guarded(path_, [&] {
        const auto transaction = beginWrite();
        SQLite::Statement write(*db_,
                                "INSERT OR REPLACE INTO preferences (name, value) VALUES (?, ?)");
        write.bind(1, utf8(name));
        write.bind(2, utf8(value));
        write.exec();
        transaction->commit();
        ++ownChanges_;
    });
}

}  // namespace zv::store
