/*
 * Gives each test its own Store database by copying a template file, and fills in shop users on
 * request. The first freshStoreDatabase call in a process checks that the template exists and
 * polls serverHolds before copying; later calls go straight to the copy. The path it returns is
 * what connectAsUser and createShopUser expect, and both reach the private server through
 * connectTo.
 */
#include "tests/support/StoreDatabase.h"

#include "database/Transaction.h"
#include "store/tool/StoreCalls.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <mutex>
#include <stdexcept>

namespace velmar::test {

namespace {

// True while the server process still has the file open (it closes a database
// when its last attachment ends).
bool serverHolds(const QString &file)
{
    // Link targets are compared as plain strings, so the path is resolved to its canonical form
    // first.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(server().pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == canonical)
            return true;
    }
    return false;
}

// The check comes before the sleep, so a file not reported as held costs no delay. Otherwise it is
// polled every 50 ms until the limit, then the wait ends in an exception.
void waitUntilDetached(const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    while (serverHolds(file)) {
        if (timer.elapsed() > 30000)
            throw std::runtime_error("the Store template is still attached after 30 s");
        QThread::msleep(50);
    }
}

} // namespace

QString storeTemplatePath()
{
    return QDir(server().root).filePath(QStringLiteral("template.fdb"));
}

QString freshStoreDatabase()
{
    static std::once_flag checked;
    const QString source = storeTemplatePath();
    // If the lambda throws, call_once leaves the flag unset, so the next call repeats the check
    // instead of copying unchecked.
    std::call_once(checked, [&] {
        if (!QFile::exists(source))
            throw std::runtime_error(
                "the Store template is missing: the CTest fixture storedb.template makes it");
        waitUntilDetached(source);
    });
    const QString copy = scratchPath(QStringLiteral("store"));
    // QFile::copy refuses to overwrite, and a process that had the same id earlier may have left a
    // file of this name.
    QFile::remove(copy);
    if (!QFile::copy(source, copy))
        throw std::runtime_error(("cannot copy the Store template to " + copy).toStdString());
    // This replaces whatever permissions the copy took over from the template: owner and group may
    // read and write, others get nothing.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::WriteGroup);
    return copy;
}

std::unique_ptr<db::Database> connectAsUser(const QString &path, const QString &login,
                                            const QString &password, const QString &role)
{
    QStringList params{QStringLiteral("user_name=") + login, QStringLiteral("password=") + password,
                       QStringLiteral("lc_ctype=WIN1251")};
    // An empty role leaves the line out altogether instead of sending an empty role name.
    if (!role.isEmpty())
        params << QStringLiteral("sql_role_name=") + role;
    return connectTo(path, params);
}

Rights allRights()
{
    Rights rights;
    for (const QString &key : storedb::rightKeys())
        rights.emplace_back(key,
                            key == QLatin1String("edDiscount") ? QStringLiteral("100") : QStringLiteral("1"));
    return rights;
}

int createShopUser(const QString &path, const ShopUser &user)
{
    auto db = connectTo(path, sysdbaParams(QStringLiteral("UTF8")));
    db::Transaction tr(*db);
    tr.setParams(db::writingParams());
    tr.start();
    storedb::StoreCalls calls(*db, tr);
    storedb::UserCard card;
    card.login = user.login;
    card.password = user.password;
    card.lastName = user.lastName;
    card.name = user.name;
    card.patronimic = user.patronimic;
    card.cashdesk = user.cashdesk;
    card.state = user.state;
    // The rights are stored under this id, so the user has to be added first; the single commit
    // follows the last right.
    const int id = calls.addUser(card);
    for (const auto &[key, value] : user.rights)
        calls.setUserConfig(id, key, value);
    tr.commit();
    return id;
}

} // namespace velmar::test
