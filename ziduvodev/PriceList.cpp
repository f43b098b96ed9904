#include "ziduvodev/PriceList.h"

#include "database/Database.h"
#include "database/Errors.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "reporting/Export.h"
#include "reporting/Report.h"
#include "reporting/db/QueryDataset.h"
#include "ziduvodev/Transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmar::ziduvodev {

namespace {
const QString kTitle = QStringLiteral("Обновление прайс-листа");
}

bool UploadPriceList(TZidContext &ctx, const QString &htmlFile)
{
    const TFTPParam &fp = ctx.params.FTPParam;
    if (ftpUpload(fp.fpHost, fp.fpDir, fp.fpLogin, fp.fpPass, htmlFile, kPriceListFile)) {
        ctx.balloon(kTitle, QStringLiteral("Ошибка при отправке файла на сервер!"), widgets::Icon::Error);
        return false;
    }
    ctx.balloon(kTitle, QStringLiteral("Успешное выполнение!"), widgets::Icon::Information);
    return true;
}

void PriceListAction(TZidContext &ctx, const PreparePriceList &prepare)
{
    if (!ctx.netConnect()) {
        ctx.balloon(kTitle, QStringLiteral("Отсутствует подключение к сети интернет"), widgets::Icon::Error);
        return;
    }
    const QDir folder(ctx.programFolder);
    if (!QFileInfo(folder.filePath(kPriceListTemplate)).isFile()) {
        ctx.balloon(kTitle, QStringLiteral("Файл отчёта не найден!"), widgets::Icon::Error);
        return;
    }
    const QString page = folder.filePath(kPriceListFile);
    QFile::remove(page);
    std::optional<QString> failed;
    try {
        failed = prepare ? prepare(ctx, page) : std::optional<QString>(QStringLiteral("Построение прайс-листа недоступно"));
    } catch (const std::exception &e) {
        QFile::remove(page);
        widgets::dialogs().error(kProgramTitle, QString::fromUtf8(e.what()));
        return;
    }
    if (failed) {
        widgets::dialogs().error(QStringLiteral("Ошибка получения данных"), *failed);
        QFile::remove(page);
        return;
    }
    if (!QFileInfo(page).isFile()) {
        widgets::dialogs().error(QStringLiteral("Файл не передан!"),
                                 QStringLiteral("Отправляемый файл прайс-листа не найден\rВозможно, файл (price.htm) не был создан"));
        return;
    }
    UploadPriceList(ctx, page);
}

std::optional<QString> PreparePriceListPage(TZidContext &ctx, const QString &htmlFile)
{
    reporting::Report report;
    try {
        report.loadFromFile(QDir(ctx.programFolder).filePath(kPriceListTemplate));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    const TConnectParam &cp = ctx.params.ConnectParam;
    db::Database database;
    database.setDatabaseName(databaseName(cp, cp.cpPath));
    database.setParams(connectLines(cp));
    database.connect(); // its failure is not a data error: it leaves the action
    struct Disconnect {
        db::Database &d;
        ~Disconnect() { d.disconnect(); }
    } disconnect{database};

    db::Transaction tr(database);
    tr.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("read")});
    try {
        tr.start();
        db::Query q(database, tr);
        q.setSql(QStringList{QStringLiteral("SELECT * FROM PREPORT_PRICELIST"), QStringLiteral("(:VIN_DIRID, :VIN_SHOWDEL) ")});
        q.setParam(QStringLiteral("VIN_DIRID"), 0);
        q.setParam(QStringLiteral("VIN_SHOWDEL"), 0);
        const db::ResultSet rows = q.fetchAll();
        const reporting::ResultSetDataset dataset(rows);
        report.setDataset(QStringLiteral("frxDataset"), &dataset);
        reporting::exportHtml(report.prepare(), htmlFile);
        tr.commit();
    } catch (const std::exception &e) {
        if (tr.active())
            tr.rollback();
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

} // namespace velmar::ziduvodev
