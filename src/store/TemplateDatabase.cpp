/*
 * Builds a new keyed database in a temporary file beside the target and renames it over the
 * target, so that path holds either the old file or the complete new one.
 */
#include "store/TemplateDatabase.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace tillora {

namespace {

bool buildInto(const QString& path, const QString& key)
{
    Database db;
    if (!db.open(path, key, Database::OpenMode::CreateIfMissing))
        return false;
    // The schema and the default rows go in one transaction; the result is false as soon as any
    // step fails, and true only once commit succeeds.
    Transaction transaction(db);
    return transaction.isActive() && Schema::create(db) && Schema::insertDefaultRows(db)
        && transaction.commit();
}

} // namespace

bool writeTemplateDatabase(const QString& path, const QString& key)
{
    const QFileInfo target(path);
    const QString temporary = TemporaryFiles::besideTarget(path);
    TemporaryFiles::removeWithJournal(temporary);
    const bool built = buildInto(temporary, key);
    // rename(2) replaces an existing target in one step.
    if (!built
        || std::rename(QFile::encodeName(temporary).constData(),
               QFile::encodeName(target.absoluteFilePath()).constData())
            != 0) {
        TemporaryFiles::removeWithJournal(temporary);
        return false;
    }
    return true;
}

} // namespace tillora
