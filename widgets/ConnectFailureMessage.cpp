/*
 * Words a failed connection for the user, putting a known reason first and falling back on the
 * client library's message.
 */
#include "widgets/ConnectFailureMessage.h"

#include "database/ConnectFailure.h"
#include "widgets/Dialogs.h"

namespace velmar::widgets {

namespace {

const QString kFailed = QStringLiteral("Не удалось подключиться к серверу\r");

} // namespace

QString connectFailureMessage(const db::DbError &error)
{
    const QString reason = db::connectFailureText(db::connectFailureOf(error));
    return kFailed + (reason.isEmpty() ? error.message() : reason);
}

void showConnectFailure(const QString &caption, const db::DbError &error)
{
    // For an unrecognised failure the main text already is the library's message, so no details
    // are added.
    const bool explained = db::connectFailureOf(error) != db::ConnectFailure::Other;
    dialogs().error(caption, connectFailureMessage(error), explained ? error.message() : QString());
}

} // namespace velmar::widgets
