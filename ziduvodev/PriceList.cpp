#include "ziduvodev/PriceList.h"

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
    const std::optional<QString> failed =
        prepare ? prepare(ctx, page) : std::optional<QString>(QStringLiteral("Построение прайс-листа недоступно"));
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

} // namespace velmar::ziduvodev
