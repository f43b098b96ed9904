/*
 * Builds the price list page from the database and sends it to the FTP server. PriceListAction
 * checks the network and the report template, has the page made by the given preparer, and passes
 * it to UploadPriceList. PreparePriceListPage, a preparer of this kind, fills the report template
 * from a query and exports it as HTML. A preparer answers in three ways: an empty optional for
 * success, a text for a data error, or an exception, and PriceListAction reports each differently.
 */
#include "ziduvodev/PriceList.h"

#include "database/Database.h"
#include "database/Errors.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "platform/DataFiles.h"
#include "reporting/Export.h"
#include "reporting/Report.h"
#include "reporting/db/QueryDataset.h"
#include "ziduvodev/Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmar::ziduvodev {

namespace {
const QString kTitle = QStringLiteral("Обновление прайс-листа");
}

// The result still needs a file test, which PriceListAction makes before any work starts.
QString priceListTemplate(const TZidContext &ctx)
{
    return platform::firstExisting(platform::reportFolders(QCoreApplication::applicationDirPath(), ctx.programFolder),
                                   kPriceListTemplate);
}

TOutcome UploadPriceList(TZidContext &ctx, const QString &htmlFile)
{
    const TFTPParam &fp = ctx.params.FTPParam;
    const FtpTarget target{fp.fpHost, fp.fpDir, fp.fpLogin, fp.fpPass, fp.fpTls, ctx.limits.uploadDeadlineMs};
    // A returned text means failure. The stop request is checked first, because a transfer broken
    // off on request also ends here and should give a cancelled outcome without an error balloon.
    if (const auto error = ftpUpload(target, htmlFile, kPriceListFile, ctx.cancel.get())) {
        if (ctx.cancel->requested())
            return TOutcome::cancelled(ctx.cancel->reason());
        ctx.balloon(kTitle, QStringLiteral("Ошибка при отправке файла на сервер!"), widgets::Icon::Error);
        return TOutcome::failed(QStringLiteral("Ошибка при отправке файла на сервер: ") + *error);
    }
    ctx.balloon(kTitle, QStringLiteral("Успешное выполнение!"), widgets::Icon::Information);
    return TOutcome::done(QStringLiteral("Прайс-лист отправлен на ") + fp.fpHost);
}

TOutcome PriceListAction(TZidContext &ctx, const PreparePriceList &prepare)
{
    // The cheap checks come first, so no page is built that could not be sent.
    if (!ctx.netConnect()) {
        ctx.balloon(kTitle, QStringLiteral("Отсутствует подключение к сети интернет"), widgets::Icon::Error);
        return TOutcome::failed(QStringLiteral("Отсутствует подключение к сети интернет"));
    }
    const QDir folder(ctx.programFolder);
    if (const QString file = priceListTemplate(ctx); !QFileInfo(file).isFile()) {
        ctx.balloon(kTitle, QStringLiteral("Файл отчёта не найден!"), widgets::Icon::Error);
        return TOutcome::failed(QStringLiteral("Файл отчёта не найден: ") + file);
    }
    const QString page = folder.filePath(kPriceListFile);
    // The page of an earlier run must go: otherwise the file test after the preparer could pass on
    // it and old prices would be sent.
    QFile::remove(page);
    std::optional<QString> failed;
    try {
        // An empty preparer is treated as a data error, since calling an empty std::function would
        // throw.
        failed = prepare ? prepare(ctx, page) : std::optional<QString>(QStringLiteral("Построение прайс-листа недоступно"));
    } catch (const std::exception &e) {
        // A page may be half written when the exception comes; it is not left behind.
        QFile::remove(page);
        tell(ctx, kProgramTitle, QString::fromUtf8(e.what()), widgets::Icon::Error);
        return TOutcome::failed(QString::fromUtf8(e.what()));
    }
    if (failed) {
        tell(ctx, QStringLiteral("Ошибка получения данных"), *failed, widgets::Icon::Error);
        QFile::remove(page);
        return TOutcome::failed(QStringLiteral("Ошибка получения данных: ") + *failed);
    }
    // Catches a preparer that reports success without having written the page.
    if (!QFileInfo(page).isFile()) {
        tell(ctx, QStringLiteral("Файл не передан!"),
             QStringLiteral("Отправляемый файл прайс-листа не найден\rВозможно, файл (price.htm) не был создан"),
             widgets::Icon::Error);
        return TOutcome::failed(QStringLiteral("Файл прайс-листа не создан"));
    }
    return UploadPriceList(ctx, page);
}

std::optional<QString> PreparePriceListPage(TZidContext &ctx, const QString &htmlFile)
{
    reporting::Report report;
    try {
        report.loadFromFile(priceListTemplate(ctx));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    const TConnectParam &cp = ctx.params.ConnectParam;
    db::Database database;
    database.setDatabaseName(databaseName(cp, cp.cpPath));
    database.setParams(connectLines(cp));
    database.connect(); // its failure is not a data error: it leaves the action
    // Created after connect(), so a failed connection is not disconnected. It stands before the
    // transaction because locals are destroyed in reverse order: the transaction goes first, then
    // the connection closes, on every return path.
    struct Disconnect {
        db::Database &d;
        ~Disconnect() { d.disconnect(); }
    } disconnect{database};

    db::Transaction tr(database);
    // A read-only snapshot: the rows show one consistent state of the database while others go on
    // writing, and nowait makes a lock conflict fail at once instead of waiting.
    tr.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("read")});
    try {
        tr.start();
        db::Query q(database, tr);
        q.setSql(QStringList{QStringLiteral("SELECT * FROM PREPORT_PRICELIST"), QStringLiteral("(:VIN_DIRID, :VIN_SHOWDEL) ")});
        q.setParam(QStringLiteral("VIN_DIRID"), 0);
        q.setParam(QStringLiteral("VIN_SHOWDEL"), 0);
        const db::ResultSet rows = q.fetchAll();
        const reporting::ResultSetDataset dataset(rows);
        // The report is given the address of a dataset that lives only in this block, so prepare()
        // must run before the block ends.
        report.setDataset(QStringLiteral("frxDataset"), &dataset);
        // Each page goes to the file as it is laid out: the whole catalogue never sits in memory as pages.
        reporting::HtmlExport html(htmlFile);
        report.prepare(html);
        // The export is finished before the commit, so an exception from writing the page still
        // reaches the handler with the transaction open.
        html.finish();
        tr.commit();
    } catch (const std::exception &e) {
        // start() itself may have thrown, and then there is nothing to roll back. The unfinished
        // page is removed by PriceListAction when it gets the text.
        if (tr.active())
            tr.rollback();
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

} // namespace velmar::ziduvodev
